# Cross build for 64-bit Windows (the plug-in ZuverAduz64.dll).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZR_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
