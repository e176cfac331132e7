/*
 * Convolves one channel with a symmetric nine-tap filter, keeping the last eight inputs in a ring.
 * The output lags the input by four samples while on and by none while off.
 */
#include "CorrectionFilter.h"

#include <algorithm>

namespace Norvane::dsp {

int32_t CorrectionFilter::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    const bool on = *mSwitch >= 0.5f;
    if (on && !mOn) {
        // The history is not fed while the filter is off, so old samples would otherwise sound at
        // switch-on.
        std::fill(std::begin(mHistory), std::end(mHistory), 0.0f);
        mPosition = 0;
    }
    mOn = on;
    const float* in = inputs[0];
    float* out = outputs[0];
    const int32_t frames = info.frames;
    if (!on) {
        if (in != out)
            std::copy(in, in + frames, out);
        return 0;
    }
    constexpr float c0 = 2.2223659f, c1 = -0.8253973f, c2 = 0.2597721f, c3 = -0.05980679f, c4 = 0.014249048f;
    float* h = mHistory;
    uint32_t j = mPosition;
    for (int32_t n = 0; n < frames; ++n) {
        const float x = in[n];
        const float y = c4 * (x + h[j]) + c3 * (h[(j + 1) & 7] + h[(j + 7) & 7]) +
                        c2 * (h[(j + 2) & 7] + h[(j + 6) & 7]) + c1 * (h[(j + 3) & 7] + h[(j + 5) & 7]) +
                        c0 * h[(j + 4) & 7];
        // h[j] holds the oldest input, the ninth tap, so it may be overwritten only after y is
        // computed.
        h[j] = x;
        j = (j + 1) & 7;
        out[n] = y;
    }
    mPosition = j;
    return 0;
}

} // namespace Norvane::dsp
