/*
 * Combines a destination's base value with its modulation routes, and computes how strongly a key
 * sounds within a window. Each usable route yields a depth times a source value, which is gathered
 * by style into a scaling sum, an offset sum or a product, and these are joined once at the end.
 */
#include "TyndalRoutes.h"

#include <cmath>

namespace Tyndal {

float EvaluateRoutes(const TyndalRoute* routes, int count, const TyndalRouteSources& sources, float base, float scale,
                     float limit, bool bipolar)
{
    float e = 1.0f, d = 0.0f, total = 0.0f, sum = 0.0f, product = 1.0f;
    int applied = 0;
    for (int r = 0; r < count; ++r) {
        const TyndalRoute& route = routes[r];
        if (route.source < 0 || route.source >= kRouteSources || route.amount == nullptr)
            continue;
        if ((route.source <= kSourceCrossfade && !sources.partialVoice) ||
            (route.source >= kSourceVelocity && route.source <= kSourcePolyPressure && !sources.voice))
            continue;
        float g = sources.values[route.source];
        float h = (LoadValue(*route.amount) - 0.5f) * 2.0f;
        if (route.source == kSourceBend) {
            g = (g - 0.5f) * 2.0f;
            // A unipolar destination has the bend's sign moved into the depth, so only an offset
            // route can still pull downwards.
            if (!bipolar) {
                if (g < 0.0f) {
                    g = -g;
                    h = -h;
                }
                if (h < 0.0f && route.style != 1)
                    h = -h;
            }
        } else if (!bipolar && h < 0.0f && route.style != 1) {
            // Negative depth inverts the source: depth -0.5 with source 0.2 becomes 0.5 * 0.8 =
            // 0.4.
            h = -h;
            g = 1.0f - g;
        }
        ++applied;
        float m = route.curve == 1 ? h * std::fabs(h) : route.curve == 2 ? h * h * h : h;
        m *= g;
        switch (route.style) {
        case 0:
            e = 0.0f;
            total += m;
            break;
        case 1:
            d = 1.0f;
            sum += m;
            break;
        default:
            d = 1.0f;
            product *= m;
            break;
        }
    }
    // Without a route that applies the destination keeps its base value.
    if (applied == 0)
        return base;
    // Any scaling route replaces the plain base (e is 0), while offsets or products alone keep it.
    // Base 10 with one scaling route of 0.25 gives 2.5.
    float result = ((e * d + total) * base + sum * scale) * product;
    if (limit != 0.0f) {
        // The negated test also turns NaN into 0.
        if (!(result > 0.0f))
            result = 0.0f;
        else if (result > limit)
            result = limit;
    }
    return result;
}

float WindowFactor(int key, const TyndalKeyWindow& w)
{
    if (key < w.in)
        return key < w.start ? 0.0f : static_cast<float>(key - w.start + 1) * w.inSlope;
    if (key > w.out)
        return key > w.end ? 0.0f : 1.0f - static_cast<float>(key - w.out) * w.outSlope;
    return 1.0f;
}

} // namespace Tyndal
