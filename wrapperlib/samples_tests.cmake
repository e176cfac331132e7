# Samples manager over a temporary samples root, and the byte-exact controller
# feedback messages.
pv_test(wrapperlib_samples_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/samples LIBS wrapperlib)

# These sources belong to wrapperlib_samples_tests alone.
if(TARGET wrapperlib_tests)
  get_target_property(nv_wrapperlib_test_sources wrapperlib_tests SOURCES)
  list(FILTER nv_wrapperlib_test_sources EXCLUDE REGEX "/tests/samples/")
  set_property(TARGET wrapperlib_tests PROPERTY SOURCES ${nv_wrapperlib_test_sources})
endif()
