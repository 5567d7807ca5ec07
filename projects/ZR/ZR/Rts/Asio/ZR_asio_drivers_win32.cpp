#include "Rts/Asio/ZR_asio_drivers_win32.h"

#include <objbase.h>

#include <cctype>
#include <string>

namespace {

// A string value of an open key ("" for the default value), or false.
bool readString(HKEY key, const char* value, std::string& out) {
  char text[MAX_PATH + 1];
  DWORD type = 0, size = sizeof text - 1;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  text[size < sizeof text ? size : sizeof text - 1] = '\0';
  out = text;
  return true;
}

// The in-process server file registered for class `clsid` exists.
bool hasServerFile(const std::string& clsid) {
  std::string lower = clsid;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("clsid\\" + lower + "\\InprocServer32").c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  std::string file;
  bool found = readString(key, "", file) && !file.empty() && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  RegCloseKey(key);
  return found;
}

bool parseClsid(const std::string& text, CLSID& clsid) {
  wchar_t wide[64];
  if (!MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 64)) return false;
  return SUCCEEDED(CLSIDFromString(wide, &clsid));
}

}  // namespace

ZR_AsioDrivers::ZR_AsioDrivers() {
  HKEY list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\asio", 0, KEY_READ, &list) != ERROR_SUCCESS) return;
  char subkey[MAX_PATH + 1];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof subkey;
    if (RegEnumKeyExA(list, i, subkey, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY key;
    if (RegOpenKeyExA(list, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    std::string clsidText, description;
    Entry e;
    e.index = count();
    if (readString(key, "clsid", clsidText) && hasServerFile(clsidText) && parseClsid(clsidText, e.clsid)) {
      ZR_asioCutName(readString(key, "description", description) ? description.c_str() : subkey, e.name);
      entries_.push_back(e);
    }
    RegCloseKey(key);
  }
  RegCloseKey(list);
}

IASIO* ZR_AsioDrivers::load(int i) {
  unload();
  if (i < 0 || i >= count()) return nullptr;
  // The calling thread may never have met COM (the list was read on
  // another); a thread already initialised keeps its own model.
  CoInitialize(nullptr);
  void* object = nullptr;
  const CLSID& clsid = entries_[static_cast<size_t>(i)].clsid;
  // An ASIO driver answers its class identifier as its interface identifier.
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &object)) || !object) return nullptr;
  loaded_ = static_cast<IASIO*>(object);
  loadedIndex_ = i;
  return loaded_;
}

void ZR_AsioDrivers::unload() {
  if (loaded_) loaded_->Release();
  loaded_ = nullptr;
  loadedIndex_ = -1;
}
