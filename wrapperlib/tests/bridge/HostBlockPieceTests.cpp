// A piece of a long host block: its frames of the buses, the events and
// parameter points of those frames counted from its start (those before the
// block with the first piece, those beyond it with the last), and the
// transport at its first frame.
#include "HostBlock.h"
#include "NorvaneProcessor/HostBlockPiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace BridgeTests;
using Norvane::WrapperLib::HostBlockPiece;

constexpr int32_t kFrames = 10000;
// The pieces a 10000-frame block is played in.
constexpr int32_t kStarts[] = {0, 4096, 8192};
// Adds up to kFrames: 4096 + 4096 + 1808 = 10000. The last piece is shorter than the others.
constexpr int32_t kLengths[] = {4096, 4096, 1808};

// One offset in the host block, with the piece expected to receive it and its offset counted from
// that piece's start.
struct Placement {
    int32_t mHostOffset;
    int mPiece;
    int32_t mPieceOffset;
};
// Takes both sides of each cut: 4095 is the last frame of piece 0 and 4096 becomes frame 0 of
// piece 1. 12000 lies beyond the block and keeps its distance, 12000 - 8192 = 3808, although piece
// 2 has only 1808 frames.
const Placement kPlacements[] = {
    {-5, 0, -5},     {0, 0, 0},    {4095, 0, 4095}, {4096, 1, 0},
    {8191, 1, 4095}, {8192, 2, 0}, {9999, 2, 1807}, {12000, 2, 3808},
};

TEST(HostBlockPiece, EventsAndPointsGoToThePieceHoldingTheirOffset)
{
    HostBlock host;
    ParamQueue& ordered = host.mChanges.Add(7);
    ParamQueue& unordered = host.mChanges.Add(8);
    for (const Placement& p : kPlacements) {
        host.mEvents.Add(EventList::NoteOn(60, 1.0f, p.mHostOffset));
        // The value encodes the host offset, so a point can be recognised after its offset has
        // been changed: 4096 is stored as 0.04096.
        ordered.Add(p.mHostOffset, p.mHostOffset / 100000.0);
    }
    // Same points from last to first, so the cut cannot rely on a queue being sorted by offset.
    for (size_t i = std::size(kPlacements); i-- > 0;)
        unordered.Add(kPlacements[i].mHostOffset, kPlacements[i].mHostOffset / 100000.0);
    const Vst::ProcessData& data = host.Prepare(kFrames);

    // One object makes all three cuts, so input left over from an earlier piece would show up as
    // extra entries.
    HostBlockPiece piece;
    for (int k = 0; k < 3; ++k) {
        const Vst::ProcessData& cut = piece.Cut(data, kStarts[k], kLengths[k]);
        EXPECT_EQ(cut.numSamples, kLengths[k]);
        std::vector<int32_t> expected;
        for (const Placement& p : kPlacements)
            if (p.mPiece == k)
                expected.push_back(p.mPieceOffset);

        std::vector<int32_t> events;
        for (int32_t i = 0; i < cut.inputEvents->getEventCount(); ++i) {
            Vst::Event e{};
            ASSERT_EQ(cut.inputEvents->getEvent(i, e), kResultOk);
            events.push_back(e.sampleOffset);
        }
        EXPECT_EQ(events, expected) << "piece " << k;

        // Each piece has at least two placements, so neither queue is ever empty here.
        ASSERT_EQ(cut.inputParameterChanges->getParameterCount(), 2);
        for (int32_t q = 0; q < 2; ++q) {
            Vst::IParamValueQueue* queue = cut.inputParameterChanges->getParameterData(q);
            ASSERT_NE(queue, nullptr);
            EXPECT_EQ(queue->getParameterId(), 7u + q);
            std::vector<int32_t> points;
            for (int32_t i = 0; i < queue->getPointCount(); ++i) {
                int32_t offset = 0;
                double value = 0.0;
                ASSERT_EQ(queue->getPoint(i, offset, value), kResultOk);
                // Adding the piece's start gives back the host offset: offset 3808 in piece 2 must
                // carry 12000 / 100000 = 0.12.
                EXPECT_DOUBLE_EQ(value, (offset + kStarts[k]) / 100000.0) << "the point's own value";
                points.push_back(offset);
            }
            // Only the set of points is checked for the reversed queue; the ordered queue must
            // keep its order.
            if (q == 1)
                std::sort(points.begin(), points.end());
            EXPECT_EQ(points, expected) << "piece " << k << ", queue " << q;
        }
    }
}

TEST(HostBlockPiece, BusesAndTransportStandAtThePiecesFirstFrame)
{
    HostBlock host;
    // Rate and tempo differ from HostBlock's defaults, so a position worked out from 44100 and 120
    // would fail below.
    host.mContext.sampleRate = 48000.0;
    host.mContext.tempo = 90.0;
    host.mContext.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kPlaying;
    host.mContext.projectTimeSamples = 1000;
    host.mContext.projectTimeMusic = 2.0;
    const Vst::ProcessData& data = host.Prepare(kFrames);

    HostBlockPiece piece;
    const Vst::ProcessData& cut = piece.Cut(data, 8192, 1808);
    ASSERT_EQ(cut.numOutputs, 1);
    EXPECT_EQ(cut.outputs[0].numChannels, 2);
    // Compares addresses, not samples: the piece must write straight into the host's buffer.
    EXPECT_EQ(cut.outputs[0].channelBuffers32[0], host.mOut[0].data() + 8192);
    EXPECT_EQ(cut.outputs[0].channelBuffers32[1], host.mOut[1].data() + 8192);
    ASSERT_NE(cut.processContext, nullptr);
    EXPECT_EQ(cut.processContext->projectTimeSamples, 1000 + 8192);
    // 8192 / 48000 s at 1.5 quarter notes per second is 0.256, so the piece starts at 2.256.
    EXPECT_DOUBLE_EQ(cut.processContext->projectTimeMusic, 2.0 + 8192 / 48000.0 * 90.0 / 60.0);
    EXPECT_EQ(cut.processContext->state, host.mContext.state);
    // Cut takes the block as const, but processContext inside it is a pointer to non-const data,
    // so only this check shows that the host's transport was not advanced.
    EXPECT_EQ(host.mContext.projectTimeSamples, 1000) << "the host's own transport is left as it is";
}

} // namespace
