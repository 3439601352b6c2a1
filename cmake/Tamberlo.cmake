# Shared build rules: one static library per source folder, one GoogleTest
# executable per library, registered with CTest.

# Our own code gets the warnings; generated code does not.
set(TAMBERLO_WARNINGS -Wall -Wextra)

# tamberlo_library(NAME [DEPS ...])
# Builds every .cpp of the calling folder into a static library. Platform
# files end in "Windows.cpp" or "Linux.cpp"; only the ones for this platform
# are compiled.
function(tamberlo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "Windows\\.cpp$")
  if(NOT sources)
    # A folder whose code is still to come: a header-only placeholder.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tamberlo_tests(NAME [DEPS ...])
# Builds every tests/*.cpp of the calling folder into one GoogleTest program
# and registers each test with CTest, with a time-out.
function(tamberlo_tests name)
  if(NOT TAMBERLO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${TAMBERLO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gmock GTest::gtest GTest::gtest_main)
  # Fixtures and golden files are read from the source tree.
  target_compile_definitions(${name} PRIVATE TAMBERLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()
