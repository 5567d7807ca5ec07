# Cross build for Windows with the Debian mingw-w64 toolchain (posix
# threading flavour), shared by the two target toolchain files: they set
# CMAKE_SYSTEM_PROCESSOR and ZR_MINGW_PREFIX (the tools' triplet) and
# include this one.  Test programs run under Wine through scripts/wine-run.
if(NOT ZR_MINGW_PREFIX)
  message(FATAL_ERROR "include cmake/toolchain-mingw-i686.cmake or cmake/toolchain-mingw-x86_64.cmake")
endif()
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZR_MINGW_PREFIX}-windres)
set(CMAKE_AR ${ZR_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZR_MINGW_PREFIX}-ranlib CACHE FILEPATH "")
set(ZR_OBJDUMP ${ZR_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump that reads PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${ZR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here run under Wine, in a prefix private to the
# build directory.
get_filename_component(ZR_SCRIPTS_DIR "${CMAKE_CURRENT_LIST_DIR}/../scripts" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZR_SCRIPTS_DIR}/wine-run)
