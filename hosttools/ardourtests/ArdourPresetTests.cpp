// The plug-in in Ardour 7 (its headless Lua session tool on the Dummy
// backend, ArdourSession.h): what a musician does in the DAW with the
// plug-in's window closed, and what the project plays afterwards.
#include "ArdourSession.h"
#include "NoteCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Norvane::Test::Describe;
using Norvane::Test::MeasureNote;
using Norvane::Test::NoteDistanceDb;
using Norvane::Test::NoteSound;

// The test notes' default phrase: key 48 at every whole second, held half a second.
constexpr int kKey = 48;

std::string Steps(const PvArdour::RunResult& run)
{
    std::string text = "exit " + std::to_string(run.mExitCode) + ", " + std::to_string(run.mSeconds) + " s";
    for (const std::string& step : run.mSteps)
        text += "\n  " + step;
    if (!run.mFailure.empty())
        text += "\n  failed: " + run.mFailure;
    if (!run.mDone)
        text += "\n" + run.mOutput.substr(run.mOutput.size() > 4000 ? run.mOutput.size() - 4000 : 0);
    return text;
}

// Each whole second's note of a capture.
std::vector<NoteSound> Notes(const PvArdour::Wav& wav)
{
    std::vector<NoteSound> notes;
    const auto second = static_cast<size_t>(wav.mRate);
    for (size_t at = 0; second > 0 && at + second <= wav.mSamples.size(); at += second)
        notes.push_back(MeasureNote(wav.mSamples.data() + at, second, wav.mRate, kKey));
    return notes;
}

class ArdourTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string why;
        mBundle = PvArdour::HostedBundle(PV_BUNDLE_PATH, false, why);
        if (mBundle.empty())
            GTEST_SKIP() << why;
        // Part of the suite wherever the suite runs: scripts/install-deps.sh installs it.
        ASSERT_TRUE(PvArdour::ArdourSession::Available())
            << "Ardour 7 is not installed (" << PvArdour::kLuaTool << ", " << PvArdour::kScanner
            << "): run scripts/install-deps.sh or apt-get install ardour";
        const char* data = std::getenv("POLYVAULT_PROGRAMDATA");
        ASSERT_NE(data, nullptr);
        mRoot = fs::path(data).parent_path();
        std::error_code failed;
        fs::remove_all(data, failed);
        fs::remove_all(mRoot / "sessions", failed);
        std::string error;
        ASSERT_TRUE(mArdour.Prepare(mRoot, mBundle, PV_ARDOUR_SCRIPTS, error)) << error;
    }
    // A user playlist, the one a host's program list selects from.
    static void WritePlaylist(const std::vector<std::string>& paths)
    {
        const fs::path user = fs::path(std::getenv("POLYVAULT_PROGRAMDATA")) / "Norvane" / "Presets" / "User";
        fs::create_directories(user);
        std::ofstream playlist(user / "plugin.playlist.xml");
        playlist << "<rootnode><playlist idx=\"0\" name=\"Set\">";
        for (size_t i = 0; i < paths.size(); ++i)
            playlist << "<item idx=\"" << i << "\" path=\"" << paths[i] << "\"/>";
        playlist << "</playlist></rootnode>";
    }
    fs::path Session(const std::string& name) const { return mRoot / "sessions" / name; }

    PvArdour::ArdourSession mArdour;
    fs::path mRoot;
    std::string mBundle; // the bundle Ardour hosts
};

// A program chosen from Ardour's preset menu (the entries of the plug-in's
// program list: its call sets the program-change parameter and then Ardour
// calls nothing more on the plug-in's side, offers no run loop) while the
// engine runs, then the project played from its start: every note plays the
// chosen playlist position's preset, as the saved project, reopened, plays
// it. Position 0 is the program parameter's value before any change: chosen,
// it still loads its preset over the one the project started on.
class ArdourPresetMenu : public ArdourTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArdourPresetMenu, AProgramChosenWithTheWindowClosedPlaysOnEveryNoteThatFollows)
{
    const std::string position = std::to_string(GetParam());
    WritePlaylist({"/Halvex Zorv/Factory/Factory/Marimba", "/Polyvault 3/Factory/Factory/Bass and Keys",
                   "/Polyvault 3/Factory/Factory/Bell Garden"});
    const fs::path session = Session("preset-menu-" + position);
    const PvArdour::RunResult chosen = mArdour.Run(
        "new", session,
        {"wait", "3", "capture", "before", "4", "preset", position, "wait", "3", "capture", "after", "4", "save"});
    ASSERT_TRUE(chosen.mDone) << Steps(chosen);
    // The menu's entry is named after the playlist's preset at that position.
    const std::string entry = "preset " + position + " " + (GetParam() == 0 ? "000 Marimba" : "001 Bass and Keys");
    EXPECT_NE(std::find_if(chosen.mSteps.begin(), chosen.mSteps.end(),
                           [&](const std::string& step) { return step.rfind(entry, 0) == 0; }),
              chosen.mSteps.end())
        << Steps(chosen);
    const PvArdour::RunResult reopened = mArdour.Run("open", session, {"wait", "3", "capture", "reopened", "4"});
    ASSERT_TRUE(reopened.mDone) << Steps(reopened);

    const std::vector<NoteSound> before = Notes(PvArdour::ArdourSession::ReadWav(session, "before"));
    const std::vector<NoteSound> after = Notes(PvArdour::ArdourSession::ReadWav(session, "after"));
    const std::vector<NoteSound> saved = Notes(PvArdour::ArdourSession::ReadWav(session, "reopened"));
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    ASSERT_EQ(saved.size(), 4u);
    // The reopened project plays another preset than the one the project started on.
    EXPECT_GT(NoteDistanceDb(before[1], saved[1]), 6.0)
        << "the start: " << Describe(before[1]) << "; reopened: " << Describe(saved[1]);
    for (size_t n = 0; n < after.size(); ++n) {
        std::cout << "position " << position << ", note " << n << ": before " << Describe(before[n]) << "; after "
                  << Describe(after[n]) << "; reopened " << Describe(saved[n]) << std::endl;
        EXPECT_GT(after[n].mLevelDb, -40.0) << "note " << n << " after the choice is silent";
        EXPECT_LT(NoteDistanceDb(after[n], saved[n]), 3.0)
            << "note " << n << ": " << Describe(after[n]) << "; reopened: " << Describe(saved[n]);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, ArdourPresetMenu, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Position" + std::to_string(info.param);
                         });

} // namespace
