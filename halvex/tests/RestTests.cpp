// The workstation skipped whenever it says it rests sounds as the one run
// throughout: factory presets played from scripts of keys, silences,
// parameter changes and a running transport.
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "PatchPlayer.h"
#include "RestCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Norvane::PalmyreEngine;
using Norvane::Processor::NorvaneMIDIPacket;

namespace {

// The engines' setup, the comparisons and the conversion from seconds to frames share this rate,
// which keeps script times and rendered frames in step.
constexpr float kRate = 48000.0f;
const std::filesystem::path kPresets = std::filesystem::path(PV_DATA_RESOURCES) / "../presets/Halvex";

// Truncates toward zero: 0.5 s gives frame 24000.
int Frames(double seconds)
{
    return static_cast<int>(seconds * kRate);
}

// The packet is value-initialised, so the fields not set here are zero.
NorvaneMIDIPacket Midi(uint8_t status, uint8_t data1, uint8_t data2)
{
    NorvaneMIDIPacket packet{};
    packet.mStatus = status;
    packet.mData1 = data1;
    packet.mData2 = data2;
    return packet;
}

// A velocity of 0 turns the step into a note-off: Key(1.0, 60, 0) is status 0x80 for key 60 at
// frame 48000, while Key(0.5, 60) is 0x90 with velocity 100 at frame 24000.
pvtest::RestStep Key(double seconds, uint8_t key, uint8_t velocity = 100)
{
    return {Frames(seconds), {Midi(velocity > 0 ? 0x90 : 0x80, key, velocity)}, {}};
}

// Controller 64 is the MIDI sustain pedal; 127 presses it and 0 lifts it.
pvtest::RestStep Pedal(double seconds, bool down)
{
    return {Frames(seconds), {Midi(0xB0, 64, down ? 127 : 0)}, {}};
}

// Maps parameter names to ids. The table is built once, from the processor of the first call;
// later calls ignore their argument, so the processors must share one parameter table.
const std::map<std::string, uint32_t>& ParameterIds(PalmyreProcessor& p)
{
    static const std::map<std::string, uint32_t> ids = [&p] {
        std::map<std::string, uint32_t> m;
        for (uint32_t id = 0; id < p.GetParameterCount(); ++id) {
            Norvane::Processor::ParamInfo info;
            // An id without info is left out. Should two ids share a name, emplace keeps the lower
            // one.
            if (p.GetParameterInfo(id, &info))
                m.emplace(info.mName, id);
        }
        return m;
    }();
    return ids;
}

// The values of a factory preset (after those of its base), as the plug-in
// applies a preset: inside the engine's preset bracket.
void ApplyPreset(PalmyreProcessor& p, const std::string& name)
{
    // A list rather than a map: a key may occur in both the base and the preset, and the order
    // decides which value stays.
    std::vector<std::pair<std::string, std::string>> values;
    std::ifstream in(kPresets / (name + ".patch"));
    ASSERT_TRUE(in) << name;
    std::string line, base;
    // This first pass looks for the base line alone and keeps what follows its last slash, the
    // base's file name without extension. The values are read separately below.
    while (std::getline(in, line))
        if (line.rfind("base: ", 0) == 0)
            base = line.substr(line.rfind('/') + 1);
    if (!base.empty())
        values = pvtest::ReadPatchFile(kPresets / (base + ".patch")).values;
    // Appended after the base's values, so where both set a parameter the preset's value is sent
    // last. A base named by the base itself is not followed.
    for (const auto& v : pvtest::ReadPatchFile(kPresets / (name + ".patch")).values)
        values.push_back(v);

    const auto& ids = ParameterIds(p);
    p.BeginBlock();
    p.SetParameter(Id::kPresetLoading, 1.0f);
    for (const auto& [key, text] : values) {
        const auto found = ids.find(key);
        ASSERT_NE(found, ids.end()) << name << ": " << key;
        const uint32_t id = found->second;
        // The text's form picks the call: a quoted string and a "floats:" list go through
        // SetParameterData, anything else is a single number for SetParameter.
        if (text.front() == '"') {
            const std::string s = text.substr(1, text.size() - 2);
            // The size counts the terminating zero, so a three-letter string is sent as 4 bytes.
            uint32_t size = static_cast<uint32_t>(s.size() + 1);
            EXPECT_TRUE(p.SetParameterData(id, s.c_str(), &size)) << name << ": " << key;
        } else if (text.rfind("floats:", 0) == 0) {
            std::istringstream numbers(text.substr(7));
            std::vector<float> data;
            for (float x; numbers >> x;)
                data.push_back(x);
            // A list shorter than its parameter's data is stored without its trailing zeros.
            data.resize(std::max<size_t>(data.size(), PalmyreProcessor::DataSize(id) / sizeof(float)), 0.0f);
            // Sizes are in bytes: 320 floats make 1280.
            uint32_t size = static_cast<uint32_t>(data.size() * sizeof(float));
            EXPECT_TRUE(p.SetParameterData(id, data.data(), &size)) << name << ": " << key;
        } else {
            const size_t slash = text.find('/');
            // A value may be written as a fraction: "3/4" is split at the slash and becomes 0.75.
            const float value = slash == std::string::npos
                                    ? std::stof(text)
                                    : std::stof(text.substr(0, slash)) / std::stof(text.substr(slash + 1));
            p.SetParameter(id, value);
        }
    }
    // Closes the bracket opened before the loop, still within the same parameter changes.
    p.SetParameter(Id::kPresetLoading, 0.0f);
    p.EndParameterChanges();
}

// Two engines with the same setup and preset, differing in the rest shortcut alone, so that a
// difference between their renders comes from resting.
struct Pair {
    std::unique_ptr<PalmyreProcessor> normal = std::make_unique<PalmyreProcessor>();
    std::unique_ptr<PalmyreProcessor> skipping = std::make_unique<PalmyreProcessor>();

    explicit Pair(const std::string& preset)
    {
        // The reference runs every block itself.
        normal->SetRestShortcut(false);
        for (PalmyreProcessor* p : {normal.get(), skipping.get()}) {
            p->Initialize(nullptr, false);
            // Setup takes a pointer to a non-const float, hence the local copy of the constant.
            float rate = kRate;
            p->Setup(&rate);
            ApplyPreset(*p, preset);
        }
    }
};

// The first frame from which the render stays below the rest floor over
// every block, after `from`.
int QuietFrom(const pvtest::RestComparison& c, int from)
{
    // The search starts at the block containing `from`, so the result can lie slightly before it:
    // with 32-frame blocks, 100 starts at frame 96. The render must hold whole blocks, since the
    // inner loop reads a full one.
    const int n = c.blockFrames;
    int quiet = -1;
    for (int b = from / n; b * n < static_cast<int>(c.normalLeft.size()); ++b) {
        float peak = 0.0f;
        for (int i = b * n; i < (b + 1) * n; ++i)
            peak = std::max({peak, std::fabs(c.normalLeft[size_t(i)]), std::fabs(c.normalRight[size_t(i)])});
        // A loud block discards the quiet stretch found so far. With 32-frame blocks, if blocks 10
        // and 12 are loud and 11, 13 and 14 quiet, the result is 13 * 32 = 416. A peak equal to
        // the floor counts as loud.
        if (peak >= Palmyre::kRestFloor)
            quiet = -1;
        else if (quiet < 0)
            quiet = b * n;
    }
    // Still -1 when the last block is loud, which the caller takes as a sound that never died
    // away.
    return quiet;
}

// One case: a preset, the render length and the steps played into both engines. The length must
// leave room after lastEnd for the sound to fade and the engine to rest.
struct Script {
    const char* name;
    const char* preset;
    double seconds;
    std::vector<pvtest::RestStep> steps;
    double lastEnd;    // when the last note was released (seconds), < 0 with no key
    bool transport = false;
};

TEST(Rest, SkippedWorkstationSoundsAsTheOneRunThroughout)
{
    const uint32_t masterVolume = Id::kMasterVolume;
    const Script scripts[] = {
        {"no key", "Init", 3.0, {}, -1.0},
        {"no key, transport running", "Init", 3.0, {}, -1.0, true},
        {"a key, its release, a key after rest",
         "Init",
         6.0,
         {Key(0.5, 60), Key(1.0, 60, 0), Key(3.5, 64), Key(4.0, 64, 0)},
         4.0},
        {"a chord with the pedal", "Warm Pad", 7.0,
         {Key(0.3, 48), Key(0.3, 52), Key(0.3, 55), Pedal(0.6, true), Key(0.8, 48, 0), Key(0.8, 52, 0),
          Key(0.8, 55, 0), Pedal(1.5, false), Key(5.0, 60), Key(5.2, 60, 0)},
         5.2},
        {"the volume changed while resting", "Lo-Fi Lead", 5.0,
         {Key(0.2, 57), Key(0.6, 57, 0), {Frames(2.0), {}, {{masterVolume, 0.3f}}}, Key(2.5, 57), Key(2.9, 57, 0)},
         2.9},
        {"one-shot drums", "Drum Kit", 4.0, {Key(0.2, 36), Key(0.25, 36, 0), Key(2.5, 38), Key(2.55, 38, 0)}, 2.55},
        {"a groove started and stopped by a key", "Groove Chain", 6.0, {Key(0.2, 60), Key(2.0, 60, 0)}, 2.0},
        {"a groove with the transport running", "Groove Chain", 6.0, {Key(0.2, 60), Key(2.0, 60, 0)}, 2.0, true},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        // Built anew for each script, so no voices, meters or parameter values carry over from the
        // one before.
        Pair pair(s.preset);
        pvtest::RestTransport transport;
        transport.offline = true; // the samples load before the first block that needs them
        transport.playing = s.transport;
        const pvtest::RestComparison c =
            pvtest::CompareWithResting(*pair.normal, *pair.skipping, kRate, Frames(s.seconds), s.steps, transport);
        // The audio is allowed a small difference, whereas the meters below must match exactly.
        EXPECT_LE(c.worstDifferenceDb, -90.0);
        // The meters fell through the skipped blocks as through those run.
        Palmyre& a = pair.normal->GetEngine();
        Palmyre& b = pair.skipping->GetEngine();
        for (uint32_t side = 0; side < 2; ++side) {
            EXPECT_EQ(a.GetMasterMeter(side), b.GetMasterMeter(side));
            for (uint32_t ch = 0; ch < MainMixer::kChannels; ++ch)
                EXPECT_EQ(a.GetMainMixer().GetMeter(ch, side), b.GetMainMixer().GetMeter(ch, side)) << ch;
            for (uint32_t ch = 0; ch < AuxSendMixer::kChannels; ++ch)
                EXPECT_EQ(a.GetAuxSendMixer().GetMeter(ch, side), b.GetAuxSendMixer().GetMeter(ch, side)) << ch;
        }
        // Without a skipped block both engines would have done the same work and the comparison
        // above would prove nothing.
        ASSERT_GT(c.SkippedCount(), 0);
        // With no key there is no decay to wait for: the first skip must come within the first
        // second, by frame 48000.
        if (s.lastEnd < 0.0) {
            EXPECT_GE(c.FirstSkipFrom(0), 0);
            EXPECT_LE(c.FirstSkipFrom(0), Frames(1.0));
        } else {
            // Measured on the reference render, so the expected moment of rest does not depend on
            // the engine that skips.
            const int quiet = QuietFrom(c, Frames(s.lastEnd));
            ASSERT_GE(quiet, 0) << "the sound never fell under the floor";
            const int skip = c.FirstSkipFrom(Frames(s.lastEnd));
            ASSERT_GE(skip, 0) << "never skipped after the last note";
            // Bounds lateness alone: a sound quiet from frame 201600 must lead to a skip by
            // 249600. Skipping too early is left to the sound comparison.
            EXPECT_LE(skip, quiet + Frames(1.0)) << "quiet from " << quiet;
        }
    }
}

// A key after a rest sounds from its first block: the block it arrives in
// is run, not skipped, and its sound is the reference's.
TEST(Rest, KeyAfterRestIsCompleteFromItsFirstBlock)
{
    Pair pair("Init");
    pvtest::RestTransport transport;
    transport.offline = true;
    const pvtest::RestComparison c = pvtest::CompareWithResting(*pair.normal, *pair.skipping, kRate, Frames(2.0),
                                                                {Key(1.5, 60)}, transport);
    // Index of the block in which the key arrives: frame 72000, so block 2250 if blocks have 32
    // frames.
    const int block = Frames(1.5) / c.blockFrames;
    // Makes sure that the key really meets a resting engine; otherwise the checks below would say
    // nothing about waking.
    ASSERT_TRUE(c.skipped[size_t(block - 1)]) << "the engine rested before the key";
    EXPECT_FALSE(c.skipped[size_t(block)]);
    float peak = 0.0f;
    for (int i = block * c.blockFrames; i < (block + 1) * c.blockFrames; ++i)
        peak = std::max(peak, std::fabs(c.normalLeft[size_t(i)]));
    EXPECT_GT(peak, 0.0f) << "the key sounds in its own block";
    EXPECT_LE(c.worstDifferenceDb, -90.0);
}

// The preview's poly voices stay active once its note has ended: the engine
// rests with them and a later preview sounds as in the engine run throughout.
TEST(Rest, RestsAfterAPreview)
{
    Pair pair("Init");
    const std::string sample = "Samples/Factory/Felt Piano C4.wav";
    for (PalmyreProcessor* p : {pair.normal.get(), pair.skipping.get()}) {
        p->BeginBlock();
        uint32_t size = static_cast<uint32_t>(sample.size() + 1);
        // The preview is addressed as one more voice, by adding its index to the first path id.
        ASSERT_TRUE(p->SetParameterData(Id::kAudioSamplePath + kPreviewVoice, sample.c_str(), &size));
        p->SetParameter(Id::kPreviewVolume, 1.0f);
        p->SetParameter(Id::kPreviewLevel, kLevelCentre);
        p->SetParameter(VoiceParamId(kPreviewVoice, VoiceSlot::kLevel), kLevelCentre);
        p->SetParameter(VoiceParamId(kPreviewVoice, VoiceSlot::kFilterCutoff), 1.0f);
        p->EndParameterChanges();
    }
    const uint32_t trigger = VoiceParamId(kPreviewVoice, VoiceSlot::kTrig);
    pvtest::RestTransport transport;
    transport.offline = true;
    // The trigger value 1.0 is sent at 0.2 s and again at 36 s, with no 0 between them. The long
    // gap gives the first preview time to end and the engine time to rest.
    const pvtest::RestComparison c =
        pvtest::CompareWithResting(*pair.normal, *pair.skipping, kRate, Frames(38.0),
                                   {{Frames(0.2), {}, {{trigger, 1.0f}}}, {Frames(36.0), {}, {{trigger, 1.0f}}}},
                                   transport);
    EXPECT_LE(c.worstDifferenceDb, -90.0);
    // Guards against two silent renders passing as equal.
    EXPECT_GT(pvtest::PeakOf(c.normalLeft, static_cast<size_t>(Frames(36.0))), 0.01) << "the second preview sounds";
    const int skip = c.FirstSkipFrom(Frames(1.0));
    EXPECT_GE(skip, 0);
    // A skip found only after the second trigger would not show that the engine rested between the
    // previews.
    EXPECT_LT(skip, Frames(36.0));
}

// Resting and skipped blocks, through the interface and inside the engine's
// own block, neither allocate nor lock nor throw.
TEST(Rest, SkippedBlocksAreRealTimeSafe)
{
    PalmyreProcessor p;
    p.Initialize(nullptr, false);
    float rate = kRate;
    p.Setup(&rate);
    ApplyPreset(p, "Warm Pad");
    halvextest::EngineBlock block(32, kRate);
    // Offline is set in both headers of the record.
    block.record.mHeader.mOffline = block.record.mHeaderV3.mOffline = 1;
    const NorvaneMIDIPacket on = Midi(0x90, 48, 100), off = Midi(0x80, 48, 0);
    // Runs blocks in one of two ways. Through the interface, IsResting is asked before each block
    // and a resting engine gets SkipBlock in place of the whole block sequence. Otherwise each
    // block goes through ProcessBlock, leaving the shortcut to the engine itself. The result
    // counts SkipBlock calls, so it is 0 in the second way.
    auto run = [&](int blocks, bool viaInterface) {
        int skipped = 0;
        for (int i = 0; i < blocks; ++i) {
            if (viaInterface && p.IsResting()) {
                p.SkipBlock(&block.record);
                ++skipped;
                continue;
            }
            p.BeginBlock();
            p.EndParameterChanges();
            p.ProcessBlock(&block.record);
            halvextest::DrainOutputs(p);
        }
        return skipped;
    };
    run(Frames(0.5) / 32, false); // the sample is in
    // Created after the preset load and the first 750 blocks, so their allocations and locks are
    // not counted.
    halvextest::RealTimeGuard guard;
    for (const bool viaInterface : {false, true}) {
        // The key is handed in before the run, so in the interface pass IsResting is first asked
        // with the key already received.
        p.ProcessMidiEvent(&on);
        run(Frames(0.5) / 32, viaInterface);
        p.ProcessMidiEvent(&off);
        // Four seconds are 6000 blocks, time for the pad to fade and the engine to rest before the
        // pass ends.
        const int skipped = run(Frames(4.0) / 32, viaInterface);
        if (viaInterface) {
            EXPECT_GT(skipped, 0);
        }
    }
    // Shows that the last pass really ended at rest, so the zero counts below cover resting blocks
    // too.
    EXPECT_TRUE(p.IsResting());
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

} // namespace
