# Edit controller: the VST3 SDK classes and the message thread of the
# interface framework, and the tests of parameter objects, preferences,
# messages and the controller in a small VST3 host made of the SDK's hosting
# classes.
target_link_libraries(wrapperlib PUBLIC vst3sdk polyvault_juce)

pv_test(wrapperlib_controller_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/controller LIBS wrapperlib)
if(TARGET wrapperlib_controller_tests)
  target_compile_definitions(wrapperlib_controller_tests PRIVATE
    PV_DATA_RESOURCES="${POLYVAULT_DATA_DIR}/resources")
  # The view tests stand for the host: they set the process's Xlib up as a
  # host does (the hosts' X11 helper is plain Xlib, no JUCE).
  find_package(X11 REQUIRED)
  target_sources(wrapperlib_controller_tests PRIVATE ${CMAKE_SOURCE_DIR}/hosttools/src/HostX11.cpp)
  target_include_directories(wrapperlib_controller_tests PRIVATE ${CMAKE_SOURCE_DIR}/hosttools/src)
  target_link_libraries(wrapperlib_controller_tests PRIVATE X11::X11)
endif()
if(TEST wrapperlib_controller_tests)
  # The view tests put windows on the shared virtual display: they take their
  # turn with the other programs that do.
  set_tests_properties(wrapperlib_controller_tests PROPERTIES RESOURCE_LOCK x_screen)
endif()

# The slider edit tests need the test product's own parameter table, which
# the fixtures of other products replace: they also run in a process of their own.
if(TEST wrapperlib_controller_tests)
  add_test(NAME wrapperlib_slider_edit_tests COMMAND wrapperlib_controller_tests --gtest_filter=SliderHostEditFixture.*)
  set(slider_edit_root ${CMAKE_BINARY_DIR}/testdata/wrapperlib_slider_edit_tests)
  set_tests_properties(wrapperlib_slider_edit_tests PROPERTIES
    ENVIRONMENT "PV_SLIDER_EDIT_ALONE=1;POLYVAULT_PROGRAMDATA=${slider_edit_root}/programdata;HOME=${slider_edit_root}/home"
    RESOURCE_LOCK x_screen)
  pv_test_timeout(600 wrapperlib_slider_edit_tests)
endif()

# These sources belong to wrapperlib_controller_tests alone, also when another
# test target of this folder globs the whole tests tree.
if(TARGET wrapperlib_tests)
  get_target_property(nv_wrapperlib_test_sources wrapperlib_tests SOURCES)
  list(FILTER nv_wrapperlib_test_sources EXCLUDE REGEX "/tests/controller/")
  set_property(TARGET wrapperlib_tests PROPERTY SOURCES ${nv_wrapperlib_test_sources})
endif()
