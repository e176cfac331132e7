/*
 * Fetches the built-in spring impulse at the requested rate, reporting every handled failure as a
 * null pointer.
 */
#include "SpringResponse.h"

#include "SpringImpulse.h"

#include <cmath>
#include <new>

namespace Norvane::circuits {

std::shared_ptr<const SpringResponse> SpringResponseAt(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return nullptr;
    try {
        auto response = dsp::SharedResponse::At(SpringImpulse::kSamples, SpringImpulse::kLength, rate);
        // An empty response counts as failure, so a non-null result has samples.
        return response->samples.empty() ? nullptr : response;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace Norvane::circuits
