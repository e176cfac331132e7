// The factory library as a sound designer checks it. Every preset the bundle
// ships is loaded the way a new install loads its initial preset (named by
// the featured-presets list, no state set) in JUCE's own VST3 hosting at
// 48 kHz, offline, on fresh instances rendered from their first block:
//
// - the main take: a note in the first block, one key at velocity 30 and at
//   127, single notes from C2 to C7, twelve repeats of one key, and the close
//   chord C3-E3-G3-C4, then the release;
// - the same first note, the note at 127 and the chord on a second instance,
//   half a second (and a fraction of a block) after its load;
// - three seconds without a note on a third, then a cluster of 64 keys
//   (C1 to D#6, 2 ms apart, velocity 127, released together in one block);
// - the close chord in the first block of a fourth instance, and in the first
//   block after the preset's state was restored onto a fifth instance that
//   plays its product's Init, as a project recall or a program change does;
// - and, for one preset per product, the second instance's take in real time.
//
// It holds each preset to what a musician hears: finite output without DC;
// the loudest moment of the chord (on every instance that plays it) and of
// the hard note, from the attack on, at or below -1 dBFS; the cluster at or
// under +6 dBFS, and every one of its notes ended (under -60 dBFS) 10 s after
// the release unless the preset is a drone; the pitch heard (the strongest
// periodicity of the whole spectrum) within 5 cents of every key of the
// range, more only where the description says the sound is detuned or
// chorused; the first note complete from the first block (its first 50 ms
// as loud as the same note later); repeated notes alike; the claims of its
// description (a soft attack, a release, a pad's swell, a filter or vowel
// that changes the timbre of the instrument's Init); its K-weighted loudness
// within 6 dB of the library's median; silence without a note; and the
// real-time render equal to the offline one within the silence floor. The
// presets are rendered on parallel threads; one row per preset checks its
// figures, which it keeps in
// <build>/testdata/plugin_factory_sound_check/soundcheck/<product>_<preset>.txt
// beside the main take's render (.wav).
#include "PluginHost.h"
#include "Preset/PatchDescription.h"
#include "SoundMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Norvane::JuceNorvaneLib::PatchDescription;
using SoundMeasure::Db;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// Presets rendered at once.
constexpr unsigned kParallelPresets = 3;
// The range a pitched preset is played over, every major third from C2 to C7.
constexpr int kLowestKey = 36;
constexpr int kHighestKey = 96;
constexpr int kKeyStep = 4;
// Played by presets that are not pitched and name no keys of their own.
const std::vector<int> kUnpitchedKeys = {48, 55, 60, 64};
const std::vector<int> kCloseChord = {48, 52, 55, 60};
// Four notes whose fundamentals are no harmonics of each other, to count the notes that sound.
const std::vector<int> kOpenChord = {48, 55, 64, 71};
constexpr int kKey = 60;
constexpr float kSoft = 30.0f / 127.0f;
constexpr float kHard = 1.0f;
constexpr float kNoteVelocity = 100.0f / 127.0f;
constexpr float kChordVelocity = 100.0f / 127.0f;
constexpr int kRepeats = 12;
// The second instance's first note: half a second after its load, off the
// first instance's block grid.
constexpr int kLaterFrames = 24000 + 173;
constexpr double kQuietSeconds = 3.0;
// The cluster after the quiet: 64 keys from C1 up, 2 ms apart, held 0.5 s
// after the last press and released in one block (the release falls on a
// block's start).
constexpr int kClusterKeys = 64;
constexpr int kClusterLowest = 24;
constexpr double kClusterStepSeconds = 0.002;
constexpr double kClusterHoldSeconds = 0.5;
constexpr double kClusterEndSeconds = 10.0;
constexpr double kClusterCeilingDb = 20.0 * 0.30103; // +6 dBFS, a sample of 2.0

constexpr double kCeilingDb = -1.0;
constexpr double kSilenceDb = -60.0;
constexpr double kNoNoteDb = -80.0;
constexpr double kMaxCents = 5.0;
constexpr double kFirstNoteDb = 1.5;
constexpr double kRepeatSpreadDb = 2.0;
constexpr double kSoftRiseSeconds = 0.1;
constexpr double kSwellRiseSeconds = 0.25;
constexpr double kShortestReleaseSeconds = 0.1;
// A release this long or longer is waited for before the next note of a
// take, for up to the longest gap.
constexpr double kLongReleaseSeconds = 3.0;
constexpr double kLongestGapSeconds = 4.0;
// How far above the floor a sound must stand at its note-off for its release to be heard.
constexpr double kAudibleAtOffDb = 6.0;
constexpr double kTimbreDb = 2.0;
constexpr double kLoudnessSpreadDb = 6.0;
// How far a real-time render may stray from the offline one: below the
// engines' silence floor (-120 dBFS), where only the last bits of a sum
// taken in another order differ.
constexpr double kRealTimeDifference = 1.0e-6;

int Frames(double seconds)
{
    return static_cast<int>(std::lround(kRate * seconds));
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The description's own words: name, comment and characteristics.
std::string Words(const PatchDescription& d)
{
    std::string words = d.mName + " " + d.mComment;
    for (const std::string& c : d.mCharacteristics)
        words += " " + c;
    return Lower(words);
}

bool SaysAnyOf(const std::string& words, std::initializer_list<const char*> stems)
{
    for (const char* stem : stems)
        if (words.find(stem) != std::string::npos)
            return true;
    return false;
}

// An allowance for pitch away from the key holds only where the description
// says the sound is detuned, chorused, has a vibrato, bends (a gate whose
// closing filter drags the phase of the note as it dies) or has a pitch that
// drifts.
double DetuneAllowance(const PatchDescription& d)
{
    return SaysAnyOf(Words(d), {"detun", "chorus", "ensemble", "unison", "vibrato", "bend", "drift"})
               ? d.mCheck.mDetuneCents
               : 0.0;
}

// A sound whose description promises a modulation that runs on its own (a
// chorus, a phaser, a rotor, a sweep, a vowel that moves freely), so that a
// note starts wherever the modulation stands when it comes.
bool ModulatesFreely(const PatchDescription& d)
{
    return d.mCheck.mVaries && SaysAnyOf(Words(d), {"chorus", "ensemble", "shimmer", "phas", "flang", "rotary",
                                                    "tremolo", "vibrato", "sweep", "wobble", "tide", "moving freely"});
}

// A pad that swells in, by its type and its soft attack or its word for it.
bool Swells(const PatchDescription& d)
{
    return d.mType == "Pad" && (d.mCheck.mSoftAttack || SaysAnyOf(Lower(d.mComment), {"swell"}));
}

// A preset named for its filter, wah or vowel changes the timbre of its instrument's Init.
bool ShapesTimbre(const PatchDescription& d)
{
    std::string shape = Lower(d.mName);
    for (const std::string& c : d.mCharacteristics)
        shape += " " + Lower(c);
    return SaysAnyOf(shape, {"vowel", "filter", "formant", "wah"});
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

std::string Named(const PatchDescription& d)
{
    std::string name = d.mProduct + "_" + d.mName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

juce::File DataPresetsFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/Presets");
}

// The factory library of the bundle copied under the data root, as an install puts it there.
bool InstallFactoryLibrary(std::string& error)
{
    return PvHost::PluginHost::InstallFactoryLibrary(PV_BUNDLE_PATH, DataPresetsFolder(), error);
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

// What is played, in order: the first note, the velocity pair, the single
// notes, the repeats, a pitched preset's open chord, the close chord, then
// the release.
struct Take {
    std::vector<PvHost::Note> mNotes;
    PvHost::Note mFirst, mSoft, mHard;
    std::vector<PvHost::Note> mSingles;
    std::vector<PvHost::Note> mRepeats;
    std::vector<PvHost::Note> mOpenChord;
    std::vector<PvHost::Note> mChord;
    int mLastOff = 0;
    int mEnd = 0;
};

// The main take from frame `start` or, when not `whole`, only the first
// note, the hard note and the chord.
Take MakeTake(const PatchDescription& d, int start, bool whole)
{
    // A slow swell is given time to open and a pattern time to play; everything
    // else plays short notes.
    const bool slow = d.mCheck.mSoftAttack || d.mType == "Sequence";
    const double length = slow ? 0.8 : 0.3;
    // The next note starts once the last has mostly died away (its tail is
    // told from it by pitch, or is too quiet to matter). A release of several
    // seconds, after a slow or a quick attack alike, may stay near the held
    // level for a good part of them, and would sound with the next key as a
    // chord, whose common period lies below both notes (a third above a note
    // repeats with it every fifth period): after such a release the next
    // note waits for all of it.
    const double release = d.mCheck.mReleaseSeconds;
    const double gap = release >= kLongReleaseSeconds ? std::min(release, kLongestGapSeconds)
                                                      : std::max(0.3, std::min(release, slow ? 1.0 : 0.5));
    Take take;
    int at = start;
    const auto play = [&](int key, float velocity, double seconds, double after) {
        const PvHost::Note n{at, Frames(seconds), key, velocity};
        take.mNotes.push_back(n);
        at += Frames(seconds + after);
        return n;
    };
    // An unpitched preset that names its keys is played on the first of them.
    const int key = d.mCheck.mPitched || d.mCheck.mNotes.empty() ? kKey : d.mCheck.mNotes.front();
    take.mFirst = play(key, kNoteVelocity, slow ? 2.0 : 0.5, gap);
    if (whole)
        take.mSoft = play(key, kSoft, length, gap);
    take.mHard = play(key, kHard, length, gap);
    if (whole) {
        std::vector<int> keys = d.mCheck.mNotes.empty() ? kUnpitchedKeys : d.mCheck.mNotes;
        if (d.mCheck.mPitched) {
            keys.clear();
            for (int k = kLowestKey; k <= kHighestKey; k += kKeyStep)
                keys.push_back(k);
        }
        for (int k : keys)
            take.mSingles.push_back(play(k, kNoteVelocity, length, gap));
        for (int r = 0; r < kRepeats; ++r)
            take.mRepeats.push_back(play(key, kNoteVelocity, length, gap));
        if (d.mCheck.mPitched) {
            for (int k : kOpenChord)
                take.mOpenChord.push_back({at, Frames(2.0 * length), k, kChordVelocity});
            take.mNotes.insert(take.mNotes.end(), take.mOpenChord.begin(), take.mOpenChord.end());
            at += Frames(2.0 * length + std::max(gap, std::min(d.mCheck.mReleaseSeconds, 2.0)));
        }
    }
    at += Frames(std::max(0.0, std::min(d.mCheck.mReleaseSeconds, 2.0) - gap));
    // An unpitched preset that names its keys plays them at once instead.
    const std::vector<int>& chord = d.mCheck.mPitched || d.mCheck.mNotes.empty() ? kCloseChord : d.mCheck.mNotes;
    for (int k : chord)
        take.mChord.push_back({at, Frames(2.0 * length), k, kChordVelocity});
    take.mNotes.insert(take.mNotes.end(), take.mChord.begin(), take.mChord.end());
    take.mLastOff = at + Frames(2.0 * length);
    take.mEnd = take.mLastOff + Frames(d.mCheck.mReleaseSeconds + 0.5);
    return take;
}

// The cluster from frame `start`: 64 keys 2 ms apart at velocity 127, all
// released at the first block start half a second after the last press,
// then ten and a half seconds.
Take ClusterTake(int start)
{
    Take take;
    const int lastPress = start + (kClusterKeys - 1) * Frames(kClusterStepSeconds);
    const int release = (lastPress + Frames(kClusterHoldSeconds) + kBlock - 1) / kBlock * kBlock;
    for (int k = 0; k < kClusterKeys; ++k) {
        const int at = start + k * Frames(kClusterStepSeconds);
        take.mNotes.push_back({at, release - at, kClusterLowest + k, kHard});
    }
    take.mLastOff = release;
    take.mEnd = release + Frames(kClusterEndSeconds + 0.5);
    return take;
}

// The close chord from the first block on, as long as the take's, then its
// release; a preset that names its keys plays them together after it.
Take ChordTake(const PatchDescription& d)
{
    const Take whole = MakeTake(d, 0, false);
    const int length = whole.mChord.front().mLengthFrames;
    const int release = Frames(std::min(d.mCheck.mReleaseSeconds, 2.0) + 0.5);
    Take take;
    for (int k : kCloseChord)
        take.mChord.push_back({0, length, k, kChordVelocity});
    take.mEnd = length + release;
    if (!d.mCheck.mPitched && !d.mCheck.mNotes.empty()) {
        for (int k : d.mCheck.mNotes)
            take.mChord.push_back({take.mEnd, length, k, kChordVelocity});
        take.mEnd += length + release;
    }
    take.mNotes = take.mChord;
    take.mLastOff = take.mChord.back().mStartFrame + length;
    return take;
}

// A rendered take: both channels and their mean.
struct Sound {
    std::vector<float> mLeft, mRight, mMono;

    explicit Sound(const juce::AudioBuffer<float>& b)
    {
        const int n = b.getNumSamples();
        mLeft.assign(b.getReadPointer(0), b.getReadPointer(0) + n);
        mRight.assign(b.getReadPointer(1), b.getReadPointer(1) + n);
        mMono.resize(size_t(n));
        for (size_t i = 0; i < size_t(n); ++i)
            mMono[i] = 0.5f * (mLeft[i] + mRight[i]);
    }

    int Size() const { return int(mMono.size()); }

    double Peak(int from, int to) const
    {
        double peak = 0.0;
        for (int i = std::max(from, 0); i < std::min(to, Size()); ++i)
            peak = std::max({peak, double(std::fabs(mLeft[size_t(i)])), double(std::fabs(mRight[size_t(i)]))});
        return peak;
    }

    double Rms(int from, int to) const
    {
        from = std::max(from, 0);
        to = std::min(to, Size());
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += double(mMono[size_t(i)]) * mMono[size_t(i)];
        return std::sqrt(sum / std::max(1, to - from));
    }

    // A note's level: its loudest 50 ms, so that a struck sound and a held
    // one that sound as loud measure alike.
    double NoteLevelDb(const PvHost::Note& n) const
    {
        double loudest = 0.0;
        const int end = n.mStartFrame + n.mLengthFrames + Frames(0.1);
        for (int at = n.mStartFrame; at + Frames(0.05) <= end; at += Frames(0.01))
            loudest = std::max(loudest, Rms(at, at + Frames(0.05)));
        return Db(loudest);
    }

    // Where a note is measured: from 40 ms after its start to its end or,
    // for a decaying note, to where it has fallen 30 dB below its peak (at
    // least 60 ms).
    std::pair<int, int> NoteWindow(const PvHost::Note& n) const
    {
        const int from = n.mStartFrame + Frames(0.04);
        const int end = n.mStartFrame + n.mLengthFrames;
        const int step = Frames(0.01);
        const double peak = Peak(n.mStartFrame, end);
        int to = from + Frames(0.06);
        for (int at = from; at + step <= end; at += step)
            if (Db(Peak(at, at + step)) > Db(peak) - 30.0)
                to = std::max(to, at + step);
        return {from, std::min(to, end)};
    }

    // The RMS of a note over its window without the tail of the note before.
    double OwnRms(const PvHost::Note& n) const
    {
        const auto [from, to] = NoteWindow(n);
        return SoundMeasure::OwnRms(mMono, n.mStartFrame, from, to, kRate);
    }

    // Seconds from 10 % to 90 % of the note's loudest level while held, on
    // the level of 5 ms stretches.
    double RiseSeconds(const PvHost::Note& n) const
    {
        const int step = Frames(0.005);
        std::vector<double> levels;
        for (int at = n.mStartFrame; at + step <= n.mStartFrame + n.mLengthFrames; at += step)
            levels.push_back(Rms(at, at + step));
        const double top = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
        if (top <= 0.0)
            return 0.0;
        size_t low = 0, high = 0;
        while (low < levels.size() && levels[low] < 0.1 * top)
            ++low;
        while (high < levels.size() && levels[high] < 0.9 * top)
            ++high;
        return double(high - low) * step / kRate;
    }
};

double Frequency(int key, int transpose)
{
    return 440.0 * std::pow(2.0, (key + transpose - 69) / 12.0);
}

// How many notes of the open chord sound: those whose fundamental comes
// within 30 dB of the strongest fundamental of the chord (the fundamental of
// a pair of detuned voices may beat down for a while).
int ChordVoices(const Sound& s, const Take& take, const PatchDescription& d)
{
    const int from = take.mOpenChord.front().mStartFrame + Frames(0.1);
    const int to = take.mOpenChord.front().mStartFrame + take.mOpenChord.front().mLengthFrames;
    std::vector<double> magnitudes;
    for (const PvHost::Note& n : take.mOpenChord)
        magnitudes.push_back(Norvane::Test::HannMagnitude(s.mMono.data() + from, size_t(to - from), kRate,
                                                          Frequency(n.mPitch, d.mCheck.TransposeAt(n.mPitch))));
    const double strongest = *std::max_element(magnitudes.begin(), magnitudes.end());
    return static_cast<int>(
        std::count_if(magnitudes.begin(), magnitudes.end(), [&](double m) { return m > 0.0316 * strongest; }));
}

// Everything measured of one preset.
struct Figures {
    std::string mError;
    bool mFinite = true;
    double mDc = 0.0;
    double mPeakDb = -240.0;      // the whole main take
    double mHardPeakDb = -240.0;  // the note at 127, worse of the two instances
    double mChordPeakDb = -240.0; // the close chord, worse of the two instances
    double mWorstCents = 0.0;
    int mWorstKey = 0;
    double mWorstHz = 0.0;
    double mVelocityDb = 0.0;
    int mChordVoices = 0;
    double mFirstDb = -240.0; // first 50 ms of the note in the first block
    double mLaterDb = -240.0; // first 50 ms of the same note on the later instance
    // The first 50 ms of the repeats (the same key, later on the main take): the
    // range a preset that varies on purpose takes the first note to.
    double mRepeatsFirstLowDb = 240.0, mRepeatsFirstHighDb = -240.0;
    double mRepeatSpreadDb = 0.0;
    double mRiseSeconds = 0.0;
    double mHalfReleaseDb = -240.0;       // level halfway through the stated release
    double mAtOffDb = -240.0;             // the last 10 ms before the last note-off
    double mReleaseSeconds = 0.0;         // to silence after the last note-off
    double mLoudness = -200.0;            // LUFS, median over the single notes
    double mQuietPeakDb = -240.0;         // three seconds after the load without a note
    double mFreshChordPeakDb = -240.0;    // the chord in a fresh instance's first block
    double mRecalledChordPeakDb = -240.0; // the chord after the state's restore onto the product's Init
    double mClusterPeakDb = -240.0;
    double mClusterEndDb = -240.0; // 10 s after the cluster's release
    std::vector<double> mBands;    // spectral envelope of the first note
    double mTimbreDb = -1.0;       // its distance from the Init's; -1 when not measured
    bool mRealTime = false;
    double mRealTimeDifference = 0.0;
    int mRealTimeFrame = -1;
    double mSeconds = 0.0; // rendered, over every instance
};

juce::AudioBuffer<float> RenderOffline(PvHost::PluginHost& host, const Take& take, int frames)
{
    return host.Render(take.mNotes, frames, kBlock);
}

// The take in real time: blocks paced like an audio device's.
juce::AudioBuffer<float> RenderLive(PvHost::PluginHost& host, const Take& take, int frames)
{
    juce::AudioBuffer<float> out(2, frames);
    out.clear();
    juce::AudioBuffer<float> block;
    const auto pace = std::chrono::microseconds(static_cast<int>(1e6 * kBlock / kRate));
    auto next = std::chrono::steady_clock::now();
    for (int at = 0; at < frames; at += kBlock) {
        const int n = std::min(kBlock, frames - at);
        host.RenderBlock(block, at, n, take.mNotes);
        for (int c = 0; c < 2; ++c)
            out.copyFrom(c, at, block, std::min(c, block.getNumChannels() - 1), 0, n);
        next += pace;
        std::this_thread::sleep_until(next);
    }
    return out;
}

// The instances of one preset, loaded on the message thread and played on a thread of their own.
struct Job {
    const PatchDescription* mDescription = nullptr;
    std::unique_ptr<PvHost::PluginHost> mMain, mLater, mQuiet, mLive, mFresh, mRecalled;
    Figures mFigures;
    std::atomic<bool> mDone{false};
    std::thread mThread;
};

void Measure(Job& job)
{
    const PatchDescription& d = *job.mDescription;
    Figures& f = job.mFigures;
    const Take take = MakeTake(d, 0, true);
    const Take later = MakeTake(d, kLaterFrames, false);

    const juce::AudioBuffer<float> mainOut = RenderOffline(*job.mMain, take, take.mEnd);
    const juce::AudioBuffer<float> laterOut = RenderOffline(*job.mLater, later, later.mEnd);
    const Take cluster = ClusterTake(Frames(kQuietSeconds));
    const juce::AudioBuffer<float> quietOut = RenderOffline(*job.mQuiet, cluster, cluster.mEnd);
    const Take chord = ChordTake(d);
    const juce::AudioBuffer<float> freshOut = RenderOffline(*job.mFresh, chord, chord.mEnd);
    const bool recalled = job.mRecalled && job.mRecalled->Instance();
    const juce::AudioBuffer<float> recalledOut =
        recalled ? RenderOffline(*job.mRecalled, chord, chord.mEnd) : juce::AudioBuffer<float>(2, chord.mEnd);
    f.mSeconds = (take.mEnd + later.mEnd + cluster.mEnd + (recalled ? 2 : 1) * chord.mEnd) / kRate;
    const int liveFrames = later.mHard.mStartFrame;
    if (job.mLive) {
        const juce::AudioBuffer<float> liveOut = RenderLive(*job.mLive, later, liveFrames);
        f.mRealTime = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < liveFrames; ++i) {
                const double diff = std::fabs(liveOut.getSample(c, i) - laterOut.getSample(c, i));
                if (diff > 0.0 && (f.mRealTimeFrame < 0 || i < f.mRealTimeFrame))
                    f.mRealTimeFrame = i;
                f.mRealTimeDifference = std::max(f.mRealTimeDifference, diff);
            }
        f.mSeconds += liveFrames / kRate;
    }
    const juce::File renders = juce::File(PV_TEST_OUTPUT).getChildFile("soundcheck");
    PvHost::PluginHost::WriteWav(renders.getChildFile(Named(d) + ".wav"), mainOut, kRate, 16);
    // PV_SOUNDCHECK_VERBOSE also keeps the later instance's take, to compare its first note with the main one's.
    if (std::getenv("PV_SOUNDCHECK_VERBOSE") != nullptr)
        PvHost::PluginHost::WriteWav(renders.getChildFile(Named(d) + "_later.wav"), laterOut, kRate, 32);

    const Sound s(mainOut), l(laterOut), q(quietOut);
    for (const juce::AudioBuffer<float>* b : {&mainOut, &laterOut, &quietOut, &freshOut, &recalledOut})
        for (int c = 0; c < 2; ++c) {
            double sum = 0.0;
            for (int i = 0; i < b->getNumSamples(); ++i) {
                const float v = b->getSample(c, i);
                f.mFinite = f.mFinite && std::isfinite(v);
                sum += v;
            }
            if (b == &mainOut)
                f.mDc = std::max(f.mDc, std::fabs(sum / b->getNumSamples()));
        }
    f.mPeakDb = Db(s.Peak(0, s.Size()));
    const auto hardPeak = [](const Sound& x, const Take& t) {
        return x.Peak(t.mHard.mStartFrame, t.mHard.mStartFrame + t.mHard.mLengthFrames + Frames(0.3));
    };
    const auto chordPeak = [](const Sound& x, const Take& t) { return x.Peak(t.mChord.front().mStartFrame, t.mEnd); };
    f.mHardPeakDb = Db(std::max(hardPeak(s, take), hardPeak(l, later)));
    f.mChordPeakDb = Db(std::max(chordPeak(s, take), chordPeak(l, later)));
    f.mQuietPeakDb = Db(q.Peak(0, Frames(kQuietSeconds)));
    f.mClusterPeakDb = Db(q.Peak(Frames(kQuietSeconds), q.Size()));
    f.mClusterEndDb = Db(q.Peak(cluster.mLastOff + Frames(kClusterEndSeconds), q.Size()));
    f.mFreshChordPeakDb = Db(Sound(freshOut).Peak(0, chord.mEnd));
    if (recalled)
        f.mRecalledChordPeakDb = Db(Sound(recalledOut).Peak(0, chord.mEnd));

    f.mVelocityDb = Db(s.OwnRms(take.mHard)) - Db(s.OwnRms(take.mSoft));
    f.mFirstDb = Db(s.Rms(take.mFirst.mStartFrame, take.mFirst.mStartFrame + Frames(0.05)));
    f.mLaterDb = Db(l.Rms(later.mFirst.mStartFrame, later.mFirst.mStartFrame + Frames(0.05)));
    f.mRiseSeconds = s.RiseSeconds(take.mFirst);
    {
        const auto [a, b] = s.NoteWindow(take.mFirst);
        f.mBands = SoundMeasure::BandEnvelope(s.mMono, size_t(a), size_t(b), kRate);
    }

    // A drone goes on sounding: only its first note starts from silence.
    const bool verbose = std::getenv("PV_SOUNDCHECK_VERBOSE") != nullptr;
    const SoundMeasure::Loudness loudness(s.mLeft, s.mRight, kRate);
    std::vector<double> loudnesses;
    for (size_t k = 0; k < take.mSingles.size(); ++k) {
        const PvHost::Note& n = take.mSingles[k];
        const int next =
            k + 1 < take.mSingles.size() ? take.mSingles[k + 1].mStartFrame : take.mRepeats.front().mStartFrame;
        loudnesses.push_back(
            loudness.MomentaryMax(size_t(n.mStartFrame), size_t(std::max(n.mStartFrame, next - Frames(0.4)))));
        if (!d.mCheck.mPitched || (d.mCheck.mDrone && k > 0))
            continue;
        // A one-note preset may glide from the previous key: measured past it.
        auto [a, b] = s.NoteWindow(n);
        if (d.mCheck.mMono)
            a = std::max(a, std::min(n.mStartFrame + n.mLengthFrames / 3, b - Frames(0.1)));
        const double expected = Frequency(n.mPitch, d.mCheck.TransposeAt(n.mPitch));
        const double hz = SoundMeasure::StrongestPitch(s.mMono, size_t(a), size_t(b), kRate);
        const double cents = hz > 0.0 ? 1200.0 * std::log2(hz / expected) : 9999.0;
        if (verbose)
            std::printf("    %s note %d: %.2f Hz, %+.1f cents, %.1f LUFS (%.2f to %.2f s)\n", d.mName.c_str(), n.mPitch,
                        hz, cents, loudnesses.back(), a / kRate, b / kRate);
        if (std::fabs(cents) > std::fabs(f.mWorstCents)) {
            f.mWorstCents = cents;
            f.mWorstKey = n.mPitch;
            f.mWorstHz = hz;
        }
    }
    std::sort(loudnesses.begin(), loudnesses.end());
    f.mLoudness = loudnesses[loudnesses.size() / 2];
    if (d.mCheck.mPitched)
        f.mChordVoices = ChordVoices(s, take, d);

    std::vector<double> repeats;
    for (const PvHost::Note& n : take.mRepeats) {
        repeats.push_back(s.NoteLevelDb(n));
        const double first = Db(s.Rms(n.mStartFrame, n.mStartFrame + Frames(0.05)));
        f.mRepeatsFirstLowDb = std::min(f.mRepeatsFirstLowDb, first);
        f.mRepeatsFirstHighDb = std::max(f.mRepeatsFirstHighDb, first);
    }
    f.mRepeatSpreadDb =
        *std::max_element(repeats.begin(), repeats.end()) - *std::min_element(repeats.begin(), repeats.end());

    const int tenMs = Frames(0.01);
    const int half = take.mLastOff + Frames(0.5 * d.mCheck.mReleaseSeconds);
    f.mHalfReleaseDb = Db(s.Peak(half - tenMs, half + tenMs));
    f.mAtOffDb = Db(s.Peak(take.mLastOff - tenMs, take.mLastOff));
    int last = take.mLastOff;
    for (int at = take.mLastOff; at + tenMs <= take.mEnd; at += tenMs)
        if (Db(s.Peak(at, at + tenMs)) > kSilenceDb)
            last = at + tenMs;
    f.mReleaseSeconds = (last - take.mLastOff) / kRate;
}

// The figures as "name = value" lines, kept beside the render.
std::string FiguresText(const PatchDescription& d, const Figures& f)
{
    std::ostringstream out;
    out << "preset = " << d.mProduct << "/" << d.mPack << "/" << d.mName << "\n"
        << "finite = " << (f.mFinite ? "yes" : "no") << "\n"
        << "dc = " << f.mDc << "\n"
        << "take peak dBFS = " << f.mPeakDb << "\n"
        << "hard note peak dBFS = " << f.mHardPeakDb << "\n"
        << "close chord peak dBFS = " << f.mChordPeakDb << "\n"
        << "worst pitch cents = " << f.mWorstCents << " (key " << f.mWorstKey << ", " << f.mWorstHz << " Hz)\n"
        << "detune allowance cents = " << DetuneAllowance(d) << "\n"
        << "velocity 127 against 30 dB = " << f.mVelocityDb << "\n"
        << "chord voices = " << f.mChordVoices << "\n"
        << "first 50 ms at block 0 dBFS = " << f.mFirstDb << "\n"
        << "first 50 ms later dBFS = " << f.mLaterDb << "\n"
        << "first 50 ms of the repeats dBFS = " << f.mRepeatsFirstLowDb << " to " << f.mRepeatsFirstHighDb << "\n"
        << "repeated notes spread dB = " << f.mRepeatSpreadDb << "\n"
        << "repeats held alike = " << (d.mCheck.mVaries ? "no (varies)" : "yes") << "\n"
        << "first note starts where its modulation stands = " << (ModulatesFreely(d) ? "yes" : "no") << "\n"
        << "rise 10-90 % s = " << f.mRiseSeconds << "\n"
        << "half release peak dBFS = " << f.mHalfReleaseDb << "\n"
        << "at the last note-off peak dBFS = " << f.mAtOffDb << "\n"
        << "release to silence s = " << f.mReleaseSeconds << "\n"
        << "loudness LUFS = " << f.mLoudness << "\n"
        << "no note peak dBFS = " << f.mQuietPeakDb << "\n"
        << "close chord in a fresh instance's first block peak dBFS = " << f.mFreshChordPeakDb << "\n"
        << "close chord after the state's restore peak dBFS = " << f.mRecalledChordPeakDb << "\n"
        << "64-key cluster peak dBFS = " << f.mClusterPeakDb << "\n"
        << "64-key cluster 10 s after its release peak dBFS = " << f.mClusterEndDb << "\n"
        << "timbre from Init dB = " << f.mTimbreDb << "\n";
    if (f.mRealTime)
        out << "real time against offline = " << f.mRealTimeDifference << " (first at frame " << f.mRealTimeFrame
            << ")\n";
    return out.str();
}

struct Library {
    std::string mError;
    std::map<std::string, Figures> mFigures; // by row name
    double mMedianLoudness = 0.0;
};

// The presets whose take is also played in real time: the first after the
// Init of each product.
std::map<std::string, std::string> RealTimePresets(const std::vector<PatchDescription>& all)
{
    std::map<std::string, std::string> chosen;
    for (const PatchDescription& d : all)
        if (d.mName != "Init" && !chosen.count(d.mProduct))
            chosen[d.mProduct] = d.mName;
    return chosen;
}

bool LoadOn(PvHost::PluginHost& host, const PatchDescription& d, bool realTime, std::string& error)
{
    juce::String message;
    if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, message)) {
        error = message.toStdString();
        return false;
    }
    if (realTime) {
        host.Instance()->releaseResources();
        host.Instance()->setNonRealtime(false);
        host.Instance()->prepareToPlay(kRate, kBlock);
    }
    if (host.CurrentPresetName() != d.mName) {
        error = "the plug-in started on \"" + host.CurrentPresetName() + "\"";
        return false;
    }
    return true;
}

// Renders and measures the whole library, a few presets at a time; the
// instances are made and released on this (the message) thread.
Library PlayLibrary()
{
    Library library;
    if (juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}).isEmpty()) {
        library.mError = "the test runs on a data root of its own (POLYVAULT_PROGRAMDATA)";
        return library;
    }
    if (!InstallFactoryLibrary(library.mError))
        return library;
    juce::File(PV_TEST_OUTPUT).getChildFile("soundcheck").createDirectory();
    const auto started = std::chrono::steady_clock::now();
    static const std::vector<PatchDescription> all = FactoryDescriptions();
    const std::map<std::string, std::string> live = RealTimePresets(all);
    const unsigned parallel = std::max(1u, std::min(kParallelPresets, std::thread::hardware_concurrency()));

    std::vector<std::unique_ptr<Job>> running;
    size_t next = 0;
    double rendered = 0.0;
    const auto finish = [&](Job& job) {
        job.mThread.join();
        job.mMain.reset();
        job.mLater.reset();
        job.mQuiet.reset();
        job.mLive.reset();
        job.mFresh.reset();
        job.mRecalled.reset();
        rendered += job.mFigures.mSeconds;
        library.mFigures[Named(*job.mDescription)] = job.mFigures;
    };
    while (next < all.size() || !running.empty()) {
        for (auto it = running.begin(); it != running.end();)
            if ((*it)->mDone) {
                finish(**it);
                it = running.erase(it);
            } else
                ++it;
        if (next < all.size() && running.size() < parallel) {
            const PatchDescription& d = all[next++];
            // PV_SOUNDCHECK_ONLY=<text>: only the presets whose row name holds it, to listen to a few.
            const char* only = std::getenv("PV_SOUNDCHECK_ONLY");
            if (only && Named(d).find(only) == std::string::npos)
                continue;
            auto job = std::make_unique<Job>();
            job->mDescription = &d;
            Figures& f = job->mFigures;
            const std::string listed = d.mProduct == "Unreadable" ? std::string() : ListedPath(d);
            if (listed.empty()) {
                f.mError = d.mSource + (d.mProduct == "Unreadable" ? "" : ": no factory preset built");
            } else if (!DataPresetsFolder()
                            .getChildFile("presets.featured.xml")
                            .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + listed +
                                             "\"/></rootnode>")) {
                f.mError = "cannot write the featured list";
            } else {
                job->mMain = std::make_unique<PvHost::PluginHost>();
                job->mLater = std::make_unique<PvHost::PluginHost>();
                job->mQuiet = std::make_unique<PvHost::PluginHost>();
                job->mFresh = std::make_unique<PvHost::PluginHost>();
                const bool loaded =
                    LoadOn(*job->mMain, d, false, f.mError) && LoadOn(*job->mLater, d, false, f.mError) &&
                    LoadOn(*job->mQuiet, d, false, f.mError) && LoadOn(*job->mFresh, d, false, f.mError);
                if (loaded && live.count(d.mProduct) && live.at(d.mProduct) == d.mName) {
                    job->mLive = std::make_unique<PvHost::PluginHost>();
                    LoadOn(*job->mLive, d, true, f.mError);
                }
                // The preset's state restored onto an instance that plays
                // another preset of its product (its Init, or for the Init
                // another one), as a project recall or a program change does.
                const PatchDescription* other = nullptr;
                for (const PatchDescription& o : all)
                    if (o.mProduct == d.mProduct && o.mName != d.mName && (!other || o.mName == "Init"))
                        other = &o;
                if (loaded && other) {
                    const juce::MemoryBlock state = job->mMain->GetState();
                    job->mRecalled = std::make_unique<PvHost::PluginHost>();
                    if (!DataPresetsFolder()
                             .getChildFile("presets.featured.xml")
                             .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + ListedPath(*other) +
                                              "\"/></rootnode>") ||
                        !LoadOn(*job->mRecalled, *other, false, f.mError)) {
                        f.mError += " (the instance the state is restored onto)";
                    } else {
                        job->mRecalled->SetState(state);
                        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
                    }
                }
            }
            Job* j = job.get();
            if (f.mError.empty())
                j->mThread = std::thread([j] {
                    Measure(*j);
                    j->mDone = true;
                });
            else
                j->mThread = std::thread([j] { j->mDone = true; });
            running.push_back(std::move(job));
            continue;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    // Each preset that shapes its timbre against its instrument's Init.
    for (const PatchDescription& d : all) {
        if (!ShapesTimbre(d))
            continue;
        for (const PatchDescription& init : all)
            if (init.mProduct == d.mProduct && init.mName == "Init") {
                Figures& f = library.mFigures[Named(d)];
                const Figures& i = library.mFigures[Named(init)];
                if (f.mError.empty() && i.mError.empty())
                    f.mTimbreDb = SoundMeasure::EnvelopeDistance(f.mBands, i.mBands);
            }
    }
    std::vector<double> loudnesses;
    for (const auto& [name, f] : library.mFigures)
        if (f.mError.empty())
            loudnesses.push_back(f.mLoudness);
    std::sort(loudnesses.begin(), loudnesses.end());
    library.mMedianLoudness = loudnesses.empty() ? 0.0 : loudnesses[loudnesses.size() / 2];
    const juce::File renders = juce::File(PV_TEST_OUTPUT).getChildFile("soundcheck");
    for (const PatchDescription& d : all) {
        const Figures& f = library.mFigures[Named(d)];
        if (f.mError.empty())
            renders.getChildFile(Named(d) + ".txt")
                .replaceWithText(FiguresText(d, f) +
                                 "library median loudness LUFS = " + std::to_string(library.mMedianLoudness) + "\n");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ LIBRARY  ] %zu presets, %.0f s of sound rendered in %.0f s on %u threads, median loudness %.1f "
                "LUFS\n",
                all.size(), rendered, seconds, parallel, library.mMedianLoudness);
    return library;
}

const Library& TheLibrary()
{
    static const Library library = PlayLibrary();
    return library;
}

// Faults of presets or engines the library still has, by product, preset
// ("*" for every preset of the product) and measure: each is reported with
// its figure on every run and does not fail the row, so that the check
// stays exact about everything else. Mend a fault and take its line out.
struct KnownFault {
    const char* mProduct;
    const char* mPreset;
    const char* mMeasure;
};
const std::vector<KnownFault> kKnownFaults = {};

// One row's checks: a failed check fails the row unless it is a known fault.
class Verdicts {
  public:
    explicit Verdicts(const PatchDescription& d) : mDescription(d) {}

    void Check(const char* measure, bool holds, const std::string& what)
    {
        const bool known = Known(measure);
        if (holds) {
            if (known)
                std::printf("[ MENDED   ] %s/%s %s: %s (take its known fault out)\n", mDescription.mProduct.c_str(),
                            mDescription.mName.c_str(), measure, what.c_str());
            return;
        }
        if (known) {
            std::printf("[ KNOWN    ] %s/%s %s: %s\n", mDescription.mProduct.c_str(), mDescription.mName.c_str(),
                        measure, what.c_str());
            return;
        }
        ADD_FAILURE() << measure << ": " << what;
    }

  private:
    bool Known(const char* measure) const
    {
        for (const KnownFault& k : kKnownFaults)
            if (mDescription.mProduct == k.mProduct &&
                (std::string(k.mPreset) == "*" || mDescription.mName == k.mPreset) &&
                std::string(k.mMeasure) == measure)
                return true;
        return false;
    }

    const PatchDescription& mDescription;
};

class FactoryLibrary : public ::testing::TestWithParam<PatchDescription> {};

} // namespace

TEST_P(FactoryLibrary, PresetPlaysWhatItsDescriptionPromises)
{
    const PatchDescription& d = GetParam();
    const Library& library = TheLibrary();
    ASSERT_TRUE(library.mError.empty()) << library.mError;
    ASSERT_NE(d.mProduct, "Unreadable") << d.mSource;
    const auto found = library.mFigures.find(Named(d));
    ASSERT_TRUE(found != library.mFigures.end()) << "not played";
    const Figures& f = found->second;
    ASSERT_TRUE(f.mError.empty()) << f.mError;

    std::printf("[ SOUND    ] %-16s %-18s peak %5.1f hard %5.1f chord %5.1f/%5.1f/%5.1f dBFS  pitch %+7.1f c (key %d)  "
                "first %+5.1f dB  repeats %4.1f dB  rise %4.2f s  release %4.2f s  %5.1f LUFS (%+4.1f)  cluster %5.1f "
                "dBFS, %6.1f after%s\n",
                d.mProduct.c_str(), d.mName.c_str(), f.mPeakDb, f.mHardPeakDb, f.mChordPeakDb, f.mFreshChordPeakDb,
                f.mRecalledChordPeakDb, f.mWorstCents, f.mWorstKey, f.mFirstDb - f.mLaterDb, f.mRepeatSpreadDb,
                f.mRiseSeconds, f.mReleaseSeconds, f.mLoudness, f.mLoudness - library.mMedianLoudness, f.mClusterPeakDb,
                f.mClusterEndDb, f.mRealTime ? "  real time" : "");
    Verdicts verdicts(d);
    verdicts.Check("finite", f.mFinite, "the output is finite");
    verdicts.Check("dc", f.mDc < 1e-3, "DC of " + std::to_string(f.mDc));
    verdicts.Check("level", f.mPeakDb >= -30.0, "peak of the whole take at " + std::to_string(f.mPeakDb) + " dBFS");
    verdicts.Check("peak", f.mHardPeakDb <= kCeilingDb,
                   "peak of a note at velocity 127 from its attack on, on two instances: " +
                       std::to_string(f.mHardPeakDb) + " dBFS");
    verdicts.Check("chord", f.mChordPeakDb <= kCeilingDb,
                   "peak of the close chord C3-E3-G3-C4 from its attack on, on two instances: " +
                       std::to_string(f.mChordPeakDb) + " dBFS");
    verdicts.Check("chord at once", std::max(f.mFreshChordPeakDb, f.mRecalledChordPeakDb) <= kCeilingDb,
                   "peak of the close chord C3-E3-G3-C4 in the first block of a fresh instance (" +
                       std::to_string(f.mFreshChordPeakDb) + " dBFS) and after the state's restore onto another (" +
                       std::to_string(f.mRecalledChordPeakDb) + " dBFS)");
    verdicts.Check("cluster", f.mClusterPeakDb <= kClusterCeilingDb,
                   "peak of 64 keys at velocity 127: " + std::to_string(f.mClusterPeakDb) + " dBFS");
    if (!d.mCheck.mDrone)
        verdicts.Check("cluster release", f.mClusterEndDb <= kSilenceDb,
                       "peak 10 s after the release of 64 keys in one block: " + std::to_string(f.mClusterEndDb) +
                           " dBFS");
    verdicts.Check("quiet", f.mQuietPeakDb <= kNoNoteDb,
                   "peak of the three seconds after the load without a note: " + std::to_string(f.mQuietPeakDb) +
                       " dBFS");
    if (d.mCheck.mPitched) {
        verdicts.Check("pitch", std::fabs(f.mWorstCents) <= kMaxCents + DetuneAllowance(d),
                       "cents of the pitch heard (" + std::to_string(f.mWorstHz) + " Hz) from the played key " +
                           std::to_string(f.mWorstKey) + ": " + std::to_string(f.mWorstCents));
        verdicts.Check("voices", f.mChordVoices == (d.mCheck.mMono ? 1 : 4),
                       "notes of the chord that sound: " + std::to_string(f.mChordVoices));
    }
    if (d.mCheck.mVelocitySensitive)
        verdicts.Check("velocity", f.mVelocityDb >= 6.0,
                       "velocity 127 against 30: " + std::to_string(f.mVelocityDb) + " dB");
    if (f.mFirstDb > kSilenceDb || f.mLaterDb > kSilenceDb) {
        // A preset whose modulation runs on its own starts each note where
        // the modulation happens to stand: its first note from the first
        // block is held to the range of the same note played later, on the
        // later instance and in the repeats.
        const bool free = ModulatesFreely(d) && f.mRepeatsFirstLowDb <= f.mRepeatsFirstHighDb;
        double low = f.mLaterDb, high = f.mLaterDb;
        if (free) {
            low = std::min(low, f.mRepeatsFirstLowDb);
            high = std::max(high, f.mRepeatsFirstHighDb);
        }
        verdicts.Check("first", f.mFirstDb >= low - kFirstNoteDb && f.mFirstDb <= high + kFirstNoteDb,
                       "the first 50 ms of the note in the first block (" + std::to_string(f.mFirstDb) +
                           " dBFS) against the same note half a second after the load (" + std::to_string(f.mLaterDb) +
                           " dBFS)" +
                           (free ? " and on the repeats (" + std::to_string(f.mRepeatsFirstLowDb) + " to " +
                                       std::to_string(f.mRepeatsFirstHighDb) + " dBFS)"
                                 : std::string()));
    }
    if (!d.mCheck.mVaries)
        verdicts.Check("repeats", f.mRepeatSpreadDb <= kRepeatSpreadDb,
                       "levels of twelve repeats of one note spread over " + std::to_string(f.mRepeatSpreadDb) + " dB");
    if (d.mCheck.mSoftAttack)
        verdicts.Check("soft", f.mRiseSeconds >= kSoftRiseSeconds,
                       "10-90 % rise of a soft attack: " + std::to_string(f.mRiseSeconds) + " s");
    if (Swells(d))
        verdicts.Check("swell", f.mRiseSeconds >= kSwellRiseSeconds,
                       "10-90 % rise of a pad's swell: " + std::to_string(f.mRiseSeconds) + " s");
    if (!d.mCheck.mDrone) {
        // A sound that has died away while the keys were held has no release
        // to hear, nor has one that stops within a few milliseconds. A struck
        // sound that reaches the note-off only just above the floor goes on
        // with its own decay and crosses the floor within the release, without
        // being cut: it too has no release to hear.
        if (f.mAtOffDb > kSilenceDb + kAudibleAtOffDb && d.mCheck.mReleaseSeconds >= kShortestReleaseSeconds)
            verdicts.Check("release", f.mHalfReleaseDb > kSilenceDb,
                           "level halfway through the stated release of " + std::to_string(d.mCheck.mReleaseSeconds) +
                               " s: " + std::to_string(f.mHalfReleaseDb) + " dBFS");
        verdicts.Check("silence", f.mReleaseSeconds <= d.mCheck.mReleaseSeconds,
                       "seconds to silence after the last note-off: " + std::to_string(f.mReleaseSeconds));
    }
    if (ShapesTimbre(d) && d.mName != "Init")
        verdicts.Check(
            "timbre", f.mTimbreDb >= kTimbreDb,
            "spectral envelope against the instrument's Init, its level aside: " + std::to_string(f.mTimbreDb) + " dB");
    verdicts.Check("loudness", std::fabs(f.mLoudness - library.mMedianLoudness) <= kLoudnessSpreadDb,
                   "K-weighted loudness of " + std::to_string(f.mLoudness) + " LUFS against the library's median of " +
                       std::to_string(library.mMedianLoudness) + " LUFS");
    if (f.mRealTime)
        verdicts.Check("realtime", f.mRealTimeDifference <= kRealTimeDifference,
                       "the real-time render differs from the offline one, first at frame " +
                           std::to_string(f.mRealTimeFrame) + ", by up to " + std::to_string(f.mRealTimeDifference));
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryLibrary, ::testing::ValuesIn(FactoryDescriptions()),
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
    std::string installError;
    ASSERT_TRUE(InstallFactoryLibrary(installError)) << installError;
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
    const Sound sound(out);
    EXPECT_LT(Db(sound.Peak(0, chordAt)), -100.0) << "peak with no note for 1.5 s after the load";
    EXPECT_LE(Db(sound.Peak(chordAt, chordAt + Frames(2.0))), -1.0) << "peak of C3 E3 G3 C4 at velocity 100";
    if (!strikes.empty()) {
        std::vector<double> levels;
        for (const PvHost::Note& n : strikes)
            levels.push_back(Db(sound.Rms(n.mStartFrame, n.mStartFrame + n.mLengthFrames)));
        const double range =
            *std::max_element(levels.begin(), levels.end()) - *std::min_element(levels.begin(), levels.end());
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
