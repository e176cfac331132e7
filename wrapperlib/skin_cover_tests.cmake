# The shipped skins together: the main window, the west-coast screen and the
# screens of the instruments written by scripts/skin on slot 1 (built by the
# controller on each product's content and engine, laid out next to the
# program as processor_tests.cmake lays them out) and the builder's gallery
# of the test kit.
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
    PV_UI_SNAPSHOT_DIR="${CMAKE_BINARY_DIR}/jucenorvanelib/snapshots"
    # The synthesizer screens' tests read the patch descriptions and load the factory presets of the bundle.
    PV_PATCH_DESCRIPTIONS="${POLYVAULT_DATA_DIR}/presets"
    PV_BUNDLE_PATH="${POLYVAULT_BUNDLE_DIR}")
  add_dependencies(wrapperlib_skin_cover_tests polyvault2Processor dovetailProcessor)
  if(TARGET polyvault2_vst3_bundle)
    add_dependencies(wrapperlib_skin_cover_tests polyvault2_vst3_bundle)
  endif()
  # The synthesizers whose screens the tests build: each content file beside
  # the program with its screen, each processor library in its product's
  # folder. A target of their own copies them at every build, so that a skin
  # changed without the program is copied too.
  set(pv_synth_folder "${CMAKE_CURRENT_BINARY_DIR}/skincover")
  set(pv_synth_copies COMMAND ${CMAKE_COMMAND} -E make_directory "${pv_synth_folder}")
  foreach(pv_synth "pelloranProcessor|Pelloran Zorv3" "tessalyProcessor|Tessaly Zorv3" "zephonProcessor|Zephon Zorv3"
          "orreryProcessor|Orrery Zorv3" "corvellProcessor|Corvell Zorv" "brisantProcessor|Brisant Zorv2"
          "strumekProcessor|Strumek Zorv" "quillonProcessor|Quillon Zorv2")
    string(REPLACE "|" ";" pv_synth "${pv_synth}")
    list(GET pv_synth 0 pv_synth_target)
    list(GET pv_synth 1 pv_synth_label)
    list(APPEND pv_synth_copies
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${POLYVAULT_DATA_DIR}/resources/${pv_synth_label}.xml"
              "${POLYVAULT_DATA_DIR}/resources/${pv_synth_label}_gui.xml" "${pv_synth_folder}/"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${pv_synth_folder}/${pv_synth_label}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${pv_synth_target}> "${pv_synth_folder}/${pv_synth_label}/")
  endforeach()
  add_custom_target(wrapperlib_skin_cover_synths ${pv_synth_copies} VERBATIM)
  add_dependencies(wrapperlib_skin_cover_synths pelloranProcessor tessalyProcessor zephonProcessor orreryProcessor
    corvellProcessor brisantProcessor strumekProcessor quillonProcessor)
  add_dependencies(wrapperlib_skin_cover_tests wrapperlib_skin_cover_synths)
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
