/*
 * Produces the envelope by integrating mAmp between -13 and 13 and sending out a filtered, clipped
 * copy. Each frame OnProcess turns the gate source into a short trigger and a held gate, tries
 * candidate slopes until one agrees with the level it yields, and stores charge, node and level
 * for the next frame. The result also drives the lamp and a two-threshold switch whose pulse feeds
 * mSelfLevel, the gate source of mode 0 one frame later. OnReset uses coefficients from
 * PrepareGateStages, so it must follow OnPrepare.
 */
#include "modules/EnvelopeGenerator.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

EnvelopeGenerator::EnvelopeGenerator()
    : UnitModule("EnvelopeGenerator", 3, 1,
                 Slots{LinearSlot("Attack", 0.0f, 1.0f), LinearSlot("AttackModulation", -1.0f, 1.0f),
                       LinearSlot("Sustain", 0.0f, 1.0f), LinearSlot("SustainModulation", -1.0f, 1.0f),
                       LinearSlot("Decay", 0.0f, 1.0f), LinearSlot("DecayModulation", -1.0f, 1.0f),
                       SteppedSlot("Trigger", 3), SteppedSlot("Mode", 3), LinearSlot("LedOut", 0.0f, 1.0f)})
{
}


void EnvelopeGenerator::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    const double t = 1.0 / fs;
    // Multiplied by mNQ, which is -1e10 / fs, these move the node by -15 and +15 at every sample
    // rate.
    mQUp = static_cast<float>(1.5e-9 * fs);
    mQDown = static_cast<float>(-1.5e-9 * fs);
    const double a = 1.0 / (0.00216 * fs + 1.0);
    mGA = static_cast<float>(a);
    mGB = static_cast<float>((1.0 - 0.00216 * fs) * a);
    mNQ = static_cast<float>(-1e10 * t);
    mNV = static_cast<float>(-289888.7 * t);
    const double b = 1.0 / (1.0 + 289888.7 * t * 0.9380796);
    mNS = static_cast<float>(0.9380796 * b);
    mNL = static_cast<float>(std::log(0.0004502782 * b));
    mALo = static_cast<float>(1.7424762 * t);
    mAHi = static_cast<float>(-1.4449803 * t);
    mAN = static_cast<float>(-2066.1157 * t);
    mAD = static_cast<float>(2197.8833 * t);
    const double e = 1.0 / (0.000120119614 * fs + 1.0);
    mUA = static_cast<float>((1.0 - 0.000120119614 * fs) * e);
    mUB = static_cast<float>((6.3614534e-5 * fs + 1.0436069) * e);
    mUC = static_cast<float>((1.0436069 - 6.3614534e-5 * fs) * e);
    PrepareGateStages(fs);
}

void EnvelopeGenerator::OnReset()
{
    mLS = 0.0f;
    mCharge = 0.0f;
    mNode = 0.27644593f;
    mAmp = -13.0f;
    mAttack = true;
    mTriggerFlag = mGateFlag = false;
    mLamp = 0.0f;
    mFlag = true;
    mUS = -13.0f * mUC + 13.566889f * mUA;
    mSelfLevel = 0.14590616f;
    mFS = 0.0f;
    mCS = (mCC * 0.084230915f + mCG) / (mCA + 1.0f);
    // The cached voltages depend on mNL, which changes with the sample rate.
    for (Memo& m : mDiodes)
        m.Clear();
    mFollower.Clear();
}

bool EnvelopeGenerator::UpdateParameters(dsp::BlockContext&)
{
    // Positions 0, 0.5 and 1 give 0, 5.625e-5 and 1.125e-4.
    const auto conductance = [](float a) {
        const float beta = 0.41666666f * a * (1.0f - a);
        return (beta + a) * 1.125e-4f / (2.0f * beta + 1.0f);
    };
    const auto knob = [&](uint32_t k, uint32_t mod) {
        return Clamp(mParameters[k].value + mParameters[mod].value, 0.0f, 1.0f);
    };
    if (IsChanged(kMode))
        mGateThreshold = mParameters[kMode].value == 2.0f ? 3.080147f : 8.8375f;
    if (IsChanged(kAttack) || IsChanged(kAttackModulation))
        mGAtt = conductance(knob(kAttack, kAttackModulation));
    // The offset keeps the conductance above zero: position 0 enters as 0.071 and gives about
    // 1.05e-5, so the level cannot stall between the two thresholds. Decay does likewise with
    // 0.087.
    if (IsChanged(kSustain) || IsChanged(kSustainModulation))
        mGSus = conductance(knob(kSustain, kSustainModulation) * 0.929f + 0.071f);
    if (IsChanged(kDecay) || IsChanged(kDecayModulation))
        mGDec = conductance(knob(kDecay, kDecayModulation) * 0.913f + 0.087f);
    return true;
}

// Explicit solution through the Wright omega function, mirrored so that the result is odd in v.
float EnvelopeGenerator::Diode(float y, Memo& memo) const
{
    return memo(y, [this](float v) {
        return v > 0.0f ? v - WrightOmega(2.4f * v + mNL) * 0.41666666f : v + WrightOmega(mNL - 2.4f * v) * 0.41666666f;
    });
}

// Leaves the state untouched, so OnProcess can discard a candidate and try another. A positive
// delta lowers the node, as mNQ is negative, and thereby raises the level.
EnvelopeGenerator::Solved EnvelopeGenerator::Solve(float delta, float e, Memo& memo) const
{
    const float x = (mCharge + delta) * mNQ + mNode;
    const float vd = Diode(x * mNS, memo);
    const float vn = vd * mNV + x;
    return {Clamp(mAN * vn + mAD * vd + mAmp + e, -13.0f, 13.0f), vn};
}

bool EnvelopeGenerator::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return false;
    const int mode = static_cast<int>(mParameters[kMode].value);
    // Trigger runs against the input order: 0 reads input 2 and 2 reads input 0.
    int gateInput = 2 - static_cast<int>(mParameters[kTrigger].value);
    gateInput = gateInput < 0 ? 0 : (gateInput > 2 ? 2 : gateInput);
    const float* in = block.inputs && static_cast<uint32_t>(gateInput) < block.numInputs ? block.inputs[gateInput]
                                                                                         : nullptr;
    // Entering mode 0 needs a first gate, and 15 exceeds the threshold of 8.8375. Later gates come
    // from the pulse at the end of each cycle.
    if (mode == 0 && IsChanged(kMode))
        mSelfLevel = 15.0f;
    float* out = block.outputs[0];
    constexpr float kTop = 8.716666f, kSustainLevel = 1.95f;

    for (uint32_t i = 0; i < block.frames; ++i) {
        const float source = mode == 0 ? mSelfLevel : (in ? in[i] : 0.0f);
        const float gate = source > mGateThreshold ? 15.0f : 0.0f;

        const float b = gate * mGA;
        const float cl = b + mLS;
        mLS = b - cl * mGB;
        // When the gate steps from 0 to 15, edge starts near 13.8 and decays with a 1.08 ms time
        // constant, so the trigger lasts roughly 0.8 ms. Adding cl back gives a level that holds
        // as long as the gate.
        const float edge = 0.9259259f * (gate - cl);
        mTriggerFlag = edge > (mTriggerFlag ? 6.75f : 8.25f);
        mGateFlag = edge + cl > (mGateFlag ? 6.75f : 8.25f);

        Solved taken{};
        float charge = 0.0f;
        // mAttack is false while the level rises and true while it falls or rests. This branch
        // handles the rise: it turns to falling only if the first candidate reaches kTop without a
        // trigger.
        if (mTriggerFlag || !mAttack) {
            const bool fired = mTriggerFlag;
            mAttack = !fired;
            taken = Solve(fired ? 0.0f : -mGSus, mAHi, mDiodes[0]);
            // Written as a negation so that a NaN also moves on to the next candidate.
            if (!(taken.out >= kTop)) {
                mAttack = false;
                taken = Solve(mGSus, mALo, mDiodes[1]);
                if (!(taken.out >= kSustainLevel)) {
                    taken = Solve(mQUp + mGAtt, mALo, mDiodes[2]);
                    // In the next frame this cancels mQUp if the level is still low, so the 15 V
                    // step acts only on entering and leaving the region below kSustainLevel.
                    charge = mQDown;
                }
            }
        } else {
            // Both candidates share one diode solve, because only their slope term differs.
            const float x = (mCharge - mGSus) * mNQ + mNode;
            const float vd = Diode(x * mNS, mDiodes[4]);
            const float vn = vd * mNV + x;
            const float base = mAD * vd + mAN * vn + mAmp;
            taken = {Clamp(base + mAHi, -13.0f, 13.0f), vn};
            if (!(taken.out >= kTop)) {
                taken.out = Clamp(base + mALo, -13.0f, 13.0f);
                // A held gate sends the next frame back to rising, which keeps the level near kTop
                // until release.
                if (mGateFlag)
                    mAttack = false;
                if (!(taken.out >= kSustainLevel)) {
                    taken = Solve(mGateFlag ? mQUp : mQUp - mGDec, mALo, mDiodes[3]);
                    charge = mQDown;
                }
            }
        }
        mCharge = charge;
        mAmp = std::isfinite(taken.out) ? taken.out : -13.0f;
        mNode = std::isfinite(taken.vn) ? taken.vn : 0.27644593f;

        // In steady state o is clipped at 13 once mAmp passes about -0.87, so the output stays at
        // 11 while mAmp travels further up and back.
        const float o = Clamp(mAmp * mUB + mUS + 13.904527f, -13.0f, 13.0f);
        mUS = mAmp * mUC - (o - 13.904527f) * mUA;

        float lamp = std::max(0.00215311f * o - 0.005296651f, 0.0f) * 37.037037f;
        if (lamp < mLamp)
            lamp = mLamp * mLB + lamp * mLA;
        mLamp = Clamp(lamp, 0.0f, 1.0f);

        const float y = o * mCB + mCS;
        float gc = 0.0f, pulse = 0.0f;
        if (!mFlag) {
            // The pulse lasts one frame and needs y to have reached mCHi first, so it marks the
            // fall of an envelope and not its idle state.
            if (y <= mCLo) {
                mFlag = true;
                pulse = 15.0f;
            } else {
                gc = mCG;
            }
        } else if (y >= mCHi) {
            mFlag = false;
            gc = mCG;
        }
        mCS = o * mCC + gc - mCS * mCA;
        const float yf = mFollower((pulse - mFS) * 13.592368f + mFB, WrightOmega);
        const float jf = 0.0735707f * yf + mFC;
        mSelfLevel = mFS + jf;
        mFS = jf - (mFS + jf) * mFA;

        out[i] = 0.89841056f * o - 0.6793371f;
    }
    mParameters[kLedOut].value = mLamp;
    return true;
}

} // namespace Norvane::DovetailEngine
