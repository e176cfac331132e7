# Tests of the declarative UI framework, on the interface's test kit (JUCE's GUI
# set-up, skin XML from strings, builder doubles). Run under a virtual X server.
pv_test(jucenorvanelib_ui_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui LIBS jucenorvanelib pv_gui_testsupport)
