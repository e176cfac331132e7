# Parameter actions (reset groups, linked parameters, info modifiers, action
# arrays) on a controller in a small VST3 host, and the VST2 vendor-extension
# notifier against a fake host callback.
pv_test(wrapperlib_actions_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/actions LIBS wrapperlib)

# The VST2 ABI header reports its own open questions with #warning.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/VST3/NKSHostNotifier.cpp PROPERTIES COMPILE_OPTIONS -Wno-cpp)
if(TARGET wrapperlib_actions_tests)
  target_compile_options(wrapperlib_actions_tests PRIVATE -Wno-cpp)
endif()

# These sources belong to wrapperlib_actions_tests alone.
if(TARGET wrapperlib_tests)
  get_target_property(nv_wrapperlib_test_sources wrapperlib_tests SOURCES)
  list(FILTER nv_wrapperlib_test_sources EXCLUDE REGEX "/tests/actions/")
  set_property(TARGET wrapperlib_tests PROPERTY SOURCES ${nv_wrapperlib_test_sources})
endif()
