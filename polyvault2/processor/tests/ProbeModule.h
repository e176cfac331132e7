/*
 * Takes the place of a real send module: bindings are checked against the parameter names of the
 * given type, calls are counted and the last block record is kept for a test to read. Prepare
 * drops earlier bindings, so names have to be bound after it. Readiness is settled in Prepare too,
 * while Process halves the input whether the module is ready or not.
 */
#pragma once
// A send module that records what the send-effects processor asks of it and
// halves its input, so that routing, resets and gating show in the tests.
#include "SendEffectTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace mixertest {

using Norvane::Polyvault::BlockRecord;
using Norvane::Polyvault::ISendModule;
using Norvane::Polyvault::SendEffectType;

class ProbeModule : public ISendModule {
  public:
    explicit ProbeModule(const SendEffectType& type) : mType(type) {}

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        const int k = Norvane::Polyvault::FindParameterName(mType.mParameterNames, mType.mParameterCount, name);
        if (k < 0)
            return Norvane::Polyvault::kBindUnknownName;
        // Reached just for known names, so a refused name leaves no entry; a name bound twice
        // leaves two.
        mBound.push_back({name, id, source});
        return Norvane::Polyvault::kBindOk;
    }
    void Prepare() override
    {
        ++mPrepares;
        mBound.clear();
        // With mReadyAfterPrepare set to false beforehand, IsReady reports false after this call.
        mReady = mReadyAfterPrepare;
    }
    void SetSampleRate(float sampleRate) override { mRate = sampleRate; }
    void Reset() override { ++mResets; }
    bool IsReady() const override { return mReady; }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override
    {
        ++mProcesses;
        mLastBlock = block;
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < block.frames; ++i)
                outputs[c][i] = 0.5f * inputs[c][i];
    }

    struct Binding {
        std::string mName;
        int32_t mId;
        const float* mSource;
    };
    // Held by reference, so the type passed in must outlive the probe.
    const SendEffectType& mType;
    std::vector<Binding> mBound;
    int mPrepares = 0;
    int mResets = 0;
    int mProcesses = 0;
    float mRate = 0.0f;
    bool mReady = false;
    bool mReadyAfterPrepare = true;
    BlockRecord mLastBlock;
};

inline std::unique_ptr<ISendModule> CreateProbe(const SendEffectType& type)
{
    return std::make_unique<ProbeModule>(type);
}

} // namespace mixertest
