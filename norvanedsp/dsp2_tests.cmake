# Generators, sequencer, function generator and reverbs of the DSP library:
# the libraries they need and their test executable.
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED)
set_target_properties(kissfft::kissfft-float PROPERTIES IMPORTED_GLOBAL TRUE)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PV_SOXR REQUIRED IMPORTED_TARGET GLOBAL soxr)
target_link_libraries(norvanedsp PRIVATE kissfft::kissfft-float PkgConfig::PV_SOXR)

pv_test(norvanedsp_dsp2_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/dsp2 LIBS norvanedsp)
pv_use_realtime_counters(norvanedsp_dsp2_tests)

# The library's first test program collects every source under tests/; these
# tests belong to the program above only.
if(TARGET norvanedsp_tests)
  get_target_property(pv_dsp_test_sources norvanedsp_tests SOURCES)
  list(FILTER pv_dsp_test_sources EXCLUDE REGEX "/tests/dsp2/")
  set_property(TARGET norvanedsp_tests PROPERTY SOURCES ${pv_dsp_test_sources})
endif()
