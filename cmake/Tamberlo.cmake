# Shared build rules: one static library per source folder, one GoogleTest
# executable per library, registered with CTest.
#
# Each folder's CMakeLists.txt lists its sources by name. Platform files end
# in "Linux.cpp" (a Windows build would list its "Windows.cpp" files by name
# under if(WIN32)). At the end of a folder that calls any function below, a
# .cpp file anywhere below the folder (its tests/ and their subfolders
# included) that no target of the folder builds stops the configuration, so
# that a file is never silently left out of a build or a test run.

# Our own code gets the warnings; generated code does not.
set(TAMBERLO_WARNINGS -Wall -Wextra)

# The disk folder the build lays out: the launcher, the wizard as
# "Tamberlo.exe" and "Tamberlo11.exe", and "Backup.Branding.config"
# (wizard/ and launcher/ each place their own programs there).
set(TAMBERLO_DISK_DIR ${CMAKE_BINARY_DIR}/disk)

# Runs _tamberlo_require_listed once at the end of the calling folder's
# CMakeLists.txt, when every target of the folder is made.
function(_tamberlo_check_listed_at_end)
  get_property(scheduled DIRECTORY PROPERTY TAMBERLO_LISTING_CHECKED SET)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY TAMBERLO_LISTING_CHECKED TRUE)
    cmake_language(DEFER CALL _tamberlo_require_listed)
  endif()
endfunction()

# Stops the configuration when a .cpp file below the current folder is a
# source of none of the folder's targets. Not looked at: subfolders with a
# CMakeLists.txt of their own (they are checked themselves), files for
# another platform, and the tests/ folder when the tests are not built.
function(_tamberlo_require_listed)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE present CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER present EXCLUDE REGEX "Windows\\.cpp$")
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  set(skipped)
  foreach(list_file ${own_lists})
    get_filename_component(subfolder ${list_file} DIRECTORY)
    file(RELATIVE_PATH subfolder ${folder} ${subfolder})
    list(APPEND skipped "${subfolder}/")
  endforeach()
  if(NOT TAMBERLO_TESTS)
    list(APPEND skipped "tests/")
  endif()

  set(listed)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      list(APPEND listed ${path})
    endforeach()
  endforeach()

  set(unlisted)
  foreach(file ${present})
    if(file IN_LIST listed)
      continue()
    endif()
    file(RELATIVE_PATH relative ${folder} ${file})
    set(counted TRUE)
    foreach(prefix ${skipped})
      string(FIND "${relative}" "${prefix}" at)
      if(at EQUAL 0)
        set(counted FALSE)
        break()
      endif()
    endforeach()
    if(counted)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      string(APPEND unlisted "\n  ${shown}")
    endif()
  endforeach()
  if(unlisted)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${folder}/CMakeLists.txt)
    message(FATAL_ERROR "No target of ${shown} builds these files: add each one to the SOURCES of "
                        "the target it belongs to, or remove it:${unlisted}")
  endif()
endfunction()

# tamberlo_library(NAME SOURCES file... [DEPS target...])
# Builds the listed .cpp files (relative to the calling folder) into a static
# library. An empty SOURCES list makes a header-only library (a folder whose
# code is still to come).
function(tamberlo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _tamberlo_check_listed_at_end()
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

# tamberlo_tests(NAME SOURCES file... [DEPS target...] [TIMEOUT seconds]
#                [COST seconds] [ISOLATED] [QT] [OWN_MAIN] [LABEL label])
# Builds the listed test files (relative to the calling folder, normally
# tests/...) into one GoogleTest program and registers each test with CTest,
# with a time-out (60 s unless given).
# - COST: how long each test is expected to run; CTest starts the costliest
#   first, so that a long test does not begin at the end of a parallel run
#   (a fresh build has no timings of earlier runs).
# - ISOLATED: every test runs in a PID namespace of its own (see
#   TAMBERLO_ISOLATION above) and needs no lock; where no namespace can be
#   made, the tests hold the resource lock "seed_processes" instead.
# - QT: the program uses Qt's meta-object compiler and runs offscreen.
# - OWN_MAIN: the sources bring their own main().
# - LABEL: a CTest label of every test. "qt_threads" marks the programs whose
#   threads are Qt's own (the wizard's GUI tests with their event loop, the
#   shipped programs under X): Qt from Debian is not built with
#   ThreadSanitizer, which cannot see Qt hand memory over between its own
#   threads and reports other internals on every machine, so
#   `scripts/test.sh --tsan` leaves these tests out.
function(tamberlo_tests name)
  if(NOT TAMBERLO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ISOLATED;QT;OWN_MAIN" "TIMEOUT;COST;LABEL" "SOURCES;DEPS" ${ARGN})
  _tamberlo_check_listed_at_end()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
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
  if(ARG_LABEL)
    list(APPEND properties LABELS ${ARG_LABEL})
  endif()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_ISOLATED)
    if(TAMBERLO_ISOLATION)
      # gtest_discover_tests starts the program (discovery and each test)
      # through the target's emulator: here, the namespace.
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${TAMBERLO_ISOLATION}")
    else()
      list(APPEND properties RESOURCE_LOCK seed_processes)
    endif()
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
  _tamberlo_check_listed_at_end()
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
  _tamberlo_check_listed_at_end()
  if(NOT TARGET ${ARG_FOR})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(${ARG_FOR} ${name})
  target_compile_definitions(${ARG_FOR} PRIVATE ${ARG_DEFINE}="$<TARGET_FILE:${name}>")
endfunction()
