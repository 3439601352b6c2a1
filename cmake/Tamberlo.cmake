# Shared build rules: one static library per source folder, one GoogleTest
# executable per library, registered with CTest.
#
# Each folder's CMakeLists.txt lists its sources by name. Platform files end
# in "Linux.cpp" (a Windows build would list its "Windows.cpp" files by name
# under if(WIN32)). At the end of the configuration, a .cpp file that no
# target builds stops it, so that a file is never silently left out of a
# build or a test run. Looked at: every folder that the configuration reads
# (the top folder and each one added with add_subdirectory, at any depth),
# each with its subfolders that have no CMakeLists.txt of their own; a file
# counts as built when a target of any folder lists it. Left out: files for
# another platform, tests/ folders when the tests are not built, what a
# folder declares unbuilt in this configuration with tamberlo_not_built()
# (benchmarks/ when its switch is off), subfolders with a CMakeLists.txt that
# no add_subdirectory reads (not part of this configuration, such as fuzz/, a
# project of its own that is checked when it is configured), hidden files
# and folders, links to folders, build trees, and the folders that hold
# build trees. A build tree is a folder with a CMakeCache.txt or a
# CMakeFiles/ folder (a first configuration cut short has no cache yet, but
# the .cpp files of its compiler checks), or the one being configured;
# CMakeFiles/ folders are not looked in either (an in-source build). A
# folder holds build trees when it has no CMakeLists.txt and a build tree
# lies below it through such folders (build/ with build/test/ in it): it is
# left out whole, its own files too, and its listing is no dependency of the
# configuration, so that a new build tree beside the others does not make
# them configure again. The folders the configuration reads never count as
# holding build trees (a tree made in the top folder leaves out only
# itself).

# Our own code gets the warnings; generated code does not.
set(TAMBERLO_WARNINGS -Wall -Wextra)

# The disk folder the build lays out: the launcher, the wizard as
# "Tamberlo.exe" and "Tamberlo11.exe", and "Backup.Branding.config"
# (wizard/ and launcher/ each place their own programs there).
set(TAMBERLO_DISK_DIR ${CMAKE_BINARY_DIR}/disk)

# Whether `folder` is a build tree (see the top of this file).
function(_tamberlo_is_build_tree folder result)
  if(EXISTS ${folder}/CMakeCache.txt OR IS_DIRECTORY ${folder}/CMakeFiles
     OR folder STREQUAL CMAKE_BINARY_DIR)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Whether a build tree lies below `folder`, through subfolders without a
# CMakeLists.txt, hidden ones and links left out as in the check. The
# listings are plain globs: they are not dependencies of the configuration,
# so that a build tree made or removed beside the others changes nothing.
function(_tamberlo_holds_build_trees folder result)
  set(pending ${folder})
  while(pending)
    list(POP_FRONT pending place)
    file(GLOB entries LIST_DIRECTORIES true ${place}/[!.]*)
    foreach(entry ${entries})
      if(NOT IS_DIRECTORY ${entry} OR IS_SYMLINK ${entry} OR EXISTS ${entry}/CMakeLists.txt)
        continue()
      endif()
      _tamberlo_is_build_tree(${entry} build_tree)
      if(build_tree)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
      list(APPEND pending ${entry})
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# Stops the configuration when a .cpp file of a folder that the
# configuration reads is a source of no target (see the top of this file).
# Walks the folders by hand, one level at a time, rather than globbing the
# whole tree: build trees and the folders that hold them are big and not
# looked at. Each listing of a folder that is checked is a CONFIGURE_DEPENDS
# glob, so that a new file or subfolder makes the next build configure
# again; the folders left out are not listed that way.
function(_tamberlo_require_listed)
  # The folders the configuration reads, each before its subfolders.
  set(folders)
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending folder)
    list(APPEND folders ${folder})
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(PREPEND pending ${subfolders})
  endwhile()

  # What the targets of all of them build: a folder's file may be built by a
  # target of another folder (benchmarks/WizardBenchmark.cpp by wizard/).
  set(built)
  foreach(folder ${folders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      get_target_property(base ${target} SOURCE_DIR)
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
        list(APPEND built ${path})
      endforeach()
    endforeach()
  endforeach()
  list(FILTER built INCLUDE REGEX "\\.cpp$")
  get_property(not_built GLOBAL PROPERTY TAMBERLO_NOT_BUILT)

  set(report)
  foreach(folder ${folders})
    if(folder IN_LIST not_built)
      continue()
    endif()
    # The switch as the folder's own tamberlo_tests() calls saw it.
    get_directory_property(tests DIRECTORY ${folder} DEFINITION TAMBERLO_TESTS)
    set(unlisted)
    set(pending ${folder})
    while(pending)
      list(POP_FRONT pending place)
      # Hidden entries (.git, editors' swap files) are not listed.
      file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${place}/[!.]*)
      foreach(entry ${entries})
        if(entry IN_LIST not_built)
          continue()
        endif()
        if(IS_DIRECTORY ${entry})
          get_filename_component(name ${entry} NAME)
          # Links are not followed, as a recursive glob does not follow them.
          if(EXISTS ${entry}/CMakeLists.txt OR IS_SYMLINK ${entry} OR name STREQUAL "CMakeFiles"
             OR (name STREQUAL "tests" AND NOT tests))
            continue()
          endif()
          _tamberlo_is_build_tree(${entry} build_tree)
          if(build_tree)
            continue()
          endif()
          # A subfolder of a folder the configuration reads is left out when
          # it holds build trees. When it holds none, none of its own
          # subfolders does, so further down this is not looked at again.
          if(place STREQUAL folder)
            _tamberlo_holds_build_trees(${entry} holder)
            if(holder)
              continue()
            endif()
          endif()
          list(APPEND pending ${entry})
        elseif(entry MATCHES "\\.cpp$" AND NOT entry MATCHES "Windows\\.cpp$"
               AND NOT entry IN_LIST built)
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${entry})
          string(APPEND unlisted "\n  ${shown}")
        endif()
      endforeach()
    endwhile()
    if(unlisted)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${folder}/CMakeLists.txt)
      string(APPEND report "No target of ${shown} builds these files: add each one to the SOURCES of "
                           "the target it belongs to, or remove it:${unlisted}\n")
    endif()
  endforeach()
  if(report)
    message(FATAL_ERROR "${report}")
  endif()
endfunction()

# The check runs once per configuration, at the end of its top folder, when
# every target of every folder is made; this file may be included from a
# subfolder (the fuzz project adds the main project below its own folder).
get_property(_tamberlo_check_scheduled GLOBAL PROPERTY TAMBERLO_LISTING_CHECK_SCHEDULED)
if(NOT _tamberlo_check_scheduled)
  set_property(GLOBAL PROPERTY TAMBERLO_LISTING_CHECK_SCHEDULED TRUE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tamberlo_require_listed)
endif()

# tamberlo_not_built([path...])
# Says that this configuration does not build the calling folder (its switch
# is off, as for benchmarks/ without TAMBERLO_BENCHMARKS), or only the given
# files or subfolders of it (relative to the folder): the check of the
# source lists leaves them out.
function(tamberlo_not_built)
  if(NOT ARGN)
    set_property(GLOBAL APPEND PROPERTY TAMBERLO_NOT_BUILT ${CMAKE_CURRENT_SOURCE_DIR})
    return()
  endif()
  foreach(path ${ARGN})
    get_filename_component(path ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY TAMBERLO_NOT_BUILT ${path})
  endforeach()
endfunction()

# tamberlo_library(NAME SOURCES file... [DEPS target...])
# Builds the listed .cpp files (relative to the calling folder) into a static
# library. An empty SOURCES list makes a header-only library (a folder whose
# code is still to come).
function(tamberlo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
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
