// The shell built for a VST2 plug-in, over the VST2 fixture beside it: the
// entry point, vendor, version and unique-id checks, the rate change, the
// host callbacks (automate, size window, time, events), MIDI in, the chunk
// and the editor.
#include "AAXShell_Parameters.h"
#include "AAXTestHost.h"
#include "vst2/CFakeHostVST2.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Norvane::AAXTest;

namespace {

constexpr AAX_CTypeID kPlv2 = AAX_FourChar("Plv2");

class Vst2Shell {
  public:
    explicit Vst2Shell(const char* uniqueId = nullptr)
    {
        mLog = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-vst2-%%%%-%%%%.log"))
                   .string();
        ::setenv("PV_VST2_FIXTURE_LOG", mLog.c_str(), 1);
        if (uniqueId)
            ::setenv("PV_VST2_FIXTURE_UID", uniqueId, 1);
        std::string error;
        mLoaded = mHost.Load(PV_AAX_VST2_SHELL, error);
        EXPECT_TRUE(mLoaded) << error;
    }
    ~Vst2Shell()
    {
        mHost.Unload();
        for (const char* name : {"PV_VST2_FIXTURE_LOG", "PV_VST2_FIXTURE_UID", "PV_VST2_FIXTURE_CHUNK"})
            ::unsetenv(name);
        boost::system::error_code ec;
        boost::filesystem::remove(mLog, ec);
    }
    std::vector<std::string> Lines(const std::string& prefix = {}) const
    {
        std::vector<std::string> lines;
        std::ifstream file(mLog);
        for (std::string line; std::getline(file, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    void ClearLog() const { std::ofstream(mLog, std::ios::trunc); }
    static Norvane::AAXShell::CFakeHostVST2* Host(Instance& i)
    {
        return static_cast<Norvane::AAXShell::CFakeHostVST2*>(static_cast<AAXShell_Owner*>(i.mEffect)->GetFakeHost());
    }

    std::string mLog;
    AAXTestHost mHost;
    bool mLoaded = false;
};

} // namespace

TEST(Vst2Shell, FindsTheMainEntryAndChecksTheUniqueId)
{
    struct Case {
        const char* uniqueId;
        bool accepted;
    };
    for (const Case& c : {Case{"1349285426", true}, Case{"0", true}, Case{"1234", false}}) {
        Vst2Shell shell(c.uniqueId);
        ASSERT_TRUE(shell.mLoaded);
        auto instance = shell.mHost.CreateInstance();
        ASSERT_NE(instance, nullptr);
        auto* effect = static_cast<AAXShell_Parameters*>(instance->mEffect);
        EXPECT_EQ(effect->GetFakeHost() != nullptr, c.accepted) << c.uniqueId;
        EXPECT_EQ(shell.Lines("main").size(), 1u);
        EXPECT_EQ(shell.Lines("host "), std::vector<std::string>{"host Norvane AAX Shell"});
        if (c.accepted) {
            EXPECT_EQ(Vst2Shell::Host(*instance)->GetEntryName(), "main");
            EXPECT_EQ(Vst2Shell::Host(*instance)->GetVersion(), "V2.1.0");
            EXPECT_NE(effect->GetPluginPath().find("x64/Polyvault 3.so"), std::string::npos);
            // The bypass and the fixture's 4 parameters; none beyond the effect's count.
            EXPECT_EQ(effect->NumParameters(), 5);
            ASSERT_TRUE(effect->HasParameter("3"));
            EXPECT_EQ(effect->Parameter("3")->Name(), "Knob 3");
            std::string name;
            float value = 0.f;
            bool automatable = false;
            EXPECT_FALSE(Vst2Shell::Host(*instance)->GetParameterInfo(4, name, value, automatable));
            EXPECT_FALSE(Vst2Shell::Host(*instance)->GetParameterInfo(-1, name, value, automatable));
        }
        shell.mHost.DestroyInstance(instance);
        EXPECT_TRUE(shell.mHost.CanUnloadNow());
        // A refused effect is closed as well before its library goes.
        EXPECT_EQ(shell.Lines("close").size(), 1u) << c.uniqueId;
    }
    EXPECT_EQ(Norvane::AAXShell::CFakeHostVST2::VersionText(0x010203), "V1.2.3");
    EXPECT_EQ(Norvane::AAXShell::CFakeHostVST2::VersionText(0), "");
}

TEST(Vst2Shell, RendersWithTheHostsTimeAndEventsBothWays)
{
    Vst2Shell shell;
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    ASSERT_NE(Vst2Shell::Host(*instance), nullptr);
    shell.ClearLog();
    instance->mMidiIn.Add(7, 0x90, 64, 90);
    for (int f = 0; f < 32; ++f)
        instance->mInputs[0][f] = 1.f;
    for (auto& channel : instance->mOutputs)
        std::fill(channel.begin(), channel.end(), 0.25f);
    shell.mHost.Render(*instance, 32);
    // Only the first block changes the rate: suspend, set it, resume, once.
    const std::vector<std::string> rate = {"dispatch 12 0 0 0", "dispatch 10 0 0 48000", "dispatch 12 0 1 0"};
    EXPECT_EQ(shell.Lines("dispatch"), rate);
    EXPECT_EQ(shell.Lines("midi in"), std::vector<std::string>{"midi in 7 3 90405a flags 0"});
    EXPECT_EQ(shell.Lines("time"), std::vector<std::string>{"time rate 48000 tempo 120 flags 9728"});
    EXPECT_EQ(instance->mOutputs[0][0], 0.5f);
    // The stems beyond the effect's two outputs are silent, whatever the host left in them.
    for (int c = 2; c < kAAXShellOutputChannels; ++c)
        EXPECT_EQ(instance->mOutputs[c][31], 0.f) << c;
    // The effect's own events go to the MIDI output node.
    EXPECT_EQ(instance->mMidiOut.GetPosted(), 1u);
    instance->mMidiIn.Clear();
    shell.mHost.Render(*instance, 32);
    EXPECT_EQ(shell.Lines("dispatch"), rate);
    EXPECT_EQ(instance->mMidiOut.GetPosted(), 2u);

    // Host updates reach the effect's parameters, the bypass does not.
    shell.ClearLog();
    instance->mEffect->UpdateParameterNormalizedValue("1", 0.75, AAX_eUpdateSource_Parameter);
    instance->mEffect->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(shell.Lines("set parameter"), std::vector<std::string>{"set parameter 1 0.750000"});
    shell.mHost.DestroyInstance(instance);
}

TEST(Vst2Shell, TheEditorAutomatesAndResizes)
{
    Vst2Shell shell;
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    int window = 0;
    instance->mView.mType = AAX_eViewContainer_Type_X11;
    instance->mView.mWindow = &window;
    ASSERT_TRUE(shell.mHost.OpenGUI(*instance));
    EXPECT_EQ(shell.Lines("editor open").size(), 1u);
    AAX_Point size;
    instance->mGui->GetViewSize(&size);
    EXPECT_EQ(size.horz, 500.f);
    EXPECT_EQ(size.vert, 300.f);
    // The first timer: the effect's idle automates and asks for 640 x 480
    // (a request 0 wide is answered without resizing), then the pending resize applies the editor's size.
    instance->mGui->TimerWakeup();
    EXPECT_EQ(shell.Lines("size window answered"), std::vector<std::string>{"size window answered 1"});
    EXPECT_EQ(shell.Lines("size window 0 answered"), std::vector<std::string>{"size window 0 answered 1"});
    EXPECT_EQ(instance->mView.mSize.horz, 500.f);
    EXPECT_EQ(instance->mView.mSize.vert, 300.f);
    const auto records = instance->mController.Records();
    EXPECT_NE(std::find(records.begin(), records.end(), "edit 2 0.250000"), records.end());
    shell.mHost.CloseGUI(*instance);
    EXPECT_EQ(shell.Lines("dispatch 15").size(), 1u);
    shell.mHost.DestroyInstance(instance);
}

TEST(Vst2Shell, TheChunkRoundTripsWithItsSizeLessSixty)
{
    Vst2Shell shell;
    ASSERT_TRUE(shell.mLoaded);
    ::setenv("PV_VST2_FIXTURE_CHUNK", "abcdefgh", 1);
    auto first = shell.mHost.CreateInstance();
    uint32_t size = 0;
    EXPECT_EQ(first->mEffect->GetChunkSize(kPlv2, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 68u);
    std::vector<char> record;
    ASSERT_TRUE(shell.mHost.GetChunk(*first, kPlv2, record));
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
    EXPECT_EQ(chunk->fSize, 68);
    EXPECT_EQ(std::string(chunk->fData, 68), std::string("abcdefgh") + std::string(60, '\0'));
    shell.mHost.DestroyInstance(first);

    auto fresh = shell.mHost.CreateInstance();
    shell.ClearLog();
    EXPECT_EQ(shell.mHost.SetChunk(*fresh, kPlv2, record), AAX_SUCCESS);
    EXPECT_EQ(shell.Lines("set chunk"), std::vector<std::string>{"set chunk 0 8 6162636465666768"});
    // Below 60 bytes nothing reaches the effect.
    auto* damaged = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    damaged->fSize = 59;
    shell.ClearLog();
    EXPECT_EQ(shell.mHost.SetChunk(*fresh, kPlv2, record), AAX_ERROR_CHUNK_DAMAGED);
    EXPECT_TRUE(shell.Lines("set chunk").empty());
    shell.mHost.DestroyInstance(fresh);
}
