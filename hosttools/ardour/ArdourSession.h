#pragma once
// The tests' way into a real DAW: Debian's Ardour 7 and its headless Lua
// session tool (ardour7-lua), driving run_session.lua on the Dummy backend.
// Prepare gives the runs a home of their own (the built bundle in ~/.vst3,
// found by Ardour's scanner, and the test notes and test capture scripts
// among the user's Lua scripts); Run starts the tool on a session folder with
// the steps that run_session.lua takes and gives back what each step printed;
// ReadWav reads what a "capture" or "export" step wrote. Plain C++ and POSIX: a test program needs
// nothing else. The data root the plug-in uses is the environment's
// POLYVAULT_PROGRAMDATA, as in every hosted test.
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PvArdour {

namespace fs = std::filesystem;

inline constexpr const char* kLuaTool = "/usr/bin/ardour7-lua";
inline constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";
inline constexpr const char* kArdourLibraries = "/usr/lib/ardour7";

// What one run of the tool did.
struct RunResult {
    int mExitCode = -1;
    bool mDone = false;
    // The lines run_session.lua printed for its steps ("step ..."), and its
    // reason when a step failed ("failed ...").
    std::vector<std::string> mSteps;
    std::string mFailure;
    // Everything the tool wrote, for a failure's message.
    std::string mOutput;
    double mSeconds = 0.0;
};

// Audio a capture or export step wrote: its first channel.
struct Wav {
    double mRate = 0.0;
    std::vector<float> mSamples;
};

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The runs host the plain build's bundle instead of this build's (see HostedBundle).
inline bool& HostsPlainBundle()
{
    static bool plain = false;
    return plain;
}

// The environment settings ("env NAME=value ... ", or nothing) that a program
// of Ardour needs before its command to host this build's bundle: in a
// sanitizer build, the sanitizer's runtime preloaded with the stub that lets
// it start inside Ardour's library constructors (SanitizerPreload.cpp); the
// bundle's checks run and report as in every test; the leak check at exit is
// the test programs' own, not the host's, whose leaks are Ardour's.
inline std::string BundleHostEnvironment()
{
#ifdef PV_SANITIZER_RUNTIME
    if (HostsPlainBundle())
        return "";
    std::string preload = PV_SANITIZER_RUNTIME;
    if (const char* more = std::getenv("LD_PRELOAD"); more && *more)
        preload += std::string(":") + more;
    const char* asan = std::getenv("ASAN_OPTIONS");
    return "env LD_PRELOAD=" + Quoted(preload) +
           " ASAN_OPTIONS=" + Quoted(std::string(asan ? asan : "") + ":detect_leaks=0") + " ";
#else
    return "";
#endif
}

// The bundle a run hosts: this build's, or the plain build's that
// POLYVAULT_PLAIN_BUNDLE names where this build's cannot be hosted (a
// thread-sanitized bundle, whose runtime Ardour's uninstrumented threads would
// report falsely) or, in any sanitizer build, for a run paced by real time
// (the editor's flows: a note shorter than a preset load is cancelled by the
// load, a menu must open within its wait, and an instrumented bundle loads
// several times slower). The run says which; empty, with the reason in `why`,
// when there is no bundle to host.
inline std::string HostedBundle(const std::string& thisBuild, bool pacedByRealTime, std::string& why)
{
#if defined(PV_SANITIZER_UNHOSTABLE) || defined(POLYVAULT_SANITIZER_BUILD)
#ifdef PV_SANITIZER_UNHOSTABLE
    const bool plainNeeded = true;
#else
    const bool plainNeeded = pacedByRealTime;
#endif
    if (plainNeeded) {
        const char* plain = std::getenv("POLYVAULT_PLAIN_BUNDLE");
        if (!plain || !*plain || !fs::is_directory(fs::path(plain) / "Contents")) {
            why = "this run needs the plain build's bundle in a sanitizer build (POLYVAULT_PLAIN_BUNDLE, which "
                  "scripts/test-sanitizers.sh sets to build/vst3/Polyvault.vst3 when it is built)";
            return {};
        }
        HostsPlainBundle() = true;
        std::printf("[   NOTE   ] Ardour hosts the plain build's bundle %s here, not this sanitizer build's\n", plain);
        return plain;
    }
#endif
    (void)pacedByRealTime;
    (void)why;
    HostsPlainBundle() = false;
    return thisBuild;
}

class ArdourSession {
  public:
    // Ardour's Lua tool and its VST3 scanner are installed.
    static bool Available() { return fs::exists(kLuaTool) && fs::exists(kScanner); }

    // A home under `root` for the runs of this process (HOME points there
    // from now on): the bundle linked into ~/.vst3 and scanned, the test
    // notes and capture scripts in Ardour's user script folder. `scripts`
    // holds run_session.lua, test_notes.lua and test_capture.lua.
    bool Prepare(const fs::path& root, const fs::path& bundle, const fs::path& scripts, std::string& error)
    {
        std::error_code failed;
        mScripts = scripts;
        const fs::path home = root / "home";
        fs::remove_all(home / ".cache" / "ardour7", failed);
        fs::create_directories(home / ".vst3", failed);
        fs::create_directories(home / ".config" / "ardour7" / "scripts", failed);
        const fs::path link = home / ".vst3" / bundle.filename();
        fs::remove(link, failed);
        fs::create_directory_symlink(fs::absolute(bundle), link, failed);
        if (failed) {
            error = "no link to the bundle in " + link.string() + ": " + failed.message();
            return false;
        }
        for (const char* script : {"test_notes.lua", "test_capture.lua"}) {
            fs::copy_file(scripts / script, home / ".config" / "ardour7" / "scripts" / script,
                          fs::copy_options::overwrite_existing, failed);
            if (failed) {
                error = std::string("the script ") + script + " was not installed: " + failed.message();
                return false;
            }
        }
        if (setenv("HOME", home.c_str(), 1) != 0) {
            error = "HOME was not set";
            return false;
        }
        // Ardour offers a session only the plug-ins its cache lists.
        const std::string scan = BundleHostEnvironment() + "env LD_LIBRARY_PATH=" + std::string(kArdourLibraries) +
                                 " " + kScanner + " -f " + Quoted(link.string()) + " 2>&1";
        const std::string output = Capture("timeout -k 10 120 " + scan);
        if (output.find("Found Plugin") == std::string::npos) {
            error = "Ardour's scanner did not find the plug-in:\n" + output;
            return false;
        }
        return true;
    }

    // One run of run_session.lua: `mode` "new" or "open", the session folder,
    // then the steps; ended after `limitSeconds`.
    RunResult Run(const std::string& mode, const fs::path& session, const std::vector<std::string>& steps,
                  int limitSeconds = 180) const
    {
        std::string command = "timeout -k 10 " + std::to_string(limitSeconds) + " " + BundleHostEnvironment() +
                              kLuaTool + " " + Quoted((mScripts / "run_session.lua").string()) + " " + mode + " " +
                              Quoted(session.string());
        for (const std::string& step : steps)
            command += " " + Quoted(step);
        RunResult result;
        const auto start = std::chrono::steady_clock::now();
        int status = -1;
        result.mOutput = Capture(command + " 2>&1", &status);
        result.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(result.mOutput);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("step ", 0) == 0)
                result.mSteps.push_back(line.substr(5));
            else if (line.rfind("failed ", 0) == 0)
                result.mFailure = line.substr(7);
            else if (line == "done")
                result.mDone = true;
        }
        return result;
    }

    // The capture or export step's file of that name in the session folder; no samples
    // when it is missing or no 16-bit PCM WAV.
    static Wav ReadWav(const fs::path& session, const std::string& name)
    {
        Wav wav;
        std::ifstream in(session / "export" / (name + ".wav"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto u16 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
        };
        const auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
            return wav;
        uint32_t channels = 0, bits = 0;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const uint32_t size = u32(at + 4);
            const size_t body = at + 8;
            if (body + size > bytes.size())
                break;
            if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
                if (u16(body) != 1)
                    return wav;
                channels = u16(body + 2);
                wav.mRate = u32(body + 4);
                bits = u16(body + 14);
            } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && channels > 0 && bits == 16) {
                const size_t frames = size / (2 * channels);
                wav.mSamples.resize(frames);
                for (size_t i = 0; i < frames; ++i)
                    wav.mSamples[i] = static_cast<float>(static_cast<int16_t>(u16(body + i * 2 * channels))) / 32768.0f;
                return wav;
            }
            at = body + size + (size & 1);
        }
        return wav;
    }

  private:
    // A command's output; its exit status in `status`.
    static std::string Capture(const std::string& command, int* status = nullptr)
    {
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
                output.append(buffer, n);
            const int code = pclose(pipe);
            if (status)
                *status = code;
        }
        return output;
    }

    fs::path mScripts;
};

} // namespace PvArdour
