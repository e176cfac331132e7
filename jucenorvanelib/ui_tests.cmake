# Tests of the declarative UI framework and the look-and-feel, on the
# interface's test kit (JUCE's GUI set-up, skin XML from strings, builder
# doubles, fixture pictures). Run under a virtual X server. The shipped fonts
# are read from the built bundle (its target is made a dependency where it is
# defined, in polyvault2/plugin/).
pv_test(jucenorvanelib_ui_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui LIBS jucenorvanelib pv_gui_testsupport)
if(TARGET jucenorvanelib_ui_tests)
  target_compile_definitions(jucenorvanelib_ui_tests PRIVATE
    PV_BUNDLE_MODULE_DIR="${POLYVAULT_BUNDLE_RESOURCES_DIR}/")
endif()
if(TARGET jucenorvanelib_ui_tests)
  target_compile_definitions(jucenorvanelib_ui_tests PRIVATE
    PV_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/golden")
endif()

# The root view's OpenGL side, on the virtual display's software renderer
# (label "gl", so that timing runs can leave it out). The program runs twice:
# as the display offers OpenGL, and with Mesa reporting version 1.4, when the
# view must fall back to painting.
pv_test(jucenorvanelib_gl_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/gl LIBS jucenorvanelib pv_gui_testsupport)
if(TARGET jucenorvanelib_gl_tests)
  set_tests_properties(jucenorvanelib_gl_tests PROPERTIES LABELS gl)
  add_test(NAME jucenorvanelib_gl_fallback_tests COMMAND jucenorvanelib_gl_tests --gtest_filter=HostedView.*)
  set(gl_test_root ${CMAKE_BINARY_DIR}/testdata/jucenorvanelib_gl_fallback_tests)
  set_tests_properties(jucenorvanelib_gl_fallback_tests PROPERTIES
    LABELS gl
    ENVIRONMENT "MESA_GL_VERSION_OVERRIDE=1.4;POLYVAULT_PROGRAMDATA=${gl_test_root}/programdata;HOME=${gl_test_root}/home")
  pv_test_timeout(600 jucenorvanelib_gl_fallback_tests)
  # The OpenGL driver's own leaks are reported after the driver is unloaded,
  # without a name to suppress them by: these two keep the address and
  # undefined-behaviour checks but not the leak check.
  if("address" IN_LIST POLYVAULT_SANITIZERS OR "leak" IN_LIST POLYVAULT_SANITIZERS)
    set_property(TEST jucenorvanelib_gl_tests jucenorvanelib_gl_fallback_tests APPEND PROPERTY
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0" "LSAN_OPTIONS=string_append::detect_leaks=0")
  endif()
endif()

# These programs put windows on the shared virtual display, read the screen
# back and depend on keeping the focus; run alongside each other, one's
# windows cover or unfocus another's. They take a few seconds each, so they
# run one at a time.
foreach(screen_test jucenorvanelib_ui_tests jucenorvanelib_gl_tests jucenorvanelib_gl_fallback_tests)
  if(TEST ${screen_test})
    set_tests_properties(${screen_test} PROPERTIES RESOURCE_LOCK x_screen)
  endif()
endforeach()

# Widgets whose timers must not allocate are measured with the allocation counters.
pv_use_realtime_counters(jucenorvanelib_ui_tests)

# The instrument screens the bundle ships, built over their instruments'
# content files and factory presets; their pages are kept as snapshots at
# 100 % and 150 % in this folder's snapshots/.
pv_test(jucenorvanelib_screens_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/screens LIBS jucenorvanelib pv_gui_testsupport)
if(TARGET jucenorvanelib_screens_tests)
  target_compile_definitions(jucenorvanelib_screens_tests PRIVATE
    PV_DATA_DIR="${POLYVAULT_DATA_DIR}"
    PV_BUNDLE_MODULE_DIR="${POLYVAULT_BUNDLE_RESOURCES_DIR}/")
endif()
if(TEST jucenorvanelib_screens_tests)
  set_tests_properties(jucenorvanelib_screens_tests PROPERTIES RESOURCE_LOCK x_screen)
endif()
