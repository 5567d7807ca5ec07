# Checks the DLL's export and import tables as printed by objdump -p:
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL=ZuverAduz.dll -P check_dll_exports.cmake
#   cmake -DBITS=64 -DOBJDUMP=x86_64-w64-mingw32-objdump -DDLL=ZuverAduz64.dll -P check_dll_exports.cmake
#
# The DLL must be of the expected width (BITS, 32 when not given), every
# framework symbol a host program looks up must be exported under its plain
# name, and the DLL must import system DLLs only: the compiler's runtime
# (libgcc, libstdc++, winpthread) is linked in statically.
if(NOT DLL OR NOT EXISTS "${DLL}")
  message(FATAL_ERROR "no DLL to check: '${DLL}'")
endif()
if(NOT BITS)
  set(BITS 32)
endif()
if(BITS EQUAL 32)
  set(expected_format pei-i386)
  set(expected_magic 010b)  # PE32
  set(default_objdump i686-w64-mingw32-objdump)
elseif(BITS EQUAL 64)
  set(expected_format pei-x86-64)
  set(expected_magic 020b)  # PE32+
  set(default_objdump x86_64-w64-mingw32-objdump)
else()
  message(FATAL_ERROR "BITS is 32 or 64, not '${BITS}'")
endif()
if(NOT OBJDUMP)
  set(OBJDUMP ${default_objdump})
endif()

set(ZR_REQUIRED_EXPORTS
  ZR_OK
  ZR_ERROR_UNKNOWN
  ZR_ERROR_FILE_CANNOT_OPEN
  ZR_ERROR_FILE_CANNOT_READ
  ZR_ERROR_FILE_CANNOT_CLOSE
  ZR_ERROR_MEMORY_CANNOT_ALLOCATE
  ZR_ERROR_MEMORY_CANNOT_REALLOC
  ZR_ERROR_MEMORY_CANNOT_FREE
  ZR_ERROR_PARAM_REQUIRED
  ZR_ERROR_RESOURCE_CANNOT_LOAD
  ZR_ERROR_RESOURCE_CANNOT_FIND
  ZR_ERROR_RESOURCE_CANNOT_LOCK
  ZR_ERROR_AUDIO
  ZR_ERROR_AUDIO_CANNOT_OPEN
  ZR_ERROR_AUDIO_CANNOT_INPUT_STOP
  ZR_ERROR_AUDIO_CANNOT_INPUT_CLOSE
  ZR_ERROR_AUDIO_CANNOT_OUTPUT_RESET
  ZR_ERROR_AUDIO_CANNOT_OUTPUT_CLOSE
  ZR_ERROR_COMMAND_NOT_FOUND
  ZR_ERROR_COMMAND_NOT_PARAM
  ZR_ERROR_COMMAND_NOT_SPACE
  __ZR
  ZR_EMPTY
  ZR_specialobject
  hInstance
  spcpp
  spcpp_exec
  ZR_initall
  # C++ entries carry the compiler's mangling.  These take no
  # pointer-sized integer, so their names are the same in both DLLs (a
  # ZR_word or size_t parameter mangles as i/j in the 32-bit one and as x/y
  # in the 64-bit one).
  _ZN9ZR_ApptplC1Ev          # ZR_Apptpl::ZR_Apptpl()
  _ZN13ZR_Chain_ItemC1EPv    # ZR_Chain_Item::ZR_Chain_Item(void*)
  _ZN12ZR_Soundpipe7processEv  # ZR_Soundpipe::process()
  _ZN6ZR_WinD1Ev             # ZR_Win::~ZR_Win()
  _ZN15ZR_Wid_Pal_LineC1Ev   # ZR_Wid_Pal_Line::ZR_Wid_Pal_Line()
  _ZN10ZR_Wid_Pal4m_lnEPS_8ZR_value  # ZR_Wid_Pal::m_ln(ZR_Wid_Pal*, ZR_value)
  _ZN10ZR_Wid_Pal5levelEfb   # ZR_Wid_Pal::level(float, bool)
  _ZN12ZR_Pic_Win32I10ZR_Pix_A32ED1Ev  # ZR_Pic_Win32<ZR_Pix_A32>::~ZR_Pic_Win32()
  _ZN12ZR_Win_Win32C1Eii     # ZR_Win_Win32::ZR_Win_Win32(int, int)
  _ZN12ZR_Win_Win32D1Ev      # ZR_Win_Win32::~ZR_Win_Win32()
  _ZN12ZR_Win_Win324hwndEP6HWND__  # ZR_Win_Win32::hwnd(HWND)
  _ZN11ZR_Dlg_FileC1EP6ZR_WinPc  # ZR_Dlg_File::ZR_Dlg_File(ZR_Win*, char*)
  ZR_error_func
  # The real-time audio layer for outside host programs.
  ZR_Rts_instances
  _ZN6ZR_Rts10copyBufferEPNS_4ChanES1_  # ZR_Rts::copyBuffer(ZR_Rts::Chan*, ZR_Rts::Chan*)
  _ZN12ZR_Rts_Win329classInitEPFvvE      # ZR_Rts_Win32::classInit(void (*)())
  _ZN11ZR_Rts_Asio9classInitEPFvvE       # ZR_Rts_Asio::classInit(void (*)())
  VSTPluginMain              # the plug-in entry under its five names
  main
  MAIN
  _VSTPluginMain
  _MAIN
)

# System DLLs the module may import (compared without regard to case).
set(ZR_SYSTEM_DLLS
  kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll winmm.dll ole32.dll
  oleaut32.dll comdlg32.dll shell32.dll comctl32.dll uuid.dll ws2_32.dll msimg32.dll
)

execute_process(COMMAND ${OBJDUMP} -p ${DLL}
                OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${rc}): ${err}")
endif()
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(exports "")
set(imports "")
set(format "")
set(magic "")
set(in_names OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "file format ([^ \t]+)")
    set(format "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Magic[ \t]+([0-9a-fA-F]+)")
    string(TOLOWER "${CMAKE_MATCH_1}" magic)
  endif()
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names ON)
  elseif(in_names)
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([^ \t]+)[ \t]*$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    else()
      set(in_names OFF)
    endif()
  endif()
  if(line MATCHES "^[ \t]*DLL Name: ([^ \t]+)")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(failures "")
if(NOT format STREQUAL expected_format OR NOT magic STREQUAL expected_magic)
  list(APPEND failures "not a ${BITS}-bit DLL: file format '${format}', optional header magic '${magic}' (want ${expected_format}, ${expected_magic})")
endif()
list(LENGTH exports export_count)
if(export_count EQUAL 0)
  list(APPEND failures "no export table found")
endif()
foreach(name IN LISTS ZR_REQUIRED_EXPORTS)
  list(FIND exports "${name}" at)
  if(at EQUAL -1)
    list(APPEND failures "missing export: ${name}")
  endif()
endforeach()

# A stdcall-decorated name (name@bytes) is not found under its plain name;
# the 32-bit DLL is linked with --kill-at, the 64-bit one has no decoration.
foreach(name IN LISTS exports)
  if(name MATCHES "@")
    list(APPEND failures "decorated export: ${name}")
  endif()
endforeach()

list(LENGTH imports import_count)
if(import_count EQUAL 0)
  list(APPEND failures "no import table found")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  list(FIND ZR_SYSTEM_DLLS "${lower}" at)
  if(at EQUAL -1)
    list(APPEND failures "imports a DLL that is not part of Windows: ${dll}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
message(STATUS "${DLL}: ${BITS}-bit (${format}), ${export_count} exports, every required one present; imports: ${imports}")
