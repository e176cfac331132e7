// The partial oscillators: a carrier and a modulator phase reading single-cycle
// tables, the modulator's wave scaled by the index added to the carrier's
// phase, the carrier's wave scaled by the two gains added into the mix ring.
#pragma once

#include "TyndalWaveTables.h"

#include <cstdint>

namespace Tyndal {

struct TyndalOscillator {
    const float* pitchTerms[2] = {nullptr, nullptr}; // timbre and partial chorus terms (pitch units)
    float carrierBaseInc = 0.0f, modulatorBaseInc = 0.0f;
    float carrierInc = 0.0f, modulatorInc = 0.0f;
    float carrierPhase = 0.0f, modulatorPhase = 0.0f;
    float captureCarrierPhase = 0.0f, captureModulatorPhase = 0.0f;
    TyndalTableGeometry carrierGeom, modulatorGeom;
};

// Everything one span of one oscillator reads: tables, ramps and the ring.
struct TyndalSpan {
    int k = 0;
    float* left = nullptr;  // ring cells of the span
    float* right = nullptr;
    float gL = 0.0f, gR = 0.0f, dgL = 0.0f, dgR = 0.0f;
    float index = 0.0f, dIndex = 0.0f;
    // Current frame (A) and, during a splice, the incoming one (B), with weights.
    const float* carrierA = nullptr;
    const float* carrierB = nullptr;
    const float* modulatorA = nullptr;
    const float* modulatorB = nullptr;
    float wA = 1.0f, wB = 0.0f, dwA = 0.0f, dwB = 0.0f;
    int32_t carrierMask = 0, modulatorMask = 0;
    float carrierLength = 0.0f, modulatorLength = 0.0f;
    float deviation = 0.0f; // 3.90625 x carrier length
    bool interpolate = false;
    // A table transition: the pending set's tables, blended by the ring's weights.
    const float* transition = nullptr; // weights for the span's samples
    bool carrierTransition = false, modulatorTransition = false;
    const float* newCarrierA = nullptr;
    const float* newCarrierB = nullptr;
    const float* newModulatorA = nullptr;
    const float* newModulatorB = nullptr;
    int32_t newCarrierMask = 0, newModulatorMask = 0;
    float newCarrierScale = 1.0f, newModulatorScale = 1.0f; // new length / old length
};

// Runs one oscillator over a span.
void RenderOscillatorSpan(TyndalOscillator& o, const TyndalSpan& s);

} // namespace Tyndal
