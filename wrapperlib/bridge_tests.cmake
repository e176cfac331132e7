# Audio bridge: the slot mixer, the process-data manager between the audio and
# the message thread, host event translation and the controller messages. It
# speaks VST3 (the packaged SDK subset) and runs its drain timer on JUCE's
# message thread; its tests drive the test processor libraries.
find_package(Boost 1.74 REQUIRED)
target_link_libraries(wrapperlib PUBLIC vst3sdk polyvault_juce Boost::headers)

pv_test(wrapperlib_bridge_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/bridge
  LIBS wrapperlib norvane_test_processor_control)
if(TARGET wrapperlib_bridge_tests)
  add_dependencies(wrapperlib_bridge_tests nv_test_processors)
  target_compile_definitions(wrapperlib_bridge_tests PRIVATE
    NV_TEST_PROCESSOR_DIR="${NV_TEST_PROCESSOR_DIR}")
  target_include_directories(wrapperlib_bridge_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine)
  pv_use_realtime_counters(wrapperlib_bridge_tests)
endif()
