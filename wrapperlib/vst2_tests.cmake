# The VST2 adapter over the VST3 classes of a factory, tested with a small
# fake processor and controller behind a factory of their own.
file(GLOB nv_vst2_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/VST2/*.cpp)
# The VST2 ABI header reports its own open questions with #warning.
set_source_files_properties(${nv_vst2_sources} PROPERTIES COMPILE_OPTIONS -Wno-cpp)

pv_test(wrapperlib_vst2_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/vst2 LIBS wrapperlib)
if(TARGET wrapperlib_vst2_tests)
  target_compile_options(wrapperlib_vst2_tests PRIVATE -Wno-cpp)
endif()
pv_use_realtime_counters(wrapperlib_vst2_tests)

# These sources belong to wrapperlib_vst2_tests alone.
if(TARGET wrapperlib_tests)
  get_target_property(nv_wrapperlib_test_sources wrapperlib_tests SOURCES)
  list(FILTER nv_wrapperlib_test_sources EXCLUDE REGEX "/tests/vst2/")
  set_property(TARGET wrapperlib_tests PROPERTY SOURCES ${nv_wrapperlib_test_sources})
endif()
