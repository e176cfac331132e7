/*
 * Turns a trigger into a timed voltage on the first output and a pulse on the second. For each
 * frame OnProcess computes a control value u, picks a trigger voltage v by mode, moves the
 * capacitor voltage mB, and passes it through the output stage, comparator and lamp. The
 * comparator's pulse feeds a follower whose level can serve as the next frame's trigger, so the
 * module can retrigger itself. OnPrepare must run before OnReset, which reads its coefficients,
 * and UpdateParameters supplies the gains and thresholds that OnProcess uses.
 */
#include "modules/Pulser.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

// The rates must stay in ascending order, because SyncIndex steps down or up the table to find a
// slower or faster one.
const float Pulser::kRates[kRateCount] = {0.0625f, 0.0833333f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f,
                                          1.5f,    2.0f,       3.0f,   4.0f,  6.0f, 8.0f};

Pulser::Pulser()
    : UnitModule("Pulser", 4, 2,
                 Slots{LinearSlot("PeriodAmount", 0.0f, 1.0f), LinearSlot("PeriodAmountModulation", -1.0f, 1.0f),
                       LinearSlot("PeriodOffset", 0.0f, 1.0f), LinearSlot("PeriodOffsetModulation", -1.0f, 1.0f),
                       SteppedSlot("Trigger", 3), SteppedSlot("Mode", 3), LinearSlot("LedOut", 0.0f, 1.0f),
                       SteppedSlot("SustainMode", 2), SteppedSlot("OutTrigger", 3)})
{
}


void Pulser::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    const double t = 1.0 / fs;
    // Beats per sample for each BPM. At 120 BPM and 48000 Hz, OnProcess gets 120 / 60 / 48000,
    // about 0.0000417 beats per frame.
    mPositionStep = (1.0 / 60.0) / fs;
    mPM = static_cast<float>(-2.3341501e-5 * fs);
    mPK = static_cast<float>((3.8986356e-5 / fs) * -3.5448422e8);
    mPL = static_cast<float>(-1.0 / (2.3341501e-5 * fs + 0.9187352));
    const double b = 1.0 / (2.3341501e-5 * fs * 0.0004947513 + 0.00045454546);
    mPA = static_cast<float>(0.0014090909 * b);
    // The logarithm of the gain is folded into the argument here, so the per-sample code needs one
    // WrightOmega call and no separate log.
    mPB = static_cast<float>(std::log(3.8350087e-12 * fs * b));
    // The four rates are per-sample steps of mB. At 48000 Hz the falling step is about -2.44 and
    // the constant rising step about 0.0000436, so discharge takes a few samples while charging
    // can be very slow.
    mRDown = static_cast<float>(-117326.69 * t);
    mRUp0 = static_cast<float>(2.0925684 * t);
    mRLin = static_cast<float>(-5.543237 * t);
    mRExp = static_cast<float>(0.24090908 * t);
    {
        const double tt = std::tan(33333.332 * t);
        const double q = 1.0 / (tt + 1.0);
        const double k = q * tt;
        mO1 = static_cast<float>((tt - 1.0) * q);
        mO2 = static_cast<float>(k);
        mO3 = static_cast<float>(-0.00375 * k);
        mO4 = static_cast<float>(std::log(0.05097138 * k) + 0.05097138 * k - 163.75421);
    }
    // The comparator, follower and lamp coefficients (mCA, mFA, mLA and their like) are inherited,
    // not declared in Pulser.
    PrepareGateStages(fs);
}

void Pulser::OnReset()
{
    mPS = -3.3205f;
    mB = 13.0f;
    // 1e6 stands for "no level": it lies far above the 13 V limit of mB, so the capacitor cannot
    // reach it.
    mLevelD = mLevelH = 1e6f;
    mSelfLevel = 0.14590616f;
    mFS = 0.0f;
    mLamp = 0.0f;
    mCharging = true;
    mFlag = true;
    mPosition = mPrevPosition = 0.0;
    mOS = -12.419001579284668f + 12.419001084980088f * mO1;
    // This is the resting value of the comparator state: with cv at 0.084230915 and gc at mCG, the
    // update in OnProcess returns the same mCS.
    mCS = (mCC * 0.084230915f + mCG) / (mCA + 1.0f);
    // The charge function reads mRExp and mRLin, which change with the sample rate, so remembered
    // results must not outlive a new prepare and reset.
    mChargeRate.Clear();
    mLowLevel.Clear();
    mHighLevel.Clear();
}

bool Pulser::UpdateParameters(dsp::BlockContext&)
{
    // Loading of the knob by the circuit behind it. It is 1 at both ends and about 1.208 at the
    // middle, which makes mGA 0.106875 at 0.5 and 0.21375 at 1.
    const auto pot = [](float a) { return (1.0f - a) * 0.8333333f * a + 1.0f; };
    if (IsChanged(kPeriodAmount) || IsChanged(kPeriodAmountModulation)) {
        const float a =
            Clamp(mParameters[kPeriodAmount].value + mParameters[kPeriodAmountModulation].value, 0.0f, 1.0f);
        mAmount = a;
        mGA = (1.1805556e-5f - 3.4722223e-6f * a) * a / pot(a) * 25650.0f;
    }
    if (IsChanged(kPeriodOffset) || IsChanged(kPeriodOffsetModulation)) {
        const float a =
            Clamp(mParameters[kPeriodOffset].value + mParameters[kPeriodOffsetModulation].value, 0.0f, 1.0f);
        // Kept apart from mGO because SyncIndex needs the offset on its own scale, where 13.65
        // covers the whole rate table.
        mOffsetBase = 13.65f * a;
        mGO = (1.59375e-4f - 4.6875e-5f * a) * a / pot(a) * 25650.0f;
    }
    if (IsChanged(kSustainMode)) {
        if (mParameters[kSustainMode].value <= 0.5f) {
            mVT1 = 2.699324131011963f;
            mVT2 = 3.126685857772827f;
            mOff1 = -2.6993231773376465f;
            mOff2 = -3.1266849040985107f;
        } else {
            mVT1 = 8.391209602355957f;
            mVT2 = 9.772188186645508f;
            mOff1 = -8.391209602355957f;
            mOff2 = -9.772188186645508f;
        }
        // The level functions read mOff1 and mOff2 besides the input voltage, so a result
        // remembered for the same input in the old mode would be wrong now.
        mLowLevel.Clear();
        mHighLevel.Clear();
    }
    return true;
}

int Pulser::SyncIndex(float x, float beatRate) const
{
    // 0.8791209 is 12 / 13.65, which maps the range onto indices 0 to 12. With x at 0 and the
    // offset knob at 0.5, 6.825 becomes 6, the rate of one pulse per beat.
    const float pos = Clamp(x * mAmount + mOffsetBase, 0.0f, 13.65f) * 0.8791209f;
    int j = static_cast<int>(std::lround(pos));
    j = j < 0 ? 0 : (j > kRateCount - 1 ? kRateCount - 1 : j);
    // Keeps the pulse rate at or below 40 per second where the table allows: at 6 beats per
    // second, rate 8 gives 48 and is lowered to 6, giving 36.
    while (j > 0 && beatRate * kRates[j] > 40.0f)
        --j;
    // Raises rates that are too slow: at 0.5 beats per second, index 0 climbs to index 4. A
    // stopped clock ends at the last index.
    while (j < kRateCount - 1 && beatRate * kRates[j] < 0.13657902f)
        ++j;
    return j;
}

bool Pulser::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1])
        return false;
    const auto input = [&](uint32_t c) -> const float* {
        return block.inputs && c < block.numInputs ? block.inputs[c] : nullptr;
    };
    const float* in0 = input(0);
    const float* in1 = input(1);
    const float* in2 = input(2);
    const float* in3 = input(3);
    float* out0 = block.outputs[0];
    float* out1 = block.outputs[1];

    // A tempo below zero or not a number counts as a stopped clock.
    const double tempo = std::isfinite(block.tempo) && block.tempo > 0.0f ? block.tempo : 0.0;
    const float beatRate = static_cast<float>(tempo / 60.0);
    const double step = tempo * mPositionStep;
    // While the transport plays, its position wins; otherwise the count continues one step after
    // the last frame, using the current tempo.
    if (block.playing && std::isfinite(block.position))
        mPosition = block.position;
    else
        mPosition = mPrevPosition + step;

    const int mode = static_cast<int>(mParameters[kMode].value);
    const int trigger = static_cast<int>(mParameters[kTrigger].value);
    // In these cases the second output carries the trigger event itself; in the others it carries
    // the comparator pulse.
    const bool eventOutput = mode == 0 || (mode == 2 && trigger == 1);
    // Starts the self-triggering loop when it is selected. The value serves the first frame only,
    // as the follower then overwrites mSelfLevel.
    if (mode == 1 && trigger == 1 && IsChanged(kTrigger))
        mSelfLevel = 15.0f;

    bool anyEvent = false;
    for (uint32_t i = 0; i < block.frames; ++i) {
        const float x = in3 ? in3[i] : 0.0f;
        float o = mPM * mPS + x * mGA + mGO;
        // WrightOmega solves the exponential node directly, without iteration. The new mPS is
        // needed for u below, while o must still come from the old one.
        mPS = mPeriodNode(o * mPA + mPB, WrightOmega) * mPK + o * mPL;
        float u = mPM * mPS - o + 0.1f;

        float v = 0.0f;
        bool event = false;
        if (mode == 0) {
            if (in2 && in2[i] != 0.0f) {
                v = 15.0f;
                event = true;
            }
        } else if (mode == 1) {
            v = trigger == 2 ? (in0 ? in0[i] : 0.0f) : (trigger == 1 ? mSelfLevel : (in1 ? in1[i] : 0.0f));
        } else {
            v = trigger == 2 ? (in0 ? in0[i] : 0.0f) : (trigger == 1 ? 0.0f : (in1 ? in1[i] : 0.0f));
            const int j = SyncIndex(x, beatRate);
            // No tempo (or less than the slowest rate can follow): the rate
            // is bounded from below so the period stays finite.
            const float d = beatRate * kRates[j] > 0.13657902f ? beatRate * kRates[j] : 0.13657902f;
            // Nine tenths of the pulse period in seconds, which the next line converts into the
            // control value that replaces the knob-derived u. At 2 pulses per second e is 0.45 and
            // u is about -1.41.
            const float e = 0.9f / d;
            u = ((40.136208f * e - 216.1411f) * e - 4.1398773f) / ((75.09912f * e + 111.139854f) * e + 1.0f);
            if (trigger == 1) {
                const double r = kRates[j];
                // A pulse falls where the scaled position enters a new whole number. At rate 0.5
                // this happens as the position reaches beat 2, then 4.
                if (std::trunc(r * mPosition) != std::trunc(r * mPrevPosition)) {
                    v = 15.0f;
                    event = true;
                }
            }
        }
        mPrevPosition = mPosition;
        mPosition += step;

        // Timing capacitor.
        const float r = mChargeRate(u, [this](float w) { return FastExp2(-4.4723544f * w) * mRExp + w * mRLin; });
        const float rUp = r + mRUp0;
        if (v >= mVT1) {
            // The floor of 1e-30 keeps the logarithm finite when the input sits exactly on the
            // threshold.
            const float lowD = mLowLevel(
                v, [this](float w) { return -0.2782573f - std::log(std::max(w + mOff1, 1e-30f)) * 0.0735707f; });
            const float highH =
                v >= mVT2 ? mHighLevel(v,
                                       [this](float w) {
                                           return -0.2782573f - std::log(std::max(w + mOff2, 1e-30f)) * 0.0735707f;
                                       })
                          : 1e6f;
            float phi = 1.0f;
            // phi is the part of the sample still to be simulated. Each crossing of a level
            // switches direction and spends the remainder there; eight passes bound the work when
            // the levels lie close together.
            for (int pass = 0; pass < 8 && phi > 0.0f; ++pass) {
                if (!mCharging) {
                    const float k = Clamp(phi * (r + mRDown) + mB, -13.0f, 13.0f);
                    if (k >= lowD) {
                        mB = k;
                        phi = 0.0f;
                    } else {
                        mCharging = true;
                        const float den = (mB - mLevelD) + lowD - k;
                        phi = den != 0.0f ? phi * (lowD - k) / den : 0.0f;
                        mB = lowD;
                    }
                } else {
                    const float k = Clamp(phi * rUp + mB, -13.0f, 13.0f);
                    if (k <= highH) {
                        mB = k;
                        phi = 0.0f;
                    } else {
                        mCharging = false;
                        // Linear interpolation against the previous sample's level. Starting 1
                        // below and ending 3 above leaves 3/4 of the step. After rest, mLevelH is
                        // 1e6, so almost nothing remains and mB lands practically on highH at
                        // once.
                        const float den = (mB - mLevelH) + highH - k;
                        phi = den != 0.0f ? phi * (highH - k) / den : 0.0f;
                        mB = highH;
                    }
                }
                mLevelD = lowD;
                mLevelH = highH;
                // Written as negations so that a NaN also ends the loop.
                if (!(phi > 0.0f) || !(phi <= 1.0f))
                    break;
            }
            mLevelD = lowD;
            mLevelH = highH;
        } else {
            mB = Clamp(mB + rUp, -13.0f, 13.0f);
            mCharging = true;
            mLevelD = mLevelH = 1e6f;
        }
        if (!std::isfinite(mB))
            mB = 13.0f;

        // Output stage.
        const float bs = mB * mO2;
        const float yo = mOutputNode((bs - mOS) * 13.592368f + mO4, WrightOmega);
        const float d = 0.0735707f * yo - bs + mO3;
        const float cv = Clamp(mOS + d + 12.503232f, -13.0f, 13.0f);
        // The state is built from the clipped cv, so it follows the limited output and not the
        // voltage beyond the rail.
        mOS = d - (cv - 12.503232f) * mO1;
        out0[i] = cv;

        // Comparator with hysteresis.
        const float y = cv * mCB + mCS;
        float gc = 0.0f, pulse = 0.0f;
        if (!mFlag) {
            // The pulse lasts one frame and comes on the falling crossing. Another needs y to
            // reach mCHi first.
            if (y <= mCLo) {
                mFlag = true;
                pulse = 15.0f;
                if (!eventOutput)
                    event = true;
            } else {
                gc = mCG;
            }
        } else if (y >= mCHi) {
            mFlag = false;
            gc = mCG;
        }
        mCS = cv * mCC + gc - mCS * mCA;

        // Self-trigger follower.
        const float yf = mFollower((pulse - mFS) * 13.592368f + mFB, WrightOmega);
        const float jf = 0.0735707f * yf + mFC;
        mSelfLevel = mFS + jf;
        mFS = jf - (mFS + jf) * mFA;

        // Lamp.
        float lamp = std::max(0.00215311f * cv - 0.005296651f, 0.0f) * 37.037037f;
        // The lamp rises at once and fades only on the way down. It lights above a cv of about
        // 2.46 and reaches about 0.84 at 13.
        if (lamp < mLamp)
            lamp = mLamp * mLB + lamp * mLA;
        mLamp = Clamp(lamp, 0.0f, 1.0f);

        out1[i] = eventOutput ? (event ? 15.0f : 0.0f) : pulse;
        anyEvent = anyEvent || event;
    }

    mParameters[kLedOut].value = mLamp;
    float status = 0.0f;
    // 0 means the output ended the block below 0.5, even if an event occurred; otherwise 2 marks
    // an event in this block and 1 none.
    if (block.frames > 0 && !(out0[block.frames - 1] < 0.5f))
        status = anyEvent ? 2.0f : 1.0f;
    mParameters[kOutTrigger].value = status;
    return true;
}

} // namespace Norvane::DovetailEngine
