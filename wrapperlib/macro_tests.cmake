# Macro mapping and the hardware display: their own test target.
pv_test(wrapperlib_macro_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/macro LIBS wrapperlib)
if(TARGET wrapperlib_macro_tests)
  target_compile_definitions(wrapperlib_macro_tests PRIVATE
    PV_DATA_RESOURCES="${POLYVAULT_DATA_DIR}/resources")
endif()
pv_use_realtime_counters(wrapperlib_macro_tests)
