// The two-part factory presets chosen in the browser of the main window, as a
// user chooses them in a DAW that is already playing: each part sounds on its
// own notes. Runs with the browser host tests on their data root.
#include "BrowserHostSupport.h"

#include <algorithm>
#include <set>

using namespace pvtest::browserhost;

namespace {

struct TwoPartPreset {
    const char* mName;
    // Notes each part plays; on a split the other part stays silent on them.
    std::vector<int> mSlot1Notes;
    std::vector<int> mSlot2Notes;
    bool mSplit;
};

const std::vector<TwoPartPreset> kTwoPartPresets = {
    {"Bass and Keys", {36, 40}, {48, 55, 64}, true},
    {"Bell Garden", {60, 67}, {60, 67}, false},
    {"Pluck Duo", {48, 60}, {48, 60}, false},
    {"Tide and Tines", {48, 60}, {48, 60}, false},
};

constexpr float kSounds = 0.0316f; // -30 dBFS
constexpr float kSilent = 0.001f;  // -60 dBFS

class BrowserHostPlay : public BrowserHost {
  protected:
    // The peak of the notes played in turn, on the part whose gain is left up
    // (the other one's is down): a moment for the gains to settle first.
    float PartPeak(int slot, const std::vector<int>& notes)
    {
        EXPECT_TRUE(mHost->SetParameter("SLOT1_GAIN", slot == 1 ? 0.88f : 0.0f));
        EXPECT_TRUE(mHost->SetParameter("SLOT2_GAIN", slot == 2 ? 0.88f : 0.0f));
        mHost->Render({}, static_cast<int>(pvtest::kRate * 0.5), 512);
        std::vector<PvHost::Note> played;
        const int spacing = static_cast<int>(pvtest::kRate * 0.5);
        for (size_t k = 0; k < notes.size(); ++k)
            played.push_back({static_cast<int>(k) * spacing, static_cast<int>(pvtest::kRate * 0.4), notes[k], 0.8f});
        const int frames = static_cast<int>(notes.size()) * spacing + static_cast<int>(pvtest::kRate * 0.2);
        return PvHost::PluginHost::Peak(mHost->Render(played, frames, 512));
    }
    // A part that computes its sounds after the load may still be at it on a
    // busy machine: a quiet first take is played once more after a while.
    float PartPeakAfterTheLoad(int slot, const std::vector<int>& notes)
    {
        const float peak = PartPeak(slot, notes);
        if (peak >= kSounds)
            return peak;
        RenderUntilTakenOver();
        return PartPeak(slot, notes);
    }
};

} // namespace

// Audio runs before the first click, as in a DAW; then each two-part preset's
// row is clicked: each part plays its notes, and on a split the other part
// leaves them alone.
TEST_F(BrowserHostPlay, EachPartOfAClickedTwoPartPresetPlaysItsNotes)
{
    OpenOnTheLibrary();
    RenderUntilTakenOver();
    ASSERT_GE(PvHost::PluginHost::Peak(mHost->Render({{0, 9600, 60, 0.8f}}, 24000, 512)), kSounds)
        << "the initial preset plays";

    // Row 0 holds the initial preset: it is clicked once another is loaded.
    std::vector<int> rows = {1, 0};
    for (int row = 2; row < kRowsToTry; ++row)
        rows.push_back(row);
    std::set<std::string> checked;
    for (const int row : rows) {
        if (checked.size() == kTwoPartPresets.size())
            break;
        const Loaded loaded = ClickRow(row);
        const auto preset = std::find_if(kTwoPartPresets.begin(), kTwoPartPresets.end(),
                                         [&](const TwoPartPreset& p) { return loaded.mName == p.mName; });
        if (preset == kTwoPartPresets.end() || checked.count(loaded.mName))
            continue;
        checked.insert(loaded.mName);
        RenderUntilTakenOver();
        EXPECT_GE(PartPeakAfterTheLoad(1, preset->mSlot1Notes), kSounds) << loaded.mName << ": part 1 sounds";
        EXPECT_GE(PartPeakAfterTheLoad(2, preset->mSlot2Notes), kSounds) << loaded.mName << ": part 2 sounds";
        if (preset->mSplit) {
            EXPECT_LT(PartPeak(1, preset->mSlot2Notes), kSilent) << loaded.mName << ": part 1 stops at the split";
            EXPECT_LT(PartPeak(2, preset->mSlot1Notes), kSilent) << loaded.mName << ": part 2 starts at the split";
        }
    }
    EXPECT_EQ(checked.size(), kTwoPartPresets.size())
        << "every two-part preset has a row among the first " << kRowsToTry;
}
