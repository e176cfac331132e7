#include "Mixer.h"

#include "MeterTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Norvane::PalmyreEngine {

namespace {

constexpr float kHalfPi = 1.5707964f;

// True when no sample is above zero in size (every one a zero of either
// sign, or NaN). Each sample is tested on its own, so the tests overlap
// instead of waiting on a running maximum.
bool IsSilent(const float* x, uint32_t frames)
{
    bool loud = false;
    for (uint32_t i = 0; i < frames; ++i)
        loud |= std::fabs(x[i]) > 0.0f;
    return !loud;
}

float DbToGain(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

std::vector<std::string> NoNames()
{
    return {};
}

} // namespace

template <uint32_t N, uint32_t O> Mixer<N, O>::Mixer() : dsp::UnitModule("Mixer", N, O, NoNames())
{
    static const char* const kKindNames[kNumKinds] = {"MainLevel", "AuxLevel", "Paning",  "Mute",
                                                      "Solo",      "VuMeterL", "VuMeterR"};
    mParameters.reserve(kNumParams);
    for (uint32_t kind = 0; kind < kNumKinds; ++kind) {
        for (uint32_t ch = 0; ch < kChannels; ++ch) {
            switch (kind) {
            case kMainLevel:
            case kAuxLevel:
                mParameters.push_back(LevelSlot(kKindNames[kind]));
                break;
            case kPaning:
                mParameters.push_back(LinearSlot(kKindNames[kind], -0.5f, 0.5f));
                break;
            case kMute:
            case kSolo:
                mParameters.push_back(SteppedSlot(kKindNames[kind], 2));
                break;
            default:
                mParameters.push_back(PlainSlot(kKindNames[kind]));
                break;
            }
        }
    }
    mChanged.assign(mParameters.size(), 0);
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        SetValue(SlotIndex(kAuxLevel, ch), 0.0f);
        MarkChanged(SlotIndex(kAuxLevel, ch));
        mAuxGain[ch] = kLevelCentre;
        SetParameter(SlotIndex(kVuMeterL, ch), 0.0f);
        SetParameter(SlotIndex(kVuMeterR, ch), 0.0f);
    }
}

template <uint32_t N, uint32_t O> void Mixer<N, O>::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    mRate = sampleRate;
    mStep = 160.0f / sampleRate;
    if (sampleRate > 0.0f) {
        mMeterWeight = 1.0f / (kMeterTimeConstant * sampleRate);
        mMeterDecay = std::exp(-mMeterWeight);
    }
    OnReset();
    SetAllChanged(1);
}

template <uint32_t N, uint32_t O> float Mixer<N, O>::Slew(float current, float target) const
{
    if (current == target || current < 0.0f)
        return target;
    if (target > current + mStep)
        return current + mStep;
    if (target < current - mStep)
        return current - mStep;
    return target;
}

template <uint32_t N, uint32_t O> float Mixer<N, O>::SlewedGain(float dB, float current) const
{
    return Slew(current, DbToGain(dB));
}

template <uint32_t N, uint32_t O> void Mixer<N, O>::SnapGains()
{
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        mMainGain[ch] = DbToGain(mParameters[SlotIndex(kMainLevel, ch)].value);
        mAuxGain[ch] = DbToGain(mParameters[SlotIndex(kAuxLevel, ch)].value);
        const float a = mParameters[SlotIndex(kPaning, ch)].GetPosition() * kHalfPi;
        mBalance[ch][0] = std::cos(a);
        mBalance[ch][1] = std::sin(a);
    }
    mSettled = false;
}

template <uint32_t N, uint32_t O> bool Mixer<N, O>::UpdateParameters(dsp::BlockContext& /*block*/)
{
    // Gains at their targets with no level, aux level or balance touched
    // since: this update would write the same values again.
    if (mSettled && !AnyChanged())
        return true;
    bool moved = false;
    auto follow = [&moved](float& current, float next) {
        moved = moved || next != current;
        current = next;
    };
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        follow(mMainGain[ch], Slew(mMainGain[ch], DbToGain(mParameters[SlotIndex(kMainLevel, ch)].value)));
        follow(mAuxGain[ch], Slew(mAuxGain[ch], DbToGain(mParameters[SlotIndex(kAuxLevel, ch)].value)));
        const float a = mParameters[SlotIndex(kPaning, ch)].GetPosition() * kHalfPi;
        follow(mBalance[ch][0], Slew(mBalance[ch][0], std::cos(a)));
        follow(mBalance[ch][1], Slew(mBalance[ch][1], std::sin(a)));
    }
    mSettled = !moved;
    return true;
}

template <uint32_t N, uint32_t O> void Mixer<N, O>::DecaySilentMeters(uint32_t frames)
{
    // With silent inputs a meter step is meter x decay, ending at an exact 0
    // below the floor (what MeterStep gives for a zero sample); meters at
    // zero stay there.
    const bool flagged = mAnyChanged;
    constexpr uint32_t kLanes = (kChannels * 2 + 3) / 4 * 4;
    if (!mMetersAtZero) {
        // Only the meters still falling take the frames: they are gathered
        // to the front (most channels of a mixer rest at zero after a note),
        // each one's steps unchanged.
        float meters[kLanes] = {};
        uint8_t lane[kLanes] = {};
        uint32_t count = 0;
        for (uint32_t ch = 0; ch < kChannels; ++ch)
            for (uint32_t side = 0; side < 2; ++side)
                if (mMeter[ch][side] != 0.0f) {
                    lane[count] = static_cast<uint8_t>(ch * 2 + side);
                    meters[count++] = mMeter[ch][side];
                }
        float decays[kLanes], floors[kLanes];
        std::fill(std::begin(decays), std::end(decays), mMeterDecay);
        std::fill(std::begin(floors), std::end(floors), kMeterFloor);
        DecayLanes(meters, decays, floors, count, frames);
        bool atZero = true;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t ch = lane[i] / 2, side = lane[i] % 2;
            mMeter[ch][side] = meters[i];
            // A meter slot's curve is the raw one (its position is its
            // value): storing the value is what SetParameter would do.
            SetValue(SlotIndex(side == 0 ? kVuMeterL : kVuMeterR, ch), meters[i]);
            atZero = atZero && meters[i] == 0.0f;
        }
        mMetersAtZero = atZero;
    }
    // A processed block clears the meters' flags with all others after it.
    if (!flagged)
        SetAllChanged(0);
}

template <uint32_t N, uint32_t O> bool Mixer<N, O>::OnProcess(dsp::BlockContext& block)
{
    bool anySolo = false;
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        anySolo = anySolo || mParameters[SlotIndex(kSolo, ch)].value != 0.0f;
    const bool canWrite = block.outputs && block.numOutputs >= 2 && block.outputs[0] && block.outputs[1];
    const uint32_t frames = block.frames;
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        const uint32_t left = 2 * ch;
        if (!block.inputs || left + 1 >= block.numInputs || !block.inputs[left] || !block.inputs[left + 1])
            continue;
        const bool solo = mParameters[SlotIndex(kSolo, ch)].value != 0.0f;
        const bool plays = solo || (!anySolo && mParameters[SlotIndex(kMute, ch)].value == 0.0f);
        const float g = mAuxGain[ch] * mMainGain[ch];
        const float gL = g * mBalance[ch][0];
        const float gR = g * mBalance[ch][1];
        const float* inL = block.inputs[left];
        const float* inR = block.inputs[left + 1];
        float meterL = mMeter[ch][0];
        float meterR = mMeter[ch][1];
        // A silent channel whose meters have fallen to zero adds nothing and
        // leaves its meters at zero: the per-sample work is skipped.
        const bool silent = mKnownSilent[ch] || (IsSilent(inL, frames) && IsSilent(inR, frames));
        if (meterL == 0.0f && meterR == 0.0f && silent) {
            // Meter slots already at zero are not written again.
            for (const uint32_t kind : {kVuMeterL, kVuMeterR})
                if (mParameters[SlotIndex(kind, ch)].GetPosition() != 0.0f)
                    SetParameter(SlotIndex(kind, ch), 0.0f);
            continue;
        }
        for (uint32_t i = 0; i < frames; ++i) {
            const float l = gL * inL[i];
            const float r = gR * inR[i];
            meterL = MeterStep(meterL, std::fabs(l), mMeterWeight, mMeterDecay);
            meterR = MeterStep(meterR, std::fabs(r), mMeterWeight, mMeterDecay);
            if (plays && canWrite) {
                block.outputs[0][i] += l;
                block.outputs[1][i] += r;
            }
        }
        mMeter[ch][0] = meterL;
        mMeter[ch][1] = meterR;
        mMetersAtZero = mMetersAtZero && meterL == 0.0f && meterR == 0.0f;
        SetParameter(SlotIndex(kVuMeterL, ch), meterL);
        SetParameter(SlotIndex(kVuMeterR, ch), meterR);
    }
    mKnownSilent.fill(false);
    return true;
}

template class Mixer<20, 2>;
template class Mixer<22, 2>;

} // namespace Norvane::PalmyreEngine
