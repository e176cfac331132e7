-- ardour7-lua: a session on the Dummy backend at 48 kHz with the plug-in on a
-- MIDI track that the "Polyvault Test Notes" script plays (test_notes.lua)
-- and the "Polyvault Test Capture" script records after it
-- (test_capture.lua), then the steps the arguments name, in order. Arguments:
--   new <dir> | open <dir>   first: make a session in <dir>, or open the one there
--   wait <seconds>           the engine runs, with no call into the plug-in
--   presets                  lists the plug-in's entries of Ardour's preset menu
--   preset <n>               chooses the n-th of them (from 0), as that menu does
--   roll | stop              starts or stops the transport
--   capture <name> <seconds> plays the session's first seconds in real time from its start
--                            and writes what the plug-in played to <dir>/export/<name>.wav
--                            (its first channel, 16-bit WAV at the session's rate)
--   export <name> <seconds>  exports the session's first seconds to <dir>/export/<name>.wav
--                            (16-bit WAV at the session's rate, not normalised). Ardour
--                            7.3's own export corrupts the tool's heap in about one run of
--                            two, with no plug-in in the session too: tests capture instead
--   save                     saves the session
-- Each step prints a line "step <what> ..." with what it found, "done" at the
-- end; a step that fails prints "failed <why>" and ends the script. The
-- tool crashes in its own close_session, so the script ends without closing.
local function fail(why)
	print("failed " .. why)
	os.exit(2)
end

local mode, dir = arg[1], arg[2]
if (mode ~= "new" and mode ~= "open") or not dir then
	fail("usage: new|open <dir> [steps]")
end

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
if AudioEngine:start(false) ~= 0 then
	fail("the engine did not start")
end

local s, track, plugin
if mode == "new" then
	s = create_session(dir, "check", 48000)
	if not s then fail("no session") end
	track = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
	local instrument = ARDOUR.LuaAPI.new_plugin(s, "Polyvault 3", ARDOUR.PluginType.VST3, "")
	if instrument:isnil() then fail("no plug-in (run ardour-vst3-scanner on the bundle first)") end
	local notes = ARDOUR.LuaAPI.new_luaproc(s, "Polyvault Test Notes")
	if notes:isnil() then fail("no test notes (test_notes.lua in the user's script folder)") end
	local capture = ARDOUR.LuaAPI.new_luaproc(s, "Polyvault Test Capture")
	if capture:isnil() then fail("no test capture (test_capture.lua in the user's script folder)") end
	track:add_processor_by_index(capture, 0, nil, true)
	track:add_processor_by_index(instrument, 0, nil, true)
	track:add_processor_by_index(notes, 0, nil, true)
	plugin = instrument
else
	s = load_session(dir, "check")
	if not s then fail("the session did not open") end
	track = s:route_by_name("Synth")
	if track:isnil() then fail("no track Synth") end
	plugin = track:nth_plugin(0)
	for i = 0, 4 do
		local p = track:nth_plugin(i)
		if not p:isnil() and p:display_name():find("Polyvault") then plugin = p end
	end
end
local insert = plugin:to_insert()
if insert:isnil() then fail("the plug-in is missing") end
local recorder
for i = 0, 8 do
	local p = track:nth_plugin(i)
	if not p:isnil() and p:display_name() == "Polyvault Test Capture" then recorder = p end
end
if not recorder then fail("no test capture on the track") end
local order = {}
for i = 0, 8 do
	local p = track:nth_plugin(i)
	if not p:isnil() then order[#order + 1] = p:display_name() end
end
print("step " .. mode .. " " .. insert:plugin(0):name() .. " (" .. table.concat(order, ", ") .. ")")

-- A 16-bit mono WAV file of `count` samples of the array.
local function write_wav(path, samples, count, rate)
	local file = io.open(path, "wb")
	if not file then return false end
	file:write("RIFF", string.pack("<I4", 36 + 2 * count), "WAVEfmt ",
		string.pack("<I4I2I2I4I4I2I2", 16, 1, 1, rate, 2 * rate, 2, 16), "data", string.pack("<I4", 2 * count))
	local chunk = {}
	for n = 1, count do
		local v = math.max(-1, math.min(1, samples[n]))
		chunk[#chunk + 1] = string.pack("<i2", math.floor(v * 32767 + 0.5))
		if #chunk == 4096 then
			file:write(table.concat(chunk))
			chunk = {}
		end
	end
	file:write(table.concat(chunk))
	file:close()
	return true
end

-- The entries of the preset menu: the plug-in's programs (Ardour keys each
-- by the plug-in's id and its four-digit number and shows it by the name the
-- plug-in gives it), then the preset files Ardour knows.
local function presets()
	local list = {}
	local plug = insert:plugin(0)
	for n = 0, 127 do
		local p = plug:preset_by_uri(string.format("VST3-P:%s:%04d", plug:unique_id(), n))
		if not p then break end
		list[#list + 1] = p
	end
	for p in plug:get_info():get_presets(false):iter() do
		list[#list + 1] = p
	end
	return list
end

local i = 3
while arg[i] do
	local step = arg[i]
	if step == "wait" then
		local seconds = tonumber(arg[i + 1])
		local before = AudioEngine:processed_samples()
		ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
		print("step wait " .. seconds .. " processed " .. (AudioEngine:processed_samples() - before))
		i = i + 2
	elseif step == "presets" then
		for n, p in ipairs(presets()) do
			print("step preset " .. (n - 1) .. " " .. p.label .. " " .. p.uri)
		end
		i = i + 1
	elseif step == "preset" then
		local n = tonumber(arg[i + 1])
		local list = presets()
		if not list[n + 1] then fail("no preset " .. n .. " of " .. #list) end
		local loaded = insert:plugin(0):load_preset(list[n + 1])
		print("step preset " .. n .. " " .. list[n + 1].label .. " " .. tostring(loaded))
		i = i + 2
	elseif step == "roll" then
		s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
		print("step roll")
		i = i + 1
	elseif step == "stop" then
		s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
		print("step stop")
		i = i + 1
	elseif step == "capture" then
		local name, seconds = arg[i + 1], tonumber(arg[i + 2])
		local rate = math.floor(s:nominal_sample_rate())
		local count = math.floor(seconds * rate)
		local shmem = recorder:to_insert():plugin(0):to_luaproc():shmem()
		s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
		s:goto_start(false)
		ARDOUR.LuaAPI.usleep(300000)
		shmem:clear()
		ARDOUR.LuaAPI.set_processor_param(recorder, 0, 1)
		s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
		local limit = 0
		while shmem:to_int(0):array()[1] < count and limit < seconds * 20 + 100 do
			ARDOUR.LuaAPI.usleep(50000)
			limit = limit + 1
		end
		s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
		ARDOUR.LuaAPI.set_processor_param(recorder, 0, 0)
		local kept = shmem:to_int(0):array()[1]
		if kept < count then fail("capture " .. name .. ": " .. kept .. " samples of " .. count) end
		os.execute("mkdir -p '" .. dir .. "/export'")
		if not write_wav(dir .. "/export/" .. name .. ".wav", shmem:to_float(1):array(), count, rate) then
			fail("capture " .. name .. ": no file")
		end
		print("step capture " .. name)
		i = i + 3
	elseif step == "export" then
		local name, seconds = arg[i + 1], tonumber(arg[i + 2])
		local e = s:simple_export()
		-- Ardour's "WAV @ session-rate": 16 bits at the session's rate, not normalised.
		if not e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") then fail("no export preset WAV @ session-rate") end
		e:set_name(name)
		e:set_folder(dir .. "/export")
		e:set_range(0, math.floor(seconds * s:nominal_sample_rate()))
		if not e:check_outputs() then fail("export " .. name .. ": no outputs") end
		if not e:run_export() then fail("export " .. name .. " did not run") end
		print("step export " .. name)
		i = i + 3
	elseif step == "save" then
		s:save_state("", false, false, false, false, false)
		print("step save")
		i = i + 1
	else
		fail("unknown step " .. step)
	end
end
print("done")
