# Processor component: its tests run the component against the product's
# content and processor libraries, laid out next to the test program the way
# the bundle lays them out next to the plug-in (the content file takes the
# program's name).
pv_test(wrapperlib_processor_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/processor LIBS wrapperlib)
if(TARGET wrapperlib_processor_tests)
  # The host's process data of the bridge tests (HostBlock.h).
  target_include_directories(wrapperlib_processor_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/bridge)
  add_dependencies(wrapperlib_processor_tests polyvault2Processor dovetailProcessor halvexProcessor)
  add_custom_command(TARGET wrapperlib_processor_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${POLYVAULT_DATA_DIR}/resources/polyvault2_vst3.xml
            $<TARGET_FILE_DIR:wrapperlib_processor_tests>/wrapperlib_processor_tests.xml
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${POLYVAULT_DATA_DIR}/resources/Ormond Dovetail Zorv.xml"
            "${POLYVAULT_DATA_DIR}/resources/Halvex Zorv.xml" ${POLYVAULT_DATA_DIR}/resources/mapping.pref.xml
            "${POLYVAULT_DATA_DIR}/resources/Ormond Dovetail Zorv_gui.xml"
            $<TARGET_FILE_DIR:wrapperlib_processor_tests>/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:polyvault2Processor>
            $<TARGET_FILE_DIR:wrapperlib_processor_tests>/
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:wrapperlib_processor_tests>/Ormond Dovetail Zorv"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:dovetailProcessor>
            "$<TARGET_FILE_DIR:wrapperlib_processor_tests>/Ormond Dovetail Zorv/"
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:wrapperlib_processor_tests>/Halvex Zorv"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:halvexProcessor>
            "$<TARGET_FILE_DIR:wrapperlib_processor_tests>/Halvex Zorv/"
    VERBATIM)
endif()
pv_use_realtime_counters(wrapperlib_processor_tests)
if(TARGET wrapperlib_processor_tests)
  # The editor widgets driven on the display through a window's mouse
  # (UIDrivers.h), on a server given the window manager's atoms.
  target_link_libraries(wrapperlib_processor_tests PRIVATE pv_window_atoms)
  # The product's controller, which picks the instruments' own screen builders.
  pv_use_product_controller(wrapperlib_processor_tests)
endif()
if(TEST wrapperlib_processor_tests)
  # Its window takes its turn on the shared display with the other programs that show one.
  set_tests_properties(wrapperlib_processor_tests PROPERTIES RESOURCE_LOCK x_screen)
endif()
