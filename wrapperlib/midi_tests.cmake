# MIDI assignment model, hardware-controller descriptions and MIDI output. The
# output goes through JUCE's MIDI devices; the tests use a recording port.
target_link_libraries(wrapperlib PUBLIC polyvault_juce)

pv_test(wrapperlib_midi_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/midi LIBS wrapperlib)
if(TARGET wrapperlib_midi_tests)
  target_compile_definitions(wrapperlib_midi_tests PRIVATE
    PV_MIDI_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/midi/fixtures"
    PV_DATA_RESOURCES="${POLYVAULT_DATA_DIR}/resources")
endif()
# The audio-thread side of the assignments is checked for allocations and locks.
pv_use_realtime_counters(wrapperlib_midi_tests)
