#pragma once
// Whether an engine that says it rests can be skipped without being heard.
//
// Two engines set up alike play the same script in engine blocks: the first
// runs every block; the second is skipped, as the host skips it, whenever it
// says it rests and the block brings no event (SkipBlock instead of the
// block, outputs left at zero). The comparison gives the worst difference
// between the two renders and which blocks were skipped.
#include <Processor/IProcessor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pvtest {

// Events at one frame of the script; they reach the engine at the start of
// the engine block that holds the frame, with their offset inside it.
struct RestStep {
    int frame = 0;
    std::vector<Norvane::Processor::NorvaneMIDIPacket> midi;
    std::vector<std::pair<uint32_t, float>> params; // engine parameter id, value
};

struct RestComparison {
    double worstDifference = 0.0;  // largest |normal - skipped| of any sample
    double worstDifferenceDb = -1000.0; // the same in dB relative to full scale
    int worstFrame = -1;           // the frame of the first sample that differs most
    std::vector<bool> skipped;     // per engine block of the skipping engine
    // The first frame of a block the skipping engine ran whose output differs
    // in any bit from the normal render's (-1: every run block matches bit for
    // bit), and how many blocks it ran right after a skipped one.
    int firstRunDifference = -1;
    int wakes = 0;
    int blockFrames = 0;
    std::vector<float> normalLeft, normalRight; // the render of the engine run throughout

    int SkippedCount() const { return static_cast<int>(std::count(skipped.begin(), skipped.end(), true)); }
    // The first skipped block at or after a frame, as a frame; -1 when none.
    int FirstSkipFrom(int frame) const
    {
        for (size_t b = 0; b < skipped.size(); ++b)
            if (skipped[b] && static_cast<int>(b) * blockFrames >= frame)
                return static_cast<int>(b) * blockFrames;
        return -1;
    }
    // The first frame from which every block of the normal render lies under
    // -120 dBFS until `end` (a block-aligned frame), or -1.
    int SilentFrom(int from, int end) const
    {
        const int n = blockFrames;
        int silent = -1;
        for (int b = from / n; (b + 1) * n <= end && static_cast<size_t>((b + 1) * n) <= normalLeft.size(); ++b) {
            bool quiet = true;
            for (int i = b * n; i < (b + 1) * n; ++i)
                quiet = quiet && std::fabs(normalLeft[size_t(i)]) < 1e-6f && std::fabs(normalRight[size_t(i)]) < 1e-6f;
            if (!quiet)
                silent = -1;
            else if (silent < 0)
                silent = b * n;
        }
        return silent;
    }
};

struct RestTransport {
    bool playing = false;
    float tempo = 120.0f;
    float startPosition = 0.0f; // quarter notes at frame 0
    bool offline = false;
};

// Whether two sets of channels differ in any bit (-0.0 and 0.0 differ).
inline bool BitsDiffer(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        if (std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
            return true;
    return false;
}

inline RestComparison CompareWithResting(Norvane::Processor::IProcessor_V3& normal,
                                         Norvane::Processor::IProcessor_V3& skipping, float rate, int frames,
                                         std::vector<RestStep> steps, RestTransport transport = {})
{
    using namespace Norvane::Processor;
    RestComparison result;
    auto* rest = dynamic_cast<IProcessorRest*>(&skipping);
    EXPECT_NE(rest, nullptr) << "the engine does not offer the resting interface";
    const uint32_t outputs = std::max<uint32_t>(normal.GetInfo()->mOutputNumber, 1);
    const uint32_t feedbacks = normal.GetInfo()->mFeedbackNumber;
    const int n = static_cast<int>(normal.GetBlockSize(rate));
    result.blockFrames = n;
    if (n <= 0)
        return result;
    std::stable_sort(steps.begin(), steps.end(),
                     [](const RestStep& a, const RestStep& b) { return a.frame < b.frame; });

    std::vector<std::vector<float>> outA(outputs, std::vector<float>(size_t(n))),
        outB(outputs, std::vector<float>(size_t(n)));
    std::vector<std::vector<float>> fbA(feedbacks, std::vector<float>(size_t(n))),
        fbB(feedbacks, std::vector<float>(size_t(n)));
    std::vector<float*> ptrA(outputs), ptrB(outputs), fptrA(feedbacks), fptrB(feedbacks);
    for (uint32_t c = 0; c < outputs; ++c) {
        ptrA[c] = outA[c].data();
        ptrB[c] = outB[c].data();
    }
    for (uint32_t c = 0; c < feedbacks; ++c) {
        fptrA[c] = fbA[c].data();
        fptrB[c] = fbB[c].data();
    }
    const float quartersPerFrame = transport.tempo / 60.0f / rate;

    size_t next = 0;
    for (int start = 0; start + n <= frames; start += n) {
        ProcessData_V3 record{};
        record.mHeader.mOffline = transport.offline ? 1 : 0;
        record.mHeader.mSampleRate = rate;
        record.mHeader.mTempo = transport.tempo;
        record.mHeader.mPlaying = transport.playing;
        record.mHeaderV3 = record.mHeader;
        record.mMusicalPosition =
            transport.startPosition + (transport.playing ? quartersPerFrame * static_cast<float>(start) : 0.0f);
        record.mNumOutputs = outputs;
        record.mNumSamples = static_cast<uint32_t>(n);
        record.mFeedbackCount = feedbacks;

        std::vector<ParameterPacket> params;
        std::vector<NorvaneMIDIPacket> midi;
        for (; next < steps.size() && steps[next].frame < start + n; ++next) {
            const int offset = std::max(0, steps[next].frame - start);
            for (const auto& [id, value] : steps[next].params)
                params.push_back({id, offset, value});
            for (NorvaneMIDIPacket packet : steps[next].midi) {
                packet.mSampleOffset = offset;
                if (packet.mSize == 0)
                    packet.mSize = 3;
                midi.push_back(packet);
            }
        }
        auto run = [&](IProcessor_V3& engine, std::vector<float*>& outs, std::vector<float*>& fbs) {
            ProcessData_V3 data = record;
            data.mOutputs = outs.data();
            data.mFeedbacks = fbs.empty() ? nullptr : fbs.data();
            data.mParamCount = static_cast<uint32_t>(params.size());
            data.mParamPackets = params.empty() ? nullptr : params.data();
            // As the host hands them: one by one before the block, and in
            // the block's record.
            data.mMidiCount = static_cast<uint32_t>(midi.size());
            data.mMidiPackets = midi.empty() ? nullptr : midi.data();
            engine.BeginBlock();
            for (const ParameterPacket& p : params)
                engine.SetParameter(p.mId, p.mValue);
            engine.EndParameterChanges();
            for (const NorvaneMIDIPacket& m : midi)
                engine.ProcessMidiEvent(&m);
            engine.ProcessBlock(&data);
        };
        run(normal, ptrA, fptrA);
        const bool quiet = params.empty() && midi.empty();
        bool skippedThis = false;
        if (quiet && rest && rest->IsResting()) {
            ProcessData_V3 data = record;
            rest->SkipBlock(&data);
            for (auto& channel : outB)
                std::fill(channel.begin(), channel.end(), 0.0f);
            for (auto& channel : fbB)
                std::fill(channel.begin(), channel.end(), 0.0f);
            skippedThis = true;
        } else {
            run(skipping, ptrB, fptrB);
            result.wakes += !result.skipped.empty() && result.skipped.back() ? 1 : 0;
            if (result.firstRunDifference < 0 && (BitsDiffer(outA, outB) || BitsDiffer(fbA, fbB)))
                result.firstRunDifference = start;
        }
        result.skipped.push_back(skippedThis);
        auto compare = [&](const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
            for (size_t c = 0; c < a.size(); ++c)
                for (int i = 0; i < n; ++i) {
                    const double d = std::fabs(double(a[c][size_t(i)]) - double(b[c][size_t(i)]));
                    if (d > result.worstDifference) {
                        result.worstDifference = d;
                        result.worstFrame = start + i;
                    }
                }
        };
        compare(outA, outB);
        compare(fbA, fbB);
        result.normalLeft.insert(result.normalLeft.end(), outA[0].begin(), outA[0].end());
        const auto& right = outA[outputs > 1 ? 1 : 0];
        result.normalRight.insert(result.normalRight.end(), right.begin(), right.end());
        // Outputs and output lists the host would have collected.
        for (IProcessor_V3* engine : {&normal, &skipping}) {
            ParameterPacket* pl = nullptr;
            ParamDataPacket* dl = nullptr;
            NorvaneMIDIPacket* ml = nullptr;
            int32_t count = 0;
            engine->GetOutputParameters(&pl, &count);
            engine->GetOutputParamData(&dl, &count);
            engine->GetOutputMidiEvents(&ml, &count);
        }
    }
    if (result.worstDifference > 0.0)
        result.worstDifferenceDb = 20.0 * std::log10(result.worstDifference);
    return result;
}

} // namespace pvtest
