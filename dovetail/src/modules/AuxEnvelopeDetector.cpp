/*
 * Follows the level of the first input, one frame at a time. OnPrepare turns the sample rate into
 * network coefficients; OnProcess solves the rectifier, then passes its result through two filter
 * stages whose state sits in three memories. OnReset empties the memories but keeps the
 * coefficients, so OnPrepare has to run before the first block.
 */
#include "modules/AuxEnvelopeDetector.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

AuxEnvelopeDetector::AuxEnvelopeDetector() : UnitModule("AuxPreAmp", 1, 1, Slots{}) {}

bool AuxEnvelopeDetector::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void AuxEnvelopeDetector::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    // The output stage built on this has a time constant of 47 ms and a gain of 2 at DC.
    const double a = 1.0 / (0.094 * fs + 1.0);
    mDB = 2.0 * a;
    mDA = (1.0 - 0.094 * fs) * a;
    const double b = 1.88e-7 * fs * fs;
    mDD = (1e-5 - b) * 2.0 * a;
    const double cq = b + 1e-5;
    mDC = (cq + 3.14e-6 * fs) * a;
    mDE = (cq - 3.14e-6 * fs) * a;
    mE = 1.0 / mDC;
    mDF = 4.1129526e-9 * mE + 0.045553185;
    mDH = -5.04e-9 * mE;
    mDG = 0.045552 / (470.0 * mDC + 1.0);
    mDI = std::log(5.532139e-8 * mE + 2.6001053e-5) + 1.1064278e-7 * mE + 2.6001053e-5;
}

void AuxEnvelopeDetector::OnReset()
{
    mS1 = mS2 = mS3 = 0.0;
}

bool AuxEnvelopeDetector::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return true;
    float* out = block.outputs[0];
    const float* in = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    for (uint32_t i = 0; i < block.frames; ++i) {
        // A missing input counts as silence, so the envelope still decays.
        const double x = in ? 5.0 * in[i] : 0.0;
        const double d = mS1 * mE;
        const double sigma = x > d + mDF ? 1.0 : (x == d + mDF ? 0.0 : -1.0);
        double cv = (sigma * x + d) * 21.95293291183702 + mDI;
        cv = std::max(cv, 0.0) * mDG - d + mDH;
        const double a = cv * mDC + mS1;
        // This reads the previous frame's mS2, so it must come before mS2 is renewed.
        mS1 = cv * mDD - mDB * a + mS2;
        mS2 = cv * mDE - mDA * a;
        const double y = std::clamp(mDB * cv + mS3, -13.0, 13.0);
        // Fed with the clamped y, so the memory does not wind up at the rail.
        mS3 = mDB * cv - mDA * y;
        out[i] = static_cast<float>(y);
    }
    return true;
}

} // namespace Norvane::DovetailEngine
