#pragma once
// Stereo channel mixer: N inputs taken as N/2 stereo channels, each with
// level, second level, balance, mute, solo and a peak meter per side. Gains
// move to their targets by at most one step (160 / rate) per block.
#include "UnitModule.h"

#include <array>
#include <cstdint>

namespace Norvane::PalmyreEngine {

template <uint32_t N, uint32_t Outputs = 2> class Mixer : public dsp::UnitModule {
    static_assert(Outputs == 2 && N % 2 == 0, "a stereo mixer of stereo channels");

  public:
    static constexpr uint32_t kChannels = N / 2;
    enum Kind : uint32_t { kMainLevel = 0, kAuxLevel, kPaning, kMute, kSolo, kVuMeterL, kVuMeterR, kNumKinds };
    static constexpr uint32_t kNumParams = kNumKinds * kChannels;

    Mixer();

    static constexpr uint32_t SlotIndex(uint32_t kind, uint32_t channel) { return kind * kChannels + channel; }

    // The gain for a level in dB, limited to one step from a current gain
    // that is not negative.
    float SlewedGain(float dB, float current) const;
    float GetStep() const { return mStep; }
    // Every gain at once at the value its slew is heading for: for a mixer
    // whose inputs are silent, where no step can be heard.
    void SnapGains();
    float GetMainGain(uint32_t ch) const { return mMainGain[ch]; }
    float GetAuxGain(uint32_t ch) const { return mAuxGain[ch]; }
    float GetBalanceGain(uint32_t ch, uint32_t side) const { return mBalance[ch][side]; }
    float GetMeter(uint32_t ch, uint32_t side) const { return mMeter[ch][side]; }
    float GetMeterWeight() const { return mMeterWeight; }
    float GetMeterDecay() const { return mMeterDecay; }
    // True when the last update moved no gain: with no parameter changed
    // since, the next one leaves every gain where it is.
    bool GainsSettled() const { return mSettled && !AnyChanged(); }
    // The owner knows channel ch's inputs to be all zeros in the next block:
    // the block does not look at them. Holds for that block only.
    void SetKnownSilent(uint32_t ch, bool silent) { mKnownSilent[ch] = silent; }
    // The meters over a block of silent inputs, as processing it would move
    // them (channels whose meters are at zero stay there).
    void DecaySilentMeters(uint32_t frames);

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float Slew(float current, float target) const;

    std::array<float, kChannels> mMainGain{};
    std::array<float, kChannels> mAuxGain{};
    std::array<std::array<float, 2>, kChannels> mBalance{};
    std::array<std::array<float, 2>, kChannels> mMeter{};
    // Every meter reads zero: a resting block leaves them without a look.
    bool mMetersAtZero = true;
    float mMeterWeight = 0.0f;
    float mMeterDecay = 0.0f;
    float mRate = 0.0f;
    float mStep = 0.0f;
    bool mSettled = false;
    std::array<bool, kChannels> mKnownSilent{};
};

// The aux-send mixer (ten voice channels) and the main mixer (ten voice
// channels and the aux return).
using AuxSendMixer = Mixer<20, 2>;
using MainMixer = Mixer<22, 2>;

extern template class Mixer<20, 2>;
extern template class Mixer<22, 2>;

} // namespace Norvane::PalmyreEngine
