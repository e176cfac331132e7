#pragma once
// The kernel's exponential segment: a phase that covers a fixed fraction of
// its remaining distance to 1 every block, normalised so that the segment is
// complete once the phase reaches 1 - e^-k. The curvature k bends the path
// (near 1 almost straight, at 10 steep first and flat at the end) while the
// duration stays about r * k blocks.

#include <cmath>

namespace Norvane::Quillon::Modules {

struct ExpSegment {
    float phase = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    float normaliser = 1.0f;
    float step = 1.0f;
    float curvature = 0.0f; // the k the normaliser was computed for

    void Start(float from, float to, float r, float k)
    {
        end = to;
        Retune(r, k);
        start = from;
    }
    void Retune(float r, float k)
    {
        step = r >= 1.0f ? 1.0f / r : 1.0f;
        if (k != curvature || normaliser == 1.0f) {
            normaliser = 1.0f / (1.0f - std::exp(-k));
            curvature = k;
        }
    }
    float Step()
    {
        volatile float p = phase + (1.0f - phase) * step + 1e-25f;
        phase = p - 1e-25f;
        const float a = phase * normaliser;
        if (a >= 1.0f)
            return end;
        if (start < end)
            return start + (end - start) * a;
        return end + (start - end) * (1.0f - a);
    }
    bool Complete() const { return normaliser * phase >= 1.0f; }
};

} // namespace Norvane::Quillon::Modules
