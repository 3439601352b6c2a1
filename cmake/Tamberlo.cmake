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

# tamberlo_tests(NAME SOURCES file... [ELSEWHERE file...] [DEPS target...]
#                [TIMEOUT seconds])
# Builds the listed test files (relative to the calling folder, normally
# tests/...) into one GoogleTest program and registers each test with CTest,
# with a time-out (60 s unless given). ELSEWHERE names the tests/ folder's
# .cpp files that are built into other targets (helper programs).
function(tamberlo_tests name)
  if(NOT TAMBERLO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;ELSEWHERE;DEPS" ${ARGN})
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gmock GTest::gtest GTest::gtest_main)
  # Fixtures and golden files are read from the source tree.
  target_compile_definitions(${name} PRIVATE TAMBERLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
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
