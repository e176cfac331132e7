// The player's controllers as hosts send them. A VST3 host carries no MIDI
// controller events: it asks the controller's MIDI mapping which parameter
// stands for a controller on a channel and sends each move as a change of
// that parameter to the processor alone, at its sample offset (Ardour and
// Qtractor do so for every controller, pitch bend and channel pressure of a
// track). The strict host does the same (QueueMidiController).
//
// Every factory preset with a pitched sound, each on an instance of its own
// that starts on it (the featured list names it), offline at 48 kHz, A3 held:
// - pitch bend up and down, moved 0.2 s into the note, moves it by the
//   preset's bend range (and not at all where the range is 0);
// - the sustain pedal holds a released note at least 6 dB over the release
//   without it (as loud as the key held, for a sound that ends by itself),
//   until the pedal rises;
// - all notes off ends a held note within its release, all sounds off
//   within 10 ms (what is left then is the master stage's DC blocker
//   settling, 20 dB and more below the note);
// - the modulation wheel and the pressure change the sound of the presets
//   whose description or routing names them, against the same render
//   without them on a second instance.
// The figures of every preset are kept in
// <build>/testdata/plugin_controllers/figures/<product>_<preset>.txt.
// PV_CONTROLLERS_ONLY=<text> plays only the presets whose row name holds it;
// which presets a landing plays is InThisRun's.
#include <gtest/gtest.h>

#include "Preset/PatchDescription.h"
#include "SoundMeasure.h"
#include "StrictHost.h"
#include "TestRowName.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
// A row's name in GoogleTest's messages, in place of its bytes.
inline void PrintTo(const PatchDescription& d, std::ostream* os)
{
    *os << d.mProduct << " / " << d.mName;
}
} // namespace Norvane::JuceNorvaneLib

namespace {

namespace fs = std::filesystem;
using Norvane::JuceNorvaneLib::PatchDescription;
using SoundMeasure::Db;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kKey = 57; // A3
constexpr float kVelocity = 100.0f / 127.0f;

// The VST3 controller numbers.
constexpr int kModWheel = 1;
constexpr int kSustain = 64;
constexpr int kSostenuto = 66;
constexpr int kSoftPedal = 67;
constexpr int kAllSoundsOff = 120;
constexpr int kAllNotesOff = 123;
constexpr int kAfterTouch = 128;
constexpr int kPitchBend = 129;
constexpr double kBendCentre = 8192.0 / 16383.0;

int Frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * kRate));
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string RowName(const PatchDescription& d)
{
    return Norvane::Test::TestRowName(d.mProduct + "_" + d.mName);
}

fs::path PresetsFolder()
{
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    return fs::path(root ? root : "") / "Norvane" / "Presets";
}

fs::path BundleResources()
{
    return fs::path(PV_BUNDLE_PATH) / "Contents" / "Resources";
}

// The bundle's factory library under the data root, as an install puts it there.
bool PrepareDataRoot()
{
    static const bool prepared = [] {
        std::error_code failed;
        const fs::path presets = PresetsFolder();
        fs::remove_all(presets, failed);
        fs::create_directories(presets, failed);
        for (const auto& entry : fs::directory_iterator(fs::path(PV_BUNDLE_PATH) / "Contents" / "preset", failed))
            fs::copy(entry.path(), presets / entry.path().filename(), fs::copy_options::recursive, failed);
        return !failed;
    }();
    return prepared;
}

// The product's folder label in the library ("Halvex Zorv" for "Halvex").
std::string ProductLabel(const std::string& product)
{
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(fs::path(PV_BUNDLE_PATH) / "Contents" / "preset", failed)) {
        const std::string label = entry.path().filename().string();
        if (label.rfind(product + " ", 0) == 0)
            return label;
    }
    return product == "Polyvault" ? "Polyvault 3" : product;
}

// The preset's path below the presets folder, as the featured list names it.
std::string ListedPath(const PatchDescription& d)
{
    const std::string label = ProductLabel(d.mProduct);
    return fs::exists(PresetsFolder() / label / "Factory" / d.mPack / d.mName)
               ? "/" + label + "/Factory/" + d.mPack + "/" + d.mName
               : std::string();
}

const std::vector<PatchDescription>& AllDescriptions()
{
    static const std::vector<PatchDescription> all = [] {
        std::vector<PatchDescription> read;
        for (const std::string& path : Norvane::JuceNorvaneLib::ListPatchDescriptions(PV_PATCH_DESCRIPTIONS))
            read.push_back(Norvane::JuceNorvaneLib::ReadPatchDescription(path));
        return read;
    }();
    return all;
}

const PatchDescription* FindDescription(const std::string& reference)
{
    for (const PatchDescription& d : AllDescriptions())
        if (Norvane::JuceNorvaneLib::PatchReference(d) == reference)
            return &d;
    return nullptr;
}

std::vector<PatchDescription> PitchedPresets()
{
    std::vector<PatchDescription> pitched;
    for (const PatchDescription& d : AllDescriptions())
        if (d.mCheck.mPitched)
            pitched.push_back(d);
    return pitched;
}

// A parameter's value in a preset: its description's, then its base's, then
// the content's default; with the content's item texts of a list parameter.
class PresetValues {
  public:
    explicit PresetValues(const PatchDescription& d) : mProduct(d.mProduct)
    {
        for (const PatchDescription* p = &d; p; p = p->mBase.empty() ? nullptr : FindDescription(p->mBase))
            for (const auto& value : p->mValues)
                if (value.mKind == Norvane::JuceNorvaneLib::PatchValue::Kind::kNumber)
                    mValues.emplace(value.mName, value.mNumber);
    }
    std::optional<float> Own(const std::string& name) const
    {
        const auto it = mValues.find(name);
        return it == mValues.end() ? std::nullopt : std::optional<float>(it->second);
    }
    float Get(const std::string& name) const
    {
        if (const auto own = Own(name))
            return *own;
        const std::string& content = Content();
        const std::smatch found = Declaration(content, name);
        std::smatch value;
        const std::string declaration = found.empty() ? std::string() : found.str(0);
        if (std::regex_search(declaration, value, std::regex(R"|(defaultvalnorm="([^"]*)")|")))
            return std::stof(value.str(1));
        return 0.0f;
    }
    // The item text a list parameter stands at, empty for another parameter.
    std::string ItemText(const std::string& name) const
    {
        const std::string& content = Content();
        const std::smatch found = Declaration(content, name);
        if (found.empty())
            return {};
        std::vector<std::string> items;
        const std::string declaration = found.str(0);
        const std::regex item(R"|(<item text="([^"]*)")|");
        for (auto it = std::sregex_iterator(declaration.begin(), declaration.end(), item); it != std::sregex_iterator();
             ++it)
            items.push_back(it->str(1));
        if (items.empty())
            return {};
        const auto own = Own(name);
        const auto index =
            std::clamp(static_cast<int>(std::floor(own.value_or(0.0f) * static_cast<float>(items.size() - 1) + 0.5f)),
                       0, static_cast<int>(items.size()) - 1);
        return items[static_cast<size_t>(index)];
    }
    const std::map<std::string, float>& Values() const { return mValues; }

  private:
    const std::string& Content() const
    {
        static std::map<std::string, std::string> files;
        std::string& text = files[mProduct];
        if (text.empty()) {
            std::ifstream in(BundleResources() / (ProductLabel(mProduct) + ".xml"));
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        return text;
    }
    static std::smatch Declaration(const std::string& content, const std::string& name)
    {
        std::smatch found;
        const std::string quoted = std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)");
        std::regex_search(content, found, std::regex("<param name=\"" + quoted + "\"[^>]*(/>|>.*?</param>)"));
        return found;
    }

    std::string mProduct;
    std::map<std::string, float> mValues;
};

// The bend range a preset plays with, in cents, as its instrument's Parts give
// it; a two-instrument preset bends by its parts' ranges, which are 0 in the
// factory library.
double BendRangeCents(const PatchDescription& d)
{
    const PresetValues v(d);
    const std::string& p = d.mProduct;
    if (p == "Brisant" || p == "Corvell" || p == "Strumek" || p == "Quillon" || p == "Tyndal")
        return 200.0;
    if (p == "Pelloran" || p == "Zephon")
        return 100.0 * (1.0 + std::trunc(47.0 * v.Get("COARSE_BENDER_OSC")));
    if (p == "Orrery")
        return 100.0 * (std::trunc(11.0 * v.Get("PITCH_BEND_RANGE") + 0.1) + 1.0);
    if (p == "Tessaly")
        return v.Get("PITCH_BEND_ACTIF") >= 0.5f ? 100.0 * std::trunc(12.0 * v.Get("PITCH_BEND_COARSE") + 0.5) : 0.0;
    if (p == "Ormond Dovetail")
        return 100.0 * std::min(48.0, std::floor(49.0 * v.Get("Keyboard_PitchBendRange")));
    if (p == "Halvex") {
        for (const auto& [name, value] : v.Values())
            if (name.find("BendWidth") != std::string::npos && value > 0.0f)
                return -1.0; // a width of its own: not known here
        return 0.0;
    }
    return 0.0;
}

// Whether the preset says, in its words or its routing, that the wheel
// (pressure when `pressure`) plays a part in its sound.
bool NamesController(const PatchDescription& d, bool pressure)
{
    std::string words = Lower(d.mName + " " + d.mComment);
    for (const std::string& c : d.mCharacteristics)
        words += " " + Lower(c);
    const std::vector<std::string> stems =
        pressure ? std::vector<std::string>{"aftertouch", "pressure"} : std::vector<std::string>{"wheel"};
    for (const std::string& stem : stems)
        if (words.find(stem) != std::string::npos)
            return true;
    const PresetValues v(d);
    // The clavichord's pressure always raises its pitch.
    if (pressure && d.mProduct == "Strumek")
        return true;
    for (const auto& [name, value] : v.Values()) {
        // The west-coast synth's patch points, the poly synth's wheel switches.
        const std::string item = v.ItemText(name);
        if (item == (pressure ? "Pressure" : "Wheel"))
            return true;
        if (!pressure && d.mProduct == "Orrery" && name.rfind("WHEEL_", 0) == 0 && name != "WHEEL_LFO_NOISE" &&
            value > 0.0f)
            return true;
    }
    return false;
}

// One instance of the plug-in started on a preset: every block it renders is
// kept, and what the test queues lands in the next block rendered.
class Player {
  public:
    explicit Player(bool offline = true, bool runLoop = true) : mOffline(offline), mRunLoop(runLoop) {}
    ~Player()
    {
        if (mHost)
            mHost->Unload();
    }

    ::testing::AssertionResult Start(const std::string& listed)
    {
        std::ofstream featured(PresetsFolder() / "presets.featured.xml");
        featured << "<rootnode version=\"1000000\"><item path=\"" << listed << "\"/></rootnode>";
        featured.close();
        if (!featured)
            return ::testing::AssertionFailure() << "cannot write the featured list";
        PvStrict::Options options;
        options.mOffline = mOffline;
        options.mRunLoop = mRunLoop;
        options.mSampleRate = kRate;
        options.mBlockSize = kBlock;
        mHost = std::make_unique<PvStrict::StrictHost>(options);
        std::string error;
        if (!mHost->Load(PV_BUNDLE_PATH, error))
            return ::testing::AssertionFailure() << error;
        if (mOffline)
            mHost->SetRenderLimit(0);
        mHost->Pump(300);
        mHost->StartRecording();
        // The preset loads before the first note.
        Render(0.3);
        return ::testing::AssertionSuccess();
    }

    // Renders so much more audio; what was queued lands in its first block.
    void Render(double seconds)
    {
        const int64_t target = mHost->BlockCount() + std::max<int64_t>(1, Frames(seconds) / kBlock);
        if (mOffline)
            mHost->SetRenderLimit(target);
        while (mHost->BlockCount() < target)
            mHost->Pump(1);
        if (!mOffline)
            mHost->SetRenderLimit(INT64_MAX);
        const std::vector<float> more = mHost->TakeRecording();
        mTake.insert(mTake.end(), more.begin(), more.end());
    }
    // The frame where what is queued now sounds (offline; in real time a
    // block or so later).
    int Now() const { return static_cast<int>(mTake.size()); }

    void Note(bool on, int key = kKey) { mHost->QueueNote(key, on ? kVelocity : 0.0f, on); }
    // As Ardour sends a controller, or with the controller told as well.
    bool Controller(int number, double value)
    {
        if (mTellController) {
            const int64_t id = mHost->QueueMidiController(0, number, value);
            return id >= 0 && mHost->SetParameter(static_cast<uint32_t>(id), value);
        }
        return mHost->QueueMidiController(0, number, value) >= 0;
    }
    void TellController(bool tell) { mTellController = tell; }
    PvStrict::StrictHost& Host() { return *mHost; }
    const std::vector<float>& Take() const { return mTake; }

  private:
    bool mOffline;
    bool mRunLoop;
    bool mTellController = false;
    std::unique_ptr<PvStrict::StrictHost> mHost;
    std::vector<float> mTake;
};

// Starts the player on a factory preset ("<product>/<pack>/<name>"), whose
// description it leaves in d.
::testing::AssertionResult StartOn(Player& p, const std::string& reference, const PatchDescription*& d)
{
    d = FindDescription(reference);
    if (!d)
        return ::testing::AssertionFailure() << reference << ": no such preset";
    if (!PrepareDataRoot())
        return ::testing::AssertionFailure() << "the data root cannot be prepared";
    return p.Start(ListedPath(*d));
}

double RmsDb(const std::vector<float>& x, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(x.size()));
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return Db(std::sqrt(sum / std::max(1, to - from)));
}

double PeakDb(const std::vector<float>& x, int from, int to)
{
    float peak = 0.0f;
    for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(x.size())); ++i)
        peak = std::max(peak, std::fabs(x[static_cast<size_t>(i)]));
    return Db(peak);
}

double Pitch(const std::vector<float>& x, int from, int to)
{
    return SoundMeasure::StrongestPitch(x, static_cast<size_t>(std::max(from, 0)), static_cast<size_t>(to), kRate);
}

double Cents(double f, double reference)
{
    return f > 0.0 && reference > 0.0 ? 1200.0 * std::log2(f / reference) : 0.0;
}

// The level of b - a over [from, to) against a's, in dB.
double DifferenceDb(const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    double difference = 0.0, own = 0.0;
    for (int i = from; i < std::min({to, static_cast<int>(a.size()), static_cast<int>(b.size())}); ++i) {
        const double d = static_cast<double>(b[static_cast<size_t>(i)]) - a[static_cast<size_t>(i)];
        difference += d * d;
        own += static_cast<double>(a[static_cast<size_t>(i)]) * a[static_cast<size_t>(i)];
    }
    return own > 0.0 ? 10.0 * std::log10(std::max(difference, 1e-30) / own) : -240.0;
}

// What one preset did with the controllers.
struct Figures {
    bool mMapped = true;
    double mPitch = 0.0;
    double mBendUpCents = 0.0;
    double mBendDownCents = 0.0;
    bool mHolds = false;        // the note keeps sounding while its key is held
    double mMovedUpCents = 0.0; // the wheel moved up into the held note
    double mReleasedDb = 0.0;   // some time after a release without the pedal
    double mHeldKeyDb = 0.0;    // the same time into a note whose key is held
    double mSustainedDb = 0.0;  // the same time after a release with the pedal down
    double mPedalUpDb = 0.0;    // the release time after the pedal rose
    double mHeldDb = 0.0;       // a held note before all notes off, all sounds off
    double mHeldPeakDb = 0.0;
    double mNotesOffDb = 0.0;     // its release time after all notes off
    double mSoundsOffDb = 0.0;    // peak from 10 to 30 ms after all sounds off
    double mSoundsOffEndDb = 0.0; // peak from 50 to 100 ms after
    double mWheelDb = -240.0;     // the wheel's change of the note, against its own level
    double mPressureDb = -240.0;

    std::string Text() const
    {
        std::ostringstream t;
        t << "pitch " << mPitch << " Hz\nbend up " << mBendUpCents << " cents, down " << mBendDownCents
          << " cents, moved up into the held note " << mMovedUpCents << " cents" << (mHolds ? "" : " (it dies away)")
          << "\nreleased " << mReleasedDb << " dB, key held " << mHeldKeyDb << " dB, sustained " << mSustainedDb
          << " dB, after the pedal " << mPedalUpDb << " dB\nheld " << mHeldDb << " dB (peak " << mHeldPeakDb
          << "), after all notes off " << mNotesOffDb << " dB, after all sounds off " << mSoundsOffDb << " dB then "
          << mSoundsOffEndDb << " dB\nwheel changes the note by " << mWheelDb << " dB, pressure by " << mPressureDb
          << " dB\n";
        return t.str();
    }
};

// How long a preset's note takes to die away after its release.
double ReleaseSeconds(const PatchDescription& d)
{
    return std::clamp(d.mCheck.mReleaseSeconds, 0.1, 6.0);
}

// The held note with the wheel, then the pressure, moved into it (`moves`),
// or without; each note released and let die away.
void PlayModulation(const PatchDescription& d, Player& p, bool moves, int& wheelFrom, int& pressureFrom)
{
    for (const int number : {kModWheel, kAfterTouch}) {
        p.Note(true);
        p.Render(0.2);
        (number == kModWheel ? wheelFrom : pressureFrom) = p.Now();
        if (moves)
            p.Controller(number, 1.0);
        p.Render(0.4);
        if (moves)
            p.Controller(number, 0.0);
        p.Note(false);
        p.Render(ReleaseSeconds(d) + 0.3);
    }
}

// Bend: a note struck with the wheel at rest, one with it up and (`down`)
// one with it down.
double PlayStruckBends(const PatchDescription& d, Player& p, Figures& f, bool down)
{
    const double release = ReleaseSeconds(d);
    double plainLater = 0.0;
    const auto struck = [&](double bend) {
        p.Controller(kPitchBend, bend);
        p.Note(true);
        const int start = p.Now();
        p.Render(0.6);
        p.Note(false);
        p.Render(release + 0.3);
        if (bend == kBendCentre)
            plainLater = Pitch(p.Take(), start + Frames(0.35), start + Frames(0.55));
        return Pitch(p.Take(), start + Frames(0.1), start + Frames(0.35));
    };
    f.mMapped = p.Controller(kPitchBend, kBendCentre);
    f.mPitch = struck(kBendCentre);
    f.mBendUpCents = Cents(struck(1.0), f.mPitch);
    if (down)
        f.mBendDownCents = Cents(struck(0.0), f.mPitch);
    p.Controller(kPitchBend, kBendCentre);
    // The plain note's pitch over a later stretch.
    return plainLater;
}

// Sustain: the level `after` a release without the pedal, the same time into
// the note with its key held, and after a release with the pedal down; then
// the release after the pedal rose.
void PlaySustain(const PatchDescription& d, Player& p, Figures& f)
{
    const double release = ReleaseSeconds(d);
    const double after = std::min(release, 0.8);
    const auto level = [&](int at) { return RmsDb(p.Take(), at - Frames(0.04), at + Frames(0.04)); };
    p.Note(true);
    p.Render(0.5);
    p.Note(false);
    const int released = p.Now();
    p.Render(release + 0.3);
    f.mReleasedDb = level(released + Frames(after));
    const int keyHeld = p.Now() + Frames(0.5);
    p.Note(true);
    p.Render(0.5 + after + 0.1);
    p.Note(false);
    p.Render(release + 0.3);
    f.mHeldKeyDb = level(keyHeld + Frames(after));
    p.Controller(kSustain, 1.0);
    p.Note(true);
    p.Render(0.5);
    p.Note(false);
    const int sustained = p.Now();
    p.Render(after + 0.1);
    p.Controller(kSustain, 0.0);
    const int rise = p.Now();
    p.Render(release + 0.3);
    f.mSustainedDb = level(sustained + Frames(after));
    f.mPedalUpDb = RmsDb(p.Take(), rise + Frames(release), rise + Frames(release + 0.1));
}

// All notes off on a held note: its level its release time later.
void PlayAllNotesOff(const PatchDescription& d, Player& p, Figures& f)
{
    const double release = ReleaseSeconds(d);
    p.Note(true);
    p.Render(0.5);
    f.mHeldDb = RmsDb(p.Take(), p.Now() - Frames(0.1), p.Now());
    f.mHeldPeakDb = PeakDb(p.Take(), p.Now() - Frames(0.1), p.Now());
    p.Controller(kAllNotesOff, 0.0);
    const int notesOff = p.Now();
    p.Render(release + 0.2);
    f.mNotesOffDb = RmsDb(p.Take(), notesOff + Frames(release), notesOff + Frames(release + 0.1));
    p.Note(false);
}

Figures Play(const PatchDescription& d, Player& p, Player& modulated)
{
    Figures f;
    const double release = ReleaseSeconds(d);

    int wheel = 0, pressure = 0, again = 0;
    PlayModulation(d, p, false, wheel, pressure);
    PlayModulation(d, modulated, true, again, again);
    const int length = Frames(0.4);
    f.mWheelDb = DifferenceDb(p.Take(), modulated.Take(), wheel + Frames(0.05), wheel + length);
    f.mPressureDb = DifferenceDb(p.Take(), modulated.Take(), pressure + Frames(0.05), pressure + length);

    // Bend; then the wheel moved up 0.2 s into a held note, against the
    // note at rest over the same stretch.
    const double plainLater = PlayStruckBends(d, p, f, true);
    const int on = p.Now();
    p.Note(true);
    p.Render(0.2);
    p.Controller(kPitchBend, 1.0);
    p.Render(0.4);
    p.Controller(kPitchBend, kBendCentre);
    p.Note(false);
    p.Render(release + 0.3);
    f.mHolds = RmsDb(p.Take(), on + Frames(0.35), on + Frames(0.55)) >= RmsDb(p.Take(), on, on + Frames(0.2)) - 12.0;
    f.mMovedUpCents = Cents(Pitch(p.Take(), on + Frames(0.35), on + Frames(0.55)), plainLater);

    PlaySustain(d, p, f);
    PlayAllNotesOff(d, p, f);

    // All sounds off on a held note.
    p.Note(true);
    p.Render(0.5);
    f.mHeldPeakDb = PeakDb(p.Take(), p.Now() - Frames(0.1), p.Now());
    p.Controller(kAllSoundsOff, 0.0);
    const int soundsOff = p.Now();
    p.Render(0.15);
    f.mSoundsOffDb = PeakDb(p.Take(), soundsOff + Frames(0.01), soundsOff + Frames(0.03));
    f.mSoundsOffEndDb = PeakDb(p.Take(), soundsOff + Frames(0.05), soundsOff + Frames(0.1));
    p.Note(false);
    p.Render(0.05);
    return f;
}

// The pedal's figures: a note that outlives its release while its key is
// held is held at least 6 dB over the release, one that ends by itself as
// the key would (a modulation that runs on its own moves the two a few dB
// apart); the note ends once the pedal has risen.
void ExpectSustained(const Figures& f)
{
    if (f.mHeldKeyDb >= f.mReleasedDb + 6.0)
        EXPECT_GE(f.mSustainedDb, f.mReleasedDb + 6.0) << "the pedal does not hold the note";
    else
        EXPECT_NEAR(f.mSustainedDb, f.mHeldKeyDb, 6.0) << "the pedal holds the note otherwise than the key";
    EXPECT_TRUE(f.mPedalUpDb <= -60.0 || f.mPedalUpDb <= f.mSustainedDb - 20.0)
        << "the note goes on after the pedal: " << f.mPedalUpDb << " dB";
}

void ExpectNotesOff(const Figures& f)
{
    EXPECT_TRUE(f.mNotesOffDb <= -60.0 || f.mNotesOffDb <= f.mHeldDb - 40.0)
        << "all notes off left the note sounding: " << f.mNotesOffDb << " dB";
}

// What a preset's figures must show.
void ExpectControllersActed(const PatchDescription& d, const Figures& f)
{
    EXPECT_TRUE(f.mMapped) << "the MIDI mapping names no parameter for pitch bend";
    // Bend: by the range, each way, within the cents its description lets it stray.
    const double range = BendRangeCents(d);
    const double allowance = 15.0 + d.mCheck.mDetuneCents;
    if (range >= 0.0) {
        EXPECT_NEAR(f.mBendUpCents, range, allowance) << "pitch bend up, range " << range << " cents";
        EXPECT_NEAR(f.mBendDownCents, -range, allowance) << "pitch bend down, range " << range << " cents";
        // Over a held note, what still sounds from before the move (a reverb)
        // pulls the pitch heard back a little; echoes at the old pitch, all
        // the way.
        if (f.mHolds && Lower(d.mName + d.mComment).find("echo") == std::string::npos)
            EXPECT_NEAR(f.mMovedUpCents, range, allowance + 0.25 * range) << "the wheel moved into the held note";
    } else {
        EXPECT_GE(f.mBendUpCents, 50.0);
        EXPECT_LE(f.mBendDownCents, -50.0);
    }
    if (!d.mCheck.mDrone) {
        ExpectSustained(f);
        ExpectNotesOff(f);
    }
    EXPECT_LE(f.mSoundsOffDb, f.mHeldPeakDb - 20.0) << "all sounds off took longer than 10 ms";
    EXPECT_LE(f.mSoundsOffEndDb, -60.0) << "all sounds off left a sound";
    if (NamesController(d, false))
        EXPECT_GE(f.mWheelDb, -30.0) << "the wheel does not change the sound";
    if (NamesController(d, true))
        EXPECT_GE(f.mPressureDb, -30.0) << "the pressure does not change the sound";
}

void KeepFigures(const PatchDescription& d, const Figures& f)
{
    const fs::path folder = fs::path(PV_TEST_OUTPUT) / "figures";
    std::error_code failed;
    fs::create_directories(folder, failed);
    std::ofstream(folder / (RowName(d) + ".txt")) << d.mProduct << " / " << d.mName << "\n" << f.Text();
}

// The presets a run plays: every one (PV_CONTROLLERS_ALL=1, or without a
// slice), or with PV_CONTROLLERS_SLICE=<k>/<n> (each landing sets its own k)
// the first pitched preset of each instrument and every n-th of the others
// from the k-th on.
bool InThisRun(const PatchDescription& d, size_t row)
{
    const char* only = std::getenv("PV_CONTROLLERS_ONLY");
    if (only)
        return RowName(d).find(only) != std::string::npos;
    if (std::getenv("PV_CONTROLLERS_ALL"))
        return true;
    const char* slice = std::getenv("PV_CONTROLLERS_SLICE");
    int k = 0, n = 0;
    if (!slice || std::sscanf(slice, "%d/%d", &k, &n) != 2 || n <= 1)
        return true;
    const std::vector<PatchDescription> rows = PitchedPresets();
    if (row == 0 || rows[row - 1].mProduct != d.mProduct)
        return true;
    return static_cast<int>(row % static_cast<size_t>(n)) == ((k % n) + n) % n;
}

// A short round of the controllers: pitch bend up, the pedal, all notes off.
Figures PlayBrief(const PatchDescription& d, Player& p)
{
    Figures f;
    PlayStruckBends(d, p, f, false);
    PlaySustain(d, p, f);
    PlayAllNotesOff(d, p, f);
    return f;
}

class FactoryControllers : public ::testing::TestWithParam<PatchDescription> {};

TEST_P(FactoryControllers, ReachThePresetAsADawSendsThem)
{
    const PatchDescription& d = GetParam();
    const std::vector<PatchDescription> rows = PitchedPresets();
    size_t row = 0;
    while (row < rows.size() && rows[row].mSource != d.mSource)
        ++row;
    if (!InThisRun(d, row))
        GTEST_SKIP() << "not in this run's slice (PV_CONTROLLERS_SLICE)";
    ASSERT_TRUE(PrepareDataRoot());
    const std::string listed = ListedPath(d);
    ASSERT_FALSE(listed.empty()) << d.mSource << ": no factory preset built";
    Player player, modulated;
    ASSERT_TRUE(player.Start(listed));
    ASSERT_TRUE(modulated.Start(listed));
    const Figures f = Play(d, player, modulated);
    KeepFigures(d, f);
    std::cout << f.Text();
    ExpectControllersActed(d, f);
    EXPECT_TRUE(player.Host().Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryControllers, ::testing::ValuesIn(PitchedPresets()),
                         [](const ::testing::TestParamInfo<PatchDescription>& info) { return RowName(info.param); });

// The same controllers from a host that tells the controller of each move as
// well (setParamNormalized beside the processor's change), one preset of
// each instrument; and in real time, with and without the host's run loop,
// on the initial preset and on the reed piano.
struct BriefCase {
    const char* mPreset; // "<product>/<pack>/<name>"
    bool mOffline;
    bool mRunLoop;
    bool mTellController;
};

class BriefControllers : public ::testing::TestWithParam<BriefCase> {};

TEST_P(BriefControllers, ActAsInEveryHost)
{
    const BriefCase& c = GetParam();
    Player player(c.mOffline, c.mRunLoop);
    player.TellController(c.mTellController);
    const PatchDescription* d = nullptr;
    ASSERT_TRUE(StartOn(player, c.mPreset, d));
    const Figures f = PlayBrief(*d, player);
    std::cout << f.Text();
    EXPECT_TRUE(f.mMapped);
    const double range = BendRangeCents(*d);
    if (range >= 0.0)
        EXPECT_NEAR(f.mBendUpCents, range, 15.0 + d->mCheck.mDetuneCents) << "pitch bend up";
    ExpectSustained(f);
    ExpectNotesOff(f);
    EXPECT_TRUE(player.Host().Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, BriefControllers,
    ::testing::Values(
        BriefCase{"Brisant/Factory/Init", true, true, true}, BriefCase{"Corvell/Factory/Init", true, true, true},
        BriefCase{"Strumek/Factory/Init", true, true, true}, BriefCase{"Halvex/Factory/Warm Pad", true, true, true},
        BriefCase{"Tyndal/Factory/Init", true, true, true}, BriefCase{"Quillon/Factory/Init", true, true, true},
        BriefCase{"Pelloran/Factory/Init", true, true, true}, BriefCase{"Tessaly/Factory/Init", true, true, true},
        BriefCase{"Zephon/Factory/Init", true, true, true}, BriefCase{"Orrery/Factory/Init", true, true, true},
        BriefCase{"Ormond Dovetail/Factory/Glide Lead", true, true, true},
        BriefCase{"Polyvault/Factory/Tide and Tines", true, true, true},
        BriefCase{"Polyvault/Factory/Bass and Keys", false, true, false},
        BriefCase{"Brisant/Factory/Init", false, false, false}),
    [](const ::testing::TestParamInfo<BriefCase>& info) {
        const std::string preset = info.param.mPreset;
        const std::string name =
            Norvane::Test::TestRowName(preset.substr(preset.rfind('/') + 1) + "_" + preset.substr(0, preset.find('/')));
        return name + (info.param.mOffline ? "_Offline" : "_RealTime") + (info.param.mRunLoop ? "" : "_NoRunLoop") +
               (info.param.mTellController ? "_ControllerTold" : "");
    });

// The clavichord's other two pedals as a host sends them: the sostenuto holds
// the note whose key is down as it goes down, and not one struck after it,
// until it rises; a note struck under the soft pedal sounds softer.
struct PedalCase {
    bool mOffline;
    bool mTellController;
};

class ClavichordPedals : public ::testing::TestWithParam<PedalCase> {};

TEST_P(ClavichordPedals, SostenutoHoldsWhatItCaughtAndSoftPedalSoftens)
{
    Player p(GetParam().mOffline, true);
    p.TellController(GetParam().mTellController);
    const PatchDescription* d = nullptr;
    ASSERT_TRUE(StartOn(p, "Strumek/Factory/Init", d));
    const double release = ReleaseSeconds(*d);
    const double after = std::min(release, 0.8);
    const auto level = [&](int at) { return RmsDb(p.Take(), at - Frames(0.04), at + Frames(0.04)); };
    // A note released without a pedal, then one struck after the sostenuto
    // went down.
    double released[2];
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            ASSERT_TRUE(p.Controller(kSostenuto, 1.0)) << "the mapping names no parameter for the sostenuto";
            p.Render(0.05);
        }
        p.Note(true);
        p.Render(0.5);
        p.Note(false);
        const int at = p.Now();
        p.Render(release + 0.3);
        released[i] = level(at + Frames(after));
    }
    p.Controller(kSostenuto, 0.0);
    p.Render(0.1);
    // The key down as the pedal goes down.
    p.Note(true);
    p.Render(0.3);
    p.Controller(kSostenuto, 1.0);
    p.Render(0.2);
    p.Note(false);
    const int caughtAt = p.Now();
    p.Render(after + 0.1);
    const double caught = level(caughtAt + Frames(after));
    p.Controller(kSostenuto, 0.0);
    const int rise = p.Now();
    p.Render(release + 0.3);
    const double risen = RmsDb(p.Take(), rise + Frames(release), rise + Frames(release + 0.1));
    // The same stroke with and without the soft pedal.
    double struck[2];
    for (int soft = 0; soft < 2; ++soft) {
        ASSERT_TRUE(p.Controller(kSoftPedal, soft ? 1.0 : 0.0)) << "the mapping names no parameter for the soft pedal";
        p.Render(0.05);
        p.Note(true);
        const int at = p.Now();
        p.Render(0.4);
        p.Note(false);
        p.Render(release + 0.3);
        struck[soft] = RmsDb(p.Take(), at + Frames(0.05), at + Frames(0.35));
    }
    std::cout << "released " << released[0] << " dB, struck under the sostenuto " << released[1] << " dB, caught "
              << caught << " dB, after it rose " << risen << " dB; struck " << struck[0] << " dB, under the soft pedal "
              << struck[1] << " dB\n";
    EXPECT_NEAR(released[1], released[0], 3.0) << "the sostenuto holds a note struck after it";
    EXPECT_GE(caught, released[0] + 6.0) << "the sostenuto does not hold the note it caught";
    EXPECT_TRUE(risen <= -60.0 || risen <= caught - 20.0) << "the note goes on after the sostenuto: " << risen;
    EXPECT_LE(struck[1], struck[0] - 3.0) << "the soft pedal does not soften the note";
    EXPECT_TRUE(p.Host().Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClavichordPedals, ::testing::Values(PedalCase{true, false}, PedalCase{false, true}),
                         [](const ::testing::TestParamInfo<PedalCase>& info) {
                             return std::string(info.param.mOffline ? "Offline" : "RealTime") +
                                    (info.param.mTellController ? "_ControllerTold" : "");
                         });

// The per-slot controllers ("OnlySlot1_…", "OnlySlot2_…"), as a host
// automates them, on a split: the west-coast bass plays the notes up to 47 in
// slot 1, the felt piano the rest in slot 2. Slot 2's sustain pedal holds the
// piano's released note, slot 1's does not; slot 1's all sounds off silences
// the bass's held note, slot 2's does not (the bass dies by itself soon after
// its strike, too soon to show a pedal).
TEST(SlotControllers, ReachOnlyTheirSlot)
{
    Player p;
    const PatchDescription* d = nullptr;
    ASSERT_TRUE(StartOn(p, "Polyvault/Factory/Bass and Keys", d));
    constexpr int kBass = 45, kPiano = 57;
    const double release = ReleaseSeconds(*d);
    const double after = std::min(release, 0.8);
    const auto level = [&](int at) { return RmsDb(p.Take(), at - Frames(0.04), at + Frames(0.04)); };
    // The piano's note released with the parameter up (none: -1), its level
    // some time after the release.
    const auto sustained = [&](int64_t pedal) {
        if (pedal >= 0)
            p.Host().QueueProcessorParameter(static_cast<uint32_t>(pedal), 1.0);
        p.Note(true, kPiano);
        p.Render(0.5);
        p.Note(false, kPiano);
        const int at = p.Now();
        p.Render(after + 0.1);
        if (pedal >= 0)
            p.Host().QueueProcessorParameter(static_cast<uint32_t>(pedal), 0.0);
        p.Render(release + 0.3);
        return level(at + Frames(after));
    };
    // The bass's held note with the parameter moved 0.15 s into it (none:
    // -1), its peak from 10 to 30 ms after.
    const auto silenced = [&](int64_t off) {
        p.Note(true, kBass);
        p.Render(0.15);
        if (off >= 0)
            p.Host().QueueProcessorParameter(static_cast<uint32_t>(off), 1.0);
        const int at = p.Now();
        p.Render(0.1);
        p.Note(false, kBass);
        if (off >= 0)
            p.Host().QueueProcessorParameter(static_cast<uint32_t>(off), 0.0);
        p.Render(release + 0.3);
        return PeakDb(p.Take(), at + Frames(0.01), at + Frames(0.03));
    };
    struct Case {
        const char* mParameter;
        bool mActs;
    };
    const Case cases[] = {
        {"OnlySlot2_VST3_CtrlSustainOnOff", true},
        {"OnlySlot1_VST3_CtrlSustainOnOff", false},
        {"OnlySlot1_VST3_CtrlAllSoundsOff", true},
        {"OnlySlot2_VST3_CtrlAllSoundsOff", false},
    };
    const double released = sustained(-1), sounding = silenced(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mParameter);
        const int64_t id = p.Host().FindParameter(c.mParameter);
        ASSERT_GE(id, 0);
        const bool pedal = std::string(c.mParameter).find("Sustain") != std::string::npos;
        const double with = pedal ? sustained(id) : silenced(id);
        const double without = pedal ? released : sounding;
        std::cout << c.mParameter << ": " << without << " dB without it, " << with << " dB with it\n";
        if (c.mActs && pedal)
            EXPECT_GE(with, without + 6.0) << "the pedal does not hold its slot's note";
        else if (c.mActs)
            EXPECT_LE(with, without - 20.0) << "all sounds off does not silence its slot";
        else
            EXPECT_NEAR(with, without, 3.0) << "the controller reaches the other slot";
    }
    EXPECT_TRUE(p.Host().Violations().empty());
}

// The reed piano's pedal mechanism thumps as the host's sustain pedal goes
// down and comes up, with no note sounding.
TEST(ReedPianoPedal, ThumpsAsItGoesDownAndUp)
{
    Player p;
    const PatchDescription* d = nullptr;
    ASSERT_TRUE(StartOn(p, "Brisant/Factory/Init", d));
    p.Render(0.2);
    const double quiet = PeakDb(p.Take(), p.Now() - Frames(0.1), p.Now());
    double thump[2];
    for (int up = 0; up < 2; ++up) {
        p.Controller(kSustain, up ? 0.0 : 1.0);
        const int at = p.Now();
        p.Render(0.3);
        thump[up] = PeakDb(p.Take(), at, at + Frames(0.2));
    }
    std::cout << "silence " << quiet << " dB, pedal down " << thump[0] << " dB, up " << thump[1] << " dB\n";
    EXPECT_GE(thump[0], std::max(quiet + 20.0, -90.0)) << "the pedal goes down without a sound";
    EXPECT_GE(thump[1], std::max(quiet + 20.0, -90.0)) << "the pedal comes up without a sound";
}

} // namespace
