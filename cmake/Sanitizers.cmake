# Sanitizer and fuzzing builds. Every library and program of the tree is
# compiled with the same instrumentation, so one choice here covers them all.
#
#   POLYVAULT_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer;
#                               the first report ends the program with an error.
#   POLYVAULT_SANITIZE=thread   ThreadSanitizer.
#   POLYVAULT_FUZZ=ON           the fuzz targets of fuzz/ with libFuzzer (clang),
#                               every library instrumented for coverage.
#
# Without POLYVAULT_FUZZ the fuzz targets are still built (libFuzzer's driver
# with clang, a plain replay driver otherwise), so a sanitizer build replays
# their corpora as tests.

set(POLYVAULT_SANITIZE "" CACHE STRING "Sanitizer build: address (ASan+UBSan), thread (TSan) or empty")
set_property(CACHE POLYVAULT_SANITIZE PROPERTY STRINGS "" address thread)
option(POLYVAULT_FUZZ "Instrument every library for coverage and build the libFuzzer targets" OFF)

# The link check of shared libraries: with a static sanitizer runtime the
# runtime's symbols come from the executable, so a library cannot resolve
# them alone.
set(POLYVAULT_SHARED_LINK_CHECK -Wl,--no-undefined)

if(POLYVAULT_SANITIZE STREQUAL "address")
  set(pv_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(POLYVAULT_SANITIZE STREQUAL "thread")
  set(pv_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT POLYVAULT_SANITIZE STREQUAL "")
  message(FATAL_ERROR "POLYVAULT_SANITIZE must be address, thread or empty, not '${POLYVAULT_SANITIZE}'")
endif()

if(pv_sanitize_flags)
  add_compile_options(${pv_sanitize_flags})
  add_link_options(${pv_sanitize_flags})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(POLYVAULT_SHARED_LINK_CHECK "")
  endif()
  # Tests that need what a sanitizer takes over (the allocator) ask for it.
  add_compile_definitions(POLYVAULT_SANITIZER_BUILD=1)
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
