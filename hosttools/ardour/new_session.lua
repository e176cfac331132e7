-- ardour7-lua: a new session on the Dummy backend with the plug-in on a MIDI
-- track, 10 s of parameter changes while the engine runs, then saved.
-- The session folder is the first argument.
local dir = arg and arg[1] or "/tmp/polyvault-ardour-session"
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:start(false)
local s = create_session(dir, "check", 48000)
assert(s, "no session")
local track = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local plugin = ARDOUR.LuaAPI.new_plugin(s, "Polyvault 3", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "no plug-in (run ardour-vst3-scanner on the bundle first)")
track:add_processor_by_index(plugin, 0, nil, true)
local insert = plugin:to_insert()
print("parameters", insert:plugin(0):parameter_count())
local before = AudioEngine:processed_samples()
for k = 1, 40 do
    ARDOUR.LuaAPI.set_plugin_insert_param(insert, k % 8, (k % 10) / 10.0)
    ARDOUR.LuaAPI.usleep(250000)
end
print("processed", AudioEngine:processed_samples() - before, "samples in 10 s of parameter changes")
s:save_state("", false, false, false, false, false)
print("saved")
