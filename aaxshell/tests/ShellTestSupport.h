#pragma once
// The fixture plug-in hosted in-process through the shell's VST3 fake host,
// with the tests' effect-parameters double as its owner and the test host's
// objects (controller, transport, MIDI nodes, channel buffers) around it.
#include "AAXTestHost.h"
#include "TestOwner.h"
#include "WaitScale.h"
#include "vst3/CFakeHostVST3.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AAXShellTest {

class FixtureEnv {
  public:
    explicit FixtureEnv(const std::string& variant)
    {
        mLog = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-aax-%%%%-%%%%.log"))
                   .string();
        ::setenv("PV_VST3_FIXTURE_LOG", mLog.c_str(), 1);
        ::setenv("PV_VST3_FIXTURE_VARIANT", variant.c_str(), 1);
    }
    ~FixtureEnv()
    {
        ::unsetenv("PV_VST3_FIXTURE_VARIANT");
        ::unsetenv("PV_VST3_FIXTURE_LOG");
        boost::system::error_code ec;
        boost::filesystem::remove(mLog, ec);
    }
    FixtureEnv(const FixtureEnv&) = delete;
    FixtureEnv& operator=(const FixtureEnv&) = delete;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream file(mLog);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // The lines that start with prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    // Index of the first line that starts with prefix, -1 when none.
    int IndexOf(const std::string& prefix) const
    {
        const auto lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    void ClearLog() const { std::ofstream(mLog, std::ios::trunc); }

  private:
    std::string mLog;
};

struct HostedFixture {
    explicit HostedFixture(const std::string& variant, bool initialize = true,
                           const std::string& path = PV_VST3_FIXTURE_BUNDLE)
        : mEnv(variant)
    {
        mOwner = std::make_unique<TestOwner>(path);
        if (initialize)
            mOwner->Initialize(&mIo.mController);
        mIo.mPrivate = mOwner.get();
    }
    ~HostedFixture() { mOwner.reset(); }

    Norvane::AAXShell::CFakeHostVST3& Host()
    {
        return static_cast<Norvane::AAXShell::CFakeHostVST3&>(*mOwner->GetFakeHost());
    }
    Norvane::AAXShell::CVST3Loader& Loader() { return *Host().GetLoader(); }
    void Render(int32_t frames)
    {
        mIo.mFrames = frames;
        Host().Process(&mIo.mContext);
        mIo.mMidiIn.Clear();
    }
    // The fixture's last process line.
    std::string LastProcess() const
    {
        const auto lines = mEnv.Lines("component process");
        return lines.empty() ? std::string() : lines.back();
    }

    FixtureEnv mEnv;
    Norvane::AAXTest::Instance mIo;
    std::unique_ptr<TestOwner> mOwner;
};

// Waits up to timeoutMs (scaled for this build) for the condition, running
// tick between looks.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& tick = {})
{
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Norvane::Test::ScaledWaitMs(timeoutMs));
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        if (tick)
            tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

} // namespace AAXShellTest
