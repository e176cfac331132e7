/*
 * Produces two control signals for a voice: a gliding pitch, written once per block, and a vibrato
 * wave, written for each frame. In both units OnParameterChanged stores knob positions in the
 * unit's slots, UpdateParameters turns flagged slots into lengths and increments counted in
 * frames, and OnProcess runs on those numbers. OnPrepare flags every slot because these lengths
 * depend on the sample rate. A start pitch of -1 means that there is no pitch to glide from.
 */
#include "Portamento.h"

#include "ParameterSlots.h"

#include <cmath>

namespace Norvane::PalmyreEngine {

namespace {

const std::vector<dsp::ModuleParameter>& PortamentoSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {
        SteppedSlot("State", 2),       SteppedSlot("Glissando", 2),  PlainSlot("Speed"),
        SteppedSlot("ContantTime", 2), SteppedSlot("NextNote", 128), LinearSlot("CurrentPos", 0.0f, 127.0f),
    };
    return slots;
}

const std::vector<dsp::ModuleParameter>& VibratoSlots()
{
    static const std::vector<dsp::ModuleParameter> slots = {
        SteppedSlot("State", 2),
        ExpSlot("Speed", 1.0f / 12.0f, 40.0f / 3.0f, kVibratoExp),
        LinearSlot("Depth", 0.0f, 1.0f),
        ExpSlot("Delay", 0.0f, 3.0f, kEnvelopeExp),
        ExpSlot("Attack", 0.0f, 12.0f, kEnvelopeExp),
    };
    return slots;
}

} // namespace

Portamento::Portamento() : PolyVoiceUnit("Palmyre_Portamento", 0, 1, PortamentoSlots()) {}

// Translates the caller's numbering into this unit's slots and ignores other indices, so NextNote
// and CurrentPos cannot be set this way.
void Portamento::OnParameterChanged(uint32_t index, float position)
{
    switch (index) {
    case 46:
        SetParameter(kState, position);
        break;
    case 45:
        SetParameter(kGlissando, position);
        break;
    case 28:
        SetParameter(kSpeed, position);
        break;
    case 47:
        SetParameter(kConstantTime, position);
        break;
    default:
        break;
    }
}

void Portamento::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    mStartPitch = static_cast<float>(mTargetNote);
    mPosition = 0;
    mRate = sampleRate;
    OnReset();
    SetAllChanged(1);
}

void Portamento::CopyStateFrom(const Portamento& other)
{
    for (uint32_t i = 0; i < kNumParams; ++i) {
        // Compared before the value is overwritten, so only slots that really differ are flagged.
        if (other.GetValue(i) != GetValue(i))
            MarkChanged(i);
        mParameters[i].value = other.GetValue(i);
    }
    mRate = other.mRate;
    mGlideLength = other.mGlideLength;
    mPosition = other.mPosition;
    mStartPitch = other.mStartPitch;
    mTargetNote = other.mTargetNote;
}

bool Portamento::IsActive() const
{
    return GetValue(kState) != 0.0f || GetValue(kGlissando) != 0.0f;
}

bool Portamento::IsGlissando() const
{
    // State wins: with both switches on, the pitch glides smoothly.
    return GetValue(kState) == 0.0f && GetValue(kGlissando) != 0.0f;
}

// Expects mStartPitch and mTargetNote to be set. The time t is in seconds, for the whole glide
// with ConstantTime and otherwise per semitone.
void Portamento::SetUpGlide()
{
    const bool glissando = IsGlissando();
    const bool constant = GetValue(kConstantTime) != 0.0f;
    const float t = 1.0f / PortamentoRate(glissando, constant, GetValue(kSpeed));
    mPosition = 0;
    const uint32_t unit = static_cast<uint32_t>(mRate * t);
    mGlideLength = unit;
    if (constant)
        return;
    const float target = static_cast<float>(mTargetNote);
    const bool up = target > mStartPitch;
    const float l = up ? std::floor(mStartPitch) : std::ceil(mStartPitch);
    mGlideLength = unit * static_cast<uint32_t>(std::fabs(l - target));
    // A start between two notes is moved to the note behind it, with the covered part counted as
    // done. From 60.5 up to 64 the glide runs from 60 over 4 units, beginning at half a unit,
    // which is 60.5 again.
    if (l != mStartPitch && l != target) {
        if (up) {
            mPosition = static_cast<uint32_t>((mStartPitch - l) * static_cast<float>(unit));
        } else {
            // Downward from between two notes: the glide starts at the note
            // above, already the part of a semitone covered, so the first
            // output is the pitch in force.
            mPosition = static_cast<uint32_t>((l - mStartPitch) * static_cast<float>(unit));
        }
        mStartPitch = l;
    }
}

bool Portamento::UpdateParameters(dsp::BlockContext& /*block*/)
{
    const bool active = IsActive();
    if (!active)
        mStartPitch = -1.0f;
    if (!IsChanged(kSpeed) && !IsChanged(kNextNote))
        return true;
    const float current = GetValue(kCurrentPos);
    // Must be read before the next line replaces the target: it tells whether the previous glide
    // had arrived.
    const bool idle = mStartPitch == -1.0f || current == static_cast<float>(mTargetNote);
    mTargetNote = static_cast<int8_t>(GetValue(kNextNote));
    if (!active)
        return true;
    const float target = static_cast<float>(mTargetNote);
    // The first note after a pause has nothing to glide from and sounds at its own pitch.
    if (mStartPitch == -1.0f) {
        mStartPitch = target;
        SetValue(kCurrentPos, target);
        SetUpGlide();
        return true;
    }
    mStartPitch = current;
    // OnProcess rounds glissando pitches down, so a fall from exactly 64 would reach 63 almost at
    // once. Starting just under 65 gives the first note its full share. In mid-glide this would
    // make the pitch jump up, hence idle; 127 stays within the note range.
    if (IsGlissando() && idle && mStartPitch > target && mStartPitch < 127.0f)
        mStartPitch = std::nextafter(mStartPitch + 1.0f, -1.0f);
    SetUpGlide();
    return true;
}

bool Portamento::OnProcess(dsp::BlockContext& block)
{
    float* out = block.outputs[0];
    const float target = static_cast<float>(mTargetNote);
    if (mStartPitch == -1.0f || GetValue(kCurrentPos) == target) {
        out[0] = target;
        return true;
    }
    // Past the glide length the target itself is used, so the glide ends exactly on the note and a
    // length of 0 never divides.
    float f = target;
    if (mPosition < mGlideLength) {
        f = mStartPitch + (target - mStartPitch) * static_cast<float>(mPosition) / static_cast<float>(mGlideLength);
        mPosition += kEngineBlock;
    }
    // Stored before rounding, so that a new note can start from the true pitch.
    SetValue(kCurrentPos, f);
    if (IsGlissando())
        f = std::floor(f);
    out[0] = f;
    return true;
}

Vibrato::Vibrato() : PolyVoiceUnit("Palmyre_Vibrato", 0, 1, VibratoSlots()) {}

void Vibrato::OnParameterChanged(uint32_t index, float position)
{
    switch (index) {
    case 23:
        SetParameter(kSpeed, position);
        break;
    case 22:
        SetParameter(kDepth, position);
        break;
    case 24:
        SetParameter(kDelay, position);
        break;
    case 25:
        SetParameter(kAttack, position);
        break;
    default:
        break;
    }
}

void Vibrato::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    mRate = sampleRate;
    OnReset();
    SetAllChanged(1);
}

void Vibrato::OnReset()
{
    mPhase = 0.0f;
    mCounter = 0;
}

bool Vibrato::UpdateParameters(dsp::BlockContext& /*block*/)
{
    if (IsChanged(kDelay))
        mDelayLength = static_cast<uint32_t>(GetValue(kDelay) * mRate);
    if (IsChanged(kAttack))
        mAttackLength = static_cast<uint32_t>(GetValue(kAttack) * mRate);
    // The increment is in cycles per frame: 5 Hz at 48000 Hz gives about 0.0001.
    if (IsChanged(kSpeed) && mRate > 0.0f)
        mIncrement = GetValue(kSpeed) / mRate;
    return true;
}

bool Vibrato::OnProcess(dsp::BlockContext& block)
{
    // The phase and counter in locals: the output may be any float, so the
    // members would be stored and read back around every sample's write.
    float* out = block.outputs[0];
    float phase = mPhase;
    uint32_t counter = mCounter;
    const float increment = mIncrement;
    const uint32_t delay = mDelayLength, attack = mAttackLength;
    for (uint32_t i = 0; i < block.frames; ++i) {
        // The phase runs from -0.75 to 0.25. Both ends give 1, so the wrap makes no jump.
        if (phase >= 0.25f)
            phase -= 1.0f;
        float value = 0.5f;
        if (counter >= delay) {
            // A triangle from 0 to 1 that starts at its centre: phase 0 gives 0.5, 0.25 gives 1
            // and -0.25 gives 0. The phase stands still during the delay, so the wave sets in
            // without a step.
            value = std::fabs(2.0f * phase + 0.5f);
            phase += increment;
            const uint32_t since = counter - delay;
            // Fades in the distance from 0.5: a peak of 1 at a quarter of the attack gives 0.625.
            // An attack of 0 skips the division.
            if (since < attack)
                value = 0.5f + (value - 0.5f) * static_cast<float>(since) / static_cast<float>(attack);
        }
        out[i] = value;
        ++counter;
    }
    mPhase = phase;
    mCounter = counter;
    return true;
}

// Returns the inverse of a time in seconds. Speed 1 gives the shortest, 0.001 s, and speed 0 the
// maximum chosen for the mode.
float PortamentoRate(bool glissando, bool constantTime, float speed)
{
    constexpr float kMinimum = 0.001f;
    float maximum = 1.0f;
    float k = 0.0f; // 0: linear
    if (glissando && constantTime) {
        maximum = 3.0f;
    } else if (glissando) {
        maximum = 35.0f / 12.0f;
        k = 5.0f;
    } else if (constantTime) {
        maximum = 12.0f;
        k = 8.0f;
    } else {
        k = 8.0f;
    }
    float p = 1.0f - speed;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    // Scaled to run from 0 to 1; k = 0 would be 0 / 0, hence the linear case. With k = 8 and speed
    // 0.5 the curve is about 0.018, so a plain glide takes about 0.019 s per semitone.
    const float curve = k == 0.0f ? p : (std::exp(k * p) - 1.0f) / (std::exp(k) - 1.0f);
    return 1.0f / (kMinimum + (maximum - kMinimum) * curve);
}

} // namespace Norvane::PalmyreEngine
