# Engine hosting: the processor contract and the tests of the slot handler,
# the rebufferizer and the processor-library manager against the test
# processor libraries, loaded at run time like real ones.
target_link_libraries(wrapperlib PUBLIC norvane_processor_api)

pv_test(wrapperlib_engine_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine
  LIBS wrapperlib norvane_test_processor_control)
if(TARGET wrapperlib_engine_tests)
  add_dependencies(wrapperlib_engine_tests nv_test_processors pv_testlib_planted)
  target_compile_definitions(wrapperlib_engine_tests PRIVATE
    NV_TEST_PROCESSOR_DIR="${NV_TEST_PROCESSOR_DIR}"
    NV_PLANTED_LIB_PATH="$<TARGET_FILE:pv_testlib_planted>")
endif()

# These sources belong to wrapperlib_engine_tests alone, also when another
# test target of this folder globs the whole tests tree.
if(TARGET wrapperlib_tests)
  get_target_property(nv_wrapperlib_test_sources wrapperlib_tests SOURCES)
  list(FILTER nv_wrapperlib_test_sources EXCLUDE REGEX "/tests/engine/")
  set_property(TARGET wrapperlib_tests PROPERTY SOURCES ${nv_wrapperlib_test_sources})
endif()
pv_use_realtime_counters(wrapperlib_engine_tests)
