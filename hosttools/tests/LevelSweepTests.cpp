// No setting hands the host more than +6 dBFS or rings for ever: every
// instrument of the library, as the built bundle plays it in JUCE's own
// VST3 hosting at 48 kHz offline, in presets written for the sweep:
//
// - its Init with every effect switch on;
// - every control at 0, and every control at 1;
// - 50 random presets (seeded, the same on every run).
//
// Each plays 2 s with no key, then the chord C3-E3-G3-C4 at velocity 127 for
// 6 s, on a fresh instance: no sample is beyond +6 dBFS (2.0) or not finite,
// and 10 s after the release the output is under -60 dBFS. The controls that
// decide how long a note lasts or whether it sounds without a key (envelope
// times and levels, gates, loops, sequencers, arpeggiators, patch routing,
// the sustain pedal, the reference tone) keep their Init values in every
// preset: the sweep moves the sound and its effects, and every note must end
// as the Init's do.
//
// With no key, 2 s from the load, a preset is silent: its last second is
// under -90 dBFS, or no more than 6 dB above what it still sounds 10 s
// after the release (a steady floor that a note does not change, such as a
// noise a control sets on purpose). A sound that is there before the first
// key and gone after the release is a start that a player hears as a thump
// or a swell (a circuit that settles at the load, an echo or spring that
// rings with it), and fails in every product.
//
// Two kinds of sound are held to what they are. A preset that sounds with no
// key (above -60 dBFS in the last second before the chord) and still sounds
// 10 s after the release is a drone: it is held to its peaks only. A long
// tail that a control sets on purpose (a reverb's size at the top of its
// knob, an echo's feedback) may take longer than 10 s: a preset still
// sounding then is played on to 40 s after the release, and must fall in
// every 5 s window (each peak under the one before, or under -60 dBFS) and be
// under -60 dBFS at the end. What never stops fails: the delay and echo
// loops hold their gain under the one that loses 8 dB a second, at every
// feedback and delay time.
//
// The presets are written as patch descriptions beside the factory ones and
// turned into presets by the factory's own tool (pv_factory_presets), then
// installed under the data root as the "Sweep" pack of each product. One row
// per product; the descriptions of the presets that fail are kept in
// <build>/testdata/plugin_level_sweep/failed/<product>/.
//
// The whole sweep is 11 x 53 presets. A landing plays the three fixed
// presets of every product and a tenth of the random ones: the slice that
// the number of first-parent commits of HEAD gives, modulo 10, so that ten
// consecutive landings play them all. PV_LEVEL_SWEEP=all plays every preset,
// PV_LEVEL_SWEEP=<n> the slice n. The presets known to ring on (kKnownRings)
// are reported rather than failed; their peaks are held like every other's.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kRandomPresets = 50;
constexpr int kSlices = 10;
constexpr unsigned kParallel = 3;
constexpr float kCeiling = 2.0f;         // +6 dBFS
constexpr double kEndDb = -60.0;         // 10 s after the release
constexpr double kHeldSeconds = 6.0;
constexpr double kAfterSeconds = 10.0;
constexpr double kRestSeconds = 2.0;       // no key, before the chord
constexpr double kSilentDb = -90.0;        // with no key
constexpr double kRestOverEndDb = 6.0;     // a steady floor, with no key and after
constexpr double kLongTailSeconds = 40.0;  // after the release, for a long tail
constexpr double kTailWindowSeconds = 5.0; // its falling steps

struct Product {
    const char* name; // as the descriptions spell it
    bool keyboard;    // a keyboard, whose envelope is its engine's
};

const Product kProducts[] = {
    {"Brisant", true},   {"Corvell", true},  {"Strumek", true},  {"Halvex", false},
    {"Ormond Dovetail", false}, {"Orrery", false}, {"Pelloran", false}, {"Quillon", false},
    {"Tessaly", false},  {"Tyndal", false},  {"Zephon", false},
};

// What a note's length and what sounds without a key hang on, in every
// product; and, in the synthesizers, their envelopes, gates, modulation
// generators and patch routing.
const std::regex kKeepEverywhere(
    "a440|sustain|pedal|pickup.noise|seq|arp|motion|recorder|pluginenabled|midi|channel|panic|allsounds|bypass|mute|preset|"
    "loading|render|polyphon|voices|sample|path|file|lastactive|point|velocity.curve|keyb|split|zone|transpose|"
    "octave|tune|tuning|bend|wheel|pitch",
    std::regex::icase);
const std::regex kKeepInSynths("release|decay|hold|latch|gate|drone|loop|legato|duration|damp|step|pattern|matrix|"
                               "running|pulser|input|source|src|dest|routage|route|scheduler|cable|patch|mode|trig|"
                               "clock|env|temps|slop|generator|gravity|^in_|_in$|in[0-9]|frame|glide|portamento",
                               std::regex::icase);
// The switches of the effects.
const std::regex kEffectSwitch("on/off|on_off|onoff|^on_|_on$| on$|active$|^brisant_(flanger|phaser|chorus|delay|"
                               "compressor|overdrive|pitch_shift_chorus|vocal_filter|auto_wah)$",
                               std::regex::icase);

// The controls a preset of the product sets, as the factory's tool reads
// them from the content: every number a preset holds that goes to the engine.
std::vector<std::string> SweptNames(const Product& p)
{
    const std::string command = "\"" + std::string(PV_FACTORY_PRESETS_TOOL) + "\" --controls \"" + PV_SOURCE_DIR +
                                "/data/resources\" \"" + p.name + "\"";
    std::vector<std::string> names;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof(line), pipe)) {
            std::string name(line);
            name = name.substr(0, name.rfind(' '));
            if (!std::regex_search(name, kKeepEverywhere) &&
                (p.keyboard || !std::regex_search(name, kKeepInSynths)))
                names.push_back(name);
        }
        pclose(pipe);
    }
    return names;
}

struct Preset {
    std::string name;
    std::vector<std::pair<std::string, float>> values;
};

// The presets of the sweep for the product, in their order.
std::vector<Preset> SweepPresets(const Product& p)
{
    const std::vector<std::string> names = SweptNames(p);
    std::vector<Preset> presets;
    Preset switches{"Sweep Init Effects On", {}};
    for (const std::string& n : names)
        if (std::regex_search(n, kEffectSwitch))
            switches.values.emplace_back(n, 1.0f);
    presets.push_back(switches);
    for (float v : {0.0f, 1.0f}) {
        Preset all{v == 0.0f ? "Sweep All At 0" : "Sweep All At 1", {}};
        for (const std::string& n : names)
            all.values.emplace_back(n, v);
        presets.push_back(all);
    }
    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(p.name) & 0xffffffffu));
    std::uniform_real_distribution<float> position(0.0f, 1.0f);
    for (int k = 0; k < kRandomPresets; ++k) {
        char label[32];
        std::snprintf(label, sizeof(label), "Sweep Random %02d", k);
        Preset r{label, {}};
        for (const std::string& n : names)
            r.values.emplace_back(n, position(random));
        presets.push_back(r);
    }
    return presets;
}

// Which random presets this run plays: every one, or those of one slice.
int SliceToPlay()
{
    const char* chosen = std::getenv("PV_LEVEL_SWEEP");
    if (chosen && std::string(chosen) == "all")
        return -1;
    if (chosen && *chosen)
        return std::atoi(chosen) % kSlices;
    int commits = 0;
    const std::string command = "git -C \"" + std::string(PV_SOURCE_DIR) + "\" rev-list --count --first-parent HEAD";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%d", &commits) != 1)
            commits = 0;
        pclose(pipe);
    }
    return commits % kSlices;
}

bool Plays(size_t index, int slice)
{
    // The three fixed presets come first.
    return index < 3 || slice < 0 || static_cast<int>((index - 3) % kSlices) == slice;
}

// The type line of the product's Init, which the sweep's presets share.
std::string InitType(const Product& p)
{
    std::ifstream in(std::string(PV_SOURCE_DIR) + "/data/presets/" + p.name + "/Init.patch");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("type: ", 0) == 0)
            return line;
    return "type: Standard";
}

std::string Description(const Product& p, const Preset& preset)
{
    std::ostringstream out;
    out << "# A preset of the level sweep (hosttools/tests/LevelSweepTests.cpp).\n"
        << "product: " << p.name << "\nname: " << preset.name << "\npack: Sweep\n"
        << InitType(p) << "\nbase: " << p.name << "/Factory/Init\nvalues:\n";
    for (const auto& [name, value] : preset.values)
        out << name << " = " << value << "\n";
    return out.str();
}

// The sweep's own folder beside the sound check's.
fs::path Output()
{
    return fs::path(PV_TEST_OUTPUT).parent_path() / "plugin_level_sweep";
}

fs::path PresetsRoot()
{
    return fs::path(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}).toStdString()) /
           "Norvane/Presets";
}

// The factory library and the sweep's presets, written by the factory's tool
// and installed beside the factory presets of each product.
std::string InstallSweep(std::string& error)
{
    const fs::path work = Output() / "descriptions";
    const fs::path written = Output() / "presets";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::remove_all(written, ec);
    fs::copy(fs::path(PV_SOURCE_DIR) / "data/presets", work, fs::copy_options::recursive, ec);
    if (ec)
        return "cannot copy the descriptions: " + ec.message();
    for (const Product& p : kProducts)
        for (const Preset& preset : SweepPresets(p))
            std::ofstream(work / p.name / (preset.name + ".patch")) << Description(p, preset);
    const std::string command = "\"" + std::string(PV_FACTORY_PRESETS_TOOL) + "\" \"" + PV_SOURCE_DIR +
                                "/data/resources\" \"" + work.string() + "\" \"" + written.string() + "\" 2>&1";
    std::string output;
    int status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        status = pclose(pipe);
    }
    if (status != 0)
        return "pv_factory_presets failed: " + output;
    if (!PvHost::PluginHost::InstallFactoryLibrary(PV_BUNDLE_PATH, juce::File(PresetsRoot().string()), error))
        return error;
    for (const auto& label : fs::directory_iterator(written))
        if (fs::exists(label.path() / "Factory/Sweep"))
            fs::copy(label.path() / "Factory/Sweep", PresetsRoot() / label.path().filename() / "Factory/Sweep",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return ec ? "cannot install the sweep: " + ec.message() : std::string();
}

std::string ListedPath(const Product& p, const Preset& preset)
{
    for (const auto& label : fs::directory_iterator(PresetsRoot()))
        if (label.path().filename().string().rfind(std::string(p.name) + " ", 0) == 0 &&
            fs::exists(label.path() / "Factory/Sweep" / preset.name))
            return "/" + label.path().filename().string() + "/Factory/Sweep/" + preset.name;
    return {};
}

struct Outcome {
    std::string error;
    bool finite = true;
    double peak = 0.0;
    double rest = 0.0; // the peak of the last second with no key, before the chord
    double end = 0.0;  // the peak of the last half second, 10 s after the release
    // A tail still sounding then, played on: the peak of each later window,
    // and whether each window is below the one before.
    std::vector<double> later;
    bool falls = true;
};

struct Job {
    const Preset* preset = nullptr;
    std::unique_ptr<PvHost::PluginHost> host;
    Outcome outcome;
    std::atomic<bool> done{false};
    std::thread thread;
};

double PeakOf(const juce::AudioBuffer<float>& b, int from, int to)
{
    double peak = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        peak = std::max(peak, double(b.getMagnitude(c, from, to - from)));
    return peak;
}

double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

void Play(Job& job)
{
    Outcome& o = job.outcome;
    const int second = static_cast<int>(kRate);
    const juce::AudioBuffer<float> rest = job.host->Render({}, static_cast<int>(kRestSeconds * kRate), kBlock);
    o.rest = PeakOf(rest, rest.getNumSamples() - second, rest.getNumSamples());
    std::vector<PvHost::Note> chord;
    const int held = static_cast<int>(kHeldSeconds * kRate);
    for (int key : {48, 52, 55, 60})
        chord.push_back({0, held, key, 1.0f});
    const int total = held + static_cast<int>((kAfterSeconds + 0.5) * kRate);
    const juce::AudioBuffer<float> out = job.host->Render(chord, total, kBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i) {
            const float v = out.getSample(c, i);
            o.finite = o.finite && std::isfinite(v);
            o.peak = std::max(o.peak, double(std::fabs(v)));
        }
    o.end = PeakOf(out, held + static_cast<int>(kAfterSeconds * kRate), total);
    if (Db(o.end) < kEndDb || Db(o.rest) >= kEndDb)
        return;
    // A long tail: it must go on falling, window by window, and be under
    // -60 dBFS 40 s after the release.
    const int window = static_cast<int>(kTailWindowSeconds * kRate);
    const int more = static_cast<int>((kLongTailSeconds - kAfterSeconds - 0.5) * kRate) / window * window;
    const juce::AudioBuffer<float> tail = job.host->Render({}, more, kBlock);
    double before = PeakOf(out, total - window, total);
    for (int at = 0; at + window <= more; at += window) {
        o.later.push_back(PeakOf(tail, at, at + window));
        o.finite = o.finite && std::isfinite(o.later.back());
        o.peak = std::max(o.peak, o.later.back());
        o.falls = o.falls && (o.later.back() < before || Db(o.later.back()) < kEndDb);
        before = o.later.back();
    }
    o.end = PeakOf(tail, more - second / 2, more);
}

// Presets of the sweep that still sound after the release, by product
// and preset: each is reported with its figure on every run and does not
// fail, so that the sweep stays exact about everything else (and about
// their peaks). Mend one and take its line out. None is known today.
struct KnownRing {
    const char* mProduct;
    const char* mPreset;
};
const std::vector<KnownRing> kKnownRings = {};

bool IsKnownRing(const Product& p, const std::string& preset)
{
    for (const KnownRing& k : kKnownRings)
        if (std::string(p.name) == k.mProduct && preset == k.mPreset)
            return true;
    return false;
}

class LevelSweep : public ::testing::TestWithParam<Product> {
  protected:
    static void SetUpTestSuite()
    {
        if (juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}).isEmpty())
            sError = "the sweep runs on a data root of its own (POLYVAULT_PROGRAMDATA)";
        else
            sError = InstallSweep(sError);
    }
    static std::string sError;
};
std::string LevelSweep::sError;

} // namespace

TEST_P(LevelSweep, NoPresetPassesSixDecibelsOrRingsForEver)
{
    ASSERT_TRUE(sError.empty()) << sError;
    const Product& p = GetParam();
    const int slice = SliceToPlay();
    const std::vector<Preset> presets = SweepPresets(p);
    std::printf("[ SWEEP    ] %s: %zu controls swept, %s\n", p.name, presets[1].values.size(),
                slice < 0 ? "every preset" : ("the fixed presets and random slice " + std::to_string(slice)).c_str());

    std::vector<std::unique_ptr<Job>> jobs, running;
    size_t next = 0;
    const fs::path kept = Output() / "failed" / p.name;
    while (next < presets.size() || !running.empty()) {
        for (auto it = running.begin(); it != running.end();)
            if ((*it)->done) {
                (*it)->thread.join();
                (*it)->host.reset();
                jobs.push_back(std::move(*it));
                it = running.erase(it);
            } else {
                ++it;
            }
        if (next < presets.size() && running.size() < kParallel) {
            const size_t index = next++;
            if (!Plays(index, slice))
                continue;
            auto job = std::make_unique<Job>();
            job->preset = &presets[index];
            const std::string listed = ListedPath(p, presets[index]);
            juce::String message;
            job->host = std::make_unique<PvHost::PluginHost>();
            if (listed.empty())
                job->outcome.error = "not written";
            else if (!juce::File((PresetsRoot() / "presets.featured.xml").string())
                          .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + listed +
                                           "\"/></rootnode>"))
                job->outcome.error = "cannot write the featured list";
            else if (!job->host->Load(PV_BUNDLE_PATH, kRate, kBlock, message))
                job->outcome.error = message.toStdString();
            else if (job->host->CurrentPresetName() != presets[index].name)
                job->outcome.error = "the plug-in started on \"" + job->host->CurrentPresetName() + "\"";
            Job* j = job.get();
            j->thread = std::thread([j] {
                if (j->outcome.error.empty())
                    Play(*j);
                j->done = true;
            });
            running.push_back(std::move(job));
            continue;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    for (const auto& job : jobs) {
        const Preset& preset = *job->preset;
        const Outcome& o = job->outcome;
        const bool drone = Db(o.rest) >= kEndDb && Db(o.end) >= kEndDb;
        std::string tail;
        for (double v : o.later)
            tail += " " + std::to_string(static_cast<int>(std::lround(Db(v))));
        std::printf("[ SWEEP    ] %-16s %-24s no key %6.1f dBFS, peak %+6.1f dBFS, %6.1f dBFS %s after the release%s%s%s\n",
                    p.name, preset.name.c_str(), Db(o.rest), Db(o.peak), Db(o.end), o.later.empty() ? "10 s" : "40 s",
                    o.later.empty() ? "" : (" (5 s windows:" + tail + ")").c_str(),
                    drone ? (", a drone: " + std::to_string(static_cast<int>(std::lround(Db(o.rest)))) +
                             " dBFS with no key").c_str()
                          : "",
                    o.peak >= 0.999 * kCeiling ? "  (at the ceiling)" : "");
        // A drone goes on sounding; anything else ends, a long tail by
        // falling steadily.
        const bool ends = drone || (Db(o.end) < kEndDb && o.falls);
        // Silent with no key, or sounding as it still does long after.
        const bool quiet = drone || Db(o.rest) < kSilentDb || Db(o.rest) <= Db(o.end) + kRestOverEndDb;
        const bool fine = o.error.empty() && o.finite && o.peak <= kCeiling && ends && quiet;
        EXPECT_TRUE(o.error.empty()) << preset.name << ": " << o.error;
        EXPECT_TRUE(o.finite) << preset.name << ": a sample that is not finite";
        EXPECT_LE(o.peak, kCeiling) << preset.name << ": peak " << Db(o.peak) << " dBFS";
        EXPECT_TRUE(quiet) << preset.name << ": sounds with no key, " << Db(o.rest) << " dBFS, and "
                           << Db(o.end) << " dBFS after the release";
        if (!IsKnownRing(p, preset.name))
            EXPECT_TRUE(ends) << preset.name << ": still sounding after the release, " << Db(o.end) << " dBFS"
                              << (o.falls ? "" : " (not falling)");
        else if (ends)
            std::printf("[ MENDED   ] %s %s ends (take its known ring out)\n", p.name, preset.name.c_str());
        else
            std::printf("[ KNOWN    ] %s %s still sounds after the release\n", p.name, preset.name.c_str());
        if (!fine) {
            fs::create_directories(kept);
            std::ofstream(kept / (preset.name + ".patch")) << Description(p, preset);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Instruments, LevelSweep, ::testing::ValuesIn(kProducts),
                         [](const ::testing::TestParamInfo<Product>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });
