# Shared build rules: one static library per source folder, one GoogleTest
# executable per library, registered with CTest.
#
# Each folder's CMakeLists.txt lists its sources by name. Platform files end
# in "Linux.cpp" (a Windows build would list its "Windows.cpp" files by name
# under if(WIN32)). A .cpp file in the folder (or in its tests/ folder) that
# no list names stops the configuration, so that a file is never silently
# left out of a build or a test run.

# Our own code gets the warnings; generated code does not.
set(TAMBERLO_WARNINGS -Wall -Wextra)

# The disk folder the build lays out: the launcher, the wizard as
# "Tamberlo.exe" and "Tamberlo11.exe", and "Backup.Branding.config"
# (wizard/ and launcher/ each place their own programs there).
set(TAMBERLO_DISK_DIR ${CMAKE_BINARY_DIR}/disk)

# Stops the configuration when a .cpp file of `folder` (not its subfolders)
# is missing from `listed`. Files for another platform are not looked at.
function(_tamberlo_require_listed folder listed what)
  file(GLOB present CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER present EXCLUDE REGEX "Windows\\.cpp$")
  set(absolute)
  foreach(file ${listed})
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND absolute ${path})
  endforeach()
  foreach(file ${present})
    if(NOT file IN_LIST absolute)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      message(FATAL_ERROR "${shown} is in no source list: add it to ${what} in "
                          "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# tamberlo_check_listed(file...)
# For a folder whose targets are written out by hand (the test support's
# programs and rigs): stops the configuration when a .cpp file of the
# calling folder is not among `file...`.
function(tamberlo_check_listed)
  _tamberlo_require_listed(${CMAKE_CURRENT_SOURCE_DIR} "${ARGN}" "tamberlo_check_listed")
endfunction()

# Sources given without SOURCES: the calling folder's files by pattern. Kept
# only so that a folder not yet converted still builds; it warns.
function(_tamberlo_unlisted_sources out pattern caller)
  message(AUTHOR_WARNING "${caller} in ${CMAKE_CURRENT_SOURCE_DIR} without SOURCES: "
                         "the files are found by pattern; list them with SOURCES instead.")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  list(FILTER sources EXCLUDE REGEX "Windows\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# tamberlo_library(NAME SOURCES file... [ELSEWHERE file...] [DEPS target...])
# Builds the listed .cpp files (relative to the calling folder) into a static
# library. An empty SOURCES list makes a header-only library (a folder whose
# code is still to come). ELSEWHERE names the folder's .cpp files that the
# CMakeLists.txt builds into other targets (programs with a main).
function(tamberlo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;ELSEWHERE;DEPS" ${ARGN})
  if(NOT "SOURCES" IN_LIST ARGN)
    _tamberlo_unlisted_sources(ARG_SOURCES "*.cpp" "tamberlo_library(${name})")
  else()
    _tamberlo_require_listed(${CMAKE_CURRENT_SOURCE_DIR} "${ARG_SOURCES};${ARG_ELSEWHERE}"
                             "tamberlo_library(${name} SOURCES or ELSEWHERE)")
  endif()
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The isolation of tests that start real processes and kill by marker text
# (the seed load, the launcher, the shipped wizard): a PID namespace of
# their own with their own /proc, where the system allows it (root, or
# unprivileged user namespaces). Killing by marker then reaches only the
# processes of that test, and whatever it left behind ends with it. Empty
# where no namespace can be made.
set(TAMBERLO_ISOLATION "")
find_program(TAMBERLO_UNSHARE unshare)
if(TAMBERLO_UNSHARE)
  foreach(candidate "--pid;--fork;--mount-proc;--kill-child"
                    "--map-root-user;--pid;--fork;--mount-proc;--kill-child")
    execute_process(COMMAND ${TAMBERLO_UNSHARE} ${candidate} true
                    RESULT_VARIABLE unshare_result OUTPUT_QUIET ERROR_QUIET)
    if(unshare_result EQUAL 0)
      set(TAMBERLO_ISOLATION ${TAMBERLO_UNSHARE} ${candidate})
      break()
    endif()
  endforeach()
endif()

# tamberlo_tests(NAME SOURCES file... [ELSEWHERE file...] [DEPS target...]
#                [TIMEOUT seconds] [COST seconds] [ISOLATED] [LOCK name] [QT]
#                [OWN_MAIN] [ENVIRONMENT var=value...])
# Builds the listed test files (relative to the calling folder, normally
# tests/...) into one GoogleTest program and registers each test with CTest,
# with a time-out (60 s unless given). ELSEWHERE names the tests/ folder's
# .cpp files that are built into other targets (helper programs).
# - COST: how long each test is expected to run; CTest starts the costliest
#   first, so that a long test does not begin at the end of a parallel run
#   (a fresh build has no timings of earlier runs).
# - ISOLATED: every test runs in a PID namespace of its own (see
#   TAMBERLO_ISOLATION above) and needs no lock; where no namespace can be
#   made, the tests hold the resource lock "seed_processes" instead.
# - LOCK: every test holds this resource lock (only where each test of the
#   program needs one).
# - QT: the program uses Qt's meta-object compiler and runs offscreen.
# - OWN_MAIN: the sources bring their own main().
function(tamberlo_tests name)
  if(NOT TAMBERLO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ISOLATED;QT;OWN_MAIN" "TIMEOUT;COST;LOCK" "SOURCES;ELSEWHERE;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  if(NOT "SOURCES" IN_LIST ARGN)
    _tamberlo_unlisted_sources(ARG_SOURCES "tests/*.cpp" "tamberlo_tests(${name})")
  else()
    _tamberlo_require_listed(${CMAKE_CURRENT_SOURCE_DIR}/tests "${ARG_SOURCES};${ARG_ELSEWHERE}"
                             "tamberlo_tests(${name} SOURCES or ELSEWHERE)")
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gmock GTest::gtest)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # Fixtures and golden files are read from the source tree.
  target_compile_definitions(${name} PRIVATE TAMBERLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  set(environment ${ARG_ENVIRONMENT})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen")
  endif()
  if(environment)
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  set(lock ${ARG_LOCK})
  if(ARG_ISOLATED)
    if(TAMBERLO_ISOLATION)
      # gtest_discover_tests starts the program (discovery and each test)
      # through the target's emulator: here, the namespace.
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${TAMBERLO_ISOLATION}")
    elseif(NOT lock)
      set(lock seed_processes)
    endif()
  endif()
  if(lock)
    list(APPEND properties RESOURCE_LOCK ${lock})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# tamberlo_program(NAME SOURCES file... [OUTPUT_NAME name] [DEPS target...]
#                  [QT])
# Builds a program of the calling folder. QT runs Qt's meta-object compiler
# on it.
function(tamberlo_program name)
  cmake_parse_arguments(ARG "QT" "OUTPUT_NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# tamberlo_test_program(NAME FOR tests_target DEFINE macro SOURCES file...
#                       [DEPS target...])
# Builds a helper program that the tests of `tests_target` start as a real
# process (a child to signal, a second writer of a file), builds it with
# them, and hands them its path as the text macro `macro`. Nothing when the
# tests are not built.
function(tamberlo_test_program name)
  cmake_parse_arguments(ARG "" "FOR;DEFINE" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET ${ARG_FOR})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(${ARG_FOR} ${name})
  target_compile_definitions(${ARG_FOR} PRIVATE ${ARG_DEFINE}="$<TARGET_FILE:${name}>")
endfunction()
