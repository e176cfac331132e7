#pragma once
// Ardour 7's whole program on a screen of its own, for the tests that use the
// plug-in's window inside it: a virtual X server (Xvfb) with a window manager
// (openbox), Ardour started on a session with a home prepared so that it
// opens the session at once (its first-start questions answered, the Dummy
// engine chosen and started without asking), and a bridge into Ardour's
// interface thread: a callback hook (gui_bridge.lua) that runs the Lua text
// a test hands it and gives back what it replied. Input goes through xdotool,
// pictures come from the X server. Plain C++, POSIX and Xlib.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros that clash with other libraries' names (GoogleTest's None).
#undef None
#undef Bool
#undef Status
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ArdourSession.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace PvArdour {

namespace fs = std::filesystem;

inline constexpr const char* kArdour = "/usr/bin/ardour";

inline std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Polls `done` every `stepMs` until it holds or `limitMs` have passed; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int limitMs, int stepMs = 100)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// A child process started through the shell (its output into `log`), ended
// by its id, and by the system when the test process ends before it.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    bool Start(const std::string& command, const fs::path& log)
    {
        const std::string line = "exec " + command + " > " + Quoted(log.string()) + " 2>&1";
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return mPid > 0;
    }
    bool Running()
    {
        if (mPid <= 0)
            return false;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return false;
        }
        return true;
    }
    // SIGTERM, then SIGKILL when it has not ended within `graceMs`.
    void Stop(int graceMs = 3000)
    {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        if (!WaitFor([&] { return !Running(); }, graceMs, 50)) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        mPid = -1;
    }
    pid_t Pid() const { return mPid; }

  private:
    pid_t mPid = -1;
};

struct Rect {
    int mX = 0, mY = 0, mW = 0, mH = 0;
};

// A PNG file of RGB pixels (0xRRGGBB), written with stored deflate blocks: a
// picture for a reviewer, no compression library needed.
inline bool WritePng(const fs::path& file, const std::vector<uint32_t>& pixels, int w, int h)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * w));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    uint32_t crcTable[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
    std::string out = "\x89PNG\r\n\x1a\n";
    const auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s += static_cast<char>((v >> shift) & 0xff);
    };
    const auto chunk = [&](const char* type, const std::string& body) {
        be32(out, static_cast<uint32_t>(body.size()));
        const std::string typed = std::string(type, 4) + body;
        out += typed;
        uint32_t c = 0xffffffffu;
        for (const char ch : typed)
            c = crcTable[(c ^ static_cast<uint8_t>(ch)) & 0xff] ^ (c >> 8);
        be32(out, c ^ 0xffffffffu);
    };
    std::string header;
    be32(header, static_cast<uint32_t>(w));
    be32(header, static_cast<uint32_t>(h));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    chunk("IHDR", header);
    std::string z = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (const uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z.append(reinterpret_cast<const char*>(raw.data() + at), n);
        at += n;
        if (last)
            break;
    }
    be32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", "");
    std::ofstream file_out(file, std::ios::binary);
    file_out << out;
    return static_cast<bool>(file_out);
}

// The virtual screen with its window manager, and what the tests read off it.
class Desktop {
  public:
    ~Desktop() { Stop(); }

    static bool Available(std::string& missing)
    {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool"})
            if (!fs::exists(tool))
                missing += std::string(missing.empty() ? "" : ", ") + tool;
        return missing.empty();
    }

    // A screen of `w` x `h` on the first free display (Xvfb picks it and
    // names it), DISPLAY pointing there from now on, openbox managing it.
    bool Start(const fs::path& work, int w, int h, std::string& error)
    {
        const fs::path number = work / "display";
        fs::remove(number);
        if (!mServer.Start("/usr/bin/Xvfb -displayfd 3 -screen 0 " + std::to_string(w) + "x" + std::to_string(h) +
                               "x24 -nolisten tcp -noreset 3> " + Quoted(number.string()),
                           work / "xvfb.log")) {
            error = "Xvfb did not start";
            return false;
        }
        std::string display;
        if (!WaitFor(
                [&] {
                    display = ReadText(number);
                    return !display.empty() && display.back() == '\n';
                },
                20000)) {
            error = "Xvfb named no display: " + ReadText(work / "xvfb.log");
            return false;
        }
        display = ":" + display.substr(0, display.size() - 1);
        setenv("DISPLAY", display.c_str(), 1);
        // Windows come and go while the tests walk the tree: an error about
        // one that has gone is no reason to end the process.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        mDisplay = XOpenDisplay(display.c_str());
        if (!mDisplay) {
            error = "no connection to " + display;
            return false;
        }
        if (!mManager.Start("/usr/bin/openbox", work / "openbox.log")) {
            error = "openbox did not start";
            return false;
        }
        // openbox owns the screen once it has made its own check window.
        if (!WaitFor([&] { return FindWindow("Openbox").has_value(); }, 20000)) {
            error = "openbox did not come up: " + ReadText(work / "openbox.log");
            return false;
        }
        return true;
    }
    void Stop()
    {
        mManager.Stop();
        if (mDisplay)
            XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        mServer.Stop();
    }

    // The first viewable window whose name contains `name`, searched down the tree.
    std::optional<Window> FindWindow(const std::string& name) const
    {
        std::optional<Window> found;
        Walk(DefaultRootWindow(mDisplay), [&](Window w, const XWindowAttributes& a) {
            if (found || a.map_state != IsViewable)
                return;
            if (WindowName(w).find(name) != std::string::npos)
                found = w;
        });
        return found;
    }
    // The first viewable window below `top` of exactly `w` x `h`.
    std::optional<Window> FindChildOfSize(Window top, int w, int h) const
    {
        std::optional<Window> found;
        Walk(top, [&](Window child, const XWindowAttributes& a) {
            if (!found && child != top && a.map_state == IsViewable && a.width == w && a.height == h)
                found = child;
        });
        return found;
    }
    // The viewable windows below `top` and their sizes, for a failure's message.
    std::string Tree(Window top) const
    {
        std::string text;
        Walk(top, [&](Window w, const XWindowAttributes& a) {
            if (a.map_state == IsViewable && a.width > 100 && a.height > 100)
                text += " " + std::to_string(w) + ":" + std::to_string(a.width) + "x" + std::to_string(a.height) + "[" +
                        WindowName(w) + "]";
        });
        return text;
    }
    // The window's place on the screen and its size.
    Rect Geometry(Window w) const
    {
        XWindowAttributes a{};
        Rect r;
        if (!XGetWindowAttributes(mDisplay, w, &a))
            return r;
        Window child = 0;
        XTranslateCoordinates(mDisplay, w, DefaultRootWindow(mDisplay), 0, 0, &r.mX, &r.mY, &child);
        r.mW = a.width;
        r.mH = a.height;
        return r;
    }
    // The windows mapped over all others that no window manager frames: the
    // toolkits' popup menus.
    int Popups() const
    {
        int popups = 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count))
            return -1;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(mDisplay, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                ++popups;
        }
        if (children)
            XFree(children);
        return popups;
    }
    // The screen's pixels in `r` as 0xRRGGBB, row by row; empty when it cannot be read.
    std::vector<uint32_t> Grab(const Rect& r) const
    {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), r.mX, r.mY, static_cast<unsigned>(r.mW),
                                  static_cast<unsigned>(r.mH), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        pixels.resize(static_cast<size_t>(r.mW) * r.mH);
        for (int y = 0; y < r.mH; ++y)
            for (int x = 0; x < r.mW; ++x)
                pixels[static_cast<size_t>(y) * r.mW + x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
        XDestroyImage(image);
        return pixels;
    }
    Rect Screen() const
    {
        return {0, 0, DisplayWidth(mDisplay, DefaultScreen(mDisplay)),
                DisplayHeight(mDisplay, DefaultScreen(mDisplay))};
    }
    bool Shot(const fs::path& file) const
    {
        const Rect s = Screen();
        const auto pixels = Grab(s);
        return !pixels.empty() && WritePng(file, pixels, s.mW, s.mH);
    }

    // xdotool with the arguments given (already quoted for the shell); whether it succeeded.
    static bool Xdotool(const std::string& arguments)
    {
        return std::system(("/usr/bin/xdotool " + arguments + " > /dev/null 2>&1").c_str()) == 0;
    }
    // The pointer moved and clicked in one request stream, which the server
    // takes in order. (xdotool's synchronous move waits for a motion, and
    // none comes when the pointer is already there: it then gives up after
    // some 15 s.)
    static bool Click(int x, int y, int count = 1)
    {
        return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 click --repeat " +
                       std::to_string(count) + " --delay 80 1");
    }
    // A click where the pointer rests.
    static bool ClickHere() { return Xdotool("click 1"); }
    static bool Move(int x, int y)
    {
        return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05");
    }

  private:
    std::string WindowName(Window w) const
    {
        std::string name;
        char* text = nullptr;
        if (XFetchName(mDisplay, w, &text) && text) {
            name = text;
            XFree(text);
        }
        if (name.empty()) {
            XTextProperty property{};
            const Atom netName = XInternAtom(mDisplay, "_NET_WM_NAME", False);
            if (XGetTextProperty(mDisplay, w, &property, netName) && property.value) {
                name = reinterpret_cast<const char*>(property.value);
                XFree(property.value);
            }
        }
        return name;
    }
    template <typename Visit> void Walk(Window w, const Visit& visit) const
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(mDisplay, w, &a))
            return;
        visit(w, a);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(mDisplay, w, &root, &parent, &children, &count))
            return;
        const std::vector<Window> list(children, children + count);
        if (children)
            XFree(children);
        for (const Window child : list)
            Walk(child, visit);
    }

    Child mServer, mManager;
    Display* mDisplay = nullptr;
};

// Text as a Lua string literal.
inline std::string LuaQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '\\' || c == '"')
            quoted += std::string("\\") + static_cast<char>(c);
        else if (c == '\n')
            quoted += "\\n";
        else if (c < 32 || c >= 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\%03u", static_cast<unsigned>(c));
            quoted += escaped;
        } else
            quoted += static_cast<char>(c);
    }
    return quoted + "\"";
}

inline std::string Base64(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += digits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Ardour's program on a session, with the bridge into its interface thread.
class ArdourGui {
  public:
    ~ArdourGui() { Stop(); }

    // The Ardour settings in `home` (HOME points there) that open a session
    // at once: the first start behind it, the Dummy engine at 48 kHz started
    // without asking, the main window filling `screen`, and the bridge hook
    // (gui_bridge.lua from `scripts`) answering in `bridge`.
    static bool PrepareHome(const fs::path& home, const fs::path& scripts, const fs::path& bridge, const Rect& screen,
                            std::string& error)
    {
        const fs::path config = home / ".config" / "ardour7";
        std::error_code failed;
        fs::create_directories(config, failed);
        fs::remove_all(bridge, failed);
        fs::create_directories(bridge, failed);
        for (const char* stale : {"instant.xml", "ui_config", "recent"})
            fs::remove(config / stale, failed);
        std::ofstream(config / ".a7").flush();
        std::ofstream(config / "config")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
               "    <Option name=\"try-autostart-engine\" value=\"1\"/>\n"
               "    <Option name=\"hide-dummy-backend\" value=\"0\"/>\n"
               "  </Config>\n  <Extra>\n    <AudioMIDISetup>\n      <EngineStates>\n"
               "        <State backend=\"None (Dummy)\" driver=\"Normal Speed\" device=\"Silence\" input-device=\"\" "
               "output-device=\"\" sample-rate=\"48000\" buffer-size=\"1024\" n-periods=\"0\" input-latency=\"0\" "
               "output-latency=\"0\" lm-input=\"\" lm-output=\"\" active=\"1\" use-buffered-io=\"0\" "
               "midi-option=\"1 in, 1 out, Silence\" lru=\"1\">\n          <MIDIDevices/>\n        </State>\n"
               "      </EngineStates>\n    </AudioMIDISetup>\n  </Extra>\n</Ardour>\n";
        std::ofstream(config / "instant.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<instant>\n  <Main x=\"0\" y=\"0\" w=\"" << screen.mW
            << "\" h=\"" << screen.mH - 40 << "\" current-tab=\"editor\"/>\n</instant>\n";
        const std::string body = ReadText(scripts / "gui_bridge.lua");
        if (body.empty()) {
            error = "no gui_bridge.lua in " + scripts.string();
            return false;
        }
        // A callback hook as Ardour keeps one: its script, its factory (the
        // hook's body, a chunk that returns the callback) and its arguments,
        // called on every signal Ardour offers (a set bit for each).
        const std::string script = "ardour { [\"type\"] = \"EditorHook\", name = \"Test Bridge\", description = "
                                   "\"Runs a test's requests\" }\nfunction signals () return LuaSignal.Set():add "
                                   "({[LuaSignal.LuaTimerDS] = true}) end\nfunction factory (a) return function () "
                                   "end end\n";
        const std::string state = "s = {} s[\"n\"] = \"Test Bridge\" s[\"s\"] = " + LuaQuoted(script) +
                                  " s[\"f\"] = " + LuaQuoted(body) +
                                  " s[\"a\"] = {} s[\"a\"][\"dir\"] = " + LuaQuoted(bridge.string()) + " ";
        std::ofstream(config / "ui_scripts")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UIScripts>\n  <ActionHooks>\n"
               "    <LuaCallback lua=\"Lua 5.3\" id=\"9001\" name=\"Test Bridge\" signals=\""
            << std::string(64, '1') << "\">" << Base64(state) << "</LuaCallback>\n  </ActionHooks>\n</UIScripts>\n";
        return true;
    }

    bool Start(const fs::path& sessionFile, const fs::path& bridge, const fs::path& log)
    {
        mBridge = bridge;
        return mProcess.Start(
            BundleHostEnvironment() + kArdour + " --no-splash --no-announcements " + Quoted(sessionFile.string()), log);
    }
    bool Running() { return mProcess.Running(); }
    void Stop() { mProcess.Stop(8000); }

    // The lines the Lua text replied, once Ardour's interface thread has run
    // it; nothing when no reply came within `limitMs`.
    std::optional<std::vector<std::string>> Request(const std::string& lua, int limitMs = 10000)
    {
        std::error_code failed;
        fs::remove(mBridge / "reply.txt", failed);
        {
            std::ofstream(mBridge / "request.tmp") << lua;
        }
        fs::rename(mBridge / "request.tmp", mBridge / "request.lua", failed);
        if (failed || !WaitFor([&] { return fs::exists(mBridge / "reply.txt"); }, limitMs, 20))
            return std::nullopt;
        std::vector<std::string> lines;
        std::istringstream text(ReadText(mBridge / "reply.txt"));
        for (std::string line; std::getline(text, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

  private:
    Child mProcess;
    fs::path mBridge;
};

} // namespace PvArdour
