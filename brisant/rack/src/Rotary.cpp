/*
 * Turns a stereo block into a rotary-speaker signal: both inputs are summed, two cascaded one-pole
 * filters take out the low band, and each band's level follows its own rotor. SetSampleRate
 * rescales words in the parameter block, which Process and Idle read afresh for each block. Both
 * run SettleSpeeds, then Turn, then EndTurn. Idle carries the rotors, filter memories and write
 * position on without audio, so that a later Process continues from there.
 */
#include "Rotary.h"

#include "KernelGlobals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Norvane::Reed {

namespace {

constexpr float kTwoPi = 6.28318530717959f;

void PutFloat(uint8_t* block, uint32_t word, float f)
{
    if (block)
        std::memcpy(block + 4 * word, &f, 4);
}

float Cube(float x)
{
    return x * x * x;
}

} // namespace

// When InitialiseCommon returns false, the rotors, memories and horn ring keep their state.
// Otherwise previousInverseRate goes to zero, so the next SetSampleRate records the rate without
// rescaling the words.
void Rotary::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return;
    previousInverseRate = 0.0f;
    u1 = u2 = 0.0f;
    hornSpeed = drumSpeed = drumPhase = 0.0f;
    hornPhase = 1.6f;
    std::fill(std::begin(horn), std::end(horn), 0.0f);
    hornWrite = 0;
    ch = cd = sh = sd = dch = dcd = dsh = dsd = 0.0f;
}

void Rotary::SetSampleRate(KernelGlobals* globals)
{
    if (!globals || !(globals->sampleRate > 0.0f))
        return;
    const float inverse = 1.0f / globals->sampleRate;
    if (previousInverseRate > 0.0f) {
        // q is the old rate over the new one. From 44100 to 88200 Hz it is 0.5: a block then lasts
        // half as long, so a momentum of 0.81 becomes 0.9 (two steps of 0.9 make 0.81), and the
        // speeds in radians per sample halve.
        const float q = inverse / previousInverseRate;
        PutFloat(block, 7, std::pow(BlockFloat(block, 7), q));
        PutFloat(block, 8, std::pow(BlockFloat(block, 8), q));
        PutFloat(block, 5, q * BlockFloat(block, 5));
        PutFloat(block, 6, q * BlockFloat(block, 6));
    }
    const float control = BlockFloat(block, 15);
    PutFloat(block, 14, control * control * globals->sampleRate / 760.0f);
    previousInverseRate = inverse;
}

void Rotary::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR)
        return;
    if (!inL || !inR) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    const float crossover = BlockFloat(block, 4);
    const float lowMomentum = BlockFloat(block, 7);
    const float highMomentum = BlockFloat(block, 8);
    const float gain = BlockFloat(block, 9);
    const float lowWidth = BlockFloat(block, 10);
    const float highWidth = BlockFloat(block, 11);
    const float lowLevel = BlockFloat(block, 12);
    const float highLevel = BlockFloat(block, 13);
    // Bounded so the read stays inside the ring at every rate.
    const float depth = std::clamp(BlockFloat(block, 14), 0.0f, kMaxDepth);
    // Turn computes momentum * speed + td, which comes to rest at the target only because the
    // target is scaled by one minus the momentum here.
    const float td = BlockFloat(block, 5) * (1.0f - lowMomentum);
    const float th = BlockFloat(block, 6) * (1.0f - highMomentum);
    SettleSpeeds();

    ch = Cube(std::cos(hornPhase));
    cd = std::cos(drumPhase);
    sh = std::sin(hornPhase);
    sd = std::sin(drumPhase);
    int n = 0;
    float a1 = u1, a2 = u2;
    for (int i = 0; i < kRackFrames; ++i) {
        const float a = inL[i] + inR[i];
        if (n > 0) {
            --n;
        } else {
            Turn(lowMomentum, highMomentum, td, th);
            // The rotor curves are followed in straight lines over 32 frames, which saves
            // trigonometry in each frame. The next block starts from exact values again, so
            // rounding does not build up.
            dch = (Cube(std::cos(hornPhase + 32.0f * hornSpeed)) - ch) / 32.0f;
            dcd = (std::cos(drumPhase + 32.0f * drumSpeed) - cd) / 32.0f;
            dsh = (std::sin(hornPhase + 32.0f * hornSpeed) - sh) / 32.0f;
            dsd = (std::sin(drumPhase + 32.0f * drumSpeed) - sd) / 32.0f;
            n = 32;
        }
        a1 = crossover * (a1 - a) + a;
        a2 = crossover * (a2 - a1) + a1;
        float h = (gain - highLevel * ch) * (a - a2);
        const float l = (gain - lowLevel * cd) * a2;

        if (--hornWrite < 0)
            hornWrite = kHornLength - 1;
        // The write position moves downwards, so adding to it reaches older samples. With ch
        // between -1 and 1 the delay runs from 0 to twice the depth, at most 1020 samples, so one
        // subtraction is enough to wrap. At write position 1000, depth 58 and ch 0.5, r is 1087
        // and j wraps to 63.
        const float r = static_cast<float>(hornWrite) + depth * (1.0f + ch);
        int32_t j = static_cast<int32_t>(r);
        const float f = r - static_cast<float>(j);
        int32_t j2 = j + 1;
        if (j >= kHornLength)
            j -= kHornLength;
        if (j2 >= kHornLength)
            j2 -= kHornLength;
        // Written before the read, because at a delay of zero the read lands on this very sample.
        horn[hornWrite] = h;
        h += horn[j] + f * (horn[j2] - horn[j]);

        outL[i] = l + h + h * highWidth * sh - l * lowWidth * sd;
        outR[i] = l + h + l * lowWidth * sd - h * highWidth * sh;
        ch += dch;
        cd += dcd;
        sh += dsh;
        sd += dsd;
    }
    EndTurn(n);
    // Flushing tiny memories avoids slow denormal arithmetic and lets Idle take its short path.
    u1 = std::fabs(a1) > 1e-10f ? a1 : 0.0f;
    u2 = std::fabs(a2) > 1e-10f ? a2 : 0.0f;
}

void Rotary::SettleSpeeds()
{
    if (!settle)
        return;
    // The rotors at the speeds their momentum brings them to.
    drumSpeed = BlockFloat(block, 5);
    hornSpeed = BlockFloat(block, 6);
    settle = false;
}

void Rotary::Turn(float lowMomentum, float highMomentum, float td, float th)
{
    drumSpeed = lowMomentum * drumSpeed + td;
    hornSpeed = highMomentum * hornSpeed + th;
    drumPhase += 32.0f * drumSpeed;
    hornPhase += 32.0f * hornSpeed;
}

void Rotary::EndTurn(int rest)
{
    drumPhase = std::fmod(drumPhase + static_cast<float>(32 - rest) * drumSpeed, kTwoPi);
    hornPhase = std::fmod(hornPhase + static_cast<float>(32 - rest) * hornSpeed, kTwoPi);
}

void Rotary::Idle()
{
    const float crossover = BlockFloat(block, 4);
    const float lowMomentum = BlockFloat(block, 7);
    const float highMomentum = BlockFloat(block, 8);
    SettleSpeeds();
    // As a processed block: one turn at its first frame, 31 frames left to count.
    Turn(lowMomentum, highMomentum, BlockFloat(block, 5) * (1.0f - lowMomentum),
         BlockFloat(block, 6) * (1.0f - highMomentum));
    EndTurn(1);
    // Crossover memories at zero stay at zero over the block: only the
    // horn's write position moves, by the block's frames.
    static_assert(kHornLength >= kRackFrames);
    if (u1 == 0.0f && u2 == 0.0f && hornWrite >= 0 && hornWrite < kHornLength) {
        u1 = u2 = 0.0f;
        // From 10, with 32 frames a block, this gives 1002, as would 32 single steps down with the
        // wrap.
        hornWrite = hornWrite >= kRackFrames ? hornWrite - kRackFrames : hornWrite + kHornLength - kRackFrames;
        return;
    }
    float a1 = u1, a2 = u2;
    for (int i = 0; i < kRackFrames; ++i) {
        a1 = crossover * a1;
        a2 = crossover * (a2 - a1) + a1;
        if (--hornWrite < 0)
            hornWrite = kHornLength - 1;
    }
    u1 = std::fabs(a1) > 1e-10f ? a1 : 0.0f;
    u2 = std::fabs(a2) > 1e-10f ? a2 : 0.0f;
}

} // namespace Norvane::Reed
