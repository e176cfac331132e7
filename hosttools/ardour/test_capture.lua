ardour {
	["type"]    = "dsp",
	name        = "Polyvault Test Capture",
	category    = "Utility",
	license     = "MIT",
	author      = "Polyvault",
	description = [[Passes its audio on; while Capture is on and the transport rolls, keeps the first channel at its session position in shared memory (the first 20 s), for the session script to read]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Capture", min = 0, max = 1, default = 0, toggled = true },
	}
end

local capacity = 0

-- Shared memory: one integer (the end of what was kept, in samples), then
-- the samples.
function dsp_init (rate)
	capacity = math.floor (rate * 20)
	self:shmem ():allocate (capacity + 1)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
	if CtrlPorts:array ()[1] <= 0 or not Session:transport_rolling () then
		return
	end
	local shmem = self:shmem ()
	local kept = shmem:to_int (0):array ()
	local samples = shmem:to_float (1):array ()
	local from = Session:transport_sample ()
	local x = outs[1]:array ()
	local n = math.min (n_samples, capacity - from)
	for i = 1, n do
		samples[from + i] = x[i]
	end
	if n > 0 and from + n > kept[1] then
		kept[1] = from + n
	end
end
