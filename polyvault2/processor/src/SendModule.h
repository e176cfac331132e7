#pragma once
// The contract of a send-effect module: parameters pulled by pointer from the
// mixer's value table, bound by name; preparation, sample-rate change, reset
// and processing called by the send-effects processor.
#include "BlockRecord.h"
#include "ModuleTools.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Norvane::Polyvault {

inline constexpr int32_t kBindOk = 0;
inline constexpr int32_t kBindUnknownName = 3;

// Position of name in a module's parameter-name list (exact, whole text,
// case-sensitive, first match); -1 when absent.
inline int FindParameterName(const char* const* names, size_t count, const char* name)
{
    if (!name)
        return -1;
    for (size_t k = 0; k < count; ++k)
        if (std::strcmp(names[k], name) == 0)
            return static_cast<int>(k);
    return -1;
}

// Values, sources and ids of a module with N parameters, in the module's
// parameter order. A null source leaves its value where it was last set.
template <size_t N> struct ModuleParameters {
    static constexpr size_t kCount = N;

    std::array<float, N> mValues{};
    std::array<const float*, N> mSources{};
    std::array<int32_t, N> mIds{};

    void Clear()
    {
        mValues.fill(0.0f);
        mSources.fill(nullptr);
        mIds.fill(0);
    }

    int32_t Bind(const std::array<const char*, N>& names, const char* name, int32_t id, const float* source)
    {
        const int k = FindParameterName(names.data(), N, name);
        if (k < 0)
            return kBindUnknownName;
        mSources[k] = source;
        mIds[k] = id;
        return kBindOk;
    }

    // True when Pull would copy nothing: every bound value is the one held.
    bool Pulled() const
    {
        for (size_t k = 0; k < N; ++k)
            if (mSources[k] && !SameBits(*mSources[k], mValues[k]))
                return false;
        return true;
    }

    // Copies every bound value whose bit pattern differs; true when any did.
    bool Pull()
    {
        bool changed = false;
        for (size_t k = 0; k < N; ++k) {
            const float* source = mSources[k];
            if (!source)
                continue;
            const float v = *source;
            if (!SameBits(v, mValues[k])) {
                mValues[k] = v;
                changed = true;
            }
        }
        return changed;
    }
};

// The control work that a module does once per 32-frame block, kept on a
// 32-frame cadence of the module's own frame count across calls, so that it
// responds alike whatever the length of the calls. Run calls tick() at every
// 32-frame boundary and body(start, end) for the frames between boundaries.
class ControlCadence {
  public:
    void Restart() { mLeft = 0; }
    // True when the next frame starts a new 32-frame block.
    bool AtBoundary() const { return mLeft == 0; }

    template <class Tick, class Body> void Run(int32_t frames, Tick&& tick, Body&& body)
    {
        for (int32_t start = 0; start < frames;) {
            if (mLeft == 0) {
                tick();
                mLeft = kBlockFrames;
            }
            const int32_t end = std::min(frames, start + mLeft);
            body(start, end);
            mLeft -= end - start;
            start = end;
        }
    }

  private:
    int32_t mLeft = 0; // frames until the next boundary
};

// One module instance of a send bus (a stereo module, or a pair of mono ones).
// Operations other than Prepare and SetSampleRate never allocate, lock or throw.
class ISendModule {
  public:
    virtual ~ISendModule() = default;

    // kBindOk, or kBindUnknownName leaving the module unchanged. A pair of mono
    // instances binds both to the same source.
    virtual int32_t BindParameter(const char* name, int32_t id, const float* source) = 0;
    // The processor's preparation at 44100 Hz: start state, ready flag. Runs
    // before binding. May allocate.
    virtual void Prepare() = 0;
    // The processor's sample rate; modules that take the rate from the block
    // record ignore it. May allocate.
    virtual void SetSampleRate(float /*sampleRate*/) {}
    // Back to the start state without releasing memory: when the bus selects
    // this type, when the bus is bypassed, and when the processor clears its
    // state. Never called for the vocal filter, which keeps its state.
    virtual void Reset() = 0;
    virtual bool IsReady() const = 0;
    // block.frames frames (1 to 32) from two input to two output channels.
    virtual void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) = 0;
    // Pad position that the module publishes for the user interface; false
    // for modules without one.
    virtual bool GetPoint(float* /*x*/, float* /*y*/) const { return false; }
    // The frames for which the module's input and output must both have
    // stayed below the silence floor before everything it holds has too (its
    // longest path from input to output, feedback included): after them the
    // bus may skip its blocks until signal comes. -1 for a module that never
    // skips (one with a clock of its own that moves with time).
    virtual int64_t QuietFramesBeforeSleep(float /*sampleRate*/) const { return -1; }
    // Frames the bus skipped while the module slept: whatever moves with the
    // frame count alone moves on by them, so the signal that comes back
    // meets the module where processing would have left it.
    virtual void Skip(int32_t /*frames*/) {}
    // Asked before a block is skipped: false when a setting changed since
    // the last block, which the module then processes (a change may glide,
    // and a glide does not stand still while the module sleeps).
    virtual bool SettingsUnchanged() { return true; }
};

// A send-bus module built from two mono instances, left then right. Mono
// provides BindParameter, Prepare, SetSampleRate, Reset, IsReady and
// Process(const float* in, float* out, const BlockRecord&).
template <class Mono> class DualMonoModule : public ISendModule {
  public:
    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        const int32_t result = mLeft.BindParameter(name, id, source);
        mRight.BindParameter(name, id, source);
        return result;
    }
    void Prepare() override
    {
        mLeft.Prepare();
        mRight.Prepare();
    }
    void SetSampleRate(float sampleRate) override
    {
        mLeft.SetSampleRate(sampleRate);
        mRight.SetSampleRate(sampleRate);
    }
    void Reset() override
    {
        mLeft.Reset();
        mRight.Reset();
    }
    bool IsReady() const override { return mLeft.IsReady() && mRight.IsReady(); }
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override
    {
        mLeft.Process(inputs[0], outputs[0], block);
        mRight.Process(inputs[1], outputs[1], block);
    }
    int64_t QuietFramesBeforeSleep(float sampleRate) const override
    {
        if constexpr (requires(const Mono& m) { m.QuietFramesBeforeSleep(sampleRate); })
            return std::max(mLeft.QuietFramesBeforeSleep(sampleRate), mRight.QuietFramesBeforeSleep(sampleRate));
        else
            return -1;
    }
    void Skip(int32_t frames) override
    {
        if constexpr (requires(Mono & m) { m.Skip(frames); }) {
            mLeft.Skip(frames);
            mRight.Skip(frames);
        }
    }
    bool SettingsUnchanged() override
    {
        if constexpr (requires(Mono & m) { m.SettingsUnchanged(); }) {
            const bool left = mLeft.SettingsUnchanged();
            return mRight.SettingsUnchanged() && left;
        } else {
            return true;
        }
    }

    Mono& Left() { return mLeft; }
    Mono& Right() { return mRight; }

  private:
    Mono mLeft;
    Mono mRight;
};

} // namespace Norvane::Polyvault
