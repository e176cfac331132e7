#pragma once
// Helpers of the mixer tests: a host that drives a processor block by block
// the way the plug-in's slot handler does, signal builders, and the counters
// of allocations, locks and throws on the calling thread.
#include "PolyvaultProcessor.h"

#include <Processor/IProcessor.h>

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace mixertest {

// The gain control's setting that passes a signal at 0 dB.
constexpr float kUnity = 70.0f / 76.0f;

// The id of the mixer engine's parameter of that name (a test failure and 0
// when it has none).
inline uint32_t IdOf(Norvane::Polyvault::PolyvaultProcessor& engine, const std::string& name)
{
    for (uint32_t index = 0; index < engine.GetParameterCount(); ++index) {
        uint32_t id = 0;
        Norvane::Processor::ParamInfo info;
        if (engine.GetParameterInfoByIndex(index, &id, &info) && name == info.mName)
            return id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

using Norvane::Polyvault::PolyvaultEffectsProcessor;
using Norvane::Polyvault::PolyvaultProcessor;
using Norvane::Processor::IProcessor_V3;
using Norvane::Processor::ProcessData_V3;

// Counters of allocations, locks and throws on this thread (shared test support).
using Norvane::Test::AllocationFailure;
using Norvane::Test::RealTimeGuard;

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n = 0, float value = 0.0f) : l(n, value), r(n, value) {}
    size_t size() const { return l.size(); }
};

inline Stereo Sine(size_t n, double frequency, double fs, float amplitude = 1.0f)
{
    Stereo s(n);
    for (size_t i = 0; i < n; ++i)
        s.l[i] = s.r[i] =
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / fs));
    return s;
}

// Drives one engine through the level-3 calls with a record of four inputs
// and two outputs.
class Host {
  public:
    // Blocks are offline unless set otherwise: a chosen effect is then there
    // from the block that chooses it, instead of whenever the worker hands
    // it over.
    bool mOffline = true;

    explicit Host(IProcessor_V3* engine, float sampleRate = 44100.0f, float tempo = 120.0f)
        : mEngine(engine), mSampleRate(sampleRate), mTempo(tempo)
    {
    }

    bool Start(float sampleRate)
    {
        mSampleRate = sampleRate;
        if (!mEngine->Initialize(nullptr, false))
            return false;
        float rate = sampleRate;
        return mEngine->Setup(&rate);
    }

    void Set(uint32_t id, float value)
    {
        mEngine->BeginBlock();
        mEngine->SetParameter(id, value);
        mEngine->EndParameterChanges();
    }

    // Unity gain on both slots, centred, no sends, both buses bypassed, master
    // at 0 dB; then the ramps and the fader settle.
    void SetUnityMix()
    {
        const float unity = 70.0f / 76.0f;
        Set(0, unity);
        Set(1, 0.5f);
        Set(6, unity);
        Set(7, 0.5f);
        Set(215, unity);
    }

    // One call of numSamples frames; inputs may be null (silence).
    bool Run(uint32_t frames, const Stereo* slot1, const Stereo* slot2, Stereo* out, size_t offset = 0)
    {
        mInL.assign(frames, 0.0f);
        mInR.assign(frames, 0.0f);
        mIn2L.assign(frames, 0.0f);
        mIn2R.assign(frames, 0.0f);
        for (uint32_t i = 0; i < frames; ++i) {
            if (slot1) {
                mInL[i] = slot1->l[offset + i];
                mInR[i] = slot1->r[offset + i];
            }
            if (slot2) {
                mIn2L[i] = slot2->l[offset + i];
                mIn2R[i] = slot2->r[offset + i];
            }
        }
        mOutL.assign(frames, -7.0f);
        mOutR.assign(frames, -7.0f);
        const float* inputs[4] = {mInL.data(), mInR.data(), mIn2L.data(), mIn2R.data()};
        float* outputs[2] = {mOutL.data(), mOutR.data()};
        ProcessData_V3 record;
        record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = mSampleRate;
        record.mHeader.mTempo = record.mHeaderV3.mTempo = mTempo;
        record.mHeader.mOffline = record.mHeaderV3.mOffline = mOffline ? 1 : 0;
        record.mInputs = inputs;
        record.mNumInputs = 4;
        record.mOutputs = outputs;
        record.mNumOutputs = 2;
        record.mNumSamples = frames;
        mEngine->BeginBlock();
        mEngine->EndParameterChanges();
        const bool ok = mEngine->ProcessBlock(&record);
        if (out) {
            out->l.insert(out->l.end(), mOutL.begin(), mOutL.end());
            out->r.insert(out->r.end(), mOutR.begin(), mOutR.end());
        }
        return ok;
    }

    // The whole signal in blocks of the given size (the last may be shorter).
    Stereo Render(const Stereo* slot1, const Stereo* slot2, size_t total, uint32_t block = 32)
    {
        Stereo out;
        for (size_t done = 0; done < total; done += block) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, total - done));
            Run(n, slot1, slot2, &out, done);
        }
        return out;
    }

    // Silent blocks until the gain ramps and the fader have settled.
    void Settle(size_t frames = 44100) { Render(nullptr, nullptr, frames); }

    float Get(uint32_t id)
    {
        float v = -1.0f;
        mEngine->GetParameter(id, &v);
        return v;
    }

    IProcessor_V3* mEngine;
    float mSampleRate;
    float mTempo;
    std::vector<float> mInL, mInR, mIn2L, mIn2R, mOutL, mOutR;
};

inline float Peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

} // namespace mixertest
