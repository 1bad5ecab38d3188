# Whole runs, one scenario a row. The small-volume row needs a drive that is
# too small, which the runner mounts as a tmpfs (as root; skipped otherwise).
# Included by this folder's CMakeLists.txt; the 32-bit build for the emulated
# machine (TARN_GUEST) defines these tests alone, driving the release setup.exe.
tarn_add_test(e2e_whole_run_test SOURCES whole_run_test.cpp LIBS tarn_e2e_driver tarn_core ole32 shell32 uuid
  RUNNER ${CMAKE_SOURCE_DIR}/tests/setup/with_small_drive.sh ${CMAKE_SOURCE_DIR}/cmake/wine-run
         ${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_CURRENT_BINARY_DIR}/whole_run_drive)
add_dependencies(e2e_whole_run_test setup diradore)
target_compile_definitions(e2e_whole_run_test PRIVATE DIRADORE="$<TARGET_FILE:diradore>")

# The rows of code page 1252, and the Japanese and UTF-8 rows below. In the emulated
# machine, where a run costs more, the rows that reach what only the 32-bit
# program has: its dialogs and boxes, structures, registry view and file
# offsets.
set(whole_rows "-*japanese*:*utf8*")
set(japanese_rows "*japanese*")
if(TARN_GUEST)
  set(whole_rows "*/fresh_desktop_yes:*/refused_then_accepted:*/damaged_member:*/cancel_button")
  string(APPEND whole_rows ":*/update_over_read_only_program_files:*/member_across_2_GiB:*/member_at_2_GiB")
  set(japanese_rows "*/japanese_folder_names")
endif()
# Wine would otherwise mirror the run's shortcuts into the host's menus.
set_tests_properties(e2e_whole_run_test PROPERTIES ENVIRONMENT
  "WINEDLLOVERRIDES=winemenubuilder.exe=d;TARN_SMALL_DRIVE=r;GTEST_FILTER=${whole_rows}")
# The Japanese rows in a Japanese locale, which gives Wine the ANSI code page
# 932 (./run generates ja_JP.UTF-8). The prefix is its own, so that the
# locale is the one the prefix was made in and no wineserver is shared with
# the tests of the other locale.
add_test(NAME e2e_whole_run_japanese_test
  COMMAND ${TARN_TEST_LAUNCHER} ${CMAKE_SOURCE_DIR}/cmake/wine-run ${CMAKE_BINARY_DIR}/wineprefix-ja
          $<TARGET_FILE:e2e_whole_run_test> --gtest_brief=1)
set_tests_properties(e2e_whole_run_japanese_test PROPERTIES ENVIRONMENT
  "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;GTEST_FILTER=${japanese_rows};WINEDLLOVERRIDES=winemenubuilder.exe=d")
# The UTF-8 rows in a locale whose ANSI code page is UTF-8 (65001): Windows
# has none for Hindi, and Wine then takes UTF-8 (./run generates
# hi_IN.UTF-8). Not in the emulated machine, whose guest has no such locale.
if(NOT TARN_GUEST)
  add_test(NAME e2e_whole_run_utf8_test
    COMMAND ${TARN_TEST_LAUNCHER} ${CMAKE_SOURCE_DIR}/cmake/wine-run ${CMAKE_BINARY_DIR}/wineprefix-utf8
            $<TARGET_FILE:e2e_whole_run_test> --gtest_brief=1)
  set_tests_properties(e2e_whole_run_utf8_test PROPERTIES ENVIRONMENT
    "LANG=hi_IN.UTF-8;LC_ALL=hi_IN.UTF-8;GTEST_FILTER=*utf8*;WINEDLLOVERRIDES=winemenubuilder.exe=d")
endif()
