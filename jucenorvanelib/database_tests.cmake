# Tests of the preset database: connection, schema, update lock, browser controller.
pv_test(jucenorvanelib_db_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/database LIBS jucenorvanelib)
if(TARGET jucenorvanelib_db_tests)
  # A loadable library without the SQLite functions.
  add_dependencies(jucenorvanelib_db_tests pv_testlib_symbols pv_testlib_planted)
  target_compile_definitions(jucenorvanelib_db_tests PRIVATE
    PV_TESTLIB_PATH="$<TARGET_FILE:pv_testlib_symbols>"
    PV_PLANTED_LIB_PATH="$<TARGET_FILE:pv_testlib_planted>")
endif()
if(TARGET jucenorvanelib_db_tests)
  # The factory library that the build lays out in the bundle, and the
  # descriptions it was written from.
  add_dependencies(jucenorvanelib_db_tests polyvault2_factory_presets)
  target_compile_definitions(jucenorvanelib_db_tests PRIVATE
    PV_BUNDLE_PATH="${POLYVAULT_BUNDLE_DIR}"
    PV_PATCH_DESCRIPTIONS="${CMAKE_SOURCE_DIR}/data/presets")
endif()
if(TARGET jucenorvanelib_db_tests)
  # The preset library generator and the content it reads.
  target_link_libraries(jucenorvanelib_db_tests PRIVATE pv_preset_tools)
  target_compile_definitions(jucenorvanelib_db_tests PRIVATE PV_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/data/resources")
endif()
