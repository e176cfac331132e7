// Buttons and lamps: a write with no partial to take it is reported back,
// copying one partial onto another, and the lamps' blink timers on a clock
// the test drives.
#include "CTyndalWorker.h"
#include "TyndalParamTable.h"
#include "TyndalTimbreLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Tyndal;

namespace {

// Milliseconds, shared by the tests in this file; a test that depends on absolute times sets it
// first.
int64_t gNow = 1000;
int64_t FakeClock()
{
    return gNow;
}

// The worker keeps working on a raw pointer to the block. Members are destroyed in reverse order,
// so the block must stay declared before the worker.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());

    Engine() { e->SetLampClock(&FakeClock); }
    int Row(const char* name)
    {
        const int row = e->FindParameter(name);
        EXPECT_NE(row, 0) << name;
        return row;
    }
    void Set(const char* name, float v) { e->SetParameterValue(Row(name), v); }
    // Every (row, value) reported until a call finds nothing.
    std::vector<std::pair<int, float>> Changes()
    {
        std::vector<std::pair<int, float>> out;
        // The cap ends the loop even if the engine never stops reporting changes.
        for (int guard = 0; guard < 50; ++guard) {
            int* ids = nullptr;
            float* values = nullptr;
            const int n = e->GetChangedParameters(&ids, &values);
            if (n <= 0)
                break;
            for (int i = 0; i < n; ++i)
                out.emplace_back(ids[i], values[i]);
        }
        return out;
    }
    float Lamp(const char* name) { return e->GetParameterValue(Row(name)); }
};

// Exact float comparison is intended, since a value is expected back unaltered; reports for other
// rows are ignored.
bool Has(const std::vector<std::pair<int, float>>& changes, int row, float value)
{
    for (const auto& c : changes)
        if (c.first == row && c.second == value)
            return true;
    return false;
}

} // namespace

TEST(Buttons, AWriteWithNoPartialSelectedIsReportedBackWithItsOldValue)
{
    Engine a;
    a.Set("PartialSelected", 0.0f); // several partials, none chosen
    // Empties the reports caused by the setup, so that a match below can only come from the
    // refused write.
    a.Changes();
    const float old = a.e->GetParameterValue(kRowPartial);
    a.e->SetParameterValue(kRowPartial, 0.123f);
    const auto changes = a.Changes();
    EXPECT_TRUE(Has(changes, kRowPartial, old));
    for (const TyndalPartial& p : a.e->timbre().partials)
        EXPECT_NE(p.values[0], 0.123f);
}

TEST(Buttons, CopyThreeToFiveCopiesValuesAndFramesAndEndsCopyMode)
{
    Engine a;
    TyndalTimbre& t = a.e->timbre();
    // Three values are set in the source, one in the partial itself and two in frame 9, so that
    // the byte comparisons cover more than defaults.
    StoreValue(t.partials[2].values[3], 0.8f);
    StoreValue(t.partials[2].frames[9].carrierCoefficients[4], 0.7f);
    StoreValue(t.partials[2].frames[9].values[1], 0.3f);
    a.Set("Partial_Copy", 1.0f);
    EXPECT_EQ(a.Lamp("Partial_Copy"), 1.0f);
    // The first press in copy mode names the source and the second the destination. Names count
    // from 1 and the array from 0, so partial 3 is partials[2] and partial 5 is partials[4].
    a.Set("Partial_3_Select", 1.0f);
    a.Set("Partial_5_Select", 1.0f);
    EXPECT_EQ(a.Lamp("Partial_Copy"), 0.0f) << "copy mode ended";
    EXPECT_EQ(std::memcmp(t.partials[4].values, t.partials[2].values, sizeof(t.partials[2].values)), 0);
    EXPECT_EQ(std::memcmp(t.partials[4].frames, t.partials[2].frames, sizeof(t.partials[2].frames)), 0);
    EXPECT_EQ(a.Lamp("Partial_5_Select"), 1.0f) << "the destination alone is selected";
    EXPECT_EQ(a.Lamp("Partial_3_Select"), 0.0f);
    // Every value of partial 5 goes back to the processor (over several calls).
    const auto changes = a.Changes();
    EXPECT_TRUE(Has(changes, a.Row("PartialPan 5"), 0.8f));
    EXPECT_TRUE(Has(changes, a.Row("PartialMPhase_24 5"), t.partials[4].frames[0].modulatorPhases[23]));

    // A destination equal to the source copies nothing.
    StoreValue(t.partials[5].values[3], 0.1f);
    a.Set("Partial_3_Select", 0.0f);
    a.Set("Partial_Copy", 0.0f);
    a.Set("Partial_6_Select", 1.0f);
    a.Set("Partial_6_Select", 0.0f);
    a.Set("Partial_6_Select", 1.0f);
    EXPECT_EQ(t.partials[5].values[3], 0.1f);
}

TEST(Buttons, LampsBlinkEvery500MsAndAJobFlashesTwiceAt250Ms)
{
    char pattern[] = "/tmp/tyndal-buttons-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* before = std::getenv("POLYVAULT_PROGRAMDATA");
    // Copied at once, because the pointer from getenv may not survive the setenv below.
    const std::string saved = before != nullptr ? before : "";
    setenv("POLYVAULT_PROGRAMDATA", pattern, 1);
    TimbreFile::DropFolderCache();
    Engine a;
    a.e->SetSampleRate(44100.0f);
    gNow = 1000;
    // Copy: the select lamps show the copy blink.
    a.Set("Partial_Copy", 1.0f);
    a.Changes();
    const float start = a.Lamp("Partial_2_Select");
    struct Step {
        int64_t at;
        bool toggled;
    };
    // Each entry is judged against the lamp of the entry before. From 1000, 499 ms is too early
    // and 500 ms toggles; the next toggle is due at 2000. The jump to 2600 is 600 ms late in one
    // go and still gives a single toggle.
    const Step steps[] = {{1499, false}, {1500, true}, {1999, false}, {2000, true}, {2600, true}};
    float lamp = start;
    for (const Step& s : steps) {
        gNow = s.at;
        // Polling for changes is what advances the blink timers; moving gNow alone leaves the lamp
        // as it was.
        a.Changes();
        const float now = a.Lamp("Partial_2_Select");
        EXPECT_EQ(now != lamp, s.toggled) << s.at;
        lamp = now;
    }
    a.Set("Partial_Copy", 0.0f);
    a.Changes();

    // Write armed, then an entry press saves; the write lamp blinks meanwhile.
    a.Set("Write_Select", 1.0f);
    a.Changes();
    const float write0 = a.Lamp("Entry_1_Select");
    gNow += 500;
    a.Changes();
    EXPECT_NE(a.Lamp("Entry_1_Select"), write0);
    a.Set("Entry_1_Select", 1.0f);
    EXPECT_EQ(a.Lamp("Write_Select"), 0.0f) << "saving disarms";
    // Real time here, not gNow: the save job finishes on another thread, which the fake clock does
    // not drive. Three seconds bound the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (a.e->jobOutcome().finished.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(a.e->jobOutcome().status.load(), 2) << a.e->jobError();
    EXPECT_TRUE(std::filesystem::exists(std::string(pattern) + "/Norvane/Tyndal/Timbres/Universe1/Domain1/Library1/Bank1/Entry1.txt"));
    // The confirmation flash: two toggles 250 ms apart, then it stops.
    std::vector<float> seen{a.Lamp("Entry_1_Select")};
    a.Changes(); // the flash starts
    seen.push_back(a.Lamp("Entry_1_Select"));
    // Four steps are more than the flash needs, so the later ones show that it has stopped. With
    // the lamp before and after the start, seen holds six samples and gives five comparisons.
    for (int k = 1; k <= 4; ++k) {
        gNow += 250;
        a.Changes();
        seen.push_back(a.Lamp("Entry_1_Select"));
    }
    int toggles = 0;
    for (size_t i = 1; i < seen.size(); ++i)
        toggles += seen[i] != seen[i - 1];
    EXPECT_EQ(toggles, 2);
    // Once the flash is over and nothing blinks, the engine must have switched its timers off.
    EXPECT_FALSE(a.e->timersActive);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    TimbreFile::DropFolderCache();
    // A variable that was unset is removed again instead of being left as an empty string, which
    // is why the pointer is tested and not the saved text.
    if (before != nullptr)
        setenv("POLYVAULT_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("POLYVAULT_PROGRAMDATA");
}
