#pragma once
// The knob curves. Each maps a position p (0 to 1) to a value v and back, in
// single precision. The factory in PotardMappingUtils creates them by text.
#include "math/mapping/IPotardMapping.h"

#include <atomic>
#include <utility>
#include <vector>

namespace Norvane::MappingTools {

// v = p
class LinearPotardMapping : public IPotardMapping {
public:
    explicit LinearPotardMapping(std::string name) : IPotardMapping(std::move(name)) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
};

// v = p^a
class PolynomialPotardMapping : public IPotardMapping {
public:
    PolynomialPotardMapping(std::string name, float exponent);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

protected:
    float mExponent;
};

// v = 1 - (1 - p)^a
class InvPolynomialPotardMapping : public IPotardMapping {
public:
    InvPolynomialPotardMapping(std::string name, float exponent);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

protected:
    float mExponent;
};

// v = (e^(a p) - 1) k with k = 1 / (e^a - 1)
class ExponentialPotardMapping : public IPotardMapping {
public:
    ExponentialPotardMapping(std::string name, float exponent);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

protected:
    float mExponent;
    float mK;
};

// Two exponential halves, point-symmetric about (0.5, 0.5).
class BipolarExpPotardMapping : public ExponentialPotardMapping {
public:
    BipolarExpPotardMapping(std::string name, float exponent) : ExponentialPotardMapping(std::move(name), exponent) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
};

// v = 0.5 + 0.5 sign(x) |x|^a with x = 2p - 1
class BipolarPolynomialPotardMapping : public IPotardMapping {
public:
    BipolarPolynomialPotardMapping(std::string name, float exponent);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

protected:
    float mExponent;
};

// v = 1 - (1 - p)^a, inverted through the exponential and logarithm.
class InvPowPotardMapping : public IPotardMapping {
public:
    InvPowPotardMapping(std::string name, float exponent);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

protected:
    float mExponent;
};

// Two power curves meeting at the centre z, which maps to itself.
class BipolarVariableCenterInvPowPotardMapping : public InvPowPotardMapping {
public:
    BipolarVariableCenterInvPowPotardMapping(std::string name, float exponent, float centre);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

protected:
    float mCentre;
};

// Audio-taper knob: a fifth-degree polynomial, increasing on [0, 1].
class PotAMapping : public IPotardMapping {
public:
    explicit PotAMapping(std::string name) : IPotardMapping(std::move(name)) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
};

// Envelope times in milliseconds, 11 to 40000, interpolated in a 21-point table.
class EnveloppeTimeMapping : public IPotardMapping {
public:
    explicit EnveloppeTimeMapping(std::string name) : IPotardMapping(std::move(name)) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
};

// Mixer times in milliseconds, 0 to 40525, interpolated in a 10-point table.
class MixerTimeMapping : public IPotardMapping {
public:
    explicit MixerTimeMapping(std::string name) : IPotardMapping(std::move(name)) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
};

// The free time of the send buses' delay in milliseconds. The delay counts it
// in samples of the rate it runs at (400 to 44100, interpolated in a 9-point
// table), so the milliseconds follow that rate: 44.1 kHz until SetSampleRate
// tells another. The curve gives the value itself (no range to scale into).
// Owners that know their running rate hold a curve of their own; any thread
// may read it while the rate changes.
class DelaySampleTimeMapping : public IPotardMapping {
public:
    static constexpr const char* kName = "DelaySampleTime";
    explicit DelaySampleTimeMapping(std::string name = kName) : IPotardMapping(std::move(name)) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
    bool IsAbsolute() const override { return true; }
    // A rate that is not above 0 (or not a number) is ignored.
    void SetSampleRate(float sampleRate);
    float SampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }

private:
    std::atomic<float> mSampleRate{44100.0f};
};

// Meter scale. The value v stands for the gain 10^(-3v) (v = 1 is -60 dB);
// the position is 1 minus the meter fraction of a piecewise-logarithmic scale
// (position 0 at 0 dB, position 1 at -70 dB and below).
class VuMeterMapping : public IPotardMapping {
public:
    explicit VuMeterMapping(std::string name) : IPotardMapping(std::move(name)) {}
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
};

// A staircase of n equal steps: v = trunc(n p) / n, 1 at p = 1. A label over
// lo..hi with n = hi - lo shows the whole number lo + trunc(n p) that an
// engine truncating its position reads.
class StepsPotardMapping : public IPotardMapping {
public:
    // Throws CException for a count below 1 or not a whole number.
    StepsPotardMapping(std::string name, float count);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

private:
    float mCount;
};

// A curve through (position, value) points, straight between them: the value
// itself, in the owner's unit (no range to scale into). Written
// "Segments(p0:v0;p1:v1;...)" with the positions rising from 0 to 1. The
// values may turn back (an engine's curve may); the inverse then gives the
// first position that reaches the value.
class SegmentsPotardMapping : public IPotardMapping {
public:
    // Throws CException for fewer than two points, a point that does not
    // read as two numbers, or positions that do not rise from 0 to 1.
    explicit SegmentsPotardMapping(std::string name);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
    bool IsAbsolute() const override { return true; }

private:
    std::vector<std::pair<float, float>> mPoints;
};

} // namespace Norvane::MappingTools
