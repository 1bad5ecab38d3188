# Checks the release setup.exe: a 32-bit (PE32) Windows GUI program that
# imports system DLLs only (no MinGW runtime travels with it), with ASLR
# (and the relocations it needs) and DEP switched on; with NM, that its
# callbacks keep the Windows calling convention; and that it stays within
# 100 KB (102,400 bytes), what the program may take on its medium.
# cmake -DEXE=<setup.exe> -DOBJDUMP=<objdump> [-DNM=<nm>] -P check_release_exe.cmake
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
set(system_dlls ntdll kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 shlwapi msvcrt)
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

# Every procedure that the system calls back keeps the Windows calling
# convention (stdcall): only the 32-bit release would crash on a wrong one,
# and the tests run the 64-bit build. In the release's objects a stdcall
# function carries its argument bytes as a decoration (Name@16). The named
# callbacks must be there with theirs, and no function with the parameters of
# a window, dialog, enumeration or hook procedure may lack one.
if(NM)
  get_filename_component(exe_dir "${EXE}" DIRECTORY)
  file(GLOB_RECURSE objects "${exe_dir}/CMakeFiles/setup.dir/*.obj" "${exe_dir}/CMakeFiles/tarn_setup.dir/*.obj")
  if(NOT objects)
    list(APPEND problems "no object files beside ${EXE}")
  else()
    execute_process(COMMAND "${NM}" -C --defined-only ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      list(APPEND problems "${NM} failed on the release objects")
    endif()
    string(REGEX MATCHALL "[^\n]* [Tt] [^\n]*" functions "${symbols}")
    foreach(callback "DestinationDialogProc\\(.*\\)@16" "ProgressDialogProc\\(.*\\)@16"
                     "DisabledThreadWindows::Collect\\(.*\\)@8" " WinMain@16")
      if(NOT symbols MATCHES "${callback}")
        list(APPEND problems "no stdcall callback matching ${callback}")
      endif()
    endforeach()
    set(callback_parameters
        "HWND__\\*, unsigned int, unsigned int, long"  # window and dialog procedures
        "HWND__\\*, long"                              # window enumeration
        "HWND__\\*, unsigned int, long, long"          # folder-browser callback
        "int, unsigned int, long")                       # hooks
    foreach(line IN LISTS functions)
      foreach(parameters IN LISTS callback_parameters)
        if(line MATCHES "\\(${parameters}\\)$")
          string(REGEX REPLACE "^.* [Tt] " "" name "${line}")
          list(APPEND problems "${name} looks like a callback of the system but is not stdcall")
        endif()
      endforeach()
    endforeach()
    list(LENGTH functions function_count)
    message("stdcall check: ${function_count} functions in the release objects")
  endif()
endif()

file(SIZE "${EXE}" size)
message("${EXE}: ${size} bytes; imports: ${imports}")
if(size GREATER 102400)
  list(APPEND problems "${size} bytes, over the 102,400 it may take")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "release setup.exe:\n  ${text}")
endif()
