// Every factory preset renders as it did when its render file was written: a
// chord held and released, offline, both channels; the difference stays 90 dB
// below the render (relative RMS), so work on the engine's speed keeps the
// sound of the shipped presets. The files keep every 16th frame as 32-bit
// floats and a hash of the whole render, by which the test tells a
// bit-identical render apart.
//
// PV_DOVETAIL_WRITE_PRESET_RENDERS=<folder> writes the files there instead
// (rerun it only when the sound changes on purpose).
#include "ShippedPatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace dovetailtest;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::NorvaneMIDIPacket;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kStride = 16;

NorvaneMIDIPacket Key(uint8_t status, uint8_t key)
{
    NorvaneMIDIPacket packet{};
    packet.mStatus = status;
    packet.mData1 = key;
    packet.mData2 = status == 0x90 ? 100 : 0;
    return packet;
}

// A quarter second without a key, a chord held for a second, 0.6 s after its
// release: left and right interleaved.
std::vector<float> RenderPreset(const std::string& name)
{
    DovetailVProcessor processor;
    LoadFactoryPreset(processor, name, kRate);
    const uint32_t n = processor.GetBlockSize(kRate);
    std::vector<float> left(n), right(n), render;
    const int onBlock = static_cast<int>(0.25 * kRate / n), offBlock = onBlock + static_cast<int>(kRate / n);
    const int blocks = offBlock + static_cast<int>(0.6 * kRate / n);
    const uint8_t chord[] = {48, 55, 64};
    for (int b = 0; b < blocks; ++b) {
        if (b == onBlock || b == offBlock)
            for (uint8_t k : chord) {
                const NorvaneMIDIPacket packet = Key(b == onBlock ? 0x90 : 0x80, k);
                processor.ProcessMidiEvent(&packet);
            }
        float* outs[2] = {left.data(), right.data()};
        Norvane::Processor::ProcessData_V3 data{};
        data.mHeader.mOffline = data.mHeaderV3.mOffline = 1;
        data.mHeaderV3.mSampleRate = kRate;
        data.mHeaderV3.mTempo = 120.0f;
        data.mNumSamples = n;
        data.mNumOutputs = 2;
        data.mOutputs = outs;
        processor.ProcessBlock(&data);
        for (uint32_t i = 0; i < n; ++i) {
            render.push_back(left[i]);
            render.push_back(right[i]);
        }
    }
    return render;
}

uint64_t Hash(const std::vector<float>& render)
{
    uint64_t h = 1469598103934665603ull;
    for (float v : render) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            h = (h ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
    }
    return h;
}

// "DVPR", the stride (in stereo frames), the frame count, the hash of the
// whole render, then every stride-th stereo frame.
bool WriteRender(const std::string& path, const std::vector<float>& render)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t frames = static_cast<uint32_t>(render.size() / 2);
    const uint64_t hash = Hash(render);
    std::fwrite("DVPR", 1, 4, file);
    std::fwrite(&kStride, 4, 1, file);
    std::fwrite(&frames, 4, 1, file);
    std::fwrite(&hash, 8, 1, file);
    for (uint32_t f = 0; f < frames; f += kStride)
        std::fwrite(&render[2 * f], 4, 2, file);
    return std::fclose(file) == 0;
}

struct Stored {
    uint32_t stride = 0, frames = 0;
    uint64_t hash = 0;
    std::vector<float> samples;
};

bool ReadRender(const std::string& path, Stored& stored)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char magic[4] = {};
    bool ok = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "DVPR", 4) == 0 &&
              std::fread(&stored.stride, 4, 1, file) == 1 && std::fread(&stored.frames, 4, 1, file) == 1 &&
              std::fread(&stored.hash, 8, 1, file) == 1 && stored.stride > 0 && stored.frames < (1u << 24);
    if (ok) {
        stored.samples.resize(2 * ((stored.frames + stored.stride - 1) / stored.stride));
        ok = std::fread(stored.samples.data(), 4, stored.samples.size(), file) == stored.samples.size();
    }
    std::fclose(file);
    return ok;
}

std::vector<std::string> FactoryPresets()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PV_DOVETAIL_PRESETS))
        if (entry.path().extension() == ".patch")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FactoryPresetRender, EveryPresetStaysWithinNinetyDecibelsOfItsStoredRender)
{
    const std::vector<std::string> presets = FactoryPresets();
    ASSERT_GE(presets.size(), 10u);
    const char* writeTo = std::getenv("PV_DOVETAIL_WRITE_PRESET_RENDERS");
    const bool verbose = std::getenv("PV_PRESET_RENDER_VERBOSE") != nullptr;
    for (const std::string& name : presets) {
        SCOPED_TRACE(name);
        const std::vector<float> render = RenderPreset(name);
        ASSERT_FALSE(render.empty());
        if (writeTo) {
            EXPECT_TRUE(WriteRender(std::string(writeTo) + "/" + name + ".dvpr", render));
            continue;
        }
        Stored stored;
        ASSERT_TRUE(ReadRender(std::string(PV_DOVETAIL_REFERENCE_DIR) + "/presets/" + name + ".dvpr", stored));
        ASSERT_EQ(stored.frames, render.size() / 2);
        double energy = 0.0, difference = 0.0;
        for (uint32_t f = 0, s = 0; f < stored.frames; f += stored.stride, ++s)
            for (int c = 0; c < 2; ++c) {
                const float v = render[2 * f + c];
                ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
                const double r = stored.samples[2 * s + c];
                energy += r * r;
                difference += (v - r) * (v - r);
            }
        ASSERT_GT(energy, 0.0) << "the stored render is silent";
        const bool identical = Hash(render) == stored.hash;
        const double relativeDb = 10.0 * std::log10(difference / energy + 1e-30);
        if (verbose)
            std::printf("%-16s %s (%.1f dB)\n", name.c_str(), identical ? "bit-identical" : "differs", relativeDb);
        EXPECT_TRUE(identical || relativeDb < -90.0) << relativeDb << " dB";
    }
}
