/*
 * Tests the vocal filter: how its position picks formants, how rotation moves that position, and
 * how changes are reported to the host. VocalRig prepares the filter through the real mappers and
 * attaches a Recorder in place of the host link, so reports can be read back word by word.
 * Parameters take effect while blocks run, so a test sets them, calls Blocks and then looks at the
 * filter or at the recorded messages. The last test lays a message out through the communicator's
 * link instead.
 */
#include "RackFixture.h"
#include "VocalFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Norvane::Reed {
namespace {

using namespace Testing;

constexpr int kVocalSlot = 18;

// Copies the words during the call, so a test can read them after the sender's buffer has changed.
// The size comes in bytes: 16 make 4 words.
struct Recorder : RackHostLink {
    std::vector<std::vector<uint32_t>> messages;
    bool Report(const uint32_t* words, uint32_t bytes) override
    {
        messages.emplace_back(words, words + bytes / 4);
        return true;
    }
};

struct VocalRig : RackFixture {
    VocalFilter filter;
    Recorder link;
    explicit VocalRig(float rate = 44100.0f)
    {
        Globals().SetSampleRate(rate);
        filter.Initialise(Record(kVocalSlot), 0, &Globals());
        filter.SetSampleRate(&Globals());
        // The link is a member of the rig and so lives as long as the filter that points to it.
        filter.hostLink = &link;
        // The kernel's block header names the slot and the program.
        Record(kVocalSlot)[14] = kVocalSlot;
        Record(kVocalSlot)[15] = 1;
        // Vowel points at their table places.
        for (uint32_t i = 0; i < 5; ++i) {
            // Ids 115 to 119 hold the x of the five vowels and 120 to 124 the y, so the third
            // vowel is the pair 117 and 122.
            Internal(115 + i, VocalFilter::kInitialPoints[i][0]);
            Internal(120 + i, VocalFilter::kInitialPoints[i][1]);
        }
    }
    void Internal(uint32_t id, float position) { mapper->SetInternalParam(0, id, 4, &position); }
    void Blocks(int n, float amplitude = 0.1f)
    {
        std::vector<float> in = Sine(32 * static_cast<size_t>(n), amplitude, 300.0f, Globals().sampleRate), outL,
                           outR;
        RunBlocks(filter, in, in, outL, outR);
    }
};

TEST(RackVocalFilter, OnAVowelItsFormantsDominate)
{
    // 16000 Hz is the case for the coefficient's limit: 39690 / rate is 0.9 at 44100 Hz but would
    // be 2.48 here, and a one-pole smoother with a step above 2 diverges.
    for (float rate : {44100.0f, 16000.0f}) {
        VocalRig rig(rate);
        for (uint32_t i : {0u, 1u, 3u, 4u}) { // every vowel but 3 to a far corner
            rig.Internal(115 + i, 0.0f);
            rig.Internal(120 + i, 0.0f);
        }
        rig.Host(68, 0.6f);
        rig.Host(69, 0.7f);
        rig.Blocks(200);
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(rig.filter.frequencies[j], VocalFilter::kFormants[2][j], 1e-3f * VocalFilter::kFormants[2][j])
                << rate << " band " << j;
        // The smoothing coefficient stays at or below 1 at low rates.
        EXPECT_LE(rig.filter.k, 1.0f);
    }
}

TEST(RackVocalFilter, MixZeroPasses)
{
    VocalRig rig;
    rig.Host(67, 0.0f);
    // About two seconds of signal let the smoothed mix reach zero before input and output are
    // compared.
    rig.Blocks(3000);
    std::vector<float> in = Sine(32 * 20, 0.3f, 700.0f, 44100.0f), outL, outR;
    RunBlocks(rig.filter, in, in, outL, outR);
    for (size_t n = 0; n < in.size(); ++n)
        ASSERT_NEAR(outL[n], in[n], 1e-5f) << n;
}

TEST(RackVocalFilter, RotationAtRateZeroKeepsThePosition)
{
    VocalRig rig;
    rig.Host(68, 0.8f);
    rig.Host(69, 0.4f);
    rig.Host(64, 1.0f);         // rotation on
    rig.Module(100, 6, 0.0f);   // rate 0: cosine 1, sine 0
    rig.Blocks(100);
    EXPECT_NEAR(rig.filter.x, 0.8f, 1e-5f);
    EXPECT_NEAR(rig.filter.y, 0.4f, 1e-5f);
    // At a real rate it moves round the centre at the same radius.
    rig.Module(100, 6, 5.0f);
    rig.Blocks(37);
    EXPECT_GT(std::fabs(rig.filter.x - 0.8f), 1e-3f);
    // The start lies 0.3 and -0.1 from the centre at 0.5, a radius of about 0.316 that a pure
    // rotation must keep.
    EXPECT_NEAR(std::hypot(rig.filter.x - 0.5f, rig.filter.y - 0.5f), std::hypot(0.3f, 0.1f), 1e-4f);
}

TEST(RackVocalFilter, PositionReports)
{
    VocalRig rig;
    rig.Host(68, 0.25f);
    rig.Host(69, 0.75f);
    rig.Blocks(80);
    ASSERT_EQ(rig.link.messages.size(), 1u);
    const auto& m = rig.link.messages[0];
    ASSERT_EQ(m.size(), 4u);
    // The low half holds the message code 1, the high half the length of 16 bytes.
    EXPECT_EQ(m[0], 1u | 16u << 16);
    // Slot 18 in the high half and program 1 in the low half come from the header bytes the rig
    // wrote.
    EXPECT_EQ(m[1], static_cast<uint32_t>(kVocalSlot) << 16 | 1u);
    EXPECT_FLOAT_EQ(AsFloat(m[2]), 0.25f);
    EXPECT_FLOAT_EQ(AsFloat(m[3]), 0.75f);
    // Unchanged: nothing more.
    rig.Blocks(400);
    EXPECT_EQ(rig.link.messages.size(), 1u);
    // A change is reported within 80 blocks.
    rig.Host(68, 0.5f);
    rig.Blocks(80);
    ASSERT_EQ(rig.link.messages.size(), 2u);
    EXPECT_FLOAT_EQ(AsFloat(rig.link.messages[1][2]), 0.5f);
}

TEST(RackVocalFilter, CommunicatorLinkCarriesTheMessage)
{
    RackFixture rig;
    CommunicatorHostLink link(&rig.communicator);
    const uint32_t words[4] = {1u | 16u << 16, 18u << 16, AsWord(0.5f), AsWord(0.5f)};
    link.Report(words, 16); // no processor bound: not delivered, but laid out
    EXPECT_EQ(rig.communicator.length, 16);
    EXPECT_EQ(std::memcmp(rig.communicator.buffer, words, 16), 0);
    // Without a communicator the link must refuse the message by its return value.
    CommunicatorHostLink none(nullptr);
    EXPECT_FALSE(none.Report(words, 16));
}

} // namespace
} // namespace Norvane::Reed
