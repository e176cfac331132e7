#pragma once
// A short round of the player's controllers sent to a hosted plug-in as MIDI
// (the VST2 entry's events, the standalone program's MIDI input): a note
// struck with the pitch wheel at rest and one with it up, a release with
// and without the sustain pedal, all notes off on a held note. Plain C++ over
// ToneMeasure.h: the host gives one call that renders so many frames after
// the MIDI messages it is handed (each at its offset in the first block).
#include "TestRowName.h"
#include "ToneMeasure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Norvane::Test {

// The bundle's factory library under the data root ($POLYVAULT_PROGRAMDATA),
// as an install puts it there (what is there already stays), and the
// featured list naming the preset ("/<label>/Factory/<pack>/<name>") that a
// new instance starts on. False when the list cannot be written.
inline bool FeatureFactoryPreset(const std::string& bundlePath, const std::string& listed)
{
    namespace fs = std::filesystem;
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    if (!root)
        return false;
    const fs::path presets = fs::path(root) / "Norvane" / "Presets";
    std::error_code failed;
    fs::create_directories(presets, failed);
    fs::copy(fs::path(bundlePath) / "Contents" / "preset", presets,
             fs::copy_options::recursive | fs::copy_options::skip_existing, failed);
    std::ofstream featured(presets / "presets.featured.xml");
    featured << "<rootnode version=\"1000000\"><item path=\"" << listed << "\"/></rootnode>";
    return static_cast<bool>(featured);
}

// Puts the bundle's own featured list back, for the tests that follow.
class FeaturedPresetScope {
  public:
    FeaturedPresetScope(std::string bundlePath, const std::string& listed)
        : mBundle(std::move(bundlePath)), mOk(FeatureFactoryPreset(mBundle, listed))
    {
    }
    ~FeaturedPresetScope()
    {
        namespace fs = std::filesystem;
        if (const char* root = std::getenv("POLYVAULT_PROGRAMDATA")) {
            std::error_code failed;
            fs::copy_file(fs::path(mBundle) / "Contents" / "preset" / "presets.featured.xml",
                          fs::path(root) / "Norvane" / "Presets" / "presets.featured.xml",
                          fs::copy_options::overwrite_existing, failed);
        }
    }
    bool Ok() const { return mOk; }

  private:
    std::string mBundle;
    bool mOk;
};

struct MidiMessage {
    int mOffset = 0;
    std::vector<uint8_t> mBytes;
};

// Renders `frames` frames (the left channel) after handing the messages.
using RenderWithMidi = std::function<std::vector<float>(int frames, const std::vector<MidiMessage>& messages)>;

struct ControllerRoundFigures {
    double mBendCents = 0.0;  // the note struck with the wheel up against the one at rest
    double mReleasedDb = 0.0; // `after` seconds after a release without the pedal
    double mSustainedDb = 0.0;
    double mHeldDb = 0.0; // a held note, then its release time after all notes off
    double mNotesOffDb = 0.0;

    std::string Text() const
    {
        std::ostringstream t;
        t << "bend " << mBendCents << " cents; released " << mReleasedDb << " dB, sustained " << mSustainedDb
          << " dB; held " << mHeldDb << " dB, after all notes off " << mNotesOffDb << " dB";
        return t.str();
    }
};

class ControllerRound {
  public:
    ControllerRound(RenderWithMidi render, double rate, int key, double releaseSeconds)
        : mRender(std::move(render)), mRate(rate), mKey(key), mRelease(releaseSeconds)
    {
    }

    // Plays the round; the wheel's range, in cents, guides the search for the bent pitch.
    ControllerRoundFigures Play(double rangeCents)
    {
        ControllerRoundFigures f;
        const double key = 440.0 * std::exp2((mKey - 69) / 12.0);
        const double plain = StruckPitch({0xE0, 0x00, 0x40}, key);
        const double bent = StruckPitch({0xE0, 0x7F, 0x7F}, key * std::exp2(rangeCents / 1200.0));
        Take(0.0, {{0, {0xE0, 0x00, 0x40}}});
        f.mBendCents = plain > 0.0 && bent > 0.0 ? 1200.0 * std::log2(bent / plain) : 0.0;

        // The same release without and with the pedal, `after` seconds on.
        const double after = std::min(mRelease, 3.0);
        for (const bool pedal : {false, true}) {
            std::vector<MidiMessage> on = {{0, NoteOn()}};
            if (pedal)
                on.insert(on.begin(), {0, {0xB0, 64, 127}});
            Take(0.5, on);
            const std::vector<float> released = Take(after + 0.1, {{0, NoteOff()}});
            (pedal ? f.mSustainedDb : f.mReleasedDb) = LevelDb(released, after - 0.04, after + 0.04);
            Take(mRelease + 0.3, {{0, {0xB0, 64, 0}}});
        }

        // All notes off on a held note.
        const std::vector<float> held = Take(0.5, {{0, NoteOn()}});
        f.mHeldDb = LevelDb(held, 0.4, 0.5);
        const std::vector<float> off = Take(mRelease + 0.2, {{0, {0xB0, 123, 0}}});
        f.mNotesOffDb = LevelDb(off, mRelease, mRelease + 0.1);
        Take(0.1, {{0, NoteOff()}});
        return f;
    }

  private:
    std::vector<uint8_t> NoteOn() const { return {0x90, static_cast<uint8_t>(mKey), 100}; }
    std::vector<uint8_t> NoteOff() const { return {0x80, static_cast<uint8_t>(mKey), 0}; }
    std::vector<float> Take(double seconds, const std::vector<MidiMessage>& messages)
    {
        return mRender(std::max(1, static_cast<int>(std::lround(seconds * mRate))), messages);
    }
    double LevelDb(const std::vector<float>& x, double from, double to) const
    {
        const auto a = static_cast<size_t>(std::max(0.0, from * mRate));
        const auto b = std::min(x.size(), static_cast<size_t>(to * mRate));
        double sum = 0.0;
        for (size_t i = a; i < b; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        return 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<size_t>(1, b - a)), 1e-24));
    }
    // The pitch of a note struck after the wheel message, found within a
    // semitone of where it is expected: the frequency whose first six
    // harmonics sound strongest over 0.1 to 0.35 s.
    double StruckPitch(const std::vector<uint8_t>& wheel, double expected)
    {
        Take(0.0, {{0, wheel}});
        const std::vector<float> note = Take(0.6, {{0, NoteOn()}});
        Take(mRelease + 0.3, {{0, NoteOff()}});
        const auto from = static_cast<size_t>(0.1 * mRate);
        const auto length = static_cast<size_t>(0.25 * mRate);
        if (note.size() < from + length)
            return 0.0;
        const float* x = note.data() + from;
        const auto harmonics = [&](double f) {
            double sum = 0.0;
            for (int h = 1; h <= 6 && h * f < 0.45 * mRate; ++h)
                sum += HannMagnitude(x, length, mRate, h * f);
            return sum;
        };
        return StrongestFrequency(harmonics, expected, 100.0, std::exp2(1.0 / 1200.0), 14);
    }

    RenderWithMidi mRender;
    double mRate;
    int mKey;
    double mRelease;
};

// Plays `seconds` of silence in blocks of `frames`, each block in its own
// time, as a device does: the preset loads in the plug-in's own time meanwhile.
inline void PlayInRealTime(const RenderWithMidi& render, double rate, int frames, double seconds)
{
    for (int block = 0; block < static_cast<int>(seconds * rate) / frames; ++block) {
        render(frames, {});
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(1e6 * frames / rate)));
    }
}

// One preset of each instrument and a two-instrument one, as the featured
// list names them, with the bend range each plays with (cents) and its
// release (seconds): the round's presets for each way into the plug-in.
struct ControllerCase {
    const char* mListed;
    double mRangeCents;
    double mRelease;
};

inline const std::vector<ControllerCase>& OnePresetPerInstrument()
{
    static const std::vector<ControllerCase> cases = {
        {"/Brisant Zorv2/Factory/Factory/Init", 200.0, 0.35},
        {"/Corvell Zorv/Factory/Factory/Init", 200.0, 0.85},
        {"/Strumek Zorv/Factory/Factory/Init", 200.0, 0.2},
        {"/Halvex Zorv/Factory/Factory/Warm Pad", 0.0, 2.5},
        {"/Tyndal Zorv/Factory/Factory/Init", 200.0, 0.15},
        {"/Quillon Zorv2/Factory/Factory/Init", 200.0, 0.6},
        {"/Pelloran Zorv3/Factory/Factory/Init", 100.0, 1.0},
        {"/Tessaly Zorv3/Factory/Factory/Init", 1200.0, 0.05},
        {"/Zephon Zorv3/Factory/Factory/Init", 100.0, 0.05},
        {"/Orrery Zorv3/Factory/Factory/Init", 700.0, 0.1},
        {"/Ormond Dovetail Zorv/Factory/Factory/Glide Lead", 200.0, 1.0},
        {"/Polyvault 3/Factory/Factory/Bass and Keys", 0.0, 0.65},
    };
    return cases;
}

// "Brisant_Zorv2_Init": a case's name for a test's row.
inline std::string ControllerCaseName(const ControllerCase& c)
{
    const std::string listed = c.mListed;
    return TestRowName(listed.substr(1, listed.find('/', 1) - 1) + "_" + listed.substr(listed.rfind('/') + 1));
}

// What a case's round must show: the bend by its range, the pedal holding
// the released note 6 dB over the release without it, all notes off ending
// the held note within its release. Empty when it does.
inline std::string ControllerRoundFaults(const ControllerCase& c, const ControllerRoundFigures& f)
{
    if (f.mHeldDb < -60.0)
        return "the preset plays nothing: " + f.Text();
    std::string faults;
    if (std::fabs(f.mBendCents - c.mRangeCents) > 15.0)
        faults +=
            "pitch bend by " + std::to_string(f.mBendCents) + " cents, not " + std::to_string(c.mRangeCents) + "; ";
    if (f.mSustainedDb < f.mReleasedDb + 6.0)
        faults += "the pedal does not hold the note; ";
    if (!(f.mNotesOffDb <= -60.0 || f.mNotesOffDb <= f.mHeldDb - 40.0))
        faults += "all notes off left the note sounding; ";
    return faults.empty() ? faults : faults + f.Text();
}

} // namespace Norvane::Test
