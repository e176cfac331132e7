-- The body of a callback hook in Ardour's interface (installed by
-- ArdourDesktop.h in the user's ui_scripts): on each of Ardour's signals,
-- among them its tenth-of-a-second timer, it runs the Lua text a test left in
-- <dir>/request.lua on Ardour's interface thread, where Session, Editor and
-- ArdourUI are at hand, and leaves what it passed to reply(...) in
-- <dir>/reply.txt, one line per call ("error ..." when the text failed).
-- The argument table holds the folder: { dir = "<folder>" }.
local args = ...
local dir = args["dir"]
return function (...)
	local request = dir .. "/request.lua"
	local file = io.open (request, "r")
	if not file then return end
	local code = file:read ("a")
	file:close ()
	os.remove (request)
	local lines = {}
	local function reply (...)
		local parts = {}
		for _, v in ipairs ({...}) do parts[#parts + 1] = tostring (v) end
		lines[#lines + 1] = table.concat (parts, " ")
	end
	local env = setmetatable ({ reply = reply }, { __index = _ENV })
	local chunk, err = load (code, "request", "t", env)
	local ok = chunk ~= nil
	if chunk then ok, err = pcall (chunk) end
	if not ok then lines[#lines + 1] = "error " .. tostring (err) end
	local out = io.open (dir .. "/reply.tmp", "w")
	if not out then return end
	out:write (table.concat (lines, "\n"), "\n")
	out:close ()
	os.rename (dir .. "/reply.tmp", dir .. "/reply.txt")
end
