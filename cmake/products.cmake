# The products assembled from the families' libraries.  Each folder lists
# its own sources (projects/ZR, projects/ZR/ZR/*, plugin/vst, plugin/app) as
# an OBJECT library with the include folders and Windows libraries it needs;
# sources named *_win32.cpp go into the Windows builds only, *_native.cpp
# into the native ones.
set(ZR_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

add_subdirectory(${ZR_ROOT}/projects/ZR ${CMAKE_BINARY_DIR}/projects/ZR)
add_subdirectory(${ZR_ROOT}/plugin/vst ${CMAKE_BINARY_DIR}/plugin/vst)
add_subdirectory(${ZR_ROOT}/plugin/app ${CMAKE_BINARY_DIR}/plugin/app)

# Every library whose objects make up the framework and the plug-in.
set(ZR_OBJECT_LIBRARIES zr_module zr_core zr_math zr_graph zr_stages zr_spectral zr_pic zr_vid zr_win zr_wid zr_rts zr_classes zr_vst zr_app)
# The preset file dialog exists on Windows only.
if(ZR_WIN32)
  list(APPEND ZR_OBJECT_LIBRARIES zr_dlg)
endif()

# The framework and the plug-in as a static library for native programs and
# tests (the exported entry is an archive member pulled in when referenced).
add_library(zr STATIC)
target_link_libraries(zr PUBLIC ${ZR_OBJECT_LIBRARIES})

if(ZR_WIN32)
  # The product: one statically linked DLL, exporting the plug-in entry under
  # its five names and every framework symbol.  ZuverAduz.dll is the 32-bit
  # plug-in; the 64-bit build of the same sources is ZuverAduz64.dll, so the
  # two can sit side by side.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZR_DLL_NAME ZuverAduz64)
  else()
    set(ZR_DLL_NAME ZuverAduz)
  endif()
  add_library(ZuverAduz SHARED ${ZR_ROOT}/plugin/vst/vst_exports.def)
  target_link_libraries(ZuverAduz PUBLIC ${ZR_OBJECT_LIBRARIES})
  set_target_properties(ZuverAduz PROPERTIES PREFIX "" OUTPUT_NAME "${ZR_DLL_NAME}")
  target_link_options(ZuverAduz PRIVATE -Wl,--kill-at)
endif()

# Module resources ("DATA"): compiled by windres into the DLL, embedded by a
# generated source in the native builds.
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)
