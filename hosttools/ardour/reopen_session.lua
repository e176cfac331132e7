-- ardour7-lua: reopens the session that new_session.lua saved and lets it run 3 s.
local dir = arg and arg[1] or "/tmp/polyvault-ardour-session"
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:start(false)
local s = load_session(dir, "check")
assert(s, "the session did not reopen")
local proc = s:route_by_name("Synth"):nth_plugin(0)
print("reopened; plug-in", proc:isnil() and "missing" or proc:display_name())
local before = AudioEngine:processed_samples()
ARDOUR.LuaAPI.usleep(3000000)
print("processed", AudioEngine:processed_samples() - before, "samples in 3 s")
