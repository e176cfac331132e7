/*
 * Gives a test a private log and a chosen variant through environment variables, loads the bundle,
 * and lets the test check what was logged. FixtureEnv sets the variables and LoadedLibrary opens
 * the module and makes the loader, so a test builds the environment first and the library after
 * it, as ViewTests.cpp does. The checks work on log text: Lines() reads the file afresh, and Count
 * and MissingInOrder compare line beginnings.
 */
#pragma once
// The fixture plug-in (or the product's bundle) loaded the way the standalone
// program loads it, with its call log and variant set through its environment.
#include "PluginModule.h"
#include "Vst3Plugin.h"
#include "Vst3PluginLoader.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace StandaloneTest {

class FixtureEnv {
  public:
    // The environment belongs to the whole process, so two of these alive at once would overwrite
    // each other's log and variant.
    explicit FixtureEnv(const std::string& variant)
    {
        // unique_path turns each % into a random hex digit, which keeps test programs running side
        // by side out of each other's logs.
        mLog =
            (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-sa-%%%%-%%%%.log")).string();
        ::setenv("PV_VST3_FIXTURE_LOG", mLog.c_str(), 1);
        ::setenv("PV_VST3_FIXTURE_VARIANT", variant.c_str(), 1);
        // The state files have fixed names, so one left by an earlier run would otherwise still be
        // there when this test starts.
        RemoveStateFiles();
    }
    // Also unsets three variables the constructor does not set, so a test may set them itself
    // without leaking them into the next one.
    ~FixtureEnv()
    {
        ::unsetenv("PV_VST3_FIXTURE_VARIANT");
        ::unsetenv("PV_VST3_FIXTURE_LOG");
        ::unsetenv("PV_VST3_FIXTURE_STATE_P");
        ::unsetenv("PV_VST3_FIXTURE_STATE_C");
        ::unsetenv("PV_VST3_FIXTURE_PARAMS");
        // The error_code overloads of remove do not throw on a file system error, which matters
        // inside a destructor.
        boost::system::error_code ec;
        boost::filesystem::remove(mLog, ec);
        RemoveStateFiles();
    }
    std::vector<std::string> Lines() const
    {
        // A log that does not exist yet gives an empty list, not an error.
        std::vector<std::string> lines;
        std::ifstream file(mLog);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    size_t Count(const std::string& prefix) const
    {
        const auto lines = Lines();
        // rfind at position 0 tests the beginning of the line: "view onSize 600x300" would also
        // count a line "view onSize 600x3000".
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    void ClearLog() const { std::ofstream(mLog, std::ios::trunc); }

    static std::string StateFile(const char* name) { return Norvane::Standalone::Vst3Plugin::StateFolder() + name; }
    static void RemoveStateFiles()
    {
        boost::system::error_code ec;
        boost::filesystem::remove(StateFile(Norvane::Standalone::Vst3Plugin::kProcessorStateFile), ec);
        boost::filesystem::remove(StateFile(Norvane::Standalone::Vst3Plugin::kControllerStateFile), ec);
    }

  private:
    std::string mLog;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file can be read back as
    // soon as the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up from giving a negative index: 0xAF gives 10 and
    // 15, hence "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The first lines starting with each prefix, in order; the first one missing.
inline std::string MissingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const auto& want : expected) {
        at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; });
        if (at == lines.end())
            return want;
        // Steps past the match, so one line cannot serve two expectations: {"a", "a"} needs two
        // lines starting with "a".
        ++at;
    }
    return {};
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

// The library, the host context and the loader of its first audio class.
struct LoadedLibrary {
    // Declared first and so destroyed last: the module outlives the host context.
    Norvane::Vst3Host::PluginModule mModule;
    Steinberg::Vst::HostApplication mHost;
    Steinberg::PClassInfo mInfo{};
    std::string mError;

    bool Load(const std::string& path = PV_VST3_FIXTURE_BUNDLE)
    {
        if (!mModule.Load(path, mError))
            return false;
        if (mModule.FindClass(kVstAudioEffectClass, mInfo) < 0) {
            mError = "no audio class";
            return false;
        }
        return true;
    }
    std::unique_ptr<Norvane::Standalone::Vst3PluginLoader> MakeLoader()
    {
        // Needs a successful Load, which fills mInfo. The loader gets the address of mHost, so
        // this struct must stay in place while the loader uses it.
        return std::make_unique<Norvane::Standalone::Vst3PluginLoader>(mModule.GetFactory(), mInfo,
                                                                       static_cast<Steinberg::FUnknown*>(&mHost));
    }
};

} // namespace StandaloneTest
