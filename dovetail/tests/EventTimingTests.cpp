// A note plays at its own frame of the host block, wherever the engine's
// blocks fall: the same note at the same moment sounds the same whether it
// comes at the start of a block or inside one, in blocks of any length.
#include "ReferencePatches.h"
#include "TestSupport.h"

#include <Processor/IProcessor.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dovetailtest;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::NorvaneMIDIPacket;
using Norvane::Processor::ProcessData_V3;

namespace {

constexpr uint32_t kNoteFrame = 34 * 200 + 10;
constexpr uint32_t kLength = kNoteFrame + 14400;

// The left output of the keys patch, in host blocks of `first` frames and
// then `size` frames, a note on at kNoteFrame and off 0.2 s later, each in
// the block that holds its frame at its offset there.
std::vector<float> Render(uint32_t first, uint32_t size)
{
    float rate = dovetailref::kRate;
    DovetailVProcessor processor;
    for (const dovetailref::Setting& s : dovetailref::KeysPatch())
        processor.GetEngine().SetParameter(s.id, s.value);
    EXPECT_TRUE(processor.Initialize(nullptr, false));
    EXPECT_TRUE(processor.Setup(&rate));
    const struct {
        uint32_t frame;
        uint8_t status;
    } kEvents[] = {{kNoteFrame, 0x90}, {kNoteFrame + 9600, 0x80}};
    std::vector<float> result, left(std::max(first, size)), right(left.size());
    float* outs[2] = {left.data(), right.data()};
    for (uint32_t done = 0; done < kLength;) {
        const uint32_t frames = done == 0 ? first : size;
        processor.BeginBlock();
        processor.EndParameterChanges();
        for (const auto& e : kEvents) {
            if (e.frame < done || e.frame >= done + frames)
                continue;
            NorvaneMIDIPacket note;
            note.mStatus = e.status;
            note.mData1 = 57;
            note.mData2 = e.status == 0x90 ? 100 : 0;
            note.mSampleOffset = static_cast<int32_t>(e.frame - done);
            EXPECT_TRUE(processor.ProcessMidiEvent(&note));
        }
        ProcessData_V3 data;
        data.mOutputs = outs;
        data.mNumOutputs = 2;
        data.mNumSamples = frames;
        data.mHeaderV3.mTempo = 120.0f;
        EXPECT_TRUE(processor.ProcessBlock(&data));
        result.insert(result.end(), left.begin(), left.begin() + frames);
        done += frames;
    }
    result.resize(kLength);
    return result;
}

} // namespace

TEST(EventTiming, ANoteSoundsAtItsFrameWhereverTheBlocksFall)
{
    // The note at the start of a block of the engine's own size.
    const std::vector<float> reference = Render(10, 34);
    double peak = 0.0;
    for (uint32_t i = 0; i < kNoteFrame; ++i)
        ASSERT_EQ(reference[i], 0.0f) << "silent before the note, frame " << i;
    for (float v : reference)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    ASSERT_GT(peak, 1e-2);

    const struct {
        const char* name;
        uint32_t first, size;
    } kCases[] = {{"at frame 10 of a block of 34", 34, 34},
                  {"at frame 2 of a block of 37", 37, 37},
                  {"at frame 154 of a block of 512", 512, 512},
                  {"at frame 800 of a block of 1000", 10, 1000}};
    for (const auto& c : kCases) {
        const std::vector<float> other = Render(c.first, c.size);
        double worst = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(other[i]) - reference[i]));
        EXPECT_LE(20.0 * std::log10(std::max(worst / peak, 1e-12)), -90.0)
            << c.name << ": largest difference from the note at a block's start, in dB of its peak";
    }
}
