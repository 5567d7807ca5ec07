// zr-picgen: draws the editor's picture set and writes its resource files.
//
//   zr-picgen <directory> [--sheet <file.png>]
//
// Writes every picture as <name>.zrif or <name>.zrvf into <directory>
// (which must exist); with --sheet, also a contact sheet of every picture
// and frame as a PNG.  The output depends on nothing but this program.
#include <cstdio>
#include <exception>
#include <string>

#include "contact_sheet.h"
#include "picture_set.h"
#include "zr_png.h"

namespace {

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

int usage() {
  std::fprintf(stderr, "usage: zr-picgen <directory> [--sheet <file.png>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sheet")) return usage();
  try {
    const std::vector<picgen::Picture> set = picgen::drawPictureSet();
    for (const picgen::Picture& p : set) {
      const std::string path = std::string(argv[1]) + "/" + picgen::fileName(p);
      if (!writeFile(path, picgen::encodePicture(p))) {
        std::fprintf(stderr, "zr-picgen: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    if (argc == 4) {
      const picgen::Sheet sheet = picgen::contactSheet(set);
      if (!ZR_writePng(argv[3], sheet.pixels.data(), sheet.width, sheet.height, ZR_PngOrder::bgra)) {
        std::fprintf(stderr, "zr-picgen: cannot write %s\n", argv[3]);
        return 1;
      }
    }
    std::printf("zr-picgen: %zu pictures written to %s\n", set.size(), argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zr-picgen: %s\n", e.what());
    return 1;
  }
}
