# The shipped skins together: the main window, the west-coast screen on slot 1
# (built by the controller on the product's content and engine, laid out next
# to the program as processor_tests.cmake lays them out) and the builder's
# gallery of the test kit.
pv_test(wrapperlib_skin_cover_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/skincover LIBS wrapperlib pv_gui_testsupport)
if(TARGET wrapperlib_skin_cover_tests)
  # A folder of its own: the skins it builds are the ones it copies, never a
  # copy another program laid out.
  set_target_properties(wrapperlib_skin_cover_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/skincover)
  target_include_directories(wrapperlib_skin_cover_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/processor ${CMAKE_CURRENT_SOURCE_DIR}/tests/bridge)
  # The product's controller, which picks the instruments' own screen builders.
  pv_use_product_controller(wrapperlib_skin_cover_tests)
  # The pictures of the main window's pages go with the interface tests' snapshots.
  target_compile_definitions(wrapperlib_skin_cover_tests PRIVATE
    PV_DATA_RESOURCES="${POLYVAULT_DATA_DIR}/resources"
    PV_UI_SNAPSHOT_DIR="${CMAKE_BINARY_DIR}/jucenorvanelib/snapshots")
  add_dependencies(wrapperlib_skin_cover_tests polyvault2Processor dovetailProcessor)
  add_custom_command(TARGET wrapperlib_skin_cover_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${POLYVAULT_DATA_DIR}/resources/polyvault2_vst3.xml
            $<TARGET_FILE_DIR:wrapperlib_skin_cover_tests>/wrapperlib_skin_cover_tests.xml
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${POLYVAULT_DATA_DIR}/resources/Ormond Dovetail Zorv.xml"
            ${POLYVAULT_DATA_DIR}/resources/mapping.pref.xml "${POLYVAULT_DATA_DIR}/resources/Ormond Dovetail Zorv_gui.xml"
            $<TARGET_FILE_DIR:wrapperlib_skin_cover_tests>/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:polyvault2Processor>
            $<TARGET_FILE_DIR:wrapperlib_skin_cover_tests>/
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:wrapperlib_skin_cover_tests>/Ormond Dovetail Zorv"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:dovetailProcessor>
            "$<TARGET_FILE_DIR:wrapperlib_skin_cover_tests>/Ormond Dovetail Zorv/"
    VERBATIM)
endif()
if(TEST wrapperlib_skin_cover_tests)
  set_tests_properties(wrapperlib_skin_cover_tests PROPERTIES RESOURCE_LOCK x_screen)
endif()
