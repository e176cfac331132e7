ardour {
	["type"]    = "dsp",
	name        = "Polyvault Test Notes",
	category    = "Utility",
	license     = "MIT",
	author      = "Polyvault",
	description = [[While the transport rolls, plays one key from the session's start: held for half a period, once a period; with a cue set, only one note at the cue's session sample instead (at once when the transport has passed it), held half a period]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_has_midi_input () return true end
function dsp_has_midi_output () return true end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Key", min = 0, max = 127, default = 48, integer = true },
		{ ["type"] = "input", name = "Velocity", min = 1, max = 127, default = 100, integer = true },
		{ ["type"] = "input", name = "Period", min = 0.1, max = 10, default = 1, unit = "s" },
		{ ["type"] = "input", name = "Cue", min = 0, max = 16000000, default = 0, integer = true },
	}
end

local rate = 48000
-- The cue that played last, and the session sample its note is released at.
local played, release = 0, -1

function dsp_init (r)
	rate = r
end

function dsp_run (_, _, n_samples)
	local ctrl = CtrlPorts:array ()
	local key = math.floor (ctrl[1])
	local velocity = math.floor (ctrl[2])
	local period = math.max (1, math.floor (ctrl[3] * rate))
	local cnt = 1
	local function tx (offset, data)
		midiout[cnt] = { ["time"] = offset + 1, ["data"] = data }
		cnt = cnt + 1
	end
	if not Session:transport_rolling () then
		return
	end
	local from = Session:transport_sample ()
	local cue = math.floor (ctrl[4])
	if cue > 0 then
		for i = 0, n_samples - 1 do
			if cue ~= played and from + i >= cue then
				tx (i, { 0x90, key, velocity })
				played, release = cue, from + i + math.floor (period / 2)
			elseif from + i == release then
				tx (i, { 0x80, key, 0 })
				release = -1
			end
		end
		return
	end
	for i = 0, n_samples - 1 do
		local phase = (from + i) % period
		if phase == 0 then
			tx (i, { 0x90, key, velocity })
		elseif phase == math.floor (period / 2) then
			tx (i, { 0x80, key, 0 })
		end
	end
end
