#pragma once
// One channel of a guitar amplifier's passive three-knob tone network
// (treble, mid, bass), a third-order analog response discretised with the
// bilinear transform (K = 2·rate) and run in transposed direct form II.
// The output carries a fixed make-up gain of 6. Real-time safe.

namespace Norvane::Brisant {

class ToneStack {
  public:
    ToneStack();

    // K = 2·rate; clears the state and recomputes from the stored controls.
    void SetSampleRate(float rate);
    // Each control 0..1 (clamped); each setter recomputes the coefficients.
    void SetTreble(float t);
    void SetMid(float m);
    void SetBass(float l);
    void Clear();
    // In place, n samples.
    void Process(float* buffer, int n);

    // The mid taper 10^((mid − 1)·3.5) that the network sees.
    double GetMidTaper() const { return mMidTaper; }
    double GetBilinearConstant() const { return mK; }
    // Digital coefficients, normalised by D0 (so D0 is 1).
    const double* GetNumerator() const { return mN; }
    const double* GetDenominator() const { return mD; }

  private:
    void Compute();

    double mK = 88200.0;
    double mTreble = 0.5, mMid = 0.5, mBass = 0.5;
    double mMidTaper = 0.0;
    double mN[4] = {};
    double mD[4] = {};
    double mS1 = 0, mS2 = 0, mS3 = 0;
};

} // namespace Norvane::Brisant
