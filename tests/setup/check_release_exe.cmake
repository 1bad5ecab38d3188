# Checks the release setup.exe: a 32-bit (PE32) Windows GUI program that
# imports system DLLs only (no MinGW runtime travels with it), with ASLR
# (and the relocations it needs) and DEP switched on.
# cmake -DEXE=<setup.exe> -DOBJDUMP=<objdump> -P check_release_exe.cmake
# Says "SKIP: no release build" (which the test treats as skipped) when the
# release build is absent.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${EXE}")
  message("SKIP: no release build at ${EXE}")
  return()
endif()

execute_process(COMMAND "${OBJDUMP}" -p -h "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${EXE}")
endif()

set(problems "")
macro(expect regex what)
  if(NOT dump MATCHES "${regex}")
    list(APPEND problems "${what}")
  endif()
endmacro()
expect("file format pei-i386" "not a 32-bit x86 PE file")
expect("Magic[ \t]+010b" "not PE32")
expect("Subsystem[ \t]+00000002" "not the Windows GUI subsystem")
expect("DYNAMIC_BASE" "no ASLR (DYNAMIC_BASE)")
expect("NX_COMPAT" "no DEP (NX_COMPAT)")
expect("[ \t][.]reloc[ \t]" "no relocations, so ASLR cannot move it")

# Every imported DLL is one that Windows itself provides and always takes
# from the system folder; comctl32 and version are not among those, so a copy
# planted beside setup.exe would be loaded in their place: neither may be
# imported.
set(system_dlls kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 shlwapi msvcrt)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  list(APPEND problems "no imports found")
endif()
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: ([^ \t]+)\\.[dD][lL][lL].*" "\\1" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls)
    list(APPEND problems "imports ${dll}.dll, which is not a system DLL")
  endif()
endforeach()

file(SIZE "${EXE}" size)
message("${EXE}: ${size} bytes; imports: ${imports}")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "release setup.exe:\n  ${text}")
endif()
