# Cross build for 32-bit Windows (the plug-in ZuverAduz.dll).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZR_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
