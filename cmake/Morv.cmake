# Helpers shared by every folder of the build.

# Our own code builds with warnings as errors.
function(morv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations
    # GCC 12 at -O3 reports impossible overlaps inside std::string (a known
    # false positive); keep it a warning.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>)
endfunction()

# morv_library(NAME DIR [QT] DEPS ...): a static library of every .cpp in DIR
# (not recursing). Logic libraries must not use Qt; QT libraries may.
function(morv_library name dir)
  cmake_parse_arguments(ML "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    # A folder whose code has not arrived yet still gives a library.
    set(srcs ${PROJECT_BINARY_DIR}/morv_empty.cpp)
    if(NOT EXISTS ${srcs})
      file(WRITE ${srcs} "namespace morv { void morv_empty_unit() {} }\n")
    endif()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ML_DEPS})
  if(ML_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  morv_warnings(${name})
endfunction()

# morv_test(NAME [GUI] SOURCES ... DEPS ...): one GoogleTest executable.
# GUI tests need a display: the test command runs ctest under xvfb-run; their
# sources bring their own main, which must call StartEveryTestFromReset.
# Every test starts from the one reset of shared state (tests/test_reset.h),
# and ctest runs the tests in a shuffled order, so that a test depending on
# another's leftovers fails. GoogleTest prints the seed ("Randomizing tests'
# orders with a seed of N"); rerun with --gtest_shuffle --gtest_random_seed=N.
function(morv_test name)
  cmake_parse_arguments(MT "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${MT_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_reset.cpp)
  target_link_libraries(${name} PRIVATE ${MT_DEPS} morv_core GTest::gtest GTest::gmock)
  if(NOT MT_GUI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE MORV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  morv_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=xcb" "LC_ALL=C.UTF-8" "GTEST_SHUFFLE=1")
  if(MT_GUI)
    # Qt and Mesa keep allocations until exit; leak reports there are noise.
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
