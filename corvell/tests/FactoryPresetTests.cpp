// The tine piano's factory presets on the processor (each preset's values
// over Init's, as a preset load sets them): a note in the first block sounds
// as the same note later, and the chain's silent stages skip their work
// without changing what the preset sounds, four phasers at the top die
// away, and the hammer and the tone names are heard.
#include "BrisantProcessor.h"
#include "BrisantSoftwareAudioKernel.h"
#include "PatchPlayer.h"
#include "ProcessorRig.h"
#include "Resources.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Norvane::Processor;

namespace {

const std::filesystem::path kPresets = std::filesystem::path(PV_SOURCE_DIR) / "data/presets/Corvell";

// A parameter's name as the descriptions spell it: the product, then the name
// with every other character than a letter or a digit as "_".
std::string DescriptionName(const char* name)
{
    std::string out = "Corvell_";
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

uint32_t IdOf(IProcessor_V3& p, const std::string& name)
{
    for (uint32_t id = 0; id < p.GetParameterCount(); ++id) {
        ParamInfo info;
        if (p.GetParameterInfo(id, &info) && DescriptionName(info.mName) == name)
            return id;
    }
    return 0xFFFFFFFFu;
}

// A processor at 48 kHz with Init's values, then the preset's: the effect
// choices first, since they decide where some values go.
struct PresetPlayer : pvtest::PatchPlayer<BrisantProcessor> {
    explicit PresetPlayer(const std::string& preset, std::vector<std::pair<std::string, float>> extra = {})
    {
        p->Initialize(nullptr, false);
        float rate = static_cast<float>(pvtest::kPatchRate);
        p->Setup(&rate);
        for (const char* file : {"Init", preset.c_str()}) {
            const pvtest::PatchFile patch = pvtest::ReadPatchFile(kPresets / (std::string(file) + ".patch"));
            for (bool choices : {true, false})
                for (const auto& [name, value] : patch.values) {
                    if ((name.find("FX_in_slot") != std::string::npos) != choices)
                        continue;
                    const uint32_t id = IdOf(*p, name);
                    EXPECT_NE(id, 0xFFFFFFFFu) << name;
                    p->SetParameter(id, std::stof(value));
                }
        }
        for (const auto& [name, value] : extra)
            p->SetParameter(IdOf(*p, name), value);
    }
};

double Rms(const std::vector<float>& x, size_t from, size_t n)
{
    double sum = 0.0;
    for (size_t i = from; i < from + n && i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(n));
}

} // namespace

class CorvellFactoryPresets : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                              Norvane::Resources::PathPlacement::kAppend);
    }
    static constexpr float kRate = 48000.0f;
};

// Each effect once started from rest after a set-up (the amp's controls
// gliding up from those of the set-up, the overdrive's level and the echo's
// mix fading in, the chorus sweeping in, the tremolo's lamp): the first
// 50 ms of a note in the first block against the same note 0.5 s later, and
// the whole first 0.3 s in 25 ms steps.
TEST_F(CorvellFactoryPresets, FirstNoteSoundsAsTheSameNoteLater)
{
    for (const char* name :
         {"Init", "Driven Amp", "Pedal Wah", "Auto Wah", "Ballad Delay", "Amp Tremolo", "Chorus Tines"}) {
        SCOPED_TRACE(name);
        PresetPlayer first(name), later(name);
        const std::vector<float> a = pvtest::Play(*first.p, kRate, 14400, {pvtest::Note(0x90, 60, 100)}).left;
        pvtest::Play(*later.p, kRate, 24000);
        const std::vector<float> b = pvtest::Play(*later.p, kRate, 14400, {pvtest::Note(0x90, 60, 100)}).left;
        ASSERT_GT(pvtest::Db(Rms(b, 0, 2400)), -60.0);
        EXPECT_NEAR(pvtest::Db(Rms(a, 0, 2400)), pvtest::Db(Rms(b, 0, 2400)), 0.25);
        // The chorus's modulation runs on from the load: only its start is alike.
        if (std::string(name) == "Chorus Tines")
            continue;
        for (size_t at = 0; at < 14400; at += 1200)
            EXPECT_NEAR(pvtest::Db(Rms(a, at, 1200)), pvtest::Db(Rms(b, at, 1200)), 0.5) << at / 48 << " ms";
    }
}

// A preset played, left silent for 14 s (its stages fall asleep), and played
// again renders as the same preset with every stage running every block,
// within -90 dB of its peak; every stage in its chain did sleep (the amp,
// the overdrive, the delay, the chorus, the phaser).
TEST_F(CorvellFactoryPresets, SleepingStagesDoNotChangeTheSound)
{
    const struct {
        const char* mName;
        int mSleeping;
    } cases[] = {{"Driven Amp", 2},   {"Pedal Wah", 1},    {"Amp Tremolo", 1},
                 {"Ballad Delay", 2}, {"Chorus Tines", 1}, {"Phase Tines", 1}};
    for (const auto& c : cases) {
        const char* name = c.mName;
        SCOPED_TRACE(name);
        PresetPlayer skipping(name), running(name);
        running.p->Kernel()->Chain().SetSkipSilentStages(false);
        std::vector<float> out[2];
        int asleep = 0;
        for (PresetPlayer* player : {&skipping, &running}) {
            std::vector<float>& x = out[player == &running];
            auto play = [&](int frames, std::vector<NorvaneMIDIPacket> midi) {
                const std::vector<float> part = pvtest::Play(*player->p, kRate, frames, midi).left;
                x.insert(x.end(), part.begin(), part.end());
            };
            play(14400, {pvtest::Note(0x90, 60, 100)});
            play(14400, {pvtest::Note(0x80, 60, 0)});
            play(672000, {});
            if (player == &skipping)
                asleep = player->p->Kernel()->Chain().SleepingStages();
            play(19200, {pvtest::Note(0x90, 64, 127)});
            play(19200, {pvtest::Note(0x80, 64, 0)});
        }
        EXPECT_EQ(asleep, c.mSleeping);
        double peak = 0.0, difference = 0.0;
        for (size_t i = 0; i < out[0].size(); ++i) {
            peak = std::max(peak, std::fabs(double(out[1][i])));
            difference = std::max(difference, std::fabs(double(out[0][i]) - out[1][i]));
        }
        EXPECT_LT(pvtest::Db(difference) - pvtest::Db(peak), -90.0);
    }
}

// The phaser named in all four positions with every one of its controls at
// the top (four phasers in series, each at full feedback, used to hold
// +28 to +44 dBFS for as long as one listened): a C4 of half a second at
// velocity 127 peaks at or under +6 dBFS, and 15 s after its release the
// output is under -60 dBFS.
TEST_F(CorvellFactoryPresets, FourPhasersAtTheTopDieAway)
{
    PresetPlayer player("Init", {{"Corvell_FX_in_slot_2", 0.25f},
                                 {"Corvell_FX_in_slot_3", 0.25f},
                                 {"Corvell_FX_in_slot_4", 0.25f},
                                 {"Corvell_FX_in_slot_5", 0.25f},
                                 {"Corvell_Phaser_On_Off", 1.0f},
                                 {"Corvell_Phaser_Rate", 1.0f},
                                 {"Corvell_Phaser_Depth", 1.0f},
                                 {"Corvell_Phaser_Feedback", 1.0f},
                                 {"Corvell_Phaser_Stereo", 1.0f}});
    const pvtest::Render note = pvtest::Play(*player.p, kRate, 24000, {pvtest::Note(0x90, 60, 127)});
    const pvtest::Render after = pvtest::Play(*player.p, kRate, 16 * 48000, {pvtest::Note(0x80, 60, 0)});
    const double peak = std::max({pvtest::PeakOf(note.left), pvtest::PeakOf(note.right), pvtest::PeakOf(after.left),
                                  pvtest::PeakOf(after.right)});
    EXPECT_GT(pvtest::Db(peak), -30.0);
    EXPECT_LE(pvtest::Db(peak), 6.0);
    const size_t fifteen = 15 * 48000;
    EXPECT_LT(pvtest::Db(std::max(pvtest::PeakOf(after.left, fifteen), pvtest::PeakOf(after.right, fifteen))), -60.0);
}

// What a player hears of the hammer and of the presets named for their
// tone, on C4 at velocity 100: the hardest hammer brightens the first 100 ms
// by at least 3 dB above 2 kHz against the softest; "Bright Bell" holds at
// least 6 dB more of its energy above the second harmonic than "Mellow Keys"
// in its first half second; the hammer's noise at the top of its range is at
// least 6 dB louder above 4 kHz, in the first 30 ms, than at the bottom.
// (The hardness used to change only the first 20 ms by about 1 dB, and every
// preset rang almost a pure sine after its attack.)
TEST_F(CorvellFactoryPresets, HammerAndToneNamesAreHeard)
{
    using Norvane::Test::HighPassedRms;
    using Norvane::Test::WindowRms;
    const auto c4 = [](PresetPlayer& player) {
        return pvtest::Play(*player.p, kRate, 24000, {pvtest::Note(0x90, 60, 100)}).left;
    };
    {
        PresetPlayer soft("Init", {{"Corvell_Hammer_Hardness", 0.0f}}),
            hard("Init", {{"Corvell_Hammer_Hardness", 1.0f}});
        const double lift =
            pvtest::Db(HighPassedRms(c4(hard), 0.0, 0.1, 2000.0)) - pvtest::Db(HighPassedRms(c4(soft), 0.0, 0.1, 2000.0));
        EXPECT_GE(lift, 3.0) << "dB above 2 kHz, hardness 1 against 0";
    }
    {
        PresetPlayer bright("Bright Bell"), mellow("Mellow Keys");
        const auto above = [](const std::vector<float>& x) {
            return pvtest::Db(HighPassedRms(x, 0.0, 0.5, 2.5 * 261.63)) - pvtest::Db(WindowRms(x, 0.0, 0.5));
        };
        EXPECT_GE(above(c4(bright)) - above(c4(mellow)), 6.0) << "dB of the energy above the second harmonic";
    }
    {
        PresetPlayer quiet("Init", {{"Corvell_Hammer_Noise", 0.0f}}), loud("Init", {{"Corvell_Hammer_Noise", 1.0f}});
        const double louder =
            pvtest::Db(HighPassedRms(c4(loud), 0.0, 0.03, 4000.0)) - pvtest::Db(HighPassedRms(c4(quiet), 0.0, 0.03, 4000.0));
        EXPECT_GE(louder, 6.0) << "dB above 4 kHz, hammer noise 1 against 0";
    }
}
