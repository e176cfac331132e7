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

# The tests' time limits are the normal build's. A sanitizer's
# instrumentation runs the same tests several times slower (the hosted plug-in
# tests under address and undefined two to three times, under thread more):
# there every limit is this many times longer, so that only a test that hangs
# reaches it. -DPOLYVAULT_TEST_TIMEOUT_SCALE=<n> sets the factor instead.
if(NOT DEFINED POLYVAULT_TEST_TIMEOUT_SCALE)
  if("thread" IN_LIST POLYVAULT_SANITIZERS)
    set(POLYVAULT_TEST_TIMEOUT_SCALE 10)
  elseif(POLYVAULT_SANITIZERS)
    set(POLYVAULT_TEST_TIMEOUT_SCALE 5)
  else()
    set(POLYVAULT_TEST_TIMEOUT_SCALE 1)
  endif()
endif()
if(NOT POLYVAULT_TEST_TIMEOUT_SCALE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "POLYVAULT_TEST_TIMEOUT_SCALE: '${POLYVAULT_TEST_TIMEOUT_SCALE}' is no positive whole number")
endif()

# pv_test_timeout(<seconds> <test>...)
# Sets the tests' time limit: <seconds> in the normal build, times
# POLYVAULT_TEST_TIMEOUT_SCALE. Every test with a limit sets it here.
function(pv_test_timeout seconds)
  math(EXPR scaled "${seconds} * ${POLYVAULT_TEST_TIMEOUT_SCALE}")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${scaled})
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
    ENVIRONMENT "POLYVAULT_PROGRAMDATA=${CMAKE_BINARY_DIR}/testdata/${name}/programdata;HOME=${CMAKE_BINARY_DIR}/testdata/${name}/home")
  pv_test_timeout(600 ${name})
endfunction()

# pv_use_realtime_counters(<test target>): links the counters of testsupport/
# and exports the interposed entry points from the executable, so libraries it
# loads at run time are counted too. Nothing without the tests.
# Every instrument's screen library: the product's controller picks their
# builders by label, so whatever compiles it links them all.
set(PV_INSTRUMENT_SCREENS dovetail_screen halvex_screen operon_screen ravelle_screen tyndal_screen wendel_screen)

# A test program that compiles the product's controller.
function(pv_use_product_controller target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/polyvault2/plugin/src/PolyvaultController.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/polyvault2/plugin/src)
  target_link_libraries(${target} PRIVATE ${PV_INSTRUMENT_SCREENS})
endfunction()

function(pv_use_realtime_counters target)
  if(TARGET ${target} AND TARGET pv_realtime_counters)
    target_link_libraries(${target} PRIVATE pv_realtime_counters)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()

find_package(Threads REQUIRED)
if(POLYVAULT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# pv_processor_library(<name> CORE <core target> DIR <folder> EXPORT <export .cpp> LIBS <libs...>)
# A processor library loaded at run time by the plug-in: every .cpp under
# <folder>/src but the export file and the screen code under src/controller/ is built once into the static <core target>
# (tests drive it directly); the shared library <name>.so adds the one export.
# Only GetProcessorFactory (and the processor interfaces' type information)
# leaves the library: the static libraries linked in keep their symbols. The
# library stays mapped once loaded: its own logger runs a flush thread that must
# not lose its code when a host unloads the library.
function(pv_processor_library name)
  cmake_parse_arguments(PV "" "CORE;DIR;EXPORT" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PV_DIR}/src/*.cpp)
  list(REMOVE_ITEM srcs ${PV_EXPORT})
  # The instrument's screen (src/controller/) belongs to the plug-in, never to
  # the processor library.
  list(FILTER srcs EXCLUDE REGEX "^${PV_DIR}/src/controller/")
  add_library(${PV_CORE} STATIC ${srcs})
  target_include_directories(${PV_CORE} PUBLIC ${PV_DIR}/src)
  target_compile_options(${PV_CORE} PRIVATE ${POLYVAULT_WARNINGS})
  target_link_libraries(${PV_CORE} PUBLIC norvane_processor_api ${PV_LIBS})
  set_target_properties(${PV_CORE} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name} SHARED ${PV_EXPORT})
  target_link_libraries(${name} PRIVATE ${PV_CORE})
  target_compile_options(${name} PRIVATE ${POLYVAULT_WARNINGS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Every static library that comes in, those the listed ones bring included:
  # a symbol of default visibility in any of them would otherwise be exported.
  set(pending ${PV_LIBS})
  set(seen "")
  set(excluded "")
  while(pending)
    list(POP_FRONT pending lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND excluded lib${lib}.a)
      get_target_property(more ${lib} LINK_LIBRARIES)
      if(more)
        list(APPEND pending ${more})
      endif()
    endif()
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  list(JOIN excluded ":" excluded)
  # -Bsymbolic: the library's own symbols bind inside it, never to a copy that
  # the host or another library brings.
  target_link_options(${name} PRIVATE ${POLYVAULT_SHARED_LINK_CHECK} -Wl,-Bsymbolic -Wl,-z,nodelete -Wl,--exclude-libs,${excluded})
endfunction()
