// The factory library as a DAW plays it. Every preset the bundle ships is
// loaded the way a new install loads its initial preset (named by the
// featured-presets list, no state set) in JUCE's own VST3 hosting at 48 kHz,
// plays a short phrase at velocity 110 and again at 40, and keeps what its
// description promises: finite output, a peak between -30 and -1 dBFS, no DC,
// the played pitch, louder when played harder, silence within its release
// time, no click at the start of a soft attack. One row per preset.
#include "PluginHost.h"
#include "Preset/PatchDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using Norvane::JuceNorvaneLib::PatchDescription;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kNoteSeconds = 0.5;
constexpr double kNoteSpacing = 0.75;
const std::vector<int> kPhrase = {48, 55, 60, 64};
constexpr float kLoud = 110.0f / 127.0f;
constexpr float kQuiet = 40.0f / 127.0f;
constexpr double kSilenceDb = -60.0;

double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

// Every description; one that cannot be read stands as a row without a name,
// whose source is the reader's message.
std::vector<PatchDescription> FactoryDescriptions()
{
    std::vector<PatchDescription> descriptions;
    for (const std::string& path : Norvane::JuceNorvaneLib::ListPatchDescriptions(PV_PATCH_DESCRIPTIONS)) {
        try {
            descriptions.push_back(Norvane::JuceNorvaneLib::ReadPatchDescription(path));
        } catch (const std::exception& e) {
            PatchDescription unreadable;
            unreadable.mSource = e.what();
            unreadable.mProduct = "Unreadable";
            unreadable.mName = std::to_string(descriptions.size());
            descriptions.push_back(unreadable);
        }
    }
    return descriptions;
}

juce::File DataPresetsFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/Presets");
}

// The factory library of the bundle copied under the data root, as an install puts it there.
void InstallFactoryLibrary()
{
    static bool installed = false;
    if (installed)
        return;
    const juce::File source = juce::File(PV_BUNDLE_PATH).getChildFile("Contents/preset");
    const juce::File target = DataPresetsFolder();
    target.deleteRecursively();
    ASSERT_TRUE(target.createDirectory());
    for (const auto& entry : juce::RangedDirectoryIterator(source, false, "*", juce::File::findDirectories))
        ASSERT_TRUE(entry.getFile().copyDirectoryTo(target.getChildFile(entry.getFile().getFileName())));
    installed = true;
}

// The preset's path below the presets folder, in the featured list's form.
std::string ListedPath(const PatchDescription& d)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator(DataPresetsFolder(), false, "*", juce::File::findDirectories)) {
        const juce::String label = entry.getFile().getFileName();
        if (label.startsWith(juce::String(d.mProduct) + " ") &&
            entry.getFile().getChildFile("Factory").getChildFile(d.mPack).getChildFile(d.mName).existsAsFile())
            return "/" + label.toStdString() + "/Factory/" + d.mPack + "/" + d.mName;
    }
    return {};
}

struct Pass {
    std::vector<PvHost::Note> mNotes;
    int mLastOff = 0;
    int mEnd = 0;
};

Pass MakePass(const PatchDescription& d, int start, float velocity)
{
    Pass pass;
    const std::vector<int>& pitches = d.mCheck.mNotes.empty() ? kPhrase : d.mCheck.mNotes;
    int at = start;
    for (int pitch : pitches) {
        pass.mNotes.push_back({at, static_cast<int>(kRate * kNoteSeconds), pitch, velocity});
        pass.mLastOff = at + static_cast<int>(kRate * kNoteSeconds);
        at += static_cast<int>(kRate * kNoteSpacing);
    }
    pass.mEnd = pass.mLastOff + static_cast<int>(kRate * (d.mCheck.mReleaseSeconds + 1.0));
    return pass;
}

std::vector<float> Mono(const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> mono(static_cast<size_t>(buffer.getNumSamples()));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        mono[size_t(i)] = 0.5f * (buffer.getSample(0, i) + buffer.getSample(1, i));
    return mono;
}

double Peak(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = std::max(from, 0); i < std::min(to, buffer.getNumSamples()); ++i)
            peak = std::max(peak, static_cast<double>(std::fabs(buffer.getSample(c, i))));
    return peak;
}

double Rms(const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += double(x[size_t(i)]) * x[size_t(i)];
    return std::sqrt(sum / std::max(1, to - from));
}

// The fundamental of x[from, to): the period of the strongest repetition
// between 25 Hz and 2.5 kHz (the first lag whose normalised autocorrelation
// comes within 10 % of the best, so that a multiple of the period is not
// taken), refined by parabolic interpolation. 0 when nothing repeats.
double Fundamental(const std::vector<float>& x, int from, int to)
{
    const int minLag = static_cast<int>(kRate / 2500.0);
    const int maxLag = static_cast<int>(kRate / 25.0);
    const int n = to - from - maxLag - 2;
    if (n <= minLag)
        return 0.0;
    std::vector<double> r(size_t(maxLag + 2), 0.0);
    double energy0 = 0.0;
    for (int i = 0; i < n; ++i)
        energy0 += double(x[size_t(from + i)]) * x[size_t(from + i)];
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0.0, energy = 0.0;
        for (int i = 0; i < n; ++i) {
            const double a = x[size_t(from + i)], b = x[size_t(from + i + lag)];
            sum += a * b;
            energy += b * b;
        }
        r[size_t(lag)] = energy0 > 0.0 && energy > 0.0 ? sum / std::sqrt(energy0 * energy) : 0.0;
        best = std::max(best, r[size_t(lag)]);
    }
    if (best < 0.5)
        return 0.0;
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        const double c = r[size_t(lag)];
        if (c >= 0.9 * best && c >= r[size_t(lag - 1)] && c >= r[size_t(lag + 1)]) {
            const double a = r[size_t(lag - 1)], b = r[size_t(lag + 1)];
            const double curve = a - 2.0 * c + b;
            return kRate / (lag + (curve != 0.0 ? 0.5 * (a - b) / curve : 0.0));
        }
    }
    return 0.0;
}

// Magnitude of the Hann-windowed x[from, to) at frequency f.
double Magnitude(const std::vector<float>& x, int from, int to, double f)
{
    const int n = to - from;
    const double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * f / kRate;
    const double c = std::cos(w), s = std::sin(w);
    double re = 0.0, im = 0.0, pr = 1.0, pi2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = x[size_t(from + i)] * (0.5 - 0.5 * std::cos(2.0 * pi * i / (n - 1)));
        re += v * pr;
        im -= v * pi2;
        const double next = pr * c - pi2 * s;
        pi2 = pr * s + pi2 * c;
        pr = next;
    }
    return std::sqrt(re * re + im * im);
}

// Sum of the magnitudes at the first eight harmonics of f.
double HarmonicSum(const std::vector<float>& x, int from, int to, double f)
{
    double total = 0.0;
    for (int h = 1; h <= 8 && h * f < 0.45 * kRate; ++h)
        total += Magnitude(x, from, to, h * f);
    return total;
}

// The frequency within a quarter of a semitone of f whose harmonics carry the
// most energy: the autocorrelation's estimate to a fraction of a cent.
double Refine(const std::vector<float>& x, int from, int to, double f)
{
    double low = f * std::pow(2.0, -25.0 / 1200.0), high = f * std::pow(2.0, 25.0 / 1200.0);
    double best = f, bestSum = -1.0;
    for (double g = low; g <= high; g *= std::pow(2.0, 1.0 / 1200.0)) {
        const double sum = HarmonicSum(x, from, to, g);
        if (sum > bestSum) {
            bestSum = sum;
            best = g;
        }
    }
    low = best * std::pow(2.0, -1.0 / 1200.0);
    high = best * std::pow(2.0, 1.0 / 1200.0);
    for (int i = 0; i < 20; ++i) {
        const double a = low + (high - low) / 3.0, b = high - (high - low) / 3.0;
        if (HarmonicSum(x, from, to, a) > HarmonicSum(x, from, to, b))
            high = b;
        else
            low = a;
    }
    return 0.5 * (low + high);
}

// The pitch of a played note: the autocorrelation's estimate when it lies
// within half a semitone of the note, else (the tails of earlier notes sound
// with it) the note itself, refined either way; 0 when the fundamental is
// missing (more than 30 dB below the strongest of the first eight harmonics).
double MeasuredPitch(const std::vector<float>& x, int from, int to, double expected)
{
    const double coarse = Fundamental(x, from, to);
    const bool agrees = coarse > 0.0 && std::fabs(1200.0 * std::log2(coarse / expected)) < 50.0;
    const double f = Refine(x, from, to, agrees ? coarse : expected);
    double strongest = 0.0;
    for (int h = 1; h <= 8 && h * f < 0.45 * kRate; ++h)
        strongest = std::max(strongest, Magnitude(x, from, to, h * f));
    return strongest > 1e-6 && Magnitude(x, from, to, f) >= strongest * 0.0316 ? f : 0.0;
}

// Where a note is measured: from 40 ms after its start to its end or, for a
// decaying note, to where it has fallen 30 dB below its peak (at least 60 ms).
std::pair<int, int> NoteWindow(const juce::AudioBuffer<float>& out, const PvHost::Note& n)
{
    const int from = n.mStartFrame + static_cast<int>(kRate * 0.04);
    const int end = n.mStartFrame + n.mLengthFrames;
    const int step = static_cast<int>(kRate * 0.01);
    const double peak = Peak(out, n.mStartFrame, end);
    int to = from + static_cast<int>(kRate * 0.06);
    for (int at = from; at + step <= end; at += step)
        if (Db(Peak(out, at, at + step)) > Db(peak) - 30.0)
            to = std::max(to, at + step);
    return {from, std::min(to, end)};
}

struct Row {
    bool mFinite = true;
    double mPeakDb = -240.0;
    double mDc = 0.0;
    double mWorstCents = 0.0;
    double mVelocityDb = 0.0;
    double mReleaseSeconds = 0.0;
    double mAttackDb = -240.0;
};

std::string Named(const PatchDescription& d)
{
    std::string name = d.mProduct + "_" + d.mName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Plays the phrase loud then soft after a silent lead-in and measures it.
Row PlayAndMeasure(PvHost::PluginHost& host, const PatchDescription& d, double leadInSeconds)
{
    const int leadIn = static_cast<int>(kRate * leadInSeconds);
    host.LeadIn(leadInSeconds, kBlock);
    juce::AudioBuffer<float> block;
    const Pass loud = MakePass(d, leadIn, kLoud);
    const Pass quiet = MakePass(d, loud.mEnd, kQuiet);
    std::vector<PvHost::Note> notes = loud.mNotes;
    notes.insert(notes.end(), quiet.mNotes.begin(), quiet.mNotes.end());
    juce::AudioBuffer<float> out(2, quiet.mEnd);
    out.clear();
    for (int at = leadIn; at < quiet.mEnd; at += kBlock) {
        const int frames = std::min(kBlock, quiet.mEnd - at);
        host.RenderBlock(block, at, frames, notes);
        for (int c = 0; c < 2; ++c)
            out.copyFrom(c, at, block, std::min(c, block.getNumChannels() - 1), 0, frames);
    }
    // Kept for listening: <build>/testdata/plugin_factory_sound_check/soundcheck/<product>_<preset>.wav
    const juce::File renders = juce::File(PV_TEST_OUTPUT).getChildFile("soundcheck");
    renders.createDirectory();
    PvHost::PluginHost::WriteWav(renders.getChildFile(Named(d) + ".wav"), out, kRate);

    Row row;
    const std::vector<float> mono = Mono(out);
    for (int c = 0; c < 2; ++c) {
        double sum = 0.0;
        for (int i = 0; i < out.getNumSamples(); ++i) {
            const float v = out.getSample(c, i);
            row.mFinite = row.mFinite && std::isfinite(v);
            sum += v;
        }
        row.mDc = std::max(row.mDc, std::fabs(sum / out.getNumSamples()));
    }
    row.mPeakDb = Db(Peak(out, 0, out.getNumSamples()));

    double loudSum = 0.0, quietSum = 0.0;
    // A drone goes on sounding: only the first note starts from silence.
    const size_t measured = d.mCheck.mDrone ? 1 : loud.mNotes.size();
    for (size_t k = 0; k < loud.mNotes.size(); ++k) {
        const auto [a, b] = NoteWindow(out, loud.mNotes[k]);
        const auto [qa, qb] = NoteWindow(out, quiet.mNotes[k]);
        loudSum += Rms(mono, a, b);
        quietSum += Rms(mono, qa, qb);
        if (d.mCheck.mPitched && k < measured) {
            const double expected = 440.0 * std::pow(2.0, (loud.mNotes[k].mPitch + d.mCheck.mTranspose - 69) / 12.0);
            const double f = MeasuredPitch(mono, a, b, expected);
            const double cents = f > 0.0 ? 1200.0 * std::log2(f / expected) : 9999.0;
            if (std::getenv("PV_SOUNDCHECK_VERBOSE"))
                std::printf("    note %d: %.2f Hz, %+.1f cents (%.2f to %.2f s)\n", loud.mNotes[k].mPitch, f, cents,
                            a / kRate, b / kRate);
            if (std::fabs(cents) > std::fabs(row.mWorstCents))
                row.mWorstCents = cents;
        }
    }
    row.mVelocityDb = Db(loudSum) - Db(quietSum);
    for (const Pass* pass : {&loud, &quiet}) {
        int last = pass->mLastOff;
        const int step = static_cast<int>(kRate * 0.01);
        for (int at = pass->mLastOff; at + step <= pass->mEnd; at += step)
            if (Db(Peak(out, at, at + step)) > kSilenceDb)
                last = at + step;
        row.mReleaseSeconds = std::max(row.mReleaseSeconds, (last - pass->mLastOff) / kRate);
        const int onset = pass->mNotes.front().mStartFrame;
        if (pass == &loud || !d.mCheck.mDrone)
            row.mAttackDb = std::max(row.mAttackDb, Db(Peak(out, onset, onset + static_cast<int>(kRate * 0.002))));
    }

    return row;
}

class FactoryLibrary : public ::testing::TestWithParam<PatchDescription> {};

} // namespace

TEST_P(FactoryLibrary, PresetPlaysWhatItsDescriptionPromises)
{
    const PatchDescription& d = GetParam();
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}).isNotEmpty())
        << "the test runs on a data root of its own (POLYVAULT_PROGRAMDATA)";
    ASSERT_NE(d.mProduct, "Unreadable") << d.mSource;
    InstallFactoryLibrary();
    const std::string listed = ListedPath(d);
    ASSERT_FALSE(listed.empty()) << d.mSource << ": no factory preset built";
    ASSERT_TRUE(DataPresetsFolder()
                    .getChildFile("presets.featured.xml")
                    .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + listed + "\"/></rootnode>"));

    PvHost::PluginHost host;
    juce::String error;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kBlock, error)) << error;
    EXPECT_EQ(host.CurrentPresetName(), d.mName) << "the preset the plug-in started on";

    Row row = PlayAndMeasure(host, d, 0.5);
    // An instrument that computes its sounds in the background after loading
    // may still be at it on a busy machine, and drops the notes meanwhile: a
    // take that lost its loud notes is played once more after a longer
    // lead-in. A preset that is really quiet or deaf to velocity fails both.
    if (row.mPeakDb < -30.0 || (d.mCheck.mVelocitySensitive && row.mVelocityDb < 3.0)) {
        std::printf("[ RETAKE   ] %s %s: peak %.1f dBFS, velocity %+.1f dB on the first take\n", d.mProduct.c_str(),
                    d.mName.c_str(), row.mPeakDb, row.mVelocityDb);
        row = PlayAndMeasure(host, d, 2.0);
    }

    std::printf("[ SOUND    ] %-18s %-22s peak %6.1f dBFS  dc %.1e  pitch %+6.1f c  velocity %+5.1f dB  "
                "release %4.2f s  attack %6.1f dB\n",
                d.mProduct.c_str(), d.mName.c_str(), row.mPeakDb, row.mDc, row.mWorstCents, row.mVelocityDb,
                row.mReleaseSeconds, row.mAttackDb);
    EXPECT_TRUE(row.mFinite);
    EXPECT_GE(row.mPeakDb, -30.0);
    EXPECT_LE(row.mPeakDb, -1.0);
    EXPECT_LT(row.mDc, 1e-3);
    if (d.mCheck.mPitched) {
        EXPECT_LE(std::fabs(row.mWorstCents), 10.0) << "cents from the played note";
    }
    if (d.mCheck.mVelocitySensitive) {
        EXPECT_GE(row.mVelocityDb, 3.0) << "velocity 110 against 40";
    }
    if (!d.mCheck.mDrone) {
        EXPECT_LE(row.mReleaseSeconds, d.mCheck.mReleaseSeconds) << "seconds to silence after the last note-off";
    }
    if (d.mCheck.mSoftAttack) {
        EXPECT_LE(row.mAttackDb, -40.0) << "peak of the first 2 ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryLibrary, ::testing::ValuesIn(FactoryDescriptions()),
                         [](const ::testing::TestParamInfo<PatchDescription>& info) { return Named(info.param); });
