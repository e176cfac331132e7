/*
 * Simulates a wah circuit one sample at a time, including a junction whose current depends on
 * itself. SetSampleRate turns the rate into the table mK, UpdatePedal turns mK and the pedal
 * position into the table mM, and ProcessSample combines both with the states mX of earlier
 * samples. SetSampleRate therefore has to run before any sound, and a change to mK needs a forced
 * UpdatePedal. It also records the resting states at several pedal positions in mRest, from which
 * Reset later starts the circuit.
 */
#include "strumekfx/CryBabyWah.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Strumek {
namespace {

// 1/Vt of the junction (Vt = 0.026 V), and Is·Vt (Is = 5.037e-10 A).
constexpr double kInvVt = 38.46153846153846;
constexpr double kIsVt = 1.30962e-11;
// Bias of the input stage, added to the high-passed input.
constexpr double kBias = 3.64144;
// Both constants are folded into the coefficient tables and also used directly in ProcessSample,
// so the two places must keep sharing one value.
constexpr double kR = 1205.128205128205;
constexpr double kE = 8.229571984435797;
// The junction's logarithm argument never falls below this, so that extreme
// pedal positions or rates give a finite circuit rather than NaN.
constexpr double kLogFloor = 1e-300;

} // namespace

CryBabyWah::CryBabyWah()
{
    // The source points into the object itself, so a memberwise copy would go on reading the first
    // object's pedal.
    mPedalSource = &mPedal;
    mPedalIndex = 0;
}

int CryBabyWah::BindByName(const char* name, int32_t id, const float* source)
{
    // A missing or unknown name gives 3 and leaves the binding as it was. The source is kept as a
    // pointer and read again by each Process, so it must outlive the binding; a null one returns
    // control to mPedal.
    if (!name || std::strcmp(name, "pedal") != 0)
        return 3;
    mPedalSource = source ? source : &mPedal;
    mPedalIndex = source ? id : 0;
    return 0;
}

// Solves w + ln(w) = x for w, the Wright omega function. A piecewise fit gives a first guess a,
// and one correction step from the remaining error r refines it. For x = 1 the guess is 0.9952, r
// is about 0.0096, and the result is 1 to about seven digits.
double CryBabyWah::Omega(double x) noexcept
{
    if (!(x > -30.0))
        return 0.0; // also NaN
    double a;
    if (x > -0.25) {
        if (x > 350.0)
            a = x - 2044.386210746263 / x;
        else if (x > 32.0)
            a = ((0.0001674399163207256 - 2.076034911158942e-7 * x) * x + 0.9561891252059636) * x - 2.117687349057262;
        else if (x > 6.0)
            a = ((0.009024378487433036 - 0.0001083237636322347 * x) * x + 0.7214779006082924) * x - 0.1336829232466226;
        else
            a = ((0.07079237865759262 - 0.003633579624607565 * x) * x + 0.3609895315517132) * x + 0.5670545509377802;
    } else if (x > -3.0) {
        a = ((0.00723839223500225 * x + 0.08612090521872111) * x + 0.3666153001086006) * x + 0.567672834727238;
    } else if (x > -4.75) {
        a = (0.007850807314008907 * x + 0.05514235953243345) / ((0.19379620921135 * x + 0.6929377599638729) * x + 1.0);
    } else if (x > -6.5) {
        a = (0.0004937136941568068 * x + 0.004332261561691028) /
            ((0.07029207357862174 * x + 0.4956434249130058) * x + 1.0);
    } else {
        a = std::exp(0.9985010662279289 * x - 0.01124425346584722);
    }
    const double r = x - a - std::log(a);
    const double c = (2.0 * r / 3.0 + a + 1.0) * (a + 1.0);
    return a * (1.0 + (r / (a + 1.0)) * (c - r / 2.0) / (c - r));
}

void CryBabyWah::SetSampleRate(float rate) noexcept
{
    const double fs = rate;
    double* k = mK;
    // UpdatePedal moves the pedal by at most this much per sample, so the full travel takes a
    // tenth of a second at any rate: at 48000 Hz the step is 20 / 96000, or 4800 samples from 0 to
    // 1.
    mPedalMaxStep = 20.0f / (rate + rate);
    const double a2 = 1.0 / (fs * 0.2068 + 1.0);
    k[1] = a2;
    const double a3 = 1.0 / (fs * 0.00885136186770428 + 1.0);
    k[2] = a2 + a2 - 1.0;
    k[3] = 1.0 - a3;
    k[6] = a3 * (-51.58136286540956);
    k[5] = a3 * 0.04280155642023346;
    k[4] = a3 - (1.0 - a3);
    // At 48000 Hz a4 is 1 / 2.44 = 0.4098, so k[7] is 0.5902 and k[8], which equals 2·a4 − 1, is
    // −0.1803.
    const double a4 = 1.0 / (fs * 3e-05 + 1.0);
    k[10] = (fs * 0.0141 - 0.0214841722885314) * a4;
    k[7] = 1.0 - a4;
    k[9] = a4 * 0.003191489361702128;
    k[8] = 1.0 - (1.0 - a4) - k[7];
    const double a5 = 1.0 / (fs * 0.00139 + 1.0);
    k[11] = (1.0 - fs * 0.00139) * a5;
    k[12] = fs * 3e-05 * a5;
    k[13] = (1.0 - fs * 0.00136) * a5;
    k[14] = fs * (-9.4e-06) * fs - fs * 4.46258118287179e-05;
    k[17] = fs * 2.127659574468085e-06;
    k[18] = fs * 3.03030303030303e-05;
    k[16] = fs * 4.46258118287179e-05 + fs * (-9.4e-06) * fs;
    k[15] = -(fs * (-9.4e-06) * fs + fs * (-9.4e-06) * fs);
    // From here on, factors of the form 1 / (1 − loop) solve parts of the circuit that depend on
    // their own present output, without iterating. Later entries are built from earlier ones, so
    // the order of the assignments matters.
    const double a6 = 1.0 / (1.0 - k[5] * k[1]);
    k[19] = a6;
    k[20] = a6 * k[5];
    k[21] = k[19] * k[3];
    k[22] = k[19] * k[6];
    k[23] = a6 * k[5] - k[19] * k[5] * k[1];
    k[24] = k[19] * k[5] * k[1] * kE;
    const double loop7 = (k[7] * k[1] + k[9]) * a6 * k[5] + (-0.0214841722885314 - fs * 0.0141) * a4;
    const double a7 = 1.0 / (1.0 - loop7);
    k[25] = a7;
    k[28] = a7 * (k[7] * k[1] + k[9]);
    k[26] = k[25] * k[7];
    k[27] = k[25] - k[25] * k[7];
    k[29] = k[28] * k[21];
    k[30] = a7 * (k[7] * k[1] + k[9]) * k[22];
    k[31] = k[25] * loop7;
    k[33] = (k[24] + kE) * k[28];
    k[32] = (1.0 - a2) * k[26] + k[28] * k[23];
    const double a8 = 1.0 / (1.0 - k[27] * (fs * 0.00136 + 1.0) * a5);
    k[34] = a8;
    k[35] = a8 * (fs * 0.00136 + 1.0) * a5;
    k[40] = k[34] * k[12];
    k[37] = a8 * (fs * 0.00136 + 1.0) * a5 * k[32];
    k[36] = k[35] * k[31];
    k[38] = k[35] * k[29];
    k[39] = k[35] * k[30];
    k[41] = k[35] * k[33];
    k[42] = fs * 0.3132943089430894 + fs * 0.01101151154471545 * fs + 1.0;
    k[45] = fs * 0.01101151154471545 * fs + 1.0 - fs * 0.3132943089430894;
    k[43] = fs * 0.002342874796747968 * fs - fs * 0.044;
    k[44] = -(fs * 0.044 * fs * 0.044);
    k[47] = fs * 0.003934959349593496;
    k[46] = fs * 0.002342874796747968 * fs + fs * 0.044;
    k[50] = fs * 0.001967479674796748;
    k[48] = fs * 8.65691056910569e-05 * fs;
    k[49] = fs * 0.0004068747967479674 * fs;
    // Coefficients of the input high-pass: it blocks DC, passes half the sample rate at gain 1 and
    // has its corner at about 20 Hz.
    const double a9 = fs * 0.0159154943091895 / (fs * 0.0159154943091895 + 1.0);
    k[51] = a9;
    k[52] = k[51] + k[51] - 1.0;
    // The recorded resting states belong to the previous rate, so this Reset must take the
    // closed-form branch.
    mSettled = false;
    Reset();
    // The closed-form operating point holds to about 1e-7 of the circuit's
    // own solution, which left alone settles as a click of some 1e-5 at the
    // output: a loud amp after the wah, and its springs, make that a thump at
    // every start. Half a second of silence brings the circuit to where it
    // rests at heel, a tenth of a second more at each further pedal point;
    // Reset starts from there, between the two points around the pedal.
    const float pedal = mPedal, smoothed = mPedalSmoothed;
    // The states carry over from one point to the next, which is why the later points need less
    // time than the first. Pedal and smoothed pedal are set together so that the forced update
    // lands on the point without gliding. At 48000 Hz this runs 24000 samples and then 4800 for
    // each further point.
    for (int point = 0; point < kRestPoints; ++point) {
        mPedal = mPedalSmoothed = static_cast<float>(point) / static_cast<float>(kRestPoints - 1);
        UpdatePedal(true);
        const int32_t frames = static_cast<int32_t>((point == 0 ? 0.5 : 0.1) * fs);
        for (int32_t i = 0; i < frames; ++i)
            ProcessSample(0.0f);
        std::memcpy(mRest[point], mX, sizeof(mX));
    }
    // The loop left the tables at the last pedal point. The caller's pedal has to be back before
    // Reset, which interpolates at mPedalSmoothed, and before the update that rebuilds mM.
    mPedal = pedal;
    mPedalSmoothed = smoothed;
    mSettled = true;
    Reset();
    UpdatePedal(true);
}

// Replaces the circuit's states but leaves the pedal and the coefficient tables alone.
void CryBabyWah::Reset() noexcept
{
    if (mSettled) {
        const float q = mPedalSmoothed >= 0.0f ? (mPedalSmoothed <= 1.0f ? mPedalSmoothed : 1.0f) : 0.0f;
        const float at = q * static_cast<float>(kRestPoints - 1);
        // Capping lo at the last but one point keeps lo + 1 inside the table: at q = 1, t becomes
        // 1 and the last row is taken whole.
        const int lo = std::min(static_cast<int>(at), kRestPoints - 2);
        const double t = at - static_cast<float>(lo);
        for (int i = 0; i <= kNumStates; ++i)
            mX[i] = mRest[lo][i] + (mRest[lo + 1][i] - mRest[lo][i]) * t;
        return;
    }
    const double* k = mK;
    double* x = mX;
    constexpr double kV7 = 0.07735527535272126;
    constexpr double kV11 = 0.6623384403810012;
    constexpr double kV6 = 4.458668525491618;
    // Entries 7 to 14 are pairs holding a value from one and from two samples ago, so at rest both
    // halves are equal.
    x[8] = x[7] = kV7;
    x[15] = 0.0;
    x[10] = x[9] = 0.0;
    x[12] = x[11] = kV11;
    x[14] = 0.0;
    // These lines are the state updates of ProcessSample with silent input and constant values:
    // e22, r and s18 at kV11, t at kV6, j at kV7, and h, q and w at 0. x[2] comes before x[1],
    // which uses it.
    x[2] = (k[16] - k[18]) * kV11 - k[17] * kV6;
    x[13] = 0.0;
    x[1] = k[15] * kV11 + x[2];
    x[3] = (k[13] - k[11]) * kV11 - k[12] * kBias;
    x[4] = (k[10] - k[7] - k[8] + 1.0) * kV11 + (k[9] - k[7]) * kV6;
    // The two literals are sums of other constants, 5.1210 = kV11 + kV6 and −3.7709 = kV6 − kE,
    // and have to change along with them.
    x[5] = k[5] * 5.121006965872619 + k[6] * kV7 - k[4] * (-3.770903458944181);
    x[6] = (k[1] - k[2]) * kV6;
}

void CryBabyWah::SettlePedal() noexcept
{
    // With the smoothed pedal already on its target, the forced update builds the tables for that
    // position without a glide. Reset comes last because it picks the states by mPedalSmoothed.
    // Whatever was still ringing in the circuit is dropped, so this suits a start and not running
    // sound.
    mPedalSmoothed = mPedal >= 0.0f ? (mPedal <= 1.0f ? mPedal : 1.0f) : 0.0f;
    UpdatePedal(true);
    // The circuit rests a little differently at each pedal: before any
    // sound it starts where it rests at this one.
    if (mSettled)
        Reset();
}

void CryBabyWah::UpdatePedal(bool force) noexcept
{
    // A pedal outside 0 … 1 (or not a number) is taken at the nearer end.
    const float target = mPedal >= 0.0f ? (mPedal <= 1.0f ? mPedal : 1.0f) : 0.0f;
    // With the pedal at rest the tables still hold, which spares each sample the long calculation
    // below.
    if (!force && target == mPedalSmoothed)
        return;
    // Moves toward the target by one step at most and lands on it exactly once it is within reach,
    // so the early return above can take effect. At 48000 Hz a move from 0.2 to 0.5 takes about
    // 1440 samples.
    const float d = target - mPedalSmoothed;
    float q;
    if (d > mPedalMaxStep)
        q = mPedalSmoothed + mPedalMaxStep;
    else if (d >= -mPedalMaxStep)
        q = target;
    else
        q = mPedalSmoothed - mPedalMaxStep;
    mPedalSmoothed = q;

    const double* k = mK;
    double* m = mM;
    // Maps the pedal to 0.15 … 0.99, so 1 − g stays above zero at both ends; a pedal of 0.5 gives
    // 0.57.
    const double g = 0.15 + 0.84 * static_cast<double>(q);
    const double p1 = (1.0 - g) * k[48] * (g + 4.7) - (1.0 - g) * k[47];
    const double p2 = (1.0 - g) * k[48] * (g + 4.7) + (1.0 - g) * k[47];
    // den, p6 and num are the weights of a second-order section for the present sample and the two
    // before it. They add up to 4, which is how the middle one is found, and all are divided by
    // den.
    const double den = (g * k[44] + k[43]) * g + k[42];
    const double p3 = 1.0 / den;
    const double p4 = 4.0 - den;
    const double num = (g * k[44] + k[46]) * g + k[45];
    const double p5 = p3 * num;
    const double p6 = p4 - num;
    m[4] = p1 * p3;
    m[2] = p5;
    m[3] = -(m[4] + p2 * p3);
    m[1] = p6 * p3;
    m[5] = m[3] - (k[49] + k[49]) * p3 * g;
    m[6] = (k[49] - k[50]) * p3 * g + m[4];
    const double p23g = (k[49] + k[50]) * p3 * g + p2 * p3;
    const double c1 = k[27] * k[38] + k[29];
    const double p7 = p23g * c1;
    // The loops through the present sample are closed one after another, at p8, p11, p20 and
    // finally p30. Each uses the results of those before it, so these blocks cannot be reordered.
    const double p8 = 1.0 / (1.0 - p7);
    m[8] = p8;
    const double p9 = k[27] * m[8] * p23g;
    m[9] = m[8] * p23g;
    m[7] = p9;
    m[10] = k[40] * p9;
    m[11] = k[36] * m[7] + m[9] * (k[31] + 1.0);
    m[12] = k[37] * m[7] + k[32] * m[9];
    const double p10 = m[12] * c1 + k[37] * k[27] + k[32];
    m[13] = k[30] * m[9] - m[9] * kR + k[39] * m[7];
    m[14] = k[41] * m[7] + k[33] * m[9];
    const double p11 = 1.0 / (1.0 - p10 * p2 * p3);
    m[15] = p11;
    const double mp = m[15] * p2 * p3;
    const double p12 = mp * c1 * m[11];
    const double p13 = k[36] * k[27] * mp + mp * (k[31] + 1.0) + p12;
    m[16] = mp;
    const double p14 = m[14] * mp * c1;
    const double p15 = mp * c1 * k[40] * p9 + k[40] * k[27] * mp;
    m[17] = k[27] * mp;
    m[19] = mp * c1;
    m[20] = p13;
    m[18] = p15;
    m[22] = k[41] * k[27] * mp + k[33] * m[16] + p14;
    const double p16 = m[19] * m[13];
    m[21] = k[30] * m[16] - m[16] * kR + k[39] * m[17] + p16;
    const double p17 = m[20] * m[12] + m[11];
    const double p18 = p17 * c1 + k[31] + 1.0 + k[36] * k[27] + p13 * (k[37] * k[27] + k[32]);
    const double k17k20 = k[17] * k[20] + k[18] + k[14];
    const double p19 = k[18] + 1.0 - p18 * k17k20 - (k[21] * p17 + k[23] * p13) * k[17];
    const double p20 = 1.0 / p19;
    m[23] = p20;
    const double p21 = m[23] * k17k20 * c1;
    m[24] = k[17] * p20;
    m[25] = m[23] * k17k20;
    m[26] = k[27] * m[23] * k17k20;
    m[27] = k[21] * k[17] * p20 + p21;
    const double p22 = m[27] * m[13];
    const double p23 = m[27] * m[12] + m[25] * (k[37] * k[27] + k[32]);
    m[28] = p23 + k[23] * k[17] * p20;
    const double p24 = m[28] * m[18] + m[27] * k[40] * p9 + k[40] * k[27] * m[25];
    m[29] = p24;
    const double p25 = p22 + m[28] * m[21] + (k[39] * k[27] + k[30]) * m[25] + m[24] * k[22];
    m[30] = p25;
    const double p26 = m[22] * m[28] + m[14] * m[27] + (k[41] * k[27] + k[33]) * m[25];
    m[31] = p26 + (k[24] + kE) * m[24];
    m[32] = k[38] * m[12] + k[37];
    const double q21 = p25 * p13 + m[21];
    const double p27 = m[11] * m[30] + m[13];
    const double p28 = k[38] * m[11] + m[32] * p13 + k[36];
    m[33] = p28;
    const double p29 = (p27 + m[12] * q21) * k[38];
    // What remains of the circuit as the junction sees it: its own current j lowers its voltage by
    // loop · j.
    const double loop = 1.0 - k[39] - k[36] * m[30] - k[37] * q21 - p29;
    const double p30 = 0.026 / loop;
    m[34] = p30;
    const double p31 = loop * 5.037e-10;
    const double p32 = m[11] * m[29] + k[40] * p9 + m[12] * (m[29] * p13 + m[18]);
    const double p33 = p32 * k[38] + k[36] * m[29] + k[40] + k[37] * (m[29] * p13 + m[18]);
    m[35] = p33 * kInvVt;
    const double p34 = std::log(p31 > kLogFloor ? p31 : kLogFloor);
    const double q22 = m[31] * p13 + m[22];
    const double p35 = m[11] * m[31] + k[41] * m[7] + k[33] * m[9];
    const double p36 = m[12] * q22;
    const double p37 = k[37] * q22;
    const double p38 = ((p35 + p36) * k[38] + k[36] * m[31] + k[41] + p37) * kInvVt;
    // The part of Omega's argument that does not change from sample to sample. The junction law j
    // = kIsVt · (exp((v − loop · j) / Vt) − 1) becomes w + ln(w) = v / Vt + ln(p31) + p31 when w =
    // (j + kIsVt) / m[34].
    m[36] = p34 + p38 + p31;
}

float CryBabyWah::ProcessSample(float input) noexcept
{
    // Comes first because it may rewrite mM, and the whole sample must be computed with one set of
    // coefficients.
    UpdatePedal(false);
    const double* k = mK;
    const double* m = mM;
    const double* x = mX;
    const double in = input;

    // x[11] and x[7] are one sample old, x[12] and x[8] two samples old.
    const double a11 = x[11] - x[7] * kR;
    const double a12 = x[12] - x[8] * kR;
    const double e1 = a11 * m[5] - m[1] * x[13] + a12 * m[6];
    const double y5 = x[5] * k[19] + k[20] * x[6];
    const double e2 = y5 * k[28] + x[6] * k[26] + k[25] * x[4];
    const double c3 = e2 * k[35] + k[34] * x[3];
    const double f1 = e1 - m[2] * x[14];
    const double e3 = c3 * m[7] + e2 * m[9] + f1 * m[8];
    const double e4 = a11 * m[3] - x[9] * m[1] + a12 * m[4];
    const double e5 = (e4 - m[2] * x[10]) * m[15] + c3 * m[17] + e2 * m[16] + e3 * m[19];
    const double e6 = e2 * m[25] + y5 * m[24] + c3 * m[26];
    const double g7 = e6 + e3 * m[27] + e5 * m[28] + m[23] * x[1];
    const double e7 = e5 * m[32] + g7 * m[33];
    // The junction's voltage over Vt as far as the stored states decide it; the input's share and
    // the constant part join it in the next lines.
    const double e8 = (e7 + k[38] * f1 + c3) * kInvVt;
    const double u = in * k[51] + x[15] + kBias;
    // Gives the junction's value for this sample directly, with no iteration. The lines after it
    // feed j back through the network to get the remaining values.
    const double e9 = Omega(e8 + u * m[35] + m[36]);
    const double j = e9 * m[34] - kIsVt;
    const double e10 = j * m[30] + u * m[29];
    const double h = e10 + g7 + m[31];
    const double e11 = h * m[20];
    const double e12 = h * m[11];
    const double e13 = e11 + j * m[21] + u * m[18];
    const double q = e13 + e5 + m[22];
    const double e14 = q * m[12] + e12 + j * m[13];
    const double w = e14 + u * m[10] + e3 + m[14];
    const double e15 = h * k[36];
    const double e16 = k[38] * w;
    const double e17 = q * k[37] + e15 + e16 + j * k[39];
    const double e18 = e17 + u * k[40] + c3;
    const double s18 = e18 + k[41];
    const double e19 = h * k[31];
    const double e20 = w * k[29];
    const double e21 = q * k[32] + e19 + e20 + j * k[30];
    const double r = e21 + s18 * k[27] + e2 + k[33];
    const double e22 = r + h;
    const double e23 = w * k[21];
    const double e24 = q * k[23] + k[20] * e22 + e23 + j * k[22];
    // State of the input high-pass. Under a constant input it settles at −in · k[51], which
    // cancels the input in u and leaves the bias.
    const double x15 = (in * k[51] + x[15]) * k[52] - in * k[51];
    const double e25 = h + h;
    const double t0 = e24 + y5 + k[24];
    const double t = t0 + kE;
    const double e26 = t * k[17];
    const double e27 = t - q;
    const double x1 = e22 * k[15] - e25 + x[2];
    const double e28 = e22 * k[16] - e26 - r * k[18];
    const double e29 = e28 - h;
    const double e30 = r * k[13] - u * k[12];
    const double e31 = t * k[9];
    const double x3 = e30 - s18 * k[11];
    const double e32 = s18 - (e27 * k[1] + q + x[6] + s18) * k[7];
    const double e33 = e32 + e31 + e22 * k[10] - r * k[8];
    const double e34 = t + q;
    const double e35 = w * k[3];
    const double e36 = (e27 * k[1] + q + x[6] + e22) * k[5] + j * k[6];
    const double e37 = e34 * k[1] - q - (e27 * k[1] + q + x[6]) * k[2];
    const double x5 = e36 - e35 - t0 * k[4];

    // The same array as x, so the writes wait until all new values are computed. In each pair the
    // older entry is copied before the newer one is overwritten.
    double* s = mX;
    s[1] = x1;
    s[2] = e29;
    s[3] = x3;
    s[4] = e33;
    s[5] = x5;
    s[6] = e37;
    s[8] = s[7];
    s[7] = j;
    s[10] = s[9];
    s[9] = q;
    s[12] = s[11];
    s[11] = e22;
    s[14] = s[13];
    s[13] = w;
    s[15] = x15;
    // The output is also kept as state 13, there in double precision, so rounding to float does
    // not feed back into the circuit.
    return static_cast<float>(w);
}

void CryBabyWah::Process(const float* in, float* out, int32_t frames) noexcept
{
    // A bound source is read once per block and replaces whatever was written to mPedal; the glide
    // then spreads the change over the samples. Comparing bytes means that a NaN already copied
    // counts as unchanged, which != would not give.
    if (mPedalSource != &mPedal && std::memcmp(mPedalSource, &mPedal, sizeof(float)) != 0)
        mPedal = *mPedalSource;
    // Each input sample is read before its output is written, so both pointers may name the same
    // buffer.
    for (int32_t i = 0; i < frames; ++i)
        out[i] = ProcessSample(in[i]);
}

} // namespace Norvane::Strumek
