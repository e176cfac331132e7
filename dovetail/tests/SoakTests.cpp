// A minute of random automation and random MIDI through the loaded library:
// every parameter at random values (the ends of the range included), data
// parameters with random contents, tempos from 0 to 999 with the transport
// starting, stopping and jumping, and random block sizes. No output sample
// and no read-back value may be NaN or infinite, and nothing under the audio
// calls may allocate, lock or throw.
#include "LoadedLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

using namespace dovetailtest;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kMaxFrames = 600; // more than the engine's buffers: pieces too

// Normalised values with the ends of the range weighted up.
float RandomValue(std::mt19937& random)
{
    switch (random() % 8) {
    case 0:
    case 1:
        return 0.0f;
    case 2:
    case 3:
        return 1.0f;
    case 4:
        return std::nextafter(1.0f, 0.0f);
    case 5:
        return 1e-30f;
    default:
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }
}

float RandomTempo(std::mt19937& random)
{
    const float fixed[] = {0.0f, 999.0f, 0.5f, 1.0f, 120.0f, 60.0f};
    if (random() % 3 == 0)
        return std::uniform_real_distribution<float>(0.0f, 999.0f)(random);
    return fixed[random() % 6];
}

NorvaneMIDIPacket RandomMidi(std::mt19937& random)
{
    static const uint8_t kStatus[] = {0x90, 0x80, 0x90, 0xA0, 0xB0, 0xD0, 0xE0, 0xC0, 0x91, 0x8F, 0xF0, 0x00};
    NorvaneMIDIPacket packet;
    packet.mStatus = kStatus[random() % sizeof(kStatus)];
    // Mostly a playable range, sometimes bytes of 128 and more.
    packet.mData1 = static_cast<uint8_t>(random() % 10 == 0 ? random() % 256 : 36 + random() % 48);
    packet.mData2 = static_cast<uint8_t>(random() % 10 == 0 ? random() % 256 : random() % 128);
    packet.mSize = 3;
    return packet;
}

} // namespace

TEST_F(LoadedDovetail, AMinuteOfRandomAutomationAndMidiStaysFiniteAndRealTime)
{
    Start(kRate);
    ASSERT_TRUE(WaitForComputations(1));
    std::mt19937 random(20261221);

    std::vector<float> left(kMaxFrames), right(kMaxFrames), in(kMaxFrames);
    float* outs[2] = {left.data(), right.data()};
    const float* ins[2] = {in.data(), in.data()};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mInputs = ins;
    data.mNumInputs = 2;
    data.mNumOutputs = 2;
    data.mHeaderV3.mSampleRate = kRate;

    std::vector<uint32_t> ids(904);
    for (uint32_t i = 0; i < ids.size(); ++i)
        ids[i] = i;
    size_t nextId = ids.size();
    std::vector<uint8_t> bytes(3072);

    float tempo = 0.0f;
    bool playing = false;
    double position = 0.0;
    long allocations = 0, locks = 0, throws = 0;
    uint64_t frames = 0, badSamples = 0, badReadBacks = 0, sounding = 0;
    uint32_t firstBadBlock = 0;
    uint64_t failedBlocks = 0;
    uint32_t block = 0;
    const uint64_t total = static_cast<uint64_t>(60.0f * kRate);
    for (; frames < total; ++block) {
        // The transport: a new tempo and play state about twice a second,
        // tempo 0 and 999 among them; now and then a jump of the position.
        if (block % 1300 == 0) {
            tempo = block == 0 ? 0.0f : (block == 1300 ? 999.0f : RandomTempo(random));
            playing = random() % 2 == 0;
        }
        if (random() % 500 == 0)
            position = std::uniform_real_distribution<double>(0.0, 4000.0)(random);
        const uint32_t n = random() % 4 == 0 ? 1 + random() % kMaxFrames : 37;
        for (uint32_t i = 0; i < n; ++i)
            in[i] = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);

        // Every parameter in turn (shuffled rounds), plus data parameters.
        uint32_t picks[16];
        for (uint32_t& id : picks) {
            if (nextId == ids.size()) {
                std::shuffle(ids.begin(), ids.end(), random);
                nextId = 0;
            }
            id = ids[nextId++];
        }
        float values[16];
        for (float& v : values)
            v = RandomValue(random);
        const uint32_t dataId = random() % 40 == 0 ? std::array<uint32_t, 4>{534, 549, 581, 590}[random() % 4] : 0;
        if (dataId)
            for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
                const float f = std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
                std::memcpy(&bytes[i], &f, 4);
            }
        const uint32_t dataSizes[] = {28, 320, 128, 3072};
        NorvaneMIDIPacket midi[8];
        const uint32_t midiCount = random() % 3 == 0 ? random() % 8 : 0;
        for (uint32_t i = 0; i < midiCount; ++i)
            midi[i] = RandomMidi(random);

        data.mNumSamples = n;
        data.mHeaderV3.mTempo = tempo;
        data.mHeaderV3.mPlaying = playing;
        data.mMusicalPosition = static_cast<float>(position);
        {
            RealTimeGuard guard;
            engine->BeginBlock();
            for (int i = 0; i < 16; ++i)
                engine->SetParameter(picks[i], values[i]);
            if (dataId) {
                uint32_t size = dataSizes[dataId == 534 ? 0 : dataId == 549 ? 1 : dataId == 581 ? 2 : 3];
                engine->SetParameterData(dataId, bytes.data(), &size);
            }
            engine->EndParameterChanges();
            for (uint32_t i = 0; i < midiCount; ++i)
                engine->ProcessMidiEvent(&midi[i]);
            if (!engine->ProcessBlock(&data))
                ++failedBlocks;
            ParameterPacket* params = nullptr;
            ParamDataPacket* packets = nullptr;
            NorvaneMIDIPacket* midiOut = nullptr;
            int32_t count = 0;
            engine->GetOutputParameters(&params, &count);
            engine->GetOutputParamData(&packets, &count);
            engine->GetOutputMidiEvents(&midiOut, &count);
            allocations += guard.Allocations();
            locks += guard.Locks();
            throws += guard.Throws();
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) {
                if (badSamples++ == 0)
                    firstBadBlock = block;
            }
            if (left[i] != 0.0f)
                ++sounding;
        }
        if (block % 997 == 0)
            for (uint32_t id = 0; id < 904; ++id) {
                float v = 0.0f;
                engine->GetParameter(id, &v);
                if (!std::isfinite(v))
                    ++badReadBacks;
            }
        frames += n;
        if (playing)
            position += (tempo / 60.0) * n / kRate;
    }
    EXPECT_EQ(failedBlocks, 0u); // a failed block is cleared and would hide a fault
    EXPECT_EQ(badSamples, 0u) << "first in block " << firstBadBlock;
    EXPECT_EQ(badReadBacks, 0u);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(throws, 0);
    EXPECT_GT(sounding, 0u); // the run did make sound
}
