// Host records of any length: through the plug-in's rebufferizer the engine
// plays its fixed blocks, one engine block late; a record given directly is
// written only as far as its own length, whatever inputs it brings.
#include "NorvaneProcessor/Rebufferizer.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "TestSupport.h"

#include <cmath>
#include <vector>

using namespace Norvane::PalmyreEngine;
using namespace Norvane::Processor;

namespace {

// Plays one held note through the plug-in processor and compares the samples exactly, whatever the
// length of the host's records. Instrument builds a processor with a sine in voice 0, Record fills
// in the host's block description, and Direct feeds records to the processor and returns the left
// channel. The output of plain 32-frame records is the reference for the other cases. A processor
// keeps its playing position from block to block, so each run that is compared starts from its own
// Instrument.
constexpr float kRate = 48000.0f;
// Far beyond the level of a sine with peak 0.5, so a float that still holds it was not written.
constexpr float kCanary = 12345.0f;

// A looped sine on voice 0 at unity gains, with one key down.
struct Instrument {
    PalmyreProcessor processor;

    Instrument()
    {
        processor.Initialize(nullptr, false);
        float rate = kRate;
        processor.Setup(&rate);
        Palmyre& engine = processor.GetEngine();
        // The bracket comes first because the engine reports nothing until a preset load has
        // ended.
        Set({{Id::kPresetLoading, 1.0f}, {Id::kPresetLoading, 0.0f}});
        // Set before the path exists. With a path in place and no load pending, a changed bit
        // depth asks for a reload, while the sine here is written straight into memory.
        Set({{VoiceParamId(0, VoiceSlot::kFs), 1.0f}, {VoiceParamId(0, VoiceSlot::kBitDepth), 1.0f}});
        auto& left = engine.GetVoiceParams(0).GetLeftSample();
        left.assign(44100, 0.0f);
        // 441 Hz at 44100 samples a second makes a period of 100 samples.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = 0.5f * std::sin(2.0f * 3.14159265f * 441.0f * static_cast<float>(i) / 44100.0f);
        engine.GetVoiceParams(0).GetRightSample() = left;
        const char path[] = "Samples/test/sine.wav";
        uint32_t size = sizeof(path);
        EXPECT_TRUE(engine.SetParameterData(Id::kAudioSamplePath, path, &size));
        // Marks the load requested by the path as done, without which the voice could not play.
        engine.CompleteSampleLoad(0);
        Set({{VoiceParamId(0, VoiceSlot::kHighNote), 1.0f},
             {VoiceParamId(0, VoiceSlot::kLoopActive), 1.0f},
             {VoiceParamId(0, VoiceSlot::kSampleLength), 1.0f},
             {VoiceParamId(0, VoiceSlot::kStartSeg), 0.0f},
             {VoiceParamId(0, VoiceSlot::kFilterCutoff), 1.0f},
             {VoiceParamId(0, VoiceSlot::kLevel), kLevelCentre},
             {Id::kMixer, kLevelCentre},
             {Id::kMasterVolume, kLevelCentre}});
    }
    void Set(std::initializer_list<std::pair<uint32_t, float>> params)
    {
        processor.BeginBlock();
        // The changes go in list order inside one block, so the preset bracket's 1 and 0 can share
        // a single call.
        for (const auto& [id, v] : params)
            processor.SetParameter(id, v);
        processor.EndParameterChanges();
    }
};

ProcessData_V3 Record(float* const* outputs, uint32_t frames)
{
    ProcessData_V3 r;
    // The record holds pointers only; the caller's channel arrays must live until the block has
    // been processed.
    r.mOutputs = outputs;
    r.mNumOutputs = 2;
    r.mNumSamples = frames;
    // Rate and tempo stand in both headers and get the same values, so it does not matter which
    // one is read.
    r.mHeader.mSampleRate = r.mHeaderV3.mSampleRate = kRate;
    r.mHeader.mTempo = r.mHeaderV3.mTempo = 120.0f;
    return r;
}

// Note on, key 60, velocity 100. No note off follows, so the key stays down for the whole run.
const NorvaneMIDIPacket kNoteOn{0x90, 60, 100, 0, 0, 0, 0};

// Records of the given lengths straight into the processor, the key pressed
// in the first; the left channel.
std::vector<float> Direct(Instrument& inst, const std::vector<uint32_t>& lengths, uint32_t inputs = 0)
{
    std::vector<float> y;
    // Non-zero on purpose: an input that leaked into the output would change the samples.
    std::vector<float> in(512, 0.25f);
    const float* inputChannels[2] = {in.data(), in.data()};
    for (size_t b = 0; b < lengths.size(); ++b) {
        std::vector<float> left(lengths[b]), right(lengths[b]);
        float* outputs[2] = {left.data(), right.data()};
        ProcessData_V3 r = Record(outputs, lengths[b]);
        r.mInputs = inputs ? inputChannels : nullptr;
        r.mNumInputs = inputs;
        inst.processor.BeginBlock();
        inst.processor.EndParameterChanges();
        // The key goes in after the parameter changes are closed and before the first block is
        // processed, so the note belongs to frame 0.
        if (b == 0)
            inst.processor.ProcessMidiEvent(&kNoteOn);
        inst.processor.ProcessBlock(&r);
        halvextest::Collect(inst.processor);
        y.insert(y.end(), left.begin(), left.end());
    }
    return y;
}

} // namespace

TEST(HostBlocks, AnyHostLengthThroughTheRebufferizerPlaysTheEngineBlocksOneBlockLate)
{
    constexpr uint32_t kFrames = 32 * 120;
    Instrument reference;
    const std::vector<float> expected = Direct(reference, std::vector<uint32_t>(kFrames / 32, 32));
    // Without this check two silent runs would compare as equal.
    ASSERT_GT(*std::max_element(expected.begin(), expected.end()), 0.01f) << "the note sounds, its gains rising";

    // The lengths lie below, at, just beside and far above the 32 frames of the engine block.
    for (uint32_t hostLength : {1u, 7u, 31u, 32u, 33u, 100u, 512u}) {
        Instrument inst;
        Norvane::WrapperLib::Rebufferizer rebufferizer;
        ASSERT_TRUE(rebufferizer.Init(*inst.processor.GetInfo()));
        std::vector<float> y;
        // Runs 32 frames longer than the reference because the output comes 32 frames late. With
        // 100-frame blocks that takes 39 rounds, 3900 frames for the 3872 needed.
        for (uint32_t done = 0; done < kFrames + 32; done += hostLength) {
            // Each host buffer is exactly as long as its block, between canaries.
            std::vector<float> left(hostLength + 8, kCanary), right(hostLength + 8, kCanary);
            float* outputs[2] = {left.data(), right.data()};
            ProcessData_V3 r = Record(outputs, hostLength);
            if (done == 0) {
                r.mMidiPackets = &kNoteOn;
                r.mMidiCount = 1;
            }
            ASSERT_TRUE(rebufferizer.Process(&r, &inst.processor));
            halvextest::Collect(inst.processor);
            for (uint32_t i = hostLength; i < hostLength + 8; ++i)
                ASSERT_EQ(left[i], kCanary) << hostLength;
            y.insert(y.end(), left.begin(), left.begin() + hostLength);
        }
        // The delay itself has to be exact silence.
        for (uint32_t i = 0; i < 32; ++i)
            ASSERT_EQ(y[i], 0.0f) << hostLength;
        // Frame i of the reference is frame i + 32 here, compared without tolerance: cutting the
        // stream differently must not change a single bit of the sound.
        for (uint32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(y[i + 32], expected[i]) << "host blocks of " << hostLength << ", frame " << i;
    }
}

TEST(HostBlocks, DirectRecordsWriteTheirOwnLengthWhateverTheyBring)
{
    constexpr uint32_t kFrames = 32 * 40;
    Instrument reference;
    const std::vector<float> expected = Direct(reference, std::vector<uint32_t>(kFrames / 32, 32));

    // Inputs are not read: the engine has none, and the record still plays.
    Instrument withInputs;
    EXPECT_EQ(Direct(withInputs, std::vector<uint32_t>(kFrames / 32, 32), 2), expected);

    // A record longer than the engine block plays in engine blocks.
    Instrument longer;
    // A record of 160 frames is five engine blocks, so eight records cover the same 1280 frames.
    std::vector<float> y = Direct(longer, std::vector<uint32_t>(kFrames / 160, 160));
    EXPECT_EQ(y, expected);

    // A short record is written to its own length only.
    Instrument shortRecords;
    // Forty blocks first, so that the note is sounding when the short record arrives and its first
    // frame can be told from silence.
    Direct(shortRecords, std::vector<uint32_t>(40, 32));
    std::vector<float> left(32, kCanary), right(32, kCanary);
    float* outputs[2] = {left.data(), right.data()};
    ProcessData_V3 r = Record(outputs, 7);
    shortRecords.processor.BeginBlock();
    shortRecords.processor.ProcessBlock(&r);
    EXPECT_NE(left[0], 0.0f);
    // Frames 0 to 6 belong to the record; the other 25 of both channels must still hold the
    // canary.
    for (uint32_t i = 7; i < 32; ++i) {
        ASSERT_EQ(left[i], kCanary) << i;
        ASSERT_EQ(right[i], kCanary) << i;
    }
}
