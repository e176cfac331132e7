#pragma once
// The spring impulse at one sample rate, resampled (gain 44100/fs, length
// round(fs/44100 · 143995)) and partitioned for the convolver. Built off the
// audio thread, once per process and rate, and shared by every amp at that rate.
#include "reverb/SharedResponse.h"

#include <memory>

namespace Norvane::circuits {

using SpringResponse = dsp::SharedResponse;

// Null when the rate is invalid or the response cannot be built (memory).
// Allocates and locks: never call it from the audio thread.
std::shared_ptr<const SpringResponse> SpringResponseAt(double rate);

} // namespace Norvane::circuits
