# GoogleTest: the system package natively; for MinGW, built from the sources
# that Debian's googletest package installs under /usr/src/googletest.
if(WIN32)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Static runtime, so the test programs need no MinGW DLLs beside them.
  foreach(t gtest gtest_main gmock gmock_main)
    target_link_options(${t} INTERFACE -static)
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# tarn_add_test(NAME SOURCES... LIBS ...): one test program. Natively each
# case is its own CTest test; under Wine the whole program is one test, since
# starting a Windows process per case would cost more than the cases.
# RUNNER (Windows only): a command that prepares the test's surroundings and
# runs the program under Wine itself; the program and its arguments follow it.
# TARN_TEST_PROPERTIES, where set, are test properties that every test of the
# calling folder gets (a list of names and values).
function(tarn_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;RUNNER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tarn_warnings)
  target_compile_definitions(${name} PRIVATE
    TARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  tarn_use_test_data(${name})
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
    if(T_RUNNER)
      add_test(NAME ${name} COMMAND ${TARN_TEST_LAUNCHER} ${T_RUNNER} $<TARGET_FILE:${name}> --gtest_brief=1)
    else()
      add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    endif()
    if(TARN_TEST_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${TARN_TEST_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
