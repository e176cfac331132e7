// The factory library as a musician plays it. Every preset the bundle ships is
// loaded the way a new install loads its initial preset (named by the
// featured-presets list, no state set) in JUCE's own VST3 hosting at 48 kHz,
// offline, and played on that one instance from its first block on: one key
// at velocity 30 and at 127, single notes from C2 to C7 at velocity 100 and a
// four-note chord at 100. It keeps what its description promises: finite
// output without DC, every note of the range at its pitch within 5 cents,
// louder when played harder, as many notes at once as it says, the loudest
// moment (the chord included) at or below -1 dBFS, silence within its release
// time, no click at the start of a soft attack; and the presets sit within
// 6 dB of the library's median level. One row per preset.
#include "PluginHost.h"
#include "Preset/PatchDescription.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using Norvane::JuceNorvaneLib::PatchDescription;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// The range a pitched preset is played over, every major third from C2 to C7.
constexpr int kLowestKey = 36;
constexpr int kHighestKey = 96;
constexpr int kKeyStep = 4;
// Played by presets that are not pitched and name no keys of their own.
const std::vector<int> kUnpitchedKeys = {48, 55, 60, 64};
const std::vector<int> kChord = {48, 55, 64, 71};
constexpr int kVelocityKey = 60;
constexpr float kSoft = 30.0f / 127.0f;
constexpr float kHard = 1.0f;
constexpr float kChordVelocity = 100.0f / 127.0f;
constexpr float kNoteVelocity = 100.0f / 127.0f;
constexpr double kSilenceDb = -60.0;
constexpr double kMaxCents = 5.0;
constexpr double kLevelSpreadDb = 6.0;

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

int Frames(double seconds)
{
    return static_cast<int>(std::lround(kRate * seconds));
}

// What is played, in order from frame 0: the velocity pair, the single notes,
// the chord, then the release.
struct Take {
    std::vector<PvHost::Note> mNotes;
    PvHost::Note mSoft, mHard;
    std::vector<PvHost::Note> mSingles;
    std::vector<PvHost::Note> mChord;
    int mLastOff = 0;
    int mEnd = 0;
};

Take MakeTake(const PatchDescription& d)
{
    // A slow swell is given time to open and a pattern time to play; everything
    // else plays short notes.
    const double length = d.mCheck.mSoftAttack || d.mType == "Sequence" ? 0.8 : 0.3;
    // The next note starts once the last has mostly died away (its tail is
    // told from it by pitch, or is too quiet to matter).
    const double gap = std::min(d.mCheck.mReleaseSeconds, d.mCheck.mSoftAttack ? 1.0 : 0.5);
    Take take;
    int at = 0;
    const auto play = [&](int key, float velocity, double seconds) {
        const PvHost::Note n{at, Frames(seconds), key, velocity};
        take.mNotes.push_back(n);
        return n;
    };
    // An unpitched preset that names its keys is played on the first of them.
    const int velocityKey = d.mCheck.mPitched || d.mCheck.mNotes.empty() ? kVelocityKey : d.mCheck.mNotes.front();
    take.mSoft = play(velocityKey, kSoft, length);
    at += Frames(length + std::max(gap, 0.3));
    take.mHard = play(velocityKey, kHard, length);
    at += Frames(length + std::max(gap, 0.3));
    std::vector<int> keys = d.mCheck.mNotes.empty() ? kUnpitchedKeys : d.mCheck.mNotes;
    if (d.mCheck.mPitched) {
        keys.clear();
        for (int key = kLowestKey; key <= kHighestKey; key += kKeyStep)
            keys.push_back(key);
    }
    for (int key : keys) {
        take.mSingles.push_back(play(key, kNoteVelocity, length));
        at += Frames(length + gap);
    }
    at += Frames(std::max(0.0, std::min(d.mCheck.mReleaseSeconds, 2.0) - gap));
    // An unpitched preset that names its keys plays them at once instead.
    const std::vector<int>& chord = d.mCheck.mPitched || d.mCheck.mNotes.empty() ? kChord : d.mCheck.mNotes;
    for (int key : chord)
        take.mChord.push_back(play(key, kChordVelocity, 2.0 * length));
    take.mLastOff = at + Frames(2.0 * length);
    take.mEnd = take.mLastOff + Frames(d.mCheck.mReleaseSeconds + 0.5);
    return take;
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

// Magnitude of the Hann-windowed x[from, to) at frequency f.
double Magnitude(const std::vector<float>& x, int from, int to, double f)
{
    return Norvane::Test::HannMagnitude(x.data() + from, size_t(to - from), kRate, f);
}

// Sum of the magnitudes at the first eight harmonics of f.
double HarmonicSum(const std::vector<float>& x, int from, int to, double f)
{
    double total = 0.0;
    for (int h = 1; h <= 8 && h * f < 0.45 * kRate; ++h)
        total += Magnitude(x, from, to, h * f);
    return total;
}

// The frequency within 40 cents of f whose harmonics carry the most energy,
// to a fraction of a cent: a scan in 2-cent steps, then a ternary search.
double Refine(const std::vector<float>& x, int from, int to, double f)
{
    const auto harmonics = [&](double g) { return HarmonicSum(x, from, to, g); };
    return Norvane::Test::StrongestFrequency(harmonics, f, 40.0, std::pow(2.0, 2.0 / 1200.0), 18);
}

// The peak of the spectrum within 3 cents of f, to a fraction of a cent.
double FundamentalPeak(const std::vector<float>& x, int from, int to, double f)
{
    const auto magnitude = [&](double g) { return Magnitude(x, from, to, g); };
    return Norvane::Test::TernaryPeak(magnitude, f * std::pow(2.0, -3.0 / 1200.0), f * std::pow(2.0, 3.0 / 1200.0), 18);
}

// The pitch of a played note near the expected frequency: where its
// harmonics together are strongest, then where its fundamental itself peaks
// when that is among the strong partials (the partials of a stiff string
// lie sharp of the harmonics); 0 when the fundamental is missing (more than
// 30 dB below the strongest of its first eight harmonics: the note sounds at
// another octave or not at all).
double MeasuredPitch(const std::vector<float>& x, int from, int to, double expected)
{
    const double f = Refine(x, from, to, expected);
    double strongest = 0.0;
    for (int h = 1; h <= 8 && h * f < 0.45 * kRate; ++h)
        strongest = std::max(strongest, Magnitude(x, from, to, h * f));
    const double fundamental = Magnitude(x, from, to, f);
    if (strongest <= 1e-6 || fundamental < strongest * 0.0316)
        return 0.0;
    return fundamental >= strongest * 0.1 ? FundamentalPeak(x, from, to, f) : f;
}

// Where a note is measured: from 40 ms after its start to its end or, for a
// decaying note, to where it has fallen 30 dB below its peak (at least 60 ms).
std::pair<int, int> NoteWindow(const juce::AudioBuffer<float>& out, const PvHost::Note& n)
{
    const int from = n.mStartFrame + Frames(0.04);
    const int end = n.mStartFrame + n.mLengthFrames;
    const int step = Frames(0.01);
    const double peak = Peak(out, n.mStartFrame, end);
    int to = from + Frames(0.06);
    for (int at = from; at + step <= end; at += step)
        if (Db(Peak(out, at, at + step)) > Db(peak) - 30.0)
            to = std::max(to, at + step);
    return {from, std::min(to, end)};
}

double Frequency(int key, int transpose)
{
    return 440.0 * std::pow(2.0, (key + transpose - 69) / 12.0);
}

struct Row {
    bool mFinite = true;
    double mPeakDb = -240.0;
    double mChordPeakDb = -240.0;
    double mDc = 0.0;
    double mWorstCents = 0.0;
    int mWorstKey = 0;
    double mLevelDb = -240.0;
    double mVelocityDb = 0.0;
    int mChordVoices = 0;
    double mReleaseSeconds = 0.0;
    double mAttackDb = -240.0;
};

// Levels of the presets measured so far in this run, by row name.
std::map<std::string, double>& MeasuredLevels()
{
    static std::map<std::string, double> levels;
    return levels;
}

std::string Named(const PatchDescription& d)
{
    std::string name = d.mProduct + "_" + d.mName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// How many notes of the chord sound: those whose fundamental comes within
// 30 dB of the strongest fundamental of the chord (the fundamental of a pair
// of detuned voices may beat down for a while).
int ChordVoices(const std::vector<float>& mono, const Take& take, int transpose)
{
    const int from = take.mChord.front().mStartFrame + Frames(0.1);
    const int to = take.mChord.front().mStartFrame + take.mChord.front().mLengthFrames;
    std::vector<double> magnitudes;
    for (const PvHost::Note& n : take.mChord)
        magnitudes.push_back(Magnitude(mono, from, to, Frequency(n.mPitch, transpose)));
    const double strongest = *std::max_element(magnitudes.begin(), magnitudes.end());
    return static_cast<int>(
        std::count_if(magnitudes.begin(), magnitudes.end(), [&](double m) { return m > 0.0316 * strongest; }));
}

Row PlayAndMeasure(PvHost::PluginHost& host, const PatchDescription& d)
{
    const Take take = MakeTake(d);
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<float> out(2, take.mEnd);
    out.clear();
    for (int at = 0; at < take.mEnd; at += kBlock) {
        const int frames = std::min(kBlock, take.mEnd - at);
        host.RenderBlock(block, at, frames, take.mNotes);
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
    row.mChordPeakDb = Db(Peak(out, take.mChord.front().mStartFrame, take.mLastOff));

    const auto noteRms = [&](const PvHost::Note& n) {
        const auto [a, b] = NoteWindow(out, n);
        return Rms(mono, a, b);
    };
    row.mVelocityDb = Db(noteRms(take.mHard)) - Db(noteRms(take.mSoft));

    const bool verbose = std::getenv("PV_SOUNDCHECK_VERBOSE") != nullptr;
    // A note's level: its loudest 50 ms, so that a struck sound and a held
    // one that sound as loud measure alike.
    const auto noteLevel = [&](const PvHost::Note& n) {
        double loudest = 0.0;
        const int end = n.mStartFrame + n.mLengthFrames + Frames(0.1);
        for (int at = n.mStartFrame; at + Frames(0.05) <= end; at += Frames(0.01))
            loudest = std::max(loudest, Rms(mono, at, at + Frames(0.05)));
        return Db(loudest);
    };
    std::vector<double> levels;
    // A drone goes on sounding: only its first note starts from silence.
    const size_t pitchesMeasured = d.mCheck.mDrone ? 1 : take.mSingles.size();
    for (size_t k = 0; k < take.mSingles.size(); ++k) {
        const PvHost::Note& n = take.mSingles[k];
        levels.push_back(noteLevel(n));
        if (!d.mCheck.mPitched || k >= pitchesMeasured)
            continue;
        // A one-note preset may glide from the previous key: measured past it.
        auto [a, b] = NoteWindow(out, n);
        if (d.mCheck.mMono)
            a = std::max(a, std::min(n.mStartFrame + n.mLengthFrames / 3, b - Frames(0.1)));
        const double expected = Frequency(n.mPitch, d.mCheck.mTranspose);
        const double f = MeasuredPitch(mono, a, b, expected);
        const double cents = f > 0.0 ? 1200.0 * std::log2(f / expected) : 9999.0;
        if (verbose)
            std::printf("    note %d: %.2f Hz, %+.1f cents, %.1f dB (%.2f to %.2f s)\n", n.mPitch, f, cents,
                        levels.back(), a / kRate, b / kRate);
        if (std::fabs(cents) > std::fabs(row.mWorstCents)) {
            row.mWorstCents = cents;
            row.mWorstKey = n.mPitch;
        }
    }
    std::sort(levels.begin(), levels.end());
    row.mLevelDb = levels[levels.size() / 2];
    if (d.mCheck.mPitched)
        row.mChordVoices = ChordVoices(mono, take, d.mCheck.mTranspose);

    row.mReleaseSeconds = 0.0;
    int last = take.mLastOff;
    for (int at = take.mLastOff; at + Frames(0.01) <= take.mEnd; at += Frames(0.01))
        if (Db(Peak(out, at, at + Frames(0.01))) > kSilenceDb)
            last = at + Frames(0.01);
    row.mReleaseSeconds = (last - take.mLastOff) / kRate;
    row.mAttackDb = Db(Peak(out, 0, Frames(0.002)));
    return row;
}

class FactoryLibrary : public ::testing::TestWithParam<PatchDescription> {};
class FactoryLibraryLevel : public ::testing::TestWithParam<PatchDescription> {};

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

    const Row row = PlayAndMeasure(host, d);
    MeasuredLevels()[Named(d)] = row.mLevelDb;
    std::printf("[ SOUND    ] %-16s %-18s peak %5.1f chord %5.1f dBFS  level %6.1f dB  pitch %+6.1f c (key %d)  "
                "velocity %+5.1f dB  voices %d  release %4.2f s  attack %6.1f dB  dc %.0e\n",
                d.mProduct.c_str(), d.mName.c_str(), row.mPeakDb, row.mChordPeakDb, row.mLevelDb, row.mWorstCents,
                row.mWorstKey, row.mVelocityDb, row.mChordVoices, row.mReleaseSeconds, row.mAttackDb, row.mDc);
    EXPECT_TRUE(row.mFinite);
    EXPECT_GE(row.mPeakDb, -30.0);
    EXPECT_LE(row.mChordPeakDb, -1.0) << "peak of the four-note chord at velocity 100";
    EXPECT_LE(row.mPeakDb, -1.0) << "peak of the whole take";
    EXPECT_LT(row.mDc, 1e-3);
    if (d.mCheck.mPitched) {
        EXPECT_LE(std::fabs(row.mWorstCents), kMaxCents + d.mCheck.mDetuneCents)
            << "cents from the played key " << row.mWorstKey;
        EXPECT_EQ(row.mChordVoices, d.mCheck.mMono ? 1 : 4) << "notes of the chord that sound";
    }
    if (d.mCheck.mVelocitySensitive) {
        EXPECT_GE(row.mVelocityDb, 6.0) << "velocity 127 against 30";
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

// Runs after every row above (a suite's rows run in the order the suites are
// defined): each preset's level against the median of the whole library.
TEST_P(FactoryLibraryLevel, PresetSitsNearTheLibraryMedian)
{
    const PatchDescription& d = GetParam();
    const std::vector<PatchDescription> all = FactoryDescriptions();
    // A note's level: its loudest 50 ms, so that a struck sound and a held
    // one that sound as loud measure alike.
    std::vector<double> levels;
    for (const PatchDescription& other : all) {
        const auto found = MeasuredLevels().find(Named(other));
        if (found == MeasuredLevels().end())
            GTEST_SKIP() << "the library was not played in this run";
        levels.push_back(found->second);
    }
    std::sort(levels.begin(), levels.end());
    const double median = levels[levels.size() / 2];
    const double level = MeasuredLevels()[Named(d)];
    std::printf("[ LEVEL    ] %-16s %-18s %+5.1f dB from the median (%.1f dB)\n", d.mProduct.c_str(), d.mName.c_str(),
                level - median, median);
    EXPECT_LE(std::fabs(level - median), kLevelSpreadDb) << "level of its single notes against the library median";
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryLibraryLevel, ::testing::ValuesIn(FactoryDescriptions()),
                         [](const ::testing::TestParamInfo<PatchDescription>& info) { return Named(info.param); });

// The electric pianos and the clavichord as a new install and a project
// recall play them: no sound until a key is played, after the load and after
// the state of another preset is restored onto an instance (the guitar amp's
// springs used to ring for seconds, a valve amp's tremolo left a floor for
// ever); a close chord at velocity 100 at or below -1 dBFS from its attack
// on; and on the clavichord twelve strikes of C4 at velocity 100 within 2 dB
// of each other, unless the description says the preset varies.
TEST_P(FactoryLibrary, KeyboardsAreSilentUntilPlayedAndStrikeAlike)
{
    const PatchDescription& d = GetParam();
    if (d.mProduct != "Corvell" && d.mProduct != "Brisant" && d.mProduct != "Strumek")
        GTEST_SKIP() << "another product";
    InstallFactoryLibrary();
    const auto feature = [](const std::string& listed) {
        return DataPresetsFolder()
            .getChildFile("presets.featured.xml")
            .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + listed + "\"/></rootnode>");
    };
    const auto render = [](PvHost::PluginHost& host, int frames, const std::vector<PvHost::Note>& notes) {
        juce::AudioBuffer<float> block, out(2, frames);
        for (int at = 0; at < frames; at += kBlock) {
            const int n = std::min(kBlock, frames - at);
            host.RenderBlock(block, at, n, notes);
            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, at, block, std::min(c, block.getNumChannels() - 1), 0, n);
        }
        return out;
    };
    ASSERT_TRUE(feature(ListedPath(d)));
    PvHost::PluginHost host;
    juce::String error;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kBlock, error)) << error;
    const juce::MemoryBlock state = host.GetState();

    std::vector<PvHost::Note> notes;
    const int chordAt = Frames(1.5);
    for (int key : {48, 52, 55, 60})
        notes.push_back({chordAt, Frames(1.0), key, kChordVelocity});
    std::vector<PvHost::Note> strikes;
    const int strikeCount = d.mProduct == "Strumek" ? 12 : 0;
    for (int k = 0; k < strikeCount; ++k) {
        strikes.push_back({chordAt + Frames(2.0 + 0.6 * k), Frames(0.3), 60, kNoteVelocity});
        notes.push_back(strikes.back());
    }
    const juce::AudioBuffer<float> out = render(host, chordAt + Frames(2.0 + 0.6 * strikeCount), notes);
    EXPECT_LT(Db(Peak(out, 0, chordAt)), -100.0) << "peak with no note for 1.5 s after the load";
    EXPECT_LE(Db(Peak(out, chordAt, chordAt + Frames(2.0))), -1.0) << "peak of C3 E3 G3 C4 at velocity 100";
    if (!strikes.empty()) {
        const std::vector<float> mono = Mono(out);
        std::vector<double> levels;
        for (const PvHost::Note& n : strikes)
            levels.push_back(Db(Rms(mono, n.mStartFrame, n.mStartFrame + n.mLengthFrames)));
        const double range = *std::max_element(levels.begin(), levels.end()) -
                             *std::min_element(levels.begin(), levels.end());
        if (!d.mCheck.mVaries)
            EXPECT_LT(range, 2.0) << "level range of twelve strikes of C4";
    }

    // The preset's state restored onto an instance running the product's
    // initial preset, as a project recall or a program change does.
    ASSERT_TRUE(feature("/" + ListedPath(d).substr(1, ListedPath(d).find('/', 1) - 1) + "/Factory/Factory/Init"));
    PvHost::PluginHost other;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kBlock, error)) << error;
    render(other, Frames(1.0), {});
    other.SetState(state);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_LT(Db(PvHost::PluginHost::Peak(render(other, Frames(1.5), {}))), -100.0)
        << "peak with no note for 1.5 s after the state was restored";
}
