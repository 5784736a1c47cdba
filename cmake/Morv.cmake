# Helpers shared by every folder of the build.

# Our own code builds with warnings as errors.
function(morv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations
    # GCC 12 at -O3 reports impossible overlaps inside std::string (a known
    # false positive); keep it a warning.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>)
endfunction()

# morv_layer(FOLDER DEPS ...): records which libraries the code of FOLDER
# (relative to src/) may use; the layering test checks every include of the
# folder against them and the libraries below them.
function(morv_layer folder)
  set_property(GLOBAL APPEND PROPERTY MORV_LAYER_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY MORV_LAYER_DEPS_${folder} ${ARGN})
endfunction()

# morv_library(NAME DIR [QT] DEPS ...): a static library of every .cpp in DIR
# (not recursing), linked with the libraries DIR's code includes. Logic
# libraries must not use Qt; QT libraries may. A folder without .cpp files
# gives no library (libraries naming it in their DEPS skip it) until its
# first .cpp file arrives: the glob then reconfigures the build.
function(morv_library name dir)
  cmake_parse_arguments(ML "QT" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${dir})
  set_property(GLOBAL PROPERTY MORV_LAYER_FOLDER_OF_${name} ${folder})
  morv_layer(${folder} ${ML_DEPS})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep ${ML_DEPS})
    if(dep MATCHES "^morv_")
      target_link_libraries(${name} PUBLIC $<TARGET_NAME_IF_EXISTS:${dep}>)
    else()
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  if(ML_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  morv_warnings(${name})
  # No name in the libraries hides another (clang's -Wshadow: GCC's warns
  # of a constructor's parameters named as its members, a common idiom here).
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wshadow>)
  # In the plain libraries implicit narrowing and sign changes are errors
  # too (Qt's own int sizes would drown the windows' code in casts).
  if(NOT ML_QT)
    target_compile_options(${name} PRIVATE -Wconversion -Wsign-conversion)
  endif()
endfunction()

# morv_write_layers(FILE): one line per folder, "folder=dep dep", naming the
# folders of the libraries it may use directly.
function(morv_write_layers file)
  get_property(folders GLOBAL PROPERTY MORV_LAYER_FOLDERS)
  set(text "")
  foreach(folder ${folders})
    get_property(deps GLOBAL PROPERTY MORV_LAYER_DEPS_${folder})
    set(used "")
    foreach(dep ${deps})
      get_property(used_folder GLOBAL PROPERTY MORV_LAYER_FOLDER_OF_${dep})
      if(used_folder)
        list(APPEND used ${used_folder})
      endif()
    endforeach()
    list(JOIN used " " used)
    string(APPEND text "${folder}=${used}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# morv_test(NAME [GUI] SOURCES ... DEPS ...): one GoogleTest executable.
# GUI tests need a display: the test command runs ctest under xvfb-run; their
# sources bring their own main, which must call StartEveryTestFromReset.
# Every test starts from the one reset of shared state (tests/test_reset.h),
# and ctest runs the tests in a shuffled order, so that a test depending on
# another's leftovers fails. GoogleTest prints the seed ("Randomizing tests'
# orders with a seed of N"); rerun with --gtest_shuffle --gtest_random_seed=N.
# What a test run writes for the user (error reports, settings, the tool
# database) lands under the build folder, never in the user's own folders.
set(MORV_TEST_HOME_ENV "XDG_DATA_HOME=${PROJECT_BINARY_DIR}/test-home/data"
    "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-home/config")

# What every test program compiles the same way: its include folders, the
# test data folder and the warnings. The optimised build compiles the tests'
# own code with -O1: the code under test keeps its -O2, and at -O2 the
# expanded assertions took a third of a test file's compile time.
function(morv_test_flags name)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE MORV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  morv_warnings(${name})
  # GCC 12 reports the standard library's own code inlined from a
  # precompiled header as if it were ours, and std::string then trips its
  # known false bounds warnings; the library code proper keeps them.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>
                         $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  # Qt's users compile with -fPIC; a precompiled header serves only code
  # compiled alike, so every test program does.
  target_compile_options(${name} PRIVATE -fPIC)
endfunction()

# GoogleTest's and GoogleMock's headers (and, for the window tests, Qt's
# widgets) are parsed once per build into a precompiled header that every
# test program reuses: they cost more to read than most tests do to build.
# Each header is made by a small program of its own with the test programs'
# flags, so that it fits them all; its defines are a subset of every user's.
function(morv_test_pch name)
  cmake_parse_arguments(MP "" "" "LIBS;HEADERS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/pch_main.cpp)
  target_link_libraries(${name} PRIVATE ${MP_LIBS} GTest::gtest GTest::gmock)
  morv_test_flags(${name})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${MP_HEADERS})
endfunction()

# tests/CMakeLists.txt makes the two, and the objects all test programs share.

function(morv_test name)
  cmake_parse_arguments(MT "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${MT_SOURCES})
  target_link_libraries(${name} PRIVATE ${MT_DEPS} morv_core morv_test_reset GTest::gtest GTest::gmock)
  if(NOT MT_GUI)
    target_link_libraries(${name} PRIVATE morv_test_main)
    target_precompile_headers(${name} REUSE_FROM morv_test_pch)
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_precompile_headers(${name} REUSE_FROM morv_test_pch_qt)
  endif()
  morv_test_flags(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=xcb" "LC_ALL=C.UTF-8" "GTEST_SHUFFLE=1" ${MORV_TEST_HOME_ENV})
  if(MT_GUI)
    # Qt and Mesa keep allocations until exit; leak reports there are noise.
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
