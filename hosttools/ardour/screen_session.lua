-- ardour7-lua: a session on the Dummy backend at 48 kHz with the plug-in on a
-- MIDI track "Synth", saved for Ardour's interface to open. The session
-- folder is the first argument. The tool crashes in its own close_session,
-- so the script ends without closing.
local dir = arg and arg[1]
if not dir then
	print("failed usage: screen_session.lua <dir>")
	os.exit(2)
end
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
if AudioEngine:start(false) ~= 0 then
	print("failed the engine did not start")
	os.exit(2)
end
local s = create_session(dir, "check", 48000)
if not s then
	print("failed no session")
	os.exit(2)
end
local track = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
	ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local plugin = ARDOUR.LuaAPI.new_plugin(s, "Polyvault 3", ARDOUR.PluginType.VST3, "")
if plugin:isnil() then
	print("failed no plug-in (run ardour-vst3-scanner on the bundle first)")
	os.exit(2)
end
track:add_processor_by_index(plugin, 0, nil, true)
ARDOUR.LuaAPI.usleep(500000)
s:save_state("", false, false, false, false, false)
print("done")
