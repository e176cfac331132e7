# Shared build helpers of the project.

set(POLYVAULT_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# pv_library(<name> [SHARED] DIR <folder> LIBS <libs...>)
# A library built from every .cpp under <folder>/src, with <folder>/src as its public include root.
function(pv_library name)
  cmake_parse_arguments(PV "SHARED" "DIR" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PV_DIR}/src/*.cpp)
  if(PV_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PV_DIR}/src)
  target_compile_options(${name} PRIVATE ${POLYVAULT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${PV_LIBS} PRIVATE ${PV_PRIVATE_LIBS})
endfunction()

# pv_test(<name> DIR <folder> LIBS <libs...>)
# One GoogleTest executable from every .cpp in <folder>, registered with CTest.
function(pv_test name)
  if(NOT POLYVAULT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PV "" "DIR" "LIBS" ${ARGN})
  # Only the folder itself: subfolders hold the tests of other executables.
  file(GLOB srcs CONFIGURE_DEPENDS ${PV_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${POLYVAULT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${PV_LIBS} pv_testsupport GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PV_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  # Tests never touch the real per-user data folder.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "POLYVAULT_PROGRAMDATA=${CMAKE_BINARY_DIR}/testdata/${name}/programdata;HOME=${CMAKE_BINARY_DIR}/testdata/${name}/home"
    TIMEOUT 600)
endfunction()

find_package(Threads REQUIRED)
if(POLYVAULT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
