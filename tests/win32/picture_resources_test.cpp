// The editor's pictures in the built DLL: every picture of the set is a
// "DATA" resource under its upper-case name, found through the Windows
// resource functions in any case, holding exactly the generator's file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "picture_set.h"

namespace {

HMODULE pluginModule() {
  for (const char* name : {"ZuverAduz.dll", "ZuverAduz64.dll"})
    if (HMODULE module = GetModuleHandleA(name)) return module;
  return nullptr;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(DllPictures, EveryPictureIsADataResourceWithTheGeneratorsBytes) {
  HMODULE module = pluginModule();
  ASSERT_NE(module, nullptr);
  const std::vector<picgen::Picture> set = picgen::drawPictureSet();
  ASSERT_EQ(set.size(), 25u);
  for (const picgen::Picture& p : set) {
    SCOPED_TRACE(p.name);
    const std::vector<unsigned char> file = picgen::encodePicture(p);
    const void* first = nullptr;
    for (const std::string& name : {upper(p.name), p.name}) {
      HRSRC found = FindResourceA(module, name.c_str(), "DATA");
      ASSERT_NE(found, nullptr) << name;
      ASSERT_EQ(SizeofResource(module, found), file.size());
      HGLOBAL loaded = LoadResource(module, found);
      ASSERT_NE(loaded, nullptr);
      const void* bytes = LockResource(loaded);
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(std::memcmp(bytes, file.data(), file.size()), 0);
      if (first) {
        EXPECT_EQ(bytes, first);  // the same bytes in the module image
      }
      first = bytes;
    }
  }
}

}  // namespace
