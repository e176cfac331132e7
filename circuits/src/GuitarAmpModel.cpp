/*
 * Simulates a guitar amplifier one sample at a time, from the guitar signal to the sound at a
 * microphone. Process cuts time into blocks of kBlockLength samples; at each block start it slews
 * the controls, rebuilds the coefficients they touch and runs the spring convolver, and then
 * Sample carries each input through three triode stages, tone stack, reverb mix, tremolo, power
 * section, loudspeaker and microphone paths. The circuits are solved with trapezoidal companions,
 * so a capacitor or coil becomes a resistance that depends on the sample rate plus one stored
 * state. SetSampleRate must therefore rebuild each such constant before the parameter update that
 * builds on them. Reset copies in an operating point that an unpowered twin settled to once per
 * process, so a new model sounds at once.
 */
#include "GuitarAmpModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::circuits {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Triode law constants: I = G·X² with X = Vp + mu·Vg − (mu + 1)·Vk + x0.
constexpr double kG = 5.4982003e-8;
// The constants below depend on each other and must change together: kMk is kMu + 1, kAg is
// 2·kG·kMu, kAk is 2·kG·kMk and kA0 is 2·kG·x0, which puts x0 near 92.2 V.
constexpr double kMu = 97.87089;
constexpr double kMk = 98.87089;
constexpr double kAg = 1.07622745e-5;
constexpr double kAk = 1.0872239e-5;
constexpr double kA0 = 1.0137966e-5;
constexpr double kCathodeCap = 25e-6;
// One cathode resistor per triode stage, in signal order.
constexpr double kCathodeR[3] = {1500.0, 820.0, 820.0};

// Loudspeaker and microphone geometry.
constexpr double kSoundSpeed = 346.13;
constexpr double kPiston = 0.12500332;
// The rate whose samples the direct microphone path's gain was set for.
constexpr float kDirectGainRate = 48000.0f;

double CornerFrequency(double offset)
{
    // The sine is offset / sqrt(offset² + kPiston²), so a larger offset lowers the corner: 0.075
    // gives about 5382 Hz and 0.25 about 3096 Hz. The offset must not be 0, which would divide by
    // zero.
    return kSoundSpeed / (std::sin(std::atan2(offset, kPiston)) * kPiston);
}

// The index is shared with kFilterAngle, mFir and mSet: 1 belongs to the on-axis path, 0 and 2 to
// the off-axis one. Reordering one array alone would mix the paths.
const double kCorner[3] = {CornerFrequency(0.075002), CornerFrequency(0.25000665), CornerFrequency(0.17500465)};
// In degrees these come to about 26.3, 61.8 and 51.3, which lie inside the span of the tables
// below.
const double kFilterAngle[3] = {
    std::atan(0.8097633 / (std::asinh(1.6) - std::asinh(-0.39999995))) * 57.295776,
    std::atan(1.748064 / (std::asinh(3.0) - std::asinh(1.0))) * 57.295776,
    std::atan(1.522967 / (std::asinh(2.3999999) - std::asinh(0.39999995))) * 57.295776,
};

// Angle tables, 20° to 90° in steps of 10°.
constexpr float kF1[8] = {0, 245.5813f, 703.7964f, 680.0922f, 1176.335f, 1768.731f, 4096.1841f, 3293.2734f};
// The first column is neutral: a width of 0 with a gain of 1 makes SetPeak's numerator equal its
// denominator, so the effect fades in smoothly from 20° upward.
constexpr float kW1[8] = {0, 2914.0437f, 2895.0767f, 2700.4893f, 8117.5806f, 19117.0859f, 67122.8672f, 58807.7773f};
constexpr float kGain1[8] = {1.0f, 0.9924f, 0.9456f, 0.8787f, 0.7796f, 0.6786f, 0.5908f, 0.5184f};
constexpr float kF2[8] = {0, 3274.7803f, 3137.3357f, 3224.9011f, 3413.4998f, 4062.2354f, 5277.7134f, 6091.5078f};
constexpr float kW2[8] = {0, 4051.042f, 3613.1733f, 3695.4082f, 3713.6335f, 4171.7002f, 4996.7212f, 4968.8359f};
constexpr float kGain2[8] = {1.0f, 0.8863f, 0.8088f, 0.7258f, 0.7429f, 0.7504f, 0.6969f, 0.5760f};

float Interpolate(const float* table, double angle)
{
    // Maps 20° to 90° onto table positions 0 to 7 and holds angles outside at the ends. For 51.3°,
    // x is 3.13, so the result lies 13 % of the way from entry 3 to entry 4.
    const double x = std::clamp(angle * 0.1 - 2.0, 0.0, 7.0);
    // Stops at 6 so that table[k + 1] exists; at 90° k is 6 and the fraction 1, which yields the
    // last entry exactly.
    const int k = std::min(static_cast<int>(x), 6);
    const double fraction = x - k;
    return static_cast<float>(table[k] + (table[k + 1] - table[k]) * fraction);
}

// tan of a prewarped half angle, kept below π/2 so that a corner above the
// Nyquist frequency of a low rate leaves its filter stable.
double PrewarpTan(double halfAngle)
{
    // The tangent of 1.5 is about 14.1. Beyond π/2 it would turn negative, and a pole such as (1 −
    // t) / (1 + t) would leave the unit circle.
    return std::tan(std::min(halfAngle, 1.5));
}

// Counts the taps on each side of a radiation FIR's centre: the largest k with k · corner / fs
// below 1. A corner of 3096 Hz at 48 kHz gives 1 / e = 15.5, so 15. A corner at or above the rate
// gives 0, a filter of one tap.
int HalfLength(double corner, double fs)
{
    const double e = corner / fs;
    return std::max(0, static_cast<int>(std::ceil(1.0 / e)) - 1);
}

inline float Finite(float x)
{
    // The comparison fails for NaN and for infinity alike, so both become 0; it must stay in this
    // direction to catch NaN.
    return std::fabs(x) <= 1e30f ? x : 0.0f;
}

} // namespace

// ----------------------------------------------------------------- triode

struct GuitarAmpModel::Triode {
    // k and rp reduce the load and plate resistor to one source, and rke and e do the same for the
    // cathode's resistor and capacitor. The remaining values are worked out ahead by SetLoad from
    // these four, so that Solve has a single square root and no division.
    double k = 1, rp = 1, rke = 1, e = 0, q = 1;
    double low1 = 0, low2 = 0, w4 = 0, cb = 0, scale = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, rkeOverRp = 0;

    void SetCathode(double cathodeR, double b)
    {
        // The capacitor's companion resistance 1 / (b·C) lies across the resistor. With 1500 Ω at
        // 48 kHz, b is 96000, e is 1/3601 and rke about 0.42 Ω, so for audio the cathode is almost
        // grounded. SetLoad reads rke, so a change here needs a SetLoad after it.
        e = 1.0 / (1.0 + b * kCathodeCap * cathodeR);
        rke = cathodeR * e;
    }

    // The plate load's Thevenin resistance, with the 100 kΩ plate resistor.
    void SetLoad(double rth) noexcept
    {
        // The divisions by rp below need a load above zero.
        rth = std::max(rth, 1e-3);
        // Voltage divider of the load against the plate resistor; rp is the two in parallel. A
        // load of 100 kΩ gives k = 0.5 and rp = 50 kΩ.
        k = 100000.0 / (rth + 100000.0);
        rp = k * rth;
        // The total feedback resistance: each ampere lowers X by rp at the plate and by kMk·rke at
        // the cathode. Putting that into I = G·X² leaves a quadratic in X, whose parts the next
        // lines prepare.
        q = rp + kMk * rke;
        low1 = (rke - rp) / (rke + rp);
        low2 = 2.0 * rp / (rke + rp);
        const double gq = kG * q;
        w4 = 4.0 * gq;
        cb = (1.0 - kMk * rke / rp) * gq;
        scale = rp / (gq * q);
        t1 = 1.0 - 2.0 * rp / q;
        t2 = rp * kAg / gq;
        t3 = 2.0 * kMk * rp / q;
        t4 = rp * kA0 / gq;
        rkeOverRp = rke / rp;
    }

    // Plate voltage for the load's open-circuit voltage, the supply node and
    // the grid; advances the cathode state.
    float Solve(double vth, double supply, double grid, float& cathode) const noexcept
    {
        // vo is the plate voltage with no current flowing, and h is the cathode voltage its
        // capacitor holds on its own.
        const double vo = k * vth + (1.0 - k) * supply;
        const double h = (1.0 - e) * cathode;
        // The result is a reflected wave, twice the plate voltage less vo, not the bare plate
        // voltage. vlow is that wave when the plate has been pulled down to the cathode, the
        // lowest the tube can reach.
        const double vlow = vo * low1 + h * low2;
        // Returning vo itself means no current, the answer for a tube that is cut off; it stands
        // unless a conducting root is found below.
        double vp = vo;
        if (vo > vlow) {
            const double a = q * (kAg * grid - kAk * h + kA0);
            // The discriminant of the quadratic in X; a negative one has no real root, and the
            // tube stays cut off.
            const double w = w4 * vo + 2.0 * a + 1.0;
            if (w >= 0.0) {
                const double vc = (std::sqrt(w) - (cb * vo + a + 1.0)) * scale;
                // The first test asks for positive current and the second for X above 0. Without
                // the second, the square law's other branch would make a tube far below cut-off
                // conduct again.
                if (vc < vo && vc > vo * t1 - grid * t2 + h * t3 - t4)
                    vp = std::max(vc, vlow);
            }
        }
        // Equals twice the new cathode voltage less the old state, the trapezoidal step of the
        // capacitor. At rest the state is therefore the cathode voltage itself, which lets the
        // operating point be stored as it is.
        cathode = Finite(static_cast<float>((vo - vp) * rkeOverRp + h - e * cathode));
        return static_cast<float>(vp);
    }
};

float GuitarAmpModel::SolveTriodeForTesting(float vth, float rth, float supply, float grid, float cathodeR, float fs,
                                            float& cathodeState)
{
    // Runs the same set-up and solver as the audio path. The caller keeps cathodeState, so
    // repeated calls advance one stage sample by sample.
    Triode t;
    t.SetCathode(cathodeR, 2.0 * fs);
    t.SetLoad(rth);
    return t.Solve(vth, supply, grid, cathodeState);
}

// ------------------------------------------------------------ small filters

float GuitarAmpModel::Fir::Run(float x) noexcept
{
    // Without side taps the window is empty and the index arithmetic below has nothing to address.
    if (n == 0)
        return taps[0] * x;
    const int span = 2 * n;
    // history[write .. write + span − 1] holds the last 2·n inputs, oldest first.
    const float* w = history.data() + write;
    // The filter has 2·n + 1 symmetric taps, so inputs equally far from the centre are added
    // before one multiplication. taps[0] is the centre, and the output lags the input by n
    // samples.
    float y = taps[n] * (x + w[0]);
    for (int j = 1; j < n; ++j)
        y += taps[n - j] * (w[span - j] + w[j]);
    y += taps[0] * w[n];
    // Each input is stored twice, span apart, so the window starting at write is contiguous for
    // every write position and the loop needs no wrapping. With n = 2, span is 4 and the buffer
    // uses 8 entries.
    history[write] = x;
    history[write + span] = x;
    if (++write == span)
        write = 0;
    return y;
}

void GuitarAmpModel::Fir::Clear() noexcept
{
    std::fill(history.begin(), history.end(), 0.0f);
    write = 0;
}

float GuitarAmpModel::Biquad::Run(float x) noexcept
{
    // k1 serves numerator and denominator both, which holds for the peak shape SetPeak builds; a
    // general biquad cannot be loaded into these four coefficients.
    const float y = k0 * x + s1;
    s1 = (x - y) * k1 + s2;
    s2 = k2 * x - k3 * y;
    // Clears a decayed tail before it reaches denormals. The negated comparison is also true for
    // NaN, so a broken state restarts from zero.
    if (!(std::fabs(s1) + std::fabs(s2) >= 1e-20f) || std::fabs(s1) > 1e30f)
        s1 = s2 = 0.0f;
    return y;
}

void GuitarAmpModel::Biquad::SetPeak(float width, float gain, float centre, float fs) noexcept
{
    // The response is gain at centre and 1 at 0 Hz; a gain below 1 makes a dip. Only the width is
    // prewarped with a limit, since the centre enters through a cosine, which is bounded at any
    // rate.
    const double t = PrewarpTan(kPi * width / fs);
    k0 = static_cast<float>((1.0 + gain * t) / (1.0 + t));
    k1 = static_cast<float>(-2.0 * std::cos(2.0 * kPi * centre / fs) / (1.0 + t));
    k2 = static_cast<float>((1.0 - gain * t) / (1.0 + t));
    k3 = static_cast<float>((1.0 - t) / (1.0 + t));
}

// --------------------------------------------------------------- lifecycle

GuitarAmpModel::GuitarAmpModel() : GuitarAmpModel(Power::kWarm) {}

GuitarAmpModel::GuitarAmpModel(Power power) : mCold(power == Power::kCold)
{
    // Clamped controls lie in 0..1, so none can equal −1 and the first update sees each as
    // changed.
    for (float& v : mLast)
        v = -1.0f;
    // SetSampleRate at the end of the constructor dereferences these, so they must exist first.
    for (auto& t : mTriode)
        t = std::make_unique<Triode>();
    for (int i = 0; i < 3; ++i) {
        Fir& fir = mFir[i];
        // Sized once for the highest rate, so that SetSampleRate can change the lengths without
        // allocating. The history holds two copies of a window of 2·n inputs, hence the factor 4.
        fir.capacity = HalfLength(kCorner[i], kMaxBufferRate);
        fir.taps.assign(static_cast<size_t>(fir.capacity) + 1, 0.0f);
        fir.history.assign(4 * static_cast<size_t>(fir.capacity) + 1, 0.0f);
    }
    // The longest delay at the highest rate, one sample more, and some room.
    mDelay.assign(static_cast<size_t>(std::ceil(0.0004464005 * kMaxBufferRate)) + 8, 0.0f);
    // Sets every coefficient and also resets. In a warm model that reset fetches the shared
    // operating point, so the first one built in a process pays for the settling run.
    SetSampleRate(44100.0f);
}

GuitarAmpModel::~GuitarAmpModel()
{
    mConvolver.ClearResponse();
}

bool GuitarAmpModel::Setup(double rate)
{
    // The convolver gives up its response before mResponse is replaced, so it holds none while the
    // owner changes.
    mConvolver.ClearResponse();
    mResponse = SpringResponseAt(rate);
    // A response the convolver refuses is dropped, so Setup returns false and the reverb return
    // stays silent while the rest of the amplifier works.
    if (mResponse && !mConvolver.SetResponse(mResponse->partitions, 1))
        mResponse.reset();
    mReverbRate = 0.0f; // the next processing call checks its rate against it
    mReverbActive = false;
    return mResponse != nullptr;
}

void GuitarAmpModel::SetSampleRate(float fs) noexcept
{
    // Written so that NaN is refused too; the model then keeps its former rate and state.
    if (!(fs >= 1000.0f && fs <= 1.0e6f))
        return;
    mFs = fs;
    // The trapezoidal rule's constant: a capacitor C becomes the resistance 1 / (b·C) and a coil L
    // becomes b·L.
    const double b = 2.0 * fs;
    mB = static_cast<float>(b);
    // The step is taken once per block and equals 10·kBlockLength / fs, so a control's full travel
    // from 0 to 1 takes a tenth of a second at every rate.
    mStep = 20.0f * kBlockLength / mB;
    // The supplies approach their voltage with a time constant of 0.2 s.
    mSupplyStep = static_cast<float>(1.0 - std::exp(-5.0 / fs));
    // At 48 kHz the hold is 2400 samples, and a gate then closes over 480 samples.
    mGateHold = static_cast<int32_t>(0.05f * fs);
    mGateStep = 1.0f / (0.01f * fs);

    // S0 input filter.
    const double t0 = PrewarpTan(48350.1 / fs);
    // Below a rate of about 32.2 kHz the angle 48350.1 / fs exceeds 1.5 and PrewarpTan holds it
    // there.
    mInB0 = static_cast<float>(1000000.0 * t0 / (1001000.0 * t0 + 65.0409));
    mInA1 = static_cast<float>((1001000.0 * t0 - 65.0409) / (1001000.0 * t0 + 65.0409));

    for (int s = 0; s < 3; ++s) {
        // The loads of the first two stages are computed from these values by the full parameter
        // update at the end, and the third stage's load on every sample.
        mTriode[s]->SetCathode(kCathodeR[s], b);
        mCathodeE[s] = static_cast<float>(mTriode[s]->e);
        mCathodeRke[s] = static_cast<float>(mTriode[s]->rke);
    }

    // Tone stack capacitors.
    mR1 = static_cast<float>(4e9 / b);
    // Resistances standing for capacitors: 1e7 is the reciprocal of 0.1 µF and 21276596 that of 47
    // nF. At 48 kHz they come to about 104 Ω and 222 Ω.
    mR2 = static_cast<float>(1e7 / b);
    mR3 = static_cast<float>(21276596.0 / b);

    // Reverb mixing network.
    mRevF1 = static_cast<float>(2e9 / b + 1e6);
    mOmega = static_cast<float>((2e9 / b) / (2e9 / b + 1e6));
    mG33 = static_cast<float>(1.0 / (b * 3.3e-5 + 1.0));
    mR33 = 3.3e6f * mG33;
    mG123 = static_cast<float>(b * 1.239375e-10);
    mR220 = static_cast<float>(4545454.5 / b);
    // Three mixing coefficients depend on the rate alone. UpdateReverbMix leaves 5 and 20
    // untouched and reads 8, so they must be set before it runs.
    mC[5] = -(2.0f * mOmega - 1.0f);
    mC[8] = mR33 / mRevF1;
    mC[20] = mOmega - 1.0f;

    // Tremolo lamp and LDR.
    {
        // A first-order lag with a time constant of 107225.93 / 10314452, about 10.4 ms, and a
        // gain of 0.96 for a steady drive.
        const double n = 1.0 / (b * 107225.93 + 10314452.0);
        mL0 = static_cast<float>((b * 4950495.0 + 9900990.0) * n);
        mL1 = static_cast<float>((9900990.0 - b * 4950495.0) * n);
        mL2 = static_cast<float>((10314452.0 - b * 107225.93) * n);
        // Two speeds in seconds, about 26 ms for rising resistance and 0.23 ms for falling; Sample
        // picks between them.
        const double taus[2] = {0.02586, 0.0002336788};
        for (int i = 0; i < 2; ++i) {
            const double g = 1.0 / (1.0 + b * taus[i]);
            (i == 0 ? mLdrDark : mLdrBright)[0] = static_cast<float>(g);
            (i == 0 ? mLdrDark : mLdrBright)[1] = static_cast<float>((1.0 - b * taus[i]) * g);
        }
    }

    mR4 = static_cast<float>(1.0 / (b * 1e-7));

    // Power section, output transformer and loudspeaker.
    {
        const double ts = 1.0 / (8.180081e-8 * b * 3681.3906 + 1.0);
        const double us = 3681.3906 * ts + 8347.594;
        const double vs = 1.0 - us / (2.5589538 * b + us);
        // Worked out in double because several entries are differences of near-equal numbers.
        // Later entries reuse earlier ones, so the order matters: P[3] needs P[2], P[4] needs
        // P[3], and P[18] needs P[16].
        double P[21];
        P[0] = vs - 1.0;
        P[1] = (ts - 1.0) * vs;
        P[2] = -ts * 3681.3906 / us;
        P[3] = P[2] * (vs - 1.0);
        P[4] = (P[3] - P[2] - 2.0) * (ts - 1.0) - 1.0;
        P[5] = 0.5 / (vs * us);
        const double ws = b * 0.0288;
        const double as = 1.0 / (vs * us * 0.0048196567 + 0.91821915 + ws + 12195.122 / b);
        P[6] = 13.95 * as;
        const double As = 13.95 * P[6] + b * 8.4e-4;
        const double au = (7.0 / (As + 7.0) - 1.0) / As;
        P[7] = b * 8.4e-4 * au;
        P[8] = au * ws * P[6];
        P[9] = -(12195.122 / b) / ws;
        P[10] = 2.0 * ws * as;
        P[11] = 0.04909 * vs * us / ws;
        P[12] = -P[11];
        const double Bs = b * 21.22;
        const double A2 = (As + 7.0) / 2.0;
        const double aw = A2 + 0.011410897 + b * 7.507169e-5;
        const double Cs = aw * 22.35 * 22.35;
        const double Ds = 15000.0 / ((Bs + 15000.0) * Cs + Bs * 15000.0);
        P[13] = -Ds * Bs;
        P[14] = Ds * Cs;
        P[15] = -A2 / (aw * 22.35);
        const double Fs = Ds * Cs * Bs + b * 0.0375 + 5.7;
        P[16] = Ds * Cs * Bs / Fs;
        P[17] = b * 0.0375 / Fs;
        P[18] = P[16] - 2.0;
        P[19] = b * 7.507169e-5 / aw;
        // The reflection at the 20 kΩ source: 0 if Fs matched it, and between −1 and 1 for any
        // positive Fs.
        P[20] = (20000.0 - Fs) / (Fs + 20000.0);
        // Entry 21 is left out on purpose: it carries the master volume, and UpdateParameters
        // derives it from entry 20.
        for (int i = 0; i < 21; ++i)
            mP[i] = static_cast<float>(P[i]);
    }

    // Radiation FIRs (capped at the size allocated for the highest rate).
    for (int i = 0; i < 3; ++i) {
        Fir& fir = mFir[i];
        const double e = kCorner[i] / fs;
        fir.n = std::min(HalfLength(kCorner[i], fs), fir.capacity);
        for (int k = 0; k <= fir.n; ++k) {
            // The taps trace a half ellipse from the centre to k·e = 1. Dividing by π makes their
            // sum about one half whenever e is small, so the level hardly depends on the rate. The
            // maximum guards the square root against rounding.
            const double r = std::max(0.0, 1.0 - (k * e) * (k * e));
            fir.taps[k] = static_cast<float>(std::sqrt(r) * e / kPi);
        }
    }
    // Microphone delays: the half-lengths of FIRs 1-3 stand for the paths'
    // own centre delays.
    mDon = std::max(0.0f, static_cast<float>(0.0004464005 * fs) - mFir[1].n);
    // At 48 kHz the half-lengths are 8, 15 and 14. The on-axis delay is 21.43 − 15 = 6.43 samples
    // and the off-axis one 9.61 + 8 − 14 = 3.61.
    mDoff = std::max(0.0f, static_cast<float>(0.00020017383 * fs) + mFir[0].n - mFir[2].n);
    // The ring is only as long as the longer delay needs: 6.43 rounds up to 7, plus one, gives 8
    // entries. It must not exceed the buffer allocated by the constructor.
    mDelayLength = std::min(static_cast<size_t>(std::ceil(std::max(mDon, mDoff))) + 1, mDelay.size());
    const float longest = static_cast<float>(mDelayLength - 1);
    mDon = std::min(mDon, longest);
    mDoff = std::min(mDoff, longest);

    // Angle filter sets.
    for (int i = 0; i < 3; ++i) {
        AngleSet& set = mSet[i];
        const double angle = kFilterAngle[i];
        // At 20° or less the tables yield filters that change nothing, so the set is bypassed.
        set.on = angle > 20.0;
        if (set.on) {
            set.f[0].SetPeak(Interpolate(kW1, angle), Interpolate(kGain1, angle), Interpolate(kF1, angle), fs);
            set.f[1].SetPeak(Interpolate(kW2, angle), Interpolate(kGain2, angle), Interpolate(kF2, angle), fs);
        }
    }
    mPeak[0].SetPeak(4642.183f, 2.7863677f, 609.3476f, fs);
    mPeak[1].SetPeak(5738.482f, 3.2004392f, 3289.2021f, fs);
    mPeak[2].SetPeak(549.50165f, 0.13531488f, 11603.877f, fs);
    mPeak[3].SetPeak(2909.095f, 3.0096743f, 16600.78f, fs);

    // Output filters.
    {
        const double t = PrewarpTan(872.69586 / (2.0 * fs));
        mLpB0 = static_cast<float>(1.0158778 * t / (1.0 + t));
        mLpP = static_cast<float>((1.0 - t) / (1.0 + t));
        struct BandDesign {
            double w, nb2, nb1, db2, db1;
        };
        const BandDesign designs[2] = {
            {85527.34, 2.2700946e9, 85527.34 * 1838.6588, 7.314927e9, 85527.34 * -22865.734},
            {41647.02, -2.3002862e9, 41647.02 * -2725.2112, 1.7344744e9, 41647.02 * -26789.744}};
        for (int i = 0; i < 2; ++i) {
            const BandDesign& s = designs[i];
            const double u = PrewarpTan(s.w / (2.0 * fs));
            const double nb2 = s.nb2 * u * u, nb1 = s.nb1 * u;
            const double db2 = s.db2 * (u * u + 1.0), db1 = s.db1 * u;
            // db1 is negative in both designs, so the difference is a sum of positive terms and
            // cannot be 0. Multiplying by g makes the leading denominator coefficient 1, which
            // Sample assumes.
            const double g = 1.0 / (db2 - db1);
            Band& band = mBand[i];
            band.b0 = static_cast<float>((nb2 + nb1) * g);
            band.b1 = static_cast<float>(2.0 * nb2 * g);
            band.b2 = static_cast<float>((nb2 - nb1) * g);
            band.a1 = static_cast<float>((2.0 * u * u - 2.0) * s.db2 * g);
            band.a2 = static_cast<float>((db1 + db2) * g);
        }
    }

    // The reset comes first because it zeroes the working controls; the full update then fills
    // them and every coefficient. That update also consumes the flag Reset raised, so the flag is
    // raised again afterwards.
    Reset();
    UpdateParameters(true);
    // Controls set between the set-up and the first block (a preset's) are
    // taken at once too, rather than gliding from those of the set-up.
    mTakeControlsAtOnce = true;
}

// Builds the operating point once per process: an unpowered model at a low
// rate with its supplies switched on fully and no signal, run until every
// coupling network has charged (the slowest take about a second), with the
// tremolo off so the state comes to rest.
const GuitarAmpModel::OperatingPoint& GuitarAmpModel::SettledOperatingPoint()
{
    // A local static is initialised once even when several threads arrive together. The cold model
    // used inside does not ask for the operating point in its own reset, which would otherwise
    // call back into this initialisation.
    static const OperatingPoint point = [] {
        constexpr float kRate = 4000.0f;
        constexpr float kSeconds = 10.0f;
        std::unique_ptr<GuitarAmpModel> amp(new GuitarAmpModel(Power::kCold));
        amp->SetSampleRate(kRate);
        for (int i = 0; i < kNumControls; ++i)
            amp->mControls[i] = 0.5f;
        amp->mControls[kIntensity] = 0.0f;
        amp->mControls[kReverbLevel] = 0.0f;
        amp->UpdateParameters(true);
        for (float& v : amp->mSupply)
            v = kSupplyVoltage;
        alignas(16) float silence[kBlockLength] = {};
        alignas(16) float out[kBlockLength];
        // The run lasts 40000 samples. No response has been set up for this model, so its reverb
        // return is silent.
        const CircuitBlock record{kRate, kBlockLength, true};
        for (int b = 0; b < static_cast<int>(kRate * kSeconds) / kBlockLength; ++b)
            amp->Process(silence, out, record);
        OperatingPoint p;
        for (int s = 0; s < 3; ++s)
            p.cathode[s] = amp->mCathode[s];
        p.u[0] = amp->mUA, p.u[1] = amp->mUB, p.u[2] = amp->mUC, p.u[3] = amp->mUD;
        p.t = amp->mT, p.d = amp->mD, p.dPrev = amp->mDPrev, p.e = amp->mE, p.ePrev = amp->mEPrev;
        p.sa = amp->mSA, p.sb = amp->mSB;
        // These three states grow in proportion to the sample rate, so they are stored per hertz.
        // Reset multiplies by its own rate: at 48 kHz they are 12 times their value in this 4 kHz
        // run. mM4 does not scale and is copied as it is.
        p.mixPerHz[0] = amp->mM1 / kRate, p.mixPerHz[1] = amp->mM2 / kRate, p.mixPerHz[2] = amp->mM3 / kRate;
        p.m4 = amp->mM4;
        p.h = amp->mH, p.lm = amp->mLm;
        return p;
    }();
    return point;
}

// A reset puts the amplifier at its operating point, warmed up with the
// supplies on, rather than switching it on from cold: from cold the supplies
// take a second to rise and the coupling networks several to charge, which
// left the first notes silent, cut small signals off while a stage sat in
// saturation, and thumped and pulsed with the tremolo for seconds.
void GuitarAmpModel::Reset() noexcept
{
    // Clears everything first, since the operating point covers only the circuit states; filters,
    // delay line, gates and tremolo start from here.
    ClearStates();
    if (mCold)
        return;
    const OperatingPoint& p = SettledOperatingPoint();
    for (int s = 0; s < 3; ++s) {
        mSupply[s] = kSupplyVoltage;
        mCathode[s] = p.cathode[s];
    }
    mUA = p.u[0], mUB = p.u[1], mUC = p.u[2], mUD = p.u[3];
    mT = p.t, mD = p.d, mDPrev = p.dPrev, mE = p.e, mEPrev = p.ePrev;
    mSA = p.sa, mSB = p.sb;
    mM1 = p.mixPerHz[0] * mFs, mM2 = p.mixPerHz[1] * mFs, mM3 = p.mixPerHz[2] * mFs;
    mM4 = p.m4;
    mH = p.h, mLm = p.lm;
    // The controls start where they are set instead of gliding up from 0, so
    // a note in the first block after a reset sounds at its level.
    mTakeControlsAtOnce = true;
}

void GuitarAmpModel::ClearStates() noexcept
{
    // kSpeed is missing because it does not slew: its working value is written directly whenever
    // the control changes.
    for (int c : {kBass, kMid, kTreble, kVolume, kBright, kReverbLevel, kIntensity, kMvPulled, kMasterVolume, kOnAxis})
        mWork[c] = 0.0f;
    mInState = 0.0f;
    for (int s = 0; s < 3; ++s)
        mSupply[s] = mCathode[s] = 0.0f;
    mUA = mUB = mUC = mUD = 0.0;
    mT = mD = mDPrev = mE = mEPrev = mSA = mSB = 0.0f;
    mM1 = mM2 = mM3 = mM4 = 0.0f;
    mH = mLm = 0.0f;
    std::fill(std::begin(mZ), std::end(mZ), 0.0f);
    mPhase = mLamp = 0.0f;
    mLdr = mLdrTargetPrev = kDarkLdr;
    std::fill(std::begin(mBlock), std::end(mBlock), 0.0f);
    for (Fir& fir : mFir)
        fir.Clear();
    std::fill(mDelay.begin(), mDelay.end(), 0.0f);
    mDelayWrite = mRead1 = mRead2 = 0;
    mXPrev = 0.0f;
    // Counts as already idle with both gates shut, so the output is silent until the first input
    // above the threshold.
    mQuietFrames = mIdleFrames;
    mSendGate = mOutputGate = 0.0f;
    for (AngleSet& set : mSet)
        set.Clear();
    for (Biquad& peak : mPeak)
        peak.Clear();
    mLpS = 0.0f;
    for (Band& band : mBand)
        band.s1 = band.s2 = 0.0f;
    mPosition = 0;
    mConvolver.Reset();
}

// ---------------------------------------------------------------- controls

void GuitarAmpModel::UpdateParameters(bool full) noexcept
{
    bool moved[kNumControls] = {};
    // Every slewed control lies in 0..1, so a step of 1 takes it at once. The
    // first update after a reset is a full one: a control that moved to the
    // value its reset left (0) gets its coefficients too.
    const float step = mTakeControlsAtOnce ? 1.0f : mStep;
    full = full || mTakeControlsAtOnce;
    mTakeControlsAtOnce = false;
    for (int i = 0; i < kNumControls; ++i) {
        // Clamping comes before the comparison so that a NaN control reads as 0; compared raw, it
        // would differ from itself on each block.
        const float raw = Clamp01(mControls[i]);
        if (full || raw != mLast[i]) {
            mLast[i] = raw;
            float t;
            switch (i) {
            case kBass:
                // The floor keeps the tone stack's divisors above zero. With bass and treble both
                // at 0, mYB / db would be 0 / 0, and so would the mid divisor with bass and mid at
                // 0.
                t = std::max(TaperP(raw), 0.0001f);
                break;
            case kMid:
            case kTreble:
            case kVolume:
            case kMasterVolume:
                t = TaperP(raw);
                break;
            case kBright:
            case kMvPulled:
            case kOnAxis:
                t = SwitchValue(raw);
                break;
            case kSpeed: {
                const float q = TaperQ(raw);
                // Runs from about 3.56 Hz at q = 0 to 10.98 Hz at q = 1; the divisor's zero lies
                // just outside, at 1.111.
                t = (2.739208f * q - 3.9583135f) / (q - 1.111065f);
                break;
            }
            case kIntensity:
                t = TaperQ(raw);
                break;
            default:
                t = raw;
                break;
            }
            mTarget[i] = t;
            if (i == kSpeed) {
                // The tremolo rate follows at once; its drive falls as it rises.
                mWork[kSpeed] = mTremoloHz = t;
                // Falls from about 5.7e-5 at the slowest speed to 2.3e-5 at the fastest.
                mTremoloDrive = (9.016836e-8f * t - 5.8594605e-6f) * t + 7.63379e-5f;
            }
        }
        // A full update marks each slewed control as moved even when it already sits at its
        // target, because a new rate invalidates the coefficients too. The axis is left to
        // UpdateAxis, which must act before and after its own slew.
        if (i != kSpeed && i != kOnAxis && (full || mWork[i] != mTarget[i])) {
            mWork[i] = SlewToward(mWork[i], mTarget[i], step);
            moved[i] = true;
        }
    }

    const bool bassMid = moved[kBass] || moved[kMid];
    const bool volumeBright = moved[kVolume] || moved[kBright];
    if (bassMid || moved[kTreble] || volumeBright)
        UpdateToneStack(bassMid, moved[kTreble], volumeBright);
    if (moved[kReverbLevel])
        UpdateReverbMix();
    if (moved[kIntensity]) {
        const double b = mB;
        mRi = 50000.0f * mWork[kIntensity];
        // The pot's upper part in series with the 0.1 µF capacitor. mQ[4] is mR4 / mQ[3] and
        // reaches 1 when the intensity is full.
        mQ[3] = mR4 + 50000.0f - mRi;
        mQ[4] = static_cast<float>(1.0 / (b * 1e-7 * 50000.0 + 1.0 - b * 1e-7 * mRi));
    }
    if (moved[kMvPulled]) {
        const double n = mWork[kMvPulled];
        // The switch slews, so the resistance glides from 12 kΩ to 1.012 MΩ instead of jumping;
        // halfway it is 512 kΩ.
        const double zeta = 1.0 / ((n * 1012000.0 + (1.0 - n) * 12000.0) * mB * 1e-8 + 1.0);
        mQ[0] = static_cast<float>(((1.0 - n) / 12000.0 + n / 1012000.0) * (1.0 - zeta));
        mQ[1] = static_cast<float>(1.0 - 2.0 * zeta);
        mQ[2] = static_cast<float>(-zeta);
    }
    if (moved[kMasterVolume])
        mP[21] = (1.0f - mP[20]) * mWork[kMasterVolume];
    if (full || mWork[kOnAxis] != mTarget[kOnAxis])
        UpdateAxis(step);
}

void GuitarAmpModel::UpdateToneStack(bool bassMid, bool treble, bool volumeBright) noexcept
{
    // The flags spare the partial results that did not change. Everything after them is rebuilt on
    // each call, because the network's matrix mixes all three groups. The partial results are
    // members so that an unchanged group is still there next time.
    const double R1 = mR1, R2 = mR2, R3 = mR3;
    if (bassMid) {
        const double beta = mWork[kBass], mid = mWork[kMid];
        const double a = 1.0 / (R3 + R2 + 250000.0 * beta);
        const double yx = a * R3 * R2 + 100000.0;
        mKU = static_cast<float>(a * R3 * R2 / yx);
        mKO = static_cast<float>((R3 + R2) * a);
        const double n = 250000.0 * beta * a;
        mYB = static_cast<float>(n * R2);
        mYX = static_cast<float>(yx);
        const double ym = 10000.0 * mid + n * R3;
        mYM = static_cast<float>(ym);
        mS = static_cast<float>(ym + yx);
        mKE = static_cast<float>(n * R3 / ym);
    }
    if (treble) {
        const double tau = mWork[kTreble];
        mTlo = static_cast<float>(250000.0 * tau);
        // The treble pot's upper part in series with its capacitor. R1 keeps it above zero even
        // with the treble at full.
        const double thi = R1 + 250000.0 - 250000.0 * tau;
        mGh = static_cast<float>(1.0 / thi);
        mKT = static_cast<float>(R1 / thi);
    }
    if (bassMid || treble) {
        const double db = static_cast<double>(mYB) + mTlo;
        mDB = static_cast<float>(db);
        mKD = static_cast<float>(mYB / db);
        mDelta = static_cast<float>(db * mGh);
        mGamma = static_cast<float>(static_cast<double>(mGh) * mYX);
        mD1 = mDelta + 1.0f;
        mKappa = static_cast<float>(static_cast<double>(mGamma) * mYM);
        mK0 = mGamma + 1.0f;
        mTau0 = mGamma + 1.0f + mDelta;
    }
    if (volumeBright) {
        const double b = mB, V = mWork[kVolume], W = mWork[kBright];
        // The 1 MΩ volume pot with a capacitor across each part. The bright capacitor is scaled by
        // the switch, so with it off bv is 1 and the upper part is a plain resistor. eta + V·alpha
        // stays positive at both ends of the pot, so rho is finite.
        const double alpha = 1.0 / (b * 1e6 * V * 1.4987521e-10 + 1.0);
        const double bv = 1.0 / (b * 1e6 * (1.0 - V) * W * 1.2e-10 + 1.0);
        const double eta = bv * (1.0 - V);
        mRV = static_cast<float>((eta + V * alpha) * 1e6);
        const double rho = 1.0 / (eta + V * alpha);
        mF1 = static_cast<float>(1.0 - alpha);
        mF2 = static_cast<float>(1.0 - bv);
        mVB[1] = static_cast<float>(rho * eta);
        mVB[2] = static_cast<float>((2.0 - rho * eta) * (1.0 - bv));
        mVB[3] = static_cast<float>(-rho * eta * (1.0 - alpha));
        mVB[4] = static_cast<float>(rho * V * alpha);
        mVB[5] = static_cast<float>(-rho * V * alpha * (1.0 - bv));
        mVB[6] = static_cast<float>((2.0 - rho * V * alpha) * (1.0 - alpha));
    }

    // The matrix of the network's outputs over its inputs and states.
    const double rv = mRV, ym = mYM, yx = mYX, db = mDB, delta = mDelta, gamma = mGamma;
    const double k0 = mK0, tau0 = mTau0;
    const double w = ym / rv, J = db / rv, o = w + 1.0 + J;
    const double mm = 1.0 / (o * k0 + w * delta + delta);
    const double K = mm * k0;
    const double v = (J + mD1) * mS + w * yx + mKappa;
    const double Mv = ym / v, Lv = yx / v, l = Mv + Lv;
    const double aI = mm * gamma, aG = mm * tau0 * w, aF = gamma * J * mm, aE = w * delta * mm, aD = mm * o * gamma;
    const double uu = Mv * gamma, hh = Lv * w, aC = (delta + J) * Lv, gg = (delta + J) * Mv;
    const double aB = mm * (w * delta + delta);

    // The first row multiplies f, u, t, d, e as Sample forms them; the other rows take the plate's
    // wave gP before these five. The column order must match Sample's.
    const double vth[5] = {aG + aF, -(o + delta) * mm, -(aE + aD), -(mm * w - aI), -(tau0 + J) * mm};
    const double y[6] = {Mv * tau0 + Lv * delta,
                         1.0 - mm * tau0 - (l * delta + l) - uu,
                         -(mm * delta - Mv),
                         mm * delta + uu + l * delta,
                         K + l,
                         -(Lv + mm * tau0)};
    const double ua[6] = {(o + delta) * Lv,      aF - hh,     -(1.0 - aD - uu - (o + delta) * Lv), -(uu + aD),
                          aI * w + aI + hh + uu, aC + aF + Lv};
    const double t[6] = {Lv * o + Mv * J,    -(mm * J + hh + l * J), -(Mv + mm * o), -(1.0 - mm * o - hh - l * J - l),
                         -(mm * w + mm + l), -(mm * J - Lv)};
    const double d[6] = {Mv * J - Lv * delta,           -(K * J + l * J), gg + aB, -(aB + l * delta),
                         -(1.0 - aC - gg - aB - K * J), -(K * J + aC)};
    const double e[6] = {gg + Mv + uu,
                         hh + aG,
                         gg + Mv + aE,
                         -(aE - uu),
                         -(hh + uu + aI * w + mm * w),
                         -(1.0 - aG - hh - (gg + Mv + uu))};
    for (int i = 0; i < 5; ++i)
        mVthRow[i] = static_cast<float>(vth[i]);
    for (int i = 0; i < 6; ++i) {
        mYRow[i] = static_cast<float>(y[i]);
        mUARow[i] = static_cast<float>(ua[i]);
        mTRow[i] = static_cast<float>(t[i]);
        mDRow[i] = static_cast<float>(d[i]);
        mERow[i] = static_cast<float>(e[i]);
    }
    // The tone stack is the first tube's load, so any move of bass, mid, treble, volume or bright
    // shifts that tube's load line.
    mTriode[0]->SetLoad(mm * v);
}

void GuitarAmpModel::UpdateReverbMix() noexcept
{
    const double r = mWork[kReverbLevel];
    const double F1 = mRevF1, R33 = mR33, g33 = mG33, G123 = mG123, R220 = mR220, omega = mOmega;
    // The pot's wiper resistance, at most 25 kΩ at the middle, in series with 470 kΩ: 495 kΩ at r
    // = 0.5 and 470 kΩ at either end.
    const double Gr = 1.0 / ((1.0 - r) * r * 100000.0 + 470000.0);
    const double Gs = Gr + G123 + 2.1231422e-6, Zs = 1.0 / Gs;
    const double lambda = F1 / (F1 + R33 + Zs);
    double c[23] = {};
    c[1] = (g33 - 1.0) * lambda;
    c[2] = lambda - 1.0;
    const double mu2 = F1 / ((F1 + R33) * Gs + 1.0);
    c[3] = -mu2 * G123;
    c[4] = -r * Gr * mu2;
    const double load = R220 - (lambda - 1.0) * F1;
    const double nu = -R220 / load;
    c[6] = omega + omega * nu;
    c[7] = omega * nu - omega;
    const double psi = 1.0 / (Zs / R33 + 1.0);
    c[8] = mC[8];
    c[9] = nu * psi + c[8];
    c[10] = nu * psi + psi;
    c[14] = (1.0 - g33) * (psi - 1.0);
    c[11] = -(c[14] + g33);
    const double chi = 1.0 / (1.0 / R33 + Gs);
    c[12] = -chi * G123;
    c[13] = -r * Gr * chi;
    c[15] = Zs / F1;
    c[16] = Zs / F1 - (psi - 1.0) * nu;
    c[17] = nu + 1.0 - (nu * psi + psi);
    c[18] = Zs * G123 + chi * G123 - 1.0;
    c[19] = r * Gr * Zs - c[13];
    c[21] = (nu - (omega * nu - omega) - 1.0) * 0.5;
    c[22] = (nu + 1.0 - (omega + omega * nu)) * 0.5;
    // 5, 8 and 20 are absent because SetSampleRate owns them.
    for (int i : {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22})
        mC[i] = static_cast<float>(c[i]);
    mNu = static_cast<float>(nu);
    // The reverb control also loads the second tube, so its Triode must follow every change of the
    // mix.
    mTriode[1]->SetLoad(load);
}

float GuitarAmpModel::ReverbCoefficient(int index) const
{
    return index >= 1 && index <= 22 ? mC[index] : 0.0f;
}

void GuitarAmpModel::UpdateAxis(float step) noexcept
{
    // The path about to fade in starts from silence.
    float& o = mWork[kOnAxis];
    if (o == 0.0f) {
        mFir[1].Clear();
        mSet[1].Clear();
    } else if (o == 1.0f) {
        mFir[0].Clear();
        mFir[2].Clear();
        mSet[0].Clear();
        mSet[2].Clear();
    }
    o = SlewToward(o, mTarget[kOnAxis], step);
    // A path that has faded out keeps no state.
    if (o == 1.0f) {
        mFir[0].Clear();
        mFir[2].Clear();
        mSet[0].Clear();
        mSet[2].Clear();
    } else if (o == 0.0f) {
        mFir[1].Clear();
        mSet[1].Clear();
    }
    // The direct path takes the cone's volume velocity itself, so its gain
    // is a level, voiced at 48 kHz, and does not follow the rate; the other
    // path's gain turns a difference of samples into a derivative.
    mG1 = kDirectGainRate * (1.5073482f * o + 2.5850809f * (1.0f - o));
    mG2 = mFs * (1.3482132f * o + 1.7522568f * (1.0f - o));
    const float delay = mDon * o + mDoff * (1.0f - o);
    const size_t whole = static_cast<size_t>(std::ceil(delay));
    // Adding the length before subtracting keeps the unsigned index from going below zero. At 48
    // kHz on axis the delay is 6.43, whole is 7 and the fraction 0.57, so the result lies between
    // inputs 7 and 6 samples old.
    mRead1 = (mDelayWrite + mDelayLength - whole) % mDelayLength;
    mRead2 = mRead1 + 1 == mDelayLength ? 0 : mRead1 + 1;
    mFraction = static_cast<float>(whole) - delay;
}

bool GuitarAmpModel::FirRunning(int fir) const
{
    // Matches the weights in Sample: a filter runs while its path has any weight, so during a
    // crossfade all three run.
    const float o = mWork[kOnAxis];
    return fir == 1 ? o != 0.0f : o != 1.0f;
}

bool GuitarAmpModel::AngleSetRunning(int set) const
{
    return mSet[set].on && FirRunning(set);
}

bool GuitarAmpModel::OffAxisStatesClear() const
{
    for (int i : {0, 2}) {
        for (float v : mFir[i].history)
            if (v != 0.0f)
                return false;
        for (const Biquad& f : mSet[i].f)
            if (f.s1 != 0.0f || f.s2 != 0.0f)
                return false;
    }
    return true;
}

// --------------------------------------------------------------- processing

void GuitarAmpModel::ReverbBlock() noexcept
{
    if (mReverbActive) {
        float* channels[1] = {mBlock};
        // mBlock is shared by send and return. Sample reads the return at each position and then
        // overwrites it with the send, and here the finished block of sends is convolved in place,
        // so the springs lag by one block.
        mConvolver.Process(channels, channels, 1, kBlockLength);
    } else {
        // Without this the sends of the last block would come back as the return.
        std::fill(std::begin(mBlock), std::end(mBlock), 0.0f);
    }
}

void GuitarAmpModel::Process(const float* in, float* out, const CircuitBlock& record) noexcept
{
    mControls.Refresh();
    if (record.sampleRate != mReverbRate) {
        mReverbRate = record.sampleRate;
        // Only a response prepared for this rate is heard; Setup prepares it.
        mReverbActive = mResponse && mResponse->rate == record.sampleRate && !mResponse->samples.empty();
        mConvolver.Reset();
        // Idle once the springs' response and a quarter second more have passed.
        const size_t tail = mReverbActive ? mResponse->samples.size() : 0;
        // An amp already idle stays idle when the limit grows with a longer response; otherwise
        // its gates would count as waiting for a tail that was never played.
        const bool idle = mQuietFrames >= mIdleFrames;
        mDryIdleFrames = mGateHold + static_cast<int32_t>(0.25f * std::max(mFs, 1000.0f));
        // The cap keeps the sum within a 32-bit count. At 48 kHz the dry part is 2400 + 12000 =
        // 14400 frames.
        mIdleFrames = mDryIdleFrames + static_cast<int32_t>(std::min<size_t>(tail, 1u << 24));
        mQuietFrames = idle ? mIdleFrames : std::min(mQuietFrames, mIdleFrames);
    }
    for (int32_t i = 0; i < record.frames; ++i) {
        // The position carries over between calls, so blocks keep their length whatever number of
        // frames the caller passes.
        const int32_t position = mPosition & kBlockMask;
        if (position == 0) {
            UpdateParameters(false);
            ReverbBlock();
            // A state driven out of range (an input far beyond any signal)
            // restarts the circuit instead of spreading non-finite values.
            if (!(std::fabs(mZ[2]) + std::fabs(mM4) + std::fabs(mH) + static_cast<float>(std::fabs(mUA)) <= 1e20f))
                Reset();
        }
        // Advanced after the check above, because Reset sets the position to 0 and this sample
        // then counts as the new block's first.
        ++mPosition;
        out[i] = Sample(in[i], position);
    }
}

float GuitarAmpModel::Sample(float x, int32_t position) noexcept
{
    if (!(std::fabs(x) <= 1e6f))
        x = 0.0f;
    // -120 dBFS: below it the input counts as silence. A sound opens both
    // gates at once, so a note from the first sample is heard whole.
    if (std::fabs(x) > 1e-6f) {
        // A sound after the amp fell idle meets the tremolo where a sound
        // after a reset does, at the start of its cycle with the lamp dark,
        // and the springs' convolver (holding only silence by then) starts
        // its partitions again at this block: a note from silence sounds
        // alike whenever it is played, however long the amp was idle.
        if (mQuietFrames >= IdleAfter()) {
            mPhase = mLamp = 0.0f;
            mLdr = mLdrTargetPrev = kDarkLdr;
            mConvolver.Reset();
        }
        mQuietFrames = 0;
        mSendGate = mOutputGate = 1.0f;
    } else if (mQuietFrames < mIdleFrames) {
        ++mQuietFrames;
    }
    // The send closes first, so the springs ring out undisturbed while the output gate waits for
    // IdleAfter.
    if (mQuietFrames >= mGateHold)
        mSendGate = std::max(0.0f, mSendGate - mGateStep);
    if (mQuietFrames >= IdleAfter())
        mOutputGate = std::max(0.0f, mOutputGate - mGateStep);
    // S0 input filter.
    const float grid1 = mInB0 * x + mInState;
    mInState = mInB0 * x - mInA1 * grid1;

    for (float& v : mSupply)
        v += (kSupplyVoltage - v) * mSupplyStep;

    // S1 and S2: first triode into the tone stack, volume and bright.
    const float f = mSA * mF2 + mSB * mF1;
    // Kept in double, as are the states it comes from: a small signal rides on a large steady
    // voltage, and float rounding would be fed back through the capacitors.
    const double ud = (mUC - mUA + mUD) * mKO + mUA - (mUC - mUA);
    const float u = static_cast<float>(ud);
    // The old values are needed after mD and mE are overwritten, to become the previous ones for
    // the next sample.
    const float dOld = mD, eOld = mE;
    const float d = mD - (mD + mDPrev) * mKO;
    const float e = mE - (mE + mEPrev) * mKO;
    const float t = mT;
    // The tone stack's voltage from stored states alone, before the tube is known. Solve answers
    // with a plate wave, gP turns it into the wave entering the network, and only then can the
    // rows update the states.
    const float vth = mVthRow[0] * f + mVthRow[1] * u + mVthRow[2] * t + mVthRow[3] * d + mVthRow[4] * e;
    const Triode& t1 = *mTriode[0];
    const float vp1 = t1.Solve(vth, mSupply[0], grid1, mCathode[0]);
    const float gP = static_cast<float>((t1.k - 1.0) * (vth - mSupply[0])) + vp1;
    auto row = [&](const float* r) { return r[0] * gP + r[1] * f + r[2] * u + r[3] * t + r[4] * d + r[5] * e; };
    const float eRow = row(mERow), dRow = row(mDRow), tRow = row(mTRow), uaRow = row(mUARow), yRow = row(mYRow);
    mE = Finite(e - (eRow + e) * mKE);
    mD = Finite(d - (dRow + d) * mKD);
    mT = Finite(t - (tRow + t) * mKT);
    const double uaOld = mUA;
    mUA = ud - (uaRow + ud) * mKU;
    mUD = uaOld - ud;
    mUC = mUB;
    mUB = ud;
    mDPrev = dOld;
    mEPrev = eOld;
    const float aS = mSA * mVB[5] + yRow * mVB[4] + mSB * mVB[6];
    // The line after next needs the state from before this update.
    const float sBOld = mSB;
    mSB = aS - mSB;
    mSA = yRow * mVB[1] + mSA * mVB[2] + sBOld * mVB[3] - mSA;
    const float grid2 = 0.5f * aS;

    // S3: second triode, reverb send and return.
    const float rin = mBlock[position];
    const float w = mM3 * mC[2] + mM2 * mC[1] + mM1 * mC[3] + rin * mC[4];
    const float tau2 = -(mM4 + w);
    const Triode& t2 = *mTriode[1];
    const float vp2 = t2.Solve(tau2, mSupply[1], grid2, mCathode[1]);
    const float A = vp2 + static_cast<float>((t2.k - 1.0) * (tau2 - mSupply[1])) + mM4;
    mBlock[position] = (A * mC[22] + w * mC[21] + mM3 * mC[20]) * 0.002f * mSendGate;
    // Both mM2 and mM1 are formed from the old states, so these copies must precede the first
    // assignment.
    const float m1 = mM1, m2 = mM2, m3 = mM3;
    mM2 = A * mC[10] + w * mC[9] + m3 * mC[8] + m2 * mC[11] + m1 * mC[12] + rin * mC[13];
    mM3 = m3 * mC[5] + A * mC[6] + w * mC[7];
    mM4 = (A + w) * mNu + mM4;
    mM1 = A * mC[17] + w * mC[16] + m3 * mC[15] + m2 * mC[14] + m1 * mC[18] + rin * mC[19];
    const float grid3 = 0.5f * (m1 + mM1);

    // S4: tremolo oscillator, lamp and LDR.
    mPhase += static_cast<float>(2.0 * kPi) * mTremoloHz / mFs;
    // One subtraction is enough: at no more than 11 Hz the phase moves far less than a turn per
    // sample.
    if (mPhase >= static_cast<float>(2.0 * kPi))
        mPhase -= static_cast<float>(2.0 * kPi);
    // Only the positive half of the sine lights the lamp.
    const float drive = std::max(0.0f, std::sin(mPhase) * mTremoloDrive);
    float lamp = drive * mL0 + mLamp;
    mLamp = drive * mL1 - lamp * mL2;
    // Clamped after the state is updated, so the lag itself stays linear and only the resistance
    // law sees no negative light.
    lamp = std::max(lamp, 0.0f);
    // A dark lamp gives 4.1531715 / 0.00015690111, about 26.5 kΩ; more light lowers it toward 1.15
    // kΩ.
    const float target = (1148.0284f * lamp + 4.1531715f) / (lamp + 0.00015690111f);
    const float* pair = mLdr <= target ? mLdrDark : mLdrBright;
    mLdr = (target + mLdrTargetPrev) * pair[0] - mLdr * pair[1];
    mLdrTargetPrev = target;

    // S5: third triode into the intensity pot, LDR and master-volume pull.
    const float F = mRi * mLdr / (mLdr + mRi + 1e-30f);
    const float Nn = F + mQ[3];
    const float J = 1.0f / (mQ[0] * Nn + 1.0f);
    Triode& t3 = *mTriode[2];
    // The tremolo changes this load from sample to sample, so it is recomputed here rather than in
    // the control update.
    t3.SetLoad(J * Nn);
    const float vth3 = mH * J - mQ[0] * J * Nn * mLm;
    const float vp3 = t3.Solve(vth3, mSupply[2], grid3, mCathode[2]);
    const float k3 = static_cast<float>(t3.k);
    // Adds the no-current voltage back to the wave from Solve, giving twice the plate voltage; the
    // halving comes with Kp.
    const float Kq = vp3 - (k3 - 1.0f) * mSupply[2] + k3 * vth3;
    const float Fq = (1.0f - F / Nn) * mQ[4] * (Kq - 2.0f * mH);
    const float H = mH;
    mH = H + Fq;
    mLm = Kq * mQ[2] + mLm * mQ[1];

    // S6: power section, output transformer and loudspeaker.
    const float* P = mP;
    float* z = mZ;
    const float b8 = z[15] * P[0] + z[16] * P[1], Qs = z[8] * P[0] + z[9] * P[1];
    const float Rs = z[13] * P[0] + z[14] * P[1], Os = z[6] * P[0] + z[7] * P[1];
    const float cE = (Rs - b8) * 0.04909f + z[11] + z[12];
    const float cF = (Os - Qs) * 0.04909f + z[4] + z[5];
    const float U = P[6] * cF - z[3];
    const float cG = (P[6] * cE - z[10] + U) * 0.5f;
    const float cH = 22.35f * cG + z[1];
    const float cg = z[2] * P[14] + cH * P[13];
    // The valve's source (20 kΩ) at the root of the primary's series loop
    // reflects the wave that loop sends up, −(cg + z0): the transformer, the
    // speakers and the cone then move as the circuit does at every rate.
    const float Kp = (Kq - 2.0f * H - Fq) * 0.5f * P[21] - (cg + z[0]) * P[20] + z[0];
    const float cm = Kp * P[16] + cg * P[18];
    const float cn = (2.0f * cH - cm) * P[15] + cG;
    const float Pp = P[6] * cE - z[10] - (cn - cG + U);
    const float V = P[8] * Pp + P[10] * cE;
    const float U2 = U - (cG - U + cn);
    const float W = P[8] * U2 + P[10] * cF;
    const float cI = P[12] * W + Os;
    const float X = (cI - Os) * P[5];
    // The new states are gathered apart because most lines still read the old ones; writing into z
    // directly would mix two samples.
    float n[17];
    n[0] = (Kp + cg) * P[17] - z[0];
    n[1] = (2.0f * cH - cm) * P[19] - z[1];
    n[2] = z[2] + cm;
    n[3] = P[7] * U2 - z[3];
    n[4] = W - z[4];
    n[5] = P[9] * W + z[5];
    n[6] = cI + Os + z[6];
    n[7] = z[6] * P[3] + z[7] * P[4] + cI * P[2];
    n[8] = P[11] * W + 2.0f * Qs + z[8];
    n[9] = z[8] * P[3] + z[9] * P[4] + (P[11] * W + Qs) * P[2];
    n[10] = P[7] * Pp - z[10];
    n[11] = V - z[11];
    n[12] = P[9] * V + z[12];
    n[13] = P[12] * V + 2.0f * Rs + z[13];
    n[14] = z[13] * P[3] + z[14] * P[4] + (P[12] * V + Rs) * P[2];
    n[15] = P[11] * V + Qs + b8 + z[15];
    n[16] = z[15] * P[3] + z[16] * P[4] + (P[11] * V + Qs) * P[2];
    std::memcpy(z, n, sizeof n);

    // S7: radiation, microphone paths and output filters.
    const float o = mWork[kOnAxis];
    // mG2 contains the sample rate, so this difference approximates a derivative whose level is
    // the same at every rate.
    const float xd = (X - mXPrev) * mG2;
    mXPrev = X;
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f;
    // A path without weight is skipped, and UpdateAxis has cleared it, so it cannot return with
    // stale samples.
    if (o != 0.0f)
        y2 = mFir[1].Run(xd);
    if (o != 1.0f) {
        y1 = mFir[0].Run(X * mG1);
        y3 = mFir[2].Run(xd);
    }
    // Read before this sample's write; the oldest entry shares its slot when the delay fills the
    // ring.
    const float r1 = mDelay[mRead1], r2 = mDelay[mRead2];
    mDelay[mDelayWrite] = y2 * o + y3 * (1.0f - o);
    if (++mDelayWrite == mDelayLength)
        mDelayWrite = 0;
    if (++mRead1 == mDelayLength)
        mRead1 = 0;
    if (++mRead2 == mDelayLength)
        mRead2 = 0;
    const float dl = r1 + (r2 - r1) * mFraction;
    const float Z = X * mG1 * o + y1 * (1.0f - o);
    float onPath = 0.0f, offPath = 0.0f;
    if (o != 0.0f)
        onPath = (mSet[1].on ? mSet[1].Run(dl) : dl) + Z;
    if (o != 1.0f) {
        const float z1 = mSet[0].on ? mSet[0].Run(Z) : Z;
        const float d3 = mSet[2].on ? mSet[2].Run(dl) : dl;
        offPath = z1 + d3;
    }
    float s = onPath * o + offPath * (1.0f - o);
    for (Biquad& peak : mPeak)
        s = peak.Run(s);
    const float lp = mLpB0 * s + mLpS;
    mLpS = Finite(mLpB0 * s + mLpP * lp);
    // The low-pass and the two bands run side by side on the same input and are summed, not
    // chained.
    float sum = lp;
    for (Band& band : mBand) {
        const float y = band.b0 * s + band.s1;
        band.s1 = Finite(band.b1 * s - band.a1 * y + band.s2);
        band.s2 = Finite(band.b2 * s - band.a2 * y);
        sum += y;
    }
    // The gate scales only the output. The circuit goes on running behind it, so a new sound meets
    // settled states and not a restart.
    return 0.5f * sum * mOutputGate;
}

} // namespace Norvane::circuits
