// The expander synth's factory presets through the bundle, each loaded the way
// a new install loads its initial preset (named by the featured-presets list,
// no state set) in JUCE's VST3 hosting at 48 kHz, offline. A row per preset:
// C4 played in the very first block of a fresh instance sounds as the same
// note played half a second into another fresh one (its first 50 ms within
// 1 dB); that later C4 has the key's fundamental or one of its harmonics as
// its strongest component unless the description promises a sub-oscillator;
// a preset played harder gets at least 10 dB louder from velocity 30 to 127;
// and the close chord C3-E3-G3-C4 at velocity 100 peaks at or below -1 dBFS.
#include "PluginHost.h"
#include "Preset/PatchDescription.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using Norvane::JuceNorvaneLib::PatchDescription;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kKey = 60;
const std::vector<int> kCloseChord = {48, 52, 55, 60};

int Frames(double seconds)
{
    return static_cast<int>(std::lround(kRate * seconds));
}

double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

// A row's preset; printed by its name when a row fails.
struct Preset {
    PatchDescription d;
};

void PrintTo(const Preset& preset, std::ostream* out)
{
    *out << preset.d.mName;
}

std::vector<Preset> QuillonPresets()
{
    std::vector<Preset> found;
    for (const std::string& path : Norvane::JuceNorvaneLib::ListPatchDescriptions(PV_PATCH_DESCRIPTIONS)) {
        const PatchDescription d = Norvane::JuceNorvaneLib::ReadPatchDescription(path);
        if (d.mProduct == "Quillon")
            found.push_back({d});
    }
    return found;
}

juce::File PresetsFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/Presets");
}

// The bundle's factory library copied under the data root once, as an
// install puts it there; the preset path in the featured list's form.
std::string InstalledPath(const PatchDescription& d)
{
    static bool installed = false;
    const juce::File target = PresetsFolder();
    if (!installed) {
        const juce::File source = juce::File(PV_BUNDLE_PATH).getChildFile("Contents/preset");
        target.deleteRecursively();
        target.createDirectory();
        for (const auto& entry : juce::RangedDirectoryIterator(source, false, "*", juce::File::findDirectories))
            entry.getFile().copyDirectoryTo(target.getChildFile(entry.getFile().getFileName()));
        installed = true;
    }
    for (const auto& entry : juce::RangedDirectoryIterator(target, false, "Quillon *", juce::File::findDirectories))
        if (entry.getFile().getChildFile("Factory").getChildFile(d.mPack).getChildFile(d.mName).existsAsFile())
            return "/" + entry.getFile().getFileName().toStdString() + "/Factory/" + d.mPack + "/" + d.mName;
    return {};
}

// A fresh instance starting on the preset, played `notes` from its first
// block on for `frames` frames; mono (the channels' mean).
std::vector<float> Render(const std::string& listed, const std::vector<PvHost::Note>& notes, int frames)
{
    PresetsFolder()
        .getChildFile("presets.featured.xml")
        .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + listed + "\"/></rootnode>");
    PvHost::PluginHost host;
    juce::String error;
    if (!host.Load(PV_BUNDLE_PATH, kRate, kBlock, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::vector<float> mono(static_cast<size_t>(frames));
    juce::AudioBuffer<float> block;
    for (int at = 0; at < frames; at += kBlock) {
        const int n = std::min(kBlock, frames - at);
        host.RenderBlock(block, at, n, notes);
        for (int i = 0; i < n; ++i)
            mono[size_t(at + i)] =
                0.5f * (block.getSample(0, i) + block.getSample(std::min(1, block.getNumChannels() - 1), i));
    }
    return mono;
}

double Rms(const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += double(x[size_t(i)]) * x[size_t(i)];
    return std::sqrt(sum / std::max(1, to - from));
}

double Peak(const std::vector<float>& x, int from, int to)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, double(std::fabs(x[size_t(i)])));
    return peak;
}

// The strongest component of x[from, to) between 25 Hz and 8 kHz: a scan in
// sixth-semitone steps, then a ternary search around the best.
double StrongestComponent(const std::vector<float>& x, int from, int to)
{
    const auto magnitude = [&](double f) {
        return Norvane::Test::HannMagnitude(x.data() + from, size_t(to - from), kRate, f);
    };
    const double step = std::pow(2.0, 1.0 / 72.0);
    double best = 25.0, bestMagnitude = -1.0;
    for (double f = 25.0; f < 8000.0; f *= step)
        if (const double m = magnitude(f); m > bestMagnitude) {
            bestMagnitude = m;
            best = f;
        }
    return Norvane::Test::TernaryPeak(magnitude, best / step, best * step, 20);
}

class QuillonFactoryPreset : public ::testing::TestWithParam<Preset> {};

} // namespace

TEST_P(QuillonFactoryPreset, PlaysItsDescriptionFromTheFirstBlock)
{
    const PatchDescription& d = GetParam().d;
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}).isNotEmpty())
        << "the test runs on a data root of its own (POLYVAULT_PROGRAMDATA)";
    const std::string listed = InstalledPath(d);
    ASSERT_FALSE(listed.empty()) << d.mSource << ": no factory preset built";

    // C4 in block 0 of one instance; in the other, half a second later, then
    // the velocity pair and the close chord.
    const int length = Frames(0.4), later = Frames(0.5), gap = Frames(std::max(d.mCheck.mReleaseSeconds, 0.5));
    const std::vector<float> first = Render(listed, {{0, length, kKey, 100.0f / 127.0f}}, length);
    const int soft = later + length + gap, hard = soft + length + gap, chord = hard + length + gap;
    std::vector<PvHost::Note> notes = {
        {later, length, kKey, 100.0f / 127.0f}, {soft, length, kKey, 30.0f / 127.0f}, {hard, length, kKey, 1.0f}};
    for (int key : kCloseChord)
        notes.push_back({chord, length, key, 100.0f / 127.0f});
    const std::vector<float> played = Render(listed, notes, chord + length + Frames(0.2));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(played.empty());

    const int onset = Frames(0.05);
    const double firstDb = Db(Rms(first, 0, onset)), laterDb = Db(Rms(played, later, later + onset));
    const int from = later + Frames(0.06), to = later + length;
    const double f0 = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    const double strongest = StrongestComponent(played, from, to);
    const double ratio = strongest / f0;
    const double cents = 1200.0 * std::log2(ratio / std::max(1.0, std::round(ratio)));
    const double velocityDb = Db(Rms(played, hard, hard + length)) - Db(Rms(played, soft, soft + length));
    const double chordDb = Db(Peak(played, chord, chord + length + Frames(0.2)));
    std::printf("[ QUILLON ] %-16s first 50 ms %+5.1f dB against later  strongest %7.1f Hz (%.2f x C4)  "
                "velocity %+5.1f dB  close chord %5.1f dBFS\n",
                d.mName.c_str(), firstDb - laterDb, strongest, ratio, velocityDb, chordDb);

    // A chorus sweeps its delays: the same note started at other moments of
    // its sweep differs by up to about 2 dB over 50 ms (measured on "Chorus
    // Ensemble" from 0.25 to 2 s), so a chorused preset is given that room.
    const bool chorus = std::any_of(d.mValues.begin(), d.mValues.end(), [](const auto& v) {
        return v.mName == "Quillon_Chorus_On_Off" && v.mNumber >= 0.5f;
    });
    EXPECT_NEAR(firstDb, laterDb, chorus ? 2.5 : 1.0)
        << "the first 50 ms of C4 in block 0 against C4 half a second later";
    const bool promisesSub = d.mComment.find("sub-oscillator") != std::string::npos;
    if (d.mCheck.mPitched && !promisesSub) {
        EXPECT_GE(std::round(ratio), 1.0) << "strongest component below the key's fundamental";
        EXPECT_LT(std::fabs(cents), 30.0) << "strongest component off the key's harmonics";
    }
    if (d.mCheck.mVelocitySensitive)
        EXPECT_GE(velocityDb, 10.0) << "C4 at velocity 127 against 30";
    EXPECT_LE(chordDb, -1.0) << "peak of C3-E3-G3-C4 at velocity 100";
}

INSTANTIATE_TEST_SUITE_P(Presets, QuillonFactoryPreset, ::testing::ValuesIn(QuillonPresets()),
                         [](const ::testing::TestParamInfo<Preset>& info) {
                             std::string name = info.param.d.mName;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
