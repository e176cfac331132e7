// Writes the oscillator's two read-only tables as C++ source: the band-limited
// step (a minimum-phase low-pass impulse at 64 sub-sample positions over 32
// samples, integrated into a unit step) and the note-ratio table 2^(n/12) for
// n = -192..192. Run at build time; the output goes to the file named by the
// first argument.

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

using Complex = std::complex<double>;

void Fft(std::vector<Complex>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * M_PI / static_cast<double>(len) * (inverse ? 1.0 : -1.0);
        const Complex w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex wn(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k];
                const Complex v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
    if (inverse)
        for (Complex& x : a)
            x /= static_cast<double>(n);
}

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

std::vector<double> StepTable()
{
    constexpr int kPositions = 64;
    constexpr int kLength = 32 * kPositions;
    constexpr int kFft = 16384;
    // Linear-phase prototype: a Kaiser-windowed sinc cut just below the
    // Nyquist frequency of the output rate.
    constexpr double kCutoff = 0.45; // of the output sample rate
    constexpr double kBeta = 5.0;
    std::vector<Complex> a(kFft, Complex(0.0, 0.0));
    const double centre = (kLength - 1) * 0.5;
    for (int n = 0; n < kLength; ++n) {
        const double t = (n - centre) / kPositions;
        const double x = 2.0 * kCutoff * t;
        const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double r = (n - centre) / centre;
        const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
        a[n] = Complex(sinc * window, 0.0);
    }
    // Minimum phase through the folded real cepstrum.
    Fft(a, false);
    for (Complex& x : a)
        x = Complex(std::log(std::max(std::abs(x), 1e-9)), 0.0);
    Fft(a, true);
    for (int n = 1; n < kFft / 2; ++n)
        a[n] *= 2.0;
    for (int n = kFft / 2 + 1; n < kFft; ++n)
        a[n] = 0.0;
    Fft(a, false);
    for (Complex& x : a)
        x = std::exp(x);
    Fft(a, true);
    std::vector<double> step(kLength);
    double total = 0.0;
    for (int n = 0; n < kLength; ++n)
        total += a[n].real();
    double running = 0.0;
    for (int n = 0; n < kLength; ++n) {
        running += a[n].real();
        step[n] = running / total;
    }
    return step;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    FILE* f = std::fopen(argv[1], "w");
    if (!f)
        return 1;
    std::fprintf(f, "// Generated at build time by GenerateTables; do not edit.\n");
    std::fprintf(f, "#include \"QuillonModules.h\"\n\nnamespace Norvane::Quillon::Modules {\n\n");
    std::fprintf(f, "alignas(16) const float kStepTable[kStepSamples * kStepPositions] = {\n");
    const std::vector<double> step = StepTable();
    for (size_t i = 0; i < step.size(); ++i)
        std::fprintf(f, "%.9e,%s", step[i], i % 8 == 7 ? "\n" : " ");
    std::fprintf(f, "};\n\nalignas(16) const float kNoteRatios[385] = {\n");
    for (int n = -192; n <= 192; ++n)
        std::fprintf(f, "%.9e,%s", std::pow(2.0, n / 12.0), (n + 192) % 8 == 7 ? "\n" : " ");
    std::fprintf(f, "};\n\n} // namespace Norvane::Quillon::Modules\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
