#pragma once
// Base of the control-signal generators: a module without audio inputs that
// runs on its own clock or on the host tempo, starts and stops by its run
// mode (held keys, host transport, free running), tracks the MIDI notes held
// on its input and keeps six standard parameters.
#include "UnitModule.h"

#include <string>
#include <vector>

namespace Norvane::dsp {

class IGenerator : public UnitModule {
  public:
    enum GeneratorParameter : uint32_t {
        kOnOff = 0,
        kMode,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kIsRunning,
        kNumGeneratorParameters
    };

    // Note lengths of the synced rate, in 4/4 bars, by "RateSynced" index.
    static constexpr int kNumBars = 17;
    static const float kBars[kNumBars];
    static float BarsAt(float rateSynced);

    // No inputs; the six standard parameters, then one raw parameter per name.
    IGenerator(std::string name, uint32_t numOutputs, const std::vector<std::string>& extraNames);
    // One input (control values), no outputs; the six standard parameters,
    // then copies of the given ones.
    IGenerator(std::string name, const std::vector<ModuleParameter>& extraParameters);
    ~IGenerator() override;

    virtual bool IsActive();
    virtual void HandleMidiEvent(const Event& event);
    virtual bool Generate(BlockContext& block) = 0;
    virtual void Restart() = 0;
    virtual void OnTempoChanged(float tempo);
    virtual void OnPlayStateChanged(bool playing);
    virtual void OnPositionChanged(float position);
    virtual void RecomputePeriod();
    virtual void SetAlternateModes(int alternate);

    int32_t GetMode() const { return mMode; }
    float GetPeriod() const { return mPeriod; }
    bool IsNoteHeld(int note) const { return note >= 0 && note < 128 && mHeldNotes[note]; }
    bool AnyNoteHeld() const;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(BlockContext& block) override;
    bool UpdateParameters(BlockContext& block) override;

    float Value(uint32_t index) const { return mParameters[index].value; }
    // Sets a parameter the way the owner would (a virtual SetParameter call).
    void Set(uint32_t index, float position) { SetParameter(index, position); }
    void ClearHeldNotes();

    float mPeriod = 0.0f;
    float mLastPosition = 0.0f;
    bool mMidiSync = false;
    int32_t mAlternateModes = 0;
    int32_t mMode = 0;
    float mTempo = 120.0f;
    bool mHeldNotes[128] = {};
    bool mRestartPending = false;
    bool mPlaying = false;
};

// Truncates a parameter value to a count: 0 for negative or NaN values, and no
// wrap for very large ones.
uint32_t TruncatedCount(double value);
// Truncates a value to an index and clamps it into 0 .. size - 1.
inline int ClampedIndex(double value, int size)
{
    if (!(value > 0.0))
        return 0;
    if (value >= size - 1)
        return size - 1;
    return static_cast<int>(value);
}

} // namespace Norvane::dsp
