# Cross-compiles for 64-bit Windows with MinGW-w64: the installer built for
# testing and its test programs, which run under wine64 through the emulator
# that the top-level CMakeLists sets.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARN_MINGW_TRIPLE x86_64-w64-mingw32)
# GoogleTest needs std::mutex, which only the posix thread model has; the
# pthread library is linked statically, so no DLL travels with the tests.
set(TARN_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
