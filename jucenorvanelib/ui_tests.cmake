# Tests of the declarative UI framework and the look-and-feel, on the
# interface's test kit (JUCE's GUI set-up, skin XML from strings, builder
# doubles, fixture pictures). Run under a virtual X server. The shipped fonts
# are read from the built bundle (its target is made a dependency where it is
# defined, in polyvault2/plugin/).
pv_test(jucenorvanelib_ui_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui LIBS jucenorvanelib pv_gui_testsupport)
if(TARGET jucenorvanelib_ui_tests)
  target_compile_definitions(jucenorvanelib_ui_tests PRIVATE
    PV_BUNDLE_MODULE_DIR="${POLYVAULT_BUNDLE_DIR}/Contents/x86_64-linux/")
endif()
