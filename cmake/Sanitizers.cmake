# Sanitizer and fuzzing builds. Every library and program of the tree is
# compiled with the same instrumentation, so one choice here covers them all.
#
#   POLYVAULT_SANITIZE=<list>   the sanitizers to build with, separated by
#                               commas or semicolons: address, undefined, leak,
#                               thread (thread goes with none of address and
#                               leak). Any report ends the program with an
#                               error. The CI's sanitizer build is
#                               address,undefined; the one of the threaded
#                               tests is thread.
#   POLYVAULT_FUZZ=ON           the fuzz targets of fuzz/ with libFuzzer (clang),
#                               every library instrumented for coverage.
#
# Without POLYVAULT_FUZZ the fuzz targets are still built when address is in
# the list (libFuzzer's driver with clang, a plain replay driver otherwise),
# so a sanitizer build replays their corpora as tests.

set(POLYVAULT_SANITIZE "" CACHE STRING "Sanitizers to build with: a list of address, undefined, leak, thread")
set_property(CACHE POLYVAULT_SANITIZE PROPERTY STRINGS "" "address,undefined" thread)
option(POLYVAULT_FUZZ "Instrument every library for coverage and build the libFuzzer targets" OFF)

# The link check of shared libraries: with a static sanitizer runtime the
# runtime's symbols come from the executable, so a library cannot resolve
# them alone.
set(POLYVAULT_SHARED_LINK_CHECK -Wl,--no-undefined)

string(REPLACE "," ";" POLYVAULT_SANITIZERS "${POLYVAULT_SANITIZE}")
list(REMOVE_DUPLICATES POLYVAULT_SANITIZERS)
foreach(sanitizer IN LISTS POLYVAULT_SANITIZERS)
  if(NOT sanitizer MATCHES "^(address|undefined|leak|thread)$")
    message(FATAL_ERROR "POLYVAULT_SANITIZE: '${sanitizer}' is none of address, undefined, leak, thread")
  endif()
endforeach()
if("thread" IN_LIST POLYVAULT_SANITIZERS AND ("address" IN_LIST POLYVAULT_SANITIZERS OR "leak" IN_LIST POLYVAULT_SANITIZERS))
  message(FATAL_ERROR "POLYVAULT_SANITIZE: thread cannot be combined with address or leak")
endif()

if(POLYVAULT_SANITIZERS)
  list(JOIN POLYVAULT_SANITIZERS "," pv_sanitizers)
  set(pv_sanitize_flags -fsanitize=${pv_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${pv_sanitize_flags})
  add_link_options(${pv_sanitize_flags})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(POLYVAULT_SHARED_LINK_CHECK "")
  endif()
  # Tests that need what a sanitizer takes over (the allocator) ask for it.
  add_compile_definitions(POLYVAULT_SANITIZER_BUILD=1)
  message(STATUS "Sanitizers: ${pv_sanitizers}")
endif()

set(POLYVAULT_HAVE_LIBFUZZER OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(POLYVAULT_HAVE_LIBFUZZER ON)
endif()
if(POLYVAULT_FUZZ)
  if(NOT POLYVAULT_HAVE_LIBFUZZER)
    message(FATAL_ERROR "POLYVAULT_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
