#pragma once
// What a sound designer reads off a rendered note, on plain sample vectors:
// the strongest periodicity of the whole spectrum (the pitch heard, whatever
// note was expected), a note's level without the tail of the note before,
// K-weighted momentary loudness, and a level-free spectral envelope to tell
// two timbres apart.
#include "ToneMeasure.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace SoundMeasure {

inline double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

// A real FFT of a fixed even size through kissfft.
class RealFft {
  public:
    RealFft(int size, bool inverse = false)
        : mSize(size), mConfig(kiss_fftr_alloc(size, inverse ? 1 : 0, nullptr, nullptr), &kiss_fftr_free)
    {
    }

    // The size/2+1 bins of x (zero-padded or cut to the size).
    std::vector<std::complex<float>> Forward(const std::vector<float>& x) const
    {
        std::vector<float> in(size_t(mSize), 0.0f);
        std::copy_n(x.begin(), std::min(x.size(), in.size()), in.begin());
        std::vector<kiss_fft_cpx> out(size_t(mSize / 2 + 1));
        kiss_fftr(Config(), in.data(), out.data());
        std::vector<std::complex<float>> bins(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            bins[i] = {out[i].r, out[i].i};
        return bins;
    }

    // The size real samples of the half spectrum `bins`, unscaled (size times the signal).
    std::vector<float> Inverse(const std::vector<std::complex<float>>& bins) const
    {
        std::vector<kiss_fft_cpx> in(size_t(mSize / 2 + 1), kiss_fft_cpx{0.0f, 0.0f});
        for (size_t i = 0; i < in.size() && i < bins.size(); ++i)
            in[i] = {bins[i].real(), bins[i].imag()};
        std::vector<float> out(static_cast<size_t>(mSize));
        kiss_fftri(Config(), in.data(), out.data());
        return out;
    }

    int Size() const { return mSize; }

  private:
    kiss_fftr_cfg Config() const { return static_cast<kiss_fftr_cfg>(mConfig.get()); }

    int mSize;
    std::unique_ptr<void, void (*)(void*)> mConfig;
};

inline int PowerOfTwoAtLeast(size_t n)
{
    int size = 2;
    while (size_t(size) < n)
        size *= 2;
    return size;
}

// The pitch of x[from, to) from its whole spectrum: the period of its
// strongest repetition (the normalised square difference of every lag from
// 4.2 kHz down to 25 Hz, taking the first peak within 10 % of the best so
// that a period is not mistaken for its multiple), refined to a fraction of
// a cent where the harmonics of that period carry the most energy, and
// taken k times higher when only every k-th of those harmonics sounds. 0 when
// the stretch repeats at no lag (noise, silence).
inline double StrongestPitch(const std::vector<float>& x, size_t from, size_t to, double rate)
{
    to = std::min(to, x.size());
    if (to <= from + 64)
        return 0.0;
    const size_t n = to - from;
    const std::vector<float> part(x.begin() + long(from), x.begin() + long(to));
    const int minLag = std::max(2, int(rate / 4200.0));
    const int maxLag = std::min(int(n / 2), int(rate / 25.0));
    if (maxLag <= minLag + 2)
        return 0.0;
    // Autocorrelation by the FFT of the zero-padded stretch.
    const RealFft fft(PowerOfTwoAtLeast(2 * n));
    std::vector<std::complex<float>> bins = fft.Forward(part);
    for (std::complex<float>& b : bins)
        b = std::norm(b);
    const std::vector<float> power = RealFft(fft.Size(), true).Inverse(bins);
    // Normalised square difference: 2 r(t) / (sum of the squares of the two overlapping parts).
    std::vector<double> squares(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        squares[i + 1] = squares[i] + double(part[i]) * part[i];
    const double total = squares[n];
    if (total <= 1e-12)
        return 0.0;
    std::vector<double> nsdf(size_t(maxLag + 2), 0.0);
    for (int lag = 0; lag <= maxLag + 1; ++lag) {
        const double m = (squares[n - size_t(lag)]) + (total - squares[size_t(lag)]);
        nsdf[size_t(lag)] = m > 1e-12 ? 2.0 * power[size_t(lag)] / fft.Size() / m : 0.0;
    }
    // Peaks of the positive lobes after the first fall below zero.
    struct Peak {
        double lag, value;
    };
    std::vector<Peak> peaks;
    int lag = minLag;
    while (lag <= maxLag && nsdf[size_t(lag)] > 0.0)
        ++lag;
    while (lag <= maxLag) {
        while (lag <= maxLag && nsdf[size_t(lag)] <= 0.0)
            ++lag;
        int best = -1;
        while (lag <= maxLag && nsdf[size_t(lag)] > 0.0) {
            if (best < 0 || nsdf[size_t(lag)] > nsdf[size_t(best)])
                best = lag;
            ++lag;
        }
        // A lobe cut off by the longest lag is not a peak.
        if (best > 0 && lag <= maxLag) {
            const double a = nsdf[size_t(best - 1)], b = nsdf[size_t(best)], c = nsdf[size_t(best + 1)];
            const double d = a - 2.0 * b + c;
            const double shift = std::clamp(std::fabs(d) > 1e-12 ? 0.5 * (a - c) / d : 0.0, -0.5, 0.5);
            peaks.push_back({best + shift, b - 0.25 * (a - c) * shift});
        }
    }
    if (peaks.empty())
        return 0.0;
    double strongest = 0.0;
    for (const Peak& p : peaks)
        strongest = std::max(strongest, p.value);
    if (strongest < 0.3)
        return 0.0;
    double period = peaks.front().lag;
    for (const Peak& p : peaks)
        if (p.value >= 0.9 * strongest) {
            period = p.lag;
            break;
        }
    const double coarse = rate / period;
    // Refined where the first eight harmonics of the period together are strongest.
    const auto harmonics = [&](double f) {
        double sum = 0.0;
        for (int h = 1; h <= 8 && h * f < 0.45 * rate; ++h)
            sum += Norvane::Test::HannMagnitude(part.data(), n, rate, h * f);
        return sum;
    };
    const double step = std::pow(2.0, 1.0 / 1200.0);
    const double found = Norvane::Test::StrongestFrequency(harmonics, coarse, 15.0, step, 14);
    // A repetition may still be found at a multiple of the true period when
    // the signal's level moves over the stretch (a decay, a filter sweep) or
    // another note's tail shares a longer period with it. Its spectrum tells
    // them apart: the partials of the period found that are not multiples of
    // k carry next to nothing when the true period is k times shorter, and
    // the true pitch is then k times higher; asked again of that pitch, until
    // no k holds, it finds four or six times the period as well. A sound that
    // really has a partial below its key keeps it.
    double pitch = found;
    for (bool raised = true; raised;) {
        raised = false;
        for (const int k : {2, 3}) {
            if (k * pitch > rate / minLag)
                continue;
            double on = 0.0, off = 0.0;
            for (int h = 1; h <= 4 * k && h * pitch < 0.45 * rate; ++h) {
                const double m = Norvane::Test::HannMagnitude(part.data(), n, rate, h * pitch);
                (h % k == 0 ? on : off) += m * m;
            }
            if (on > 0.0 && off < 0.01 * on) {
                pitch = Norvane::Test::StrongestFrequency(harmonics, k * pitch, 15.0, step, 14);
                raised = true;
                break;
            }
        }
    }
    return pitch;
}

// The RMS of x[from, to), a note's window, without what still sounded when
// the note began at `start`: the tail of the note before, followed at the
// rate it was dying away over the last 100 ms before the note, is taken out
// of the window's power, so that a soft note played while a loud one's long
// release goes on is measured as it sounds itself. A sound that was not
// dying away (a drone, a tremolo on its way up), or a tail that would make up
// half of the window or more, is no tail to take out: the window is measured
// whole.
inline double OwnRms(const std::vector<float>& x, int start, int from, int to, double rate)
{
    const auto power = [&](int a, int b) {
        a = std::max(a, 0);
        b = std::min(b, int(x.size()));
        double sum = 0.0;
        for (int i = a; i < b; ++i)
            sum += double(x[size_t(i)]) * x[size_t(i)];
        return b > a ? sum / (b - a) : 0.0;
    };
    const double total = power(from, to);
    const int w = int(std::lround(0.05 * rate));
    if (start < 2 * w || to <= from)
        return std::sqrt(total);
    const double before = power(start - 2 * w, start - w), last = power(start - w, start);
    if (!(last > 0.0 && last < before))
        return std::sqrt(total);
    // Power falls by `decay` every 50 ms; the middle of the last stretch is 25 ms before the note.
    const double decay = last / before;
    double tail = 0.0;
    for (int at = from; at < to; at += w) {
        const int end = std::min(at + w, to);
        const double middle = 0.5 * (at + end) - start + 0.5 * w;
        tail += last * std::pow(decay, middle / w) * (end - at);
    }
    tail /= (to - from);
    return std::sqrt(tail < 0.5 * total ? total - tail : total);
}

// The K-weighting of loudness metering (a high shelf of +4 dB above about
// 1.5 kHz, then a high-pass at about 38 Hz), by the filters' analogue
// prototypes through the bilinear transform at the given rate.
class KWeighting {
  public:
    explicit KWeighting(double rate)
    {
        const double pi = 3.14159265358979323846;
        {
            const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
            const double k = std::tan(pi * f0 / rate);
            const double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
            const double a0 = 1.0 + k / q + k * k;
            mShelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                      2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
        }
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double k = std::tan(pi * f0 / rate);
            const double a0 = 1.0 + k / q + k * k;
            mHighPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
        }
    }

    std::vector<double> Filter(const std::vector<float>& x) const
    {
        std::vector<double> y(x.begin(), x.end());
        Run(mShelf, y);
        Run(mHighPass, y);
        return y;
    }

  private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    static void Run(const Biquad& f, std::vector<double>& x)
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : x) {
            const double y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    Biquad mShelf{}, mHighPass{};
};

// Running sums of the K-weighted power of both channels, for momentary
// loudness over any stretch.
class Loudness {
  public:
    Loudness(const std::vector<float>& left, const std::vector<float>& right, double rate) : mRate(rate)
    {
        const KWeighting k(rate);
        const std::vector<double> l = k.Filter(left), r = k.Filter(right);
        mSums.assign(l.size() + 1, 0.0);
        for (size_t i = 0; i < l.size(); ++i)
            mSums[i + 1] = mSums[i] + l[i] * l[i] + r[i] * r[i];
    }

    // LUFS of the 400 ms window starting at frame `at`.
    double Momentary(size_t at) const
    {
        const size_t window = size_t(std::lround(0.4 * mRate));
        const size_t end = std::min(at + window, mSums.size() - 1);
        at = std::min(at, end);
        const double power = (mSums[end] - mSums[at]) / double(window);
        return -0.691 + 10.0 * std::log10(std::max(power, 1e-20));
    }

    // The loudest momentary window starting in [from, lastStart], in 10 ms steps.
    double MomentaryMax(size_t from, size_t lastStart) const
    {
        double loudest = -200.0;
        const size_t step = size_t(std::lround(0.01 * mRate));
        for (size_t at = from; at <= lastStart; at += step)
            loudest = std::max(loudest, Momentary(at));
        return loudest;
    }

  private:
    double mRate;
    std::vector<double> mSums;
};

// The power of x[from, to) in third-octave bands from 63 Hz to 16 kHz, in dB
// below the strongest band (floored at -60 dB): the spectral envelope
// without its level.
inline std::vector<double> BandEnvelope(const std::vector<float>& x, size_t from, size_t to, double rate)
{
    to = std::min(to, x.size());
    std::vector<double> bands(25, 0.0);
    if (to <= from + 64)
        return std::vector<double>(bands.size(), -60.0);
    const size_t n = std::min<size_t>(to - from, 32768);
    std::vector<float> part(n);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < n; ++i)
        part[i] = float(x[from + i] * (0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(n - 1))));
    const RealFft fft(PowerOfTwoAtLeast(n));
    const std::vector<std::complex<float>> bins = fft.Forward(part);
    for (size_t i = 1; i < bins.size(); ++i) {
        const double f = double(i) * rate / fft.Size();
        const int band = int(std::lround(3.0 * std::log2(f / 63.0)));
        if (band >= 0 && band < int(bands.size()))
            bands[size_t(band)] += std::norm(bins[i]);
    }
    const double strongest = *std::max_element(bands.begin(), bands.end());
    for (double& b : bands)
        b = std::max(-60.0, 10.0 * std::log10(std::max(b, 1e-30) / std::max(strongest, 1e-30)));
    return bands;
}

// How far two spectral envelopes lie apart: the RMS of their differences in
// dB over the bands within 40 dB of the strongest of either, after the mean
// difference (a change of level alone) is taken out.
inline double EnvelopeDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> differences;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] > -40.0 || b[i] > -40.0)
            differences.push_back(a[i] - b[i]);
    if (differences.empty())
        return 0.0;
    double mean = 0.0;
    for (double d : differences)
        mean += d;
    mean /= double(differences.size());
    double sum = 0.0;
    for (double d : differences)
        sum += (d - mean) * (d - mean);
    return std::sqrt(sum / double(differences.size()));
}

} // namespace SoundMeasure
