# Cross-compiles the 32-bit release of setup.exe with MinGW-w64, and the
# 32-bit test programs that drive it in the emulated machine (tools/guest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TARN_MINGW_TRIPLE i686-w64-mingw32)
# The release needs no threads; GoogleTest needs std::mutex, which only the
# posix thread model has (the 32-bit test preset asks for it).
if(NOT TARN_MINGW_THREADS)
  set(TARN_MINGW_THREADS win32)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARN_MINGW_THREADS)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
