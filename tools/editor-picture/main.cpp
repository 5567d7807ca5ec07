// zr-editor-picture: the plug-in's editor as it first opens, composed in
// software from the real widgets and pictures (no screen, no platform
// window), written as a PNG.
//
//   zr-editor-picture OUT.png
//
// Only the title is missing: text needs the platform's text renderer.
#include <cstdio>

#include "ZR_main_vst.h"
#include "Win/ZR_win.h"
#include "plugin_host.h"
#include "zr_png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zr-editor-picture OUT.png\n");
    return 2;
  }
  AEffect* effect = VSTPluginMain(&PluginHost::callback);
  if (!effect) {
    std::fprintf(stderr, "zr-editor-picture: the plug-in did not start\n");
    return 1;
  }
  PluginHost host(effect);
  host.start(44100.0f, 512);
  ZR_Application& app = static_cast<ZR_Main_Vst*>(effect->object)->application();

  const ZR_Rect all = {0, 0, app.editorWidth, app.editorHeight};
  ZR_Win window(app.editorWidth, app.editorHeight);
  ZR_Pic_Base<ZR_Pix_A32> picture;
  picture.resize(app.editorWidth, app.editorHeight);
  app.attachWindow(&window);
  window.composeInto(picture, all);
  app.detachWindow(&window);

  // A screen shows colours only.
  for (int32_t i = 0; i < picture.width * picture.height; ++i) picture.data[i].alpha = 255;
  if (!ZR_writePng(argv[1], picture.data, picture.width, picture.height, ZR_PngOrder::bgra)) {
    std::fprintf(stderr, "zr-editor-picture: cannot write '%s'\n", argv[1]);
    return 1;
  }
  std::printf("zr-editor-picture: wrote %s (%dx%d)\n", argv[1], static_cast<int>(picture.width),
              static_cast<int>(picture.height));
  return 0;
}
