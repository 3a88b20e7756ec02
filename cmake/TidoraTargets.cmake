# Helpers that every folder uses to declare its tests and fuzz targets alike.
include(GoogleTest)

set(TIDORA_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/testdata)

# tidora_add_test(<name> [DESKTOP] SOURCES ... LIBS ... [LAUNCHER ...])
# A GoogleTest program. Natively each test case is its own ctest entry; under Wine
# the whole program is one entry, since every Wine start costs a fraction of a second.
# DESKTOP: the program shows windows and drives them with messages. Such programs take
# turns under Wine: on one shared desktop another program's window takes the activation,
# focus and mouse capture that a click sent to a button needs.
# LAUNCHER: under Wine the program runs through this command (followed by the emulator and the
# program), e.g. a script that starts the servers the tests talk to; natively the tests start
# what they need themselves.
function(tidora_add_test name)
  cmake_parse_arguments(T "DESKTOP" "" "SOURCES;LIBS;LAUNCHER" ${ARGN})
  if(TIDORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE TIDORA_TESTDATA="${TIDORA_TESTDATA_DIR}")
  # GoogleTest's headers dominate the compile time of every test file (most under mingw).
  # One precompiled header serves every test program of a tree: it is over 100 MB, and one
  # per program filled the disk of a clean build.
  if(NOT TARGET tidora_test_pch)
    add_library(tidora_test_pch OBJECT ${CMAKE_SOURCE_DIR}/testsupport/TestPch.cpp)
    target_link_libraries(tidora_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(tidora_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM tidora_test_pch)
  if(CMAKE_CROSSCOMPILING AND T_LAUNCHER)
    add_test(NAME ${name} COMMAND ${T_LAUNCHER} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
                         PROPERTIES ENVIRONMENT "TIDORA_TESTDATA=${TIDORA_TESTDATA_DIR}")
  endif()
  # Windows tests (also those run through a launcher) take turns on the shared desktop.
  if(CMAKE_CROSSCOMPILING AND T_DESKTOP)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
  endif()
endfunction()

# tidora_add_fuzzer(<name> SOURCES ... LIBS ...)
# The sources define LLVMFuzzerTestOneInput. With TIDORA_FUZZ (clang) this is a libFuzzer
# program; otherwise it is linked with a replay driver that feeds it every file of
# fuzz/corpus/<name> and testdata/fuzz/<name>, and that replay is a test.
function(tidora_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set(regressions ${TIDORA_TESTDATA_DIR}/fuzz/${name})
  if(TIDORA_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME ${name}_replay COMMAND ${name} ${corpus} ${regressions})
  endif()
endfunction()
