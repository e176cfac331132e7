// The plug-in at the sample rates and block sizes a host may choose, in the
// strict host (StrictHost.h), offline, as an export renders:
// - every factory preset, loaded by a program change at 0.05 s, playing A3
//   from 0.5 s to 2.0 s at 44.1, 96 and 192 kHz in blocks of 512 frames and
//   at 48 kHz in blocks of 8192, against 48 kHz in blocks of 512: none
//   silent, the held level within 2 dB, the peak within 3 dB and the pitch
//   within 10 cents where it is clear. Several renders run at once, as a
//   busy machine runs them. A seeded slice of the library per run (the
//   number of first-parent commits chooses it), the whole of it with
//   PV_RATE_SWEEP=all; PV_RATE_PRESETS=<text> keeps the presets whose path
//   holds the text. Every row's figures go to rate_sweep.txt beside the data
//   root;
// - blocks of 16384 frames play what blocks of 512 play, to the sample: a
//   chord across a block's end, a parameter change in the middle of one, a
//   program change's load where the host put it;
// - a rate no instrument plays right is refused in the set-up, with its
//   log record.
#include "FactoryLibraryCopy.h"
#include "PatchPlayer.h"
#include "SoundMeasure.h"
#include "StrictHost.h"
#include "WaitScale.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kReferenceRate = 48000.0;
constexpr int kReferenceBlock = 512;
constexpr double kProgramAt = 0.05;
constexpr double kNoteOn = 0.5;
constexpr double kNoteOff = 2.0;
constexpr double kRenderSeconds = 2.5;
constexpr int kPitch = 57; // A3
constexpr float kVelocity = 0.8f;
constexpr int kPlaylistLength = 100;
// Renders at once; PV_RATE_LANES sets another number.
int Lanes()
{
    const char* lanes = std::getenv("PV_RATE_LANES");
    return lanes && std::atoi(lanes) > 0 ? std::atoi(lanes) : 4;
}

const fs::path& DataRoot()
{
    static const fs::path root = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / "rate-data-root";
    return root;
}

// The factory presets of the bundle as the playlists name them:
// "/<product label>/Factory/<pack>/<name>".
std::vector<std::string> FactoryPresets()
{
    std::vector<std::string> presets;
    const fs::path folder = fs::path(PV_BUNDLE_PATH) / "Contents" / "preset";
    std::error_code failed;
    for (auto it = fs::recursive_directory_iterator(folder, failed); !failed && it != fs::end(it);
         it.increment(failed)) {
        if (!it->is_regular_file() || it.depth() != 3)
            continue;
        const fs::path relative = fs::relative(it->path(), folder);
        auto part = relative.begin();
        if (std::next(part)->string() != "Factory")
            continue;
        presets.push_back("/" + relative.generic_string());
    }
    std::sort(presets.begin(), presets.end());
    return presets;
}

// What a preset's description says the sweep plays and measures: the key
// (the first of its "notes" where it names some, else A3) and whether the
// pitch is the preset's promise.
struct Playing {
    int mKey = kPitch;
    bool mPitched = false;
};

Playing PlayingOf(const std::string& preset)
{
    // "/<product> <version>/Factory/<pack>/<name>": the description is
    // <product>/<name>.patch.
    const std::string label = preset.substr(1, preset.find('/', 1) - 1);
    const std::string product = label.substr(0, label.rfind(' '));
    const std::string name = preset.substr(preset.rfind('/') + 1);
    const pvtest::PatchFile d = pvtest::ReadPatchFile(fs::path(PV_PATCH_DESCRIPTIONS) / product / (name + ".patch"));
    Playing playing;
    playing.mPitched = d.Has("pitched");
    if (d.Has("notes"))
        playing.mKey = static_cast<int>(d.Number("notes", kPitch));
    return playing;
}

// A data root with a copy of the factory library and the playlists the
// program changes select from: playlist k holds the presets from
// k x kPlaylistLength on. A log configuration opens the set-up's records
// into a file. Made once per process, before the first instance.
bool PrepareDataRoot()
{
    static const bool prepared = [] {
        const fs::path root = DataRoot();
        std::error_code failed;
        fs::remove_all(root, failed);
        const fs::path presets = root / "Norvane" / "Presets";
        const bool copied = PvStrict::CopyFactoryLibrary(PV_BUNDLE_PATH, presets);
        const std::vector<std::string> list = FactoryPresets();
        std::ofstream playlist(presets / "User" / "plugin.playlist.xml");
        playlist << "<rootnode>";
        for (size_t first = 0; first < list.size(); first += kPlaylistLength) {
            const size_t k = first / kPlaylistLength;
            playlist << "<playlist idx=\"" << k << "\" name=\"Rates " << k << "\">";
            for (size_t i = first; i < list.size() && i < first + kPlaylistLength; ++i)
                playlist << "<item idx=\"" << i - first << "\" path=\"" << list[i] << "\"/>";
            playlist << "</playlist>";
        }
        playlist << "</rootnode>";
        playlist.close();
        // PV_RATE_LOG="audio_engine notice,preset info" opens more of the log.
        std::string more = std::getenv("PV_RATE_LOG") ? std::getenv("PV_RATE_LOG") : "";
        std::replace(more.begin(), more.end(), ',', '\n');
        std::ofstream(root / "log.conf") << "OutputFile " << (root / "plugin.log").string()
                                         << "\nExtendedFilename 0\ninit error\n"
                                         << more << "\n";
        return !failed && copied && playlist && setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1) == 0 &&
               setenv("POLYVAULT_LOG_CONF", (root / "log.conf").c_str(), 1) == 0;
    }();
    return prepared;
}

std::string ReadLog()
{
    std::ifstream file(DataRoot() / "plugin.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An export's host: offline from the first block (held at block 0 until
// the test sets a limit), no run loop, no probes.
PvStrict::Options OfflineOptions(double rate, int block)
{
    PvStrict::Options options;
    options.mRunLoop = false;
    options.mAudioQueries = false;
    options.mProbeGuard = false;
    options.mOffline = true;
    options.mSampleRate = rate;
    options.mBlockSize = block;
    options.mWatchdogMs = 60000;
    return options;
}

// The parameter the host sends a MIDI controller of channel 1 to.
uint32_t MidiController(PvStrict::StrictHost& host, int number)
{
    Steinberg::Vst::IMidiMapping* mapping = nullptr;
    host.Controller()->queryInterface(Steinberg::Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping));
    Steinberg::Vst::ParamID id = 0;
    const bool assigned =
        mapping && mapping->getMidiControllerAssignment(0, 0, static_cast<Steinberg::Vst::CtrlNumber>(number), id) ==
                       Steinberg::kResultOk;
    if (mapping)
        mapping->release();
    return assigned ? id : Steinberg::Vst::kNoParamId;
}

// What a render measures. A silent render has no level.
struct Figures {
    bool mRendered = false;
    std::string mError;
    double mHeldDb = -240.0; // RMS from 1.0 s to 2.0 s
    double mPeakDb = -240.0; // from the note's start to the end
    double mPitch = 0.0;     // Hz, from 1.0 s to 2.0 s; 0 when unclear
};

struct Config {
    double mRate;
    int mBlock;
};
// The reference first. PV_RATE_CONFIGS="88200/512,176400/512" renders
// those instead of the others.
std::vector<Config> Configs()
{
    std::vector<Config> configs = {{kReferenceRate, kReferenceBlock}};
    const char* asked = std::getenv("PV_RATE_CONFIGS");
    if (!asked || !*asked) {
        for (Config c :
             {Config{44100.0, 512}, Config{96000.0, 512}, Config{192000.0, 512}, Config{kReferenceRate, 8192}})
            configs.push_back(c);
        return configs;
    }
    std::istringstream list(asked);
    for (std::string item; std::getline(list, item, ',');) {
        Config c{0.0, 0};
        if (std::sscanf(item.c_str(), "%lf/%d", &c.mRate, &c.mBlock) == 2)
            configs.push_back(c);
    }
    return configs;
}

// PV_RATE_KEEP=1 keeps each render's samples (32-bit float WAV) beside the table.
void Keep(const std::vector<float>& x, double rate, const std::string& preset, Config config)
{
    const char* keep = std::getenv("PV_RATE_KEEP");
    if (!keep || std::string(keep) != "1")
        return;
    std::string name = preset.substr(1);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    const fs::path folder = DataRoot().parent_path() / "rate_renders";
    std::error_code failed;
    fs::create_directories(folder, failed);
    std::ofstream out(folder / (name + "_" + std::to_string(static_cast<int>(config.mRate)) + "_" +
                                std::to_string(config.mBlock) + ".wav"),
                      std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(x.size() * sizeof(float));
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(x.data()), bytes);
}

// One render of one preset: a fresh instance, offline from its first block.
class Render {
  public:
    Render(int preset, std::string name, Config config)
        : mPreset(preset), mName(std::move(name)), mConfig(config), mKey(PlayingOf(mName).mKey)
    {
    }

    void Start()
    {
        mHost = std::make_unique<PvStrict::StrictHost>(OfflineOptions(mConfig.mRate, mConfig.mBlock));
        mHost->SetRenderLimit(0);
        std::string error;
        if (!mHost->Load(PV_BUNDLE_PATH, error)) {
            mFigures.mError = "not loaded: " + error;
            return;
        }
        const uint32_t bank = MidiController(*mHost, Steinberg::Vst::kCtrlBankSelectMSB);
        if (bank == Steinberg::Vst::kNoParamId) {
            mFigures.mError = "no bank select";
            return;
        }
        const double rate = mConfig.mRate;
        const auto frame = [rate](double seconds) { return static_cast<int64_t>(std::llround(seconds * rate)); };
        // The bank select as a host maps it (to the controller and the
        // processor), the program change as the MIDI event.
        if (!mHost->SetParameter(bank, (mPreset / kPlaylistLength) / 127.0)) {
            mFigures.mError = "the bank select was refused";
            return;
        }
        mHost->StartRecording();
        mHost->ScheduleProgramChange(frame(kProgramAt), mPreset % kPlaylistLength);
        mHost->ScheduleNote(frame(kNoteOn), mKey, kVelocity, true);
        mHost->ScheduleNote(frame(kNoteOff), mKey, 0.0f, false);
        mBlocks = (frame(kRenderSeconds) + mConfig.mBlock - 1) / mConfig.mBlock;
        mHost->SetRenderLimit(mBlocks);
        mStarted = true;
    }
    bool Done() const { return !mStarted || mHost->BlockCount() >= mBlocks; }
    void Finish()
    {
        if (mStarted) {
            Measure(mHost->TakeRecording());
            mHost->Unload();
            for (const std::string& violation : mHost->Violations())
                mFigures.mError += violation + "; ";
        }
        mHost.reset();
    }
    const Figures& Result() const { return mFigures; }
    int Preset() const { return mPreset; }
    Config Configuration() const { return mConfig; }

  private:
    void Measure(const std::vector<float>& x)
    {
        const double rate = mConfig.mRate;
        const auto at = [&](double seconds) { return std::min(x.size(), static_cast<size_t>(seconds * rate)); };
        mFigures.mRendered = true;
        Keep(x, rate, mName, mConfig);
        double peak = 0.0;
        for (size_t i = at(kNoteOn); i < x.size(); ++i) {
            if (!std::isfinite(x[i])) {
                mFigures.mError += "not finite at " + std::to_string(i) + "; ";
                return;
            }
            peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
        }
        double energy = 0.0;
        const size_t from = at(1.0), to = at(kNoteOff);
        for (size_t i = from; i < to; ++i)
            energy += static_cast<double>(x[i]) * x[i];
        mFigures.mPeakDb = SoundMeasure::Db(peak);
        mFigures.mHeldDb = 10.0 * std::log10(std::max(energy / std::max<double>(1.0, to - from), 1e-24));
        mFigures.mPitch = SoundMeasure::StrongestPitch(x, from, to, rate);
    }

    int mPreset;
    std::string mName;
    Config mConfig;
    int mKey;
    std::unique_ptr<PvStrict::StrictHost> mHost;
    bool mStarted = false;
    int64_t mBlocks = 0;
    Figures mFigures;
};

// The first-parent commits of the source's checkout; 0 when git cannot tell.
int CommitCount()
{
    const std::string command =
        "git -C '" + std::string(PV_SOURCE_DIR) + "' rev-list --first-parent --count HEAD 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    int count = 0;
    if (std::fscanf(pipe, "%d", &count) != 1)
        count = 0;
    pclose(pipe);
    return count;
}

// The presets this run renders: a slice of the library, or what the
// environment asks for.
std::vector<int> ChosenPresets(const std::vector<std::string>& presets, std::string& said)
{
    constexpr int kSlices = 6;
    const char* sweep = std::getenv("PV_RATE_SWEEP");
    const char* filter = std::getenv("PV_RATE_PRESETS");
    const bool all = (sweep && std::string(sweep) == "all") || (filter && *filter);
    const int slice = CommitCount() % kSlices;
    std::vector<int> chosen;
    for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
        if (filter && *filter && presets[static_cast<size_t>(i)].find(filter) == std::string::npos)
            continue;
        if (!all && i % kSlices != slice)
            continue;
        chosen.push_back(i);
    }
    said = all ? std::string("the whole library") : "slice " + std::to_string(slice) + " of " + std::to_string(kSlices);
    return chosen;
}

// Runs the renders, Lanes() at once; the results in the order given.
std::vector<Figures> RenderAll(std::vector<Render>& renders)
{
    std::vector<size_t> running;
    size_t next = 0;
    while (next < renders.size() || !running.empty()) {
        while (running.size() < static_cast<size_t>(Lanes()) && next < renders.size()) {
            renders[next].Start();
            running.push_back(next++);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (auto it = running.begin(); it != running.end();) {
            if (renders[*it].Done()) {
                renders[*it].Finish();
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<Figures> figures;
    for (const Render& render : renders)
        figures.push_back(render.Result());
    return figures;
}

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// Faults the library still has at some rates, by product label, preset and
// measure ("silent", "held", "peak", "pitch"): each is reported with its
// figure on every run and does not fail, so that the sweep stays exact about
// everything else. Mend a fault and take its line out.
struct KnownFault {
    const char* mProduct;
    const char* mPreset;
    const char* mMeasure;
};
const std::vector<KnownFault> kKnownFaults = {};

bool IsKnownFault(const std::string& preset, const char* measure)
{
    const std::string label = preset.substr(1, preset.find('/', 1) - 1);
    const std::string name = preset.substr(preset.rfind('/') + 1);
    for (const KnownFault& k : kKnownFaults)
        if (label == k.mProduct && name == k.mPreset && std::string(k.mMeasure) == measure)
            return true;
    return false;
}

// A measure of one render: a failure unless the fault is known, which is
// reported instead (and reported as mended once it holds).
void Check(const std::string& preset, const char* measure, bool holds, const std::string& what)
{
    const bool known = IsKnownFault(preset, measure);
    if (holds && known)
        std::printf("[ MENDED   ] %s %s: %s (take its known fault out)\n", preset.c_str(), measure, what.c_str());
    else if (!holds && known) {
        std::printf("[ KNOWN    ] %s %s: %s\n", preset.c_str(), measure, what.c_str());
        // Listed beside the run's home, where the suite's summary finds it.
        static std::ofstream list(DataRoot().parent_path().parent_path() / "known-faults.txt");
        list << preset << " " << measure << ": " << what << "\n";
        list.flush();
    } else if (!holds)
        ADD_FAILURE() << preset << " " << measure << ": " << what;
}

} // namespace

TEST(RateSweep, EveryFactoryPresetSoundsAlikeAtEveryRateAndBlockSize)
{
    ASSERT_TRUE(PrepareDataRoot());
    const std::vector<std::string> presets = FactoryPresets();
    ASSERT_GT(presets.size(), 100u);
    std::string said;
    const std::vector<int> chosen = ChosenPresets(presets, said);
    const std::vector<Config> configs = Configs();
    std::cout << "rendering " << chosen.size() << " presets (" << said << ") at " << configs.size()
              << " rates and block sizes" << std::endl;
    const auto started = std::chrono::steady_clock::now();
    std::vector<Render> renders;
    for (int preset : chosen)
        for (const Config& config : configs)
            renders.emplace_back(preset, presets[static_cast<size_t>(preset)], config);
    const std::vector<Figures> figures = RenderAll(renders);

    std::ofstream table(DataRoot().parent_path() / "rate_sweep.txt");
    table << std::fixed << std::setprecision(2);
    table << "preset\trate\tblock\theld dB\tpeak dB\tpitch Hz\theld diff\tpeak diff\tcents\n";
    for (size_t p = 0; p < chosen.size(); ++p) {
        const std::string& name = presets[static_cast<size_t>(chosen[p])];
        const size_t base = p * configs.size();
        const Figures& reference = figures[base];
        for (size_t c = 0; c < configs.size(); ++c) {
            const Figures& f = figures[base + c];
            const Config& config = configs[c];
            std::ostringstream where;
            where << name << " at " << config.mRate << " Hz in blocks of " << config.mBlock;
            EXPECT_TRUE(f.mError.empty()) << where.str() << ": " << f.mError;
            const bool clear = reference.mPitch > 0.0 && f.mPitch > 0.0;
            const double cents = clear ? Cents(f.mPitch, reference.mPitch) : 0.0;
            table << name << "\t" << config.mRate << "\t" << config.mBlock << "\t" << f.mHeldDb << "\t" << f.mPeakDb
                  << "\t" << f.mPitch << "\t" << f.mHeldDb - reference.mHeldDb << "\t" << f.mPeakDb - reference.mPeakDb
                  << "\t" << cents << "\n";
            Check(name, "silent", f.mPeakDb > -80.0, where.str() + " peaks at " + std::to_string(f.mPeakDb) + " dBFS");
            if (c == 0)
                continue;
            Check(name, "held", std::fabs(f.mHeldDb - reference.mHeldDb) <= 2.0,
                  where.str() + ": the held level " + std::to_string(f.mHeldDb - reference.mHeldDb) + " dB off");
            Check(name, "peak", std::fabs(f.mPeakDb - reference.mPeakDb) <= 3.0,
                  where.str() + ": the peak " + std::to_string(f.mPeakDb - reference.mPeakDb) + " dB off");
            if (clear && PlayingOf(name).mPitched)
                Check(name, "pitch", std::fabs(cents) < 10.0,
                      where.str() + ": the pitch " + std::to_string(f.mPitch) + " Hz against " +
                          std::to_string(reference.mPitch) + " Hz");
        }
    }
    std::cout << "rendered in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s; the figures are in " << (DataRoot().parent_path() / "rate_sweep.txt").string() << std::endl;
}

namespace {

// The left channel of an offline render at 48 kHz in blocks of `block`
// frames: a preset by program change at 0.05 s, a note held from 0.5 s, the
// master volume changed 6000 frames into the third block of 16384 frames, a
// chord across the end of the third such block.
std::vector<float> LongBlockRender(int preset, int block, std::string& error)
{
    constexpr int kTotal = 72000;
    PvStrict::StrictHost host(OfflineOptions(kReferenceRate, block));
    host.SetRenderLimit(0);
    if (!host.Load(PV_BUNDLE_PATH, error))
        return {};
    const uint32_t bank = MidiController(host, Steinberg::Vst::kCtrlBankSelectMSB);
    const int64_t volume = host.FindParameter("Master Volume");
    if (bank == Steinberg::Vst::kNoParamId || volume < 0) {
        error = "no bank select or master volume";
        return {};
    }
    if (!host.SetParameter(bank, (preset / kPlaylistLength) / 127.0)) {
        error = "the bank select was refused";
        return {};
    }
    host.StartRecording();
    host.ScheduleProgramChange(2400, preset % kPlaylistLength);
    host.ScheduleNote(24000, 45, kVelocity, true);
    host.ScheduleProcessorParameter(2 * 16384 + 6000, static_cast<uint32_t>(volume), 0.6);
    host.ScheduleNote(3 * 16384 - 3, 57, kVelocity, true);
    host.ScheduleNote(3 * 16384, 61, kVelocity, true);
    host.ScheduleNote(3 * 16384 + 5, 64, kVelocity, true);
    host.ScheduleNote(60000, 45, 0.0f, false);
    for (int pitch : {57, 61, 64})
        host.ScheduleNote(64000, pitch, 0.0f, false);
    const int64_t blocks = (kTotal + block - 1) / block;
    host.SetRenderLimit(blocks);
    while (host.BlockCount() < blocks)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<float> recorded = host.TakeRecording();
    recorded.resize(kTotal);
    Keep(recorded, kReferenceRate, FactoryPresets()[static_cast<size_t>(preset)], {kReferenceRate, block});
    host.Unload();
    return recorded;
}

int PresetIndex(const std::string& path)
{
    const std::vector<std::string> presets = FactoryPresets();
    const auto found = std::find(presets.begin(), presets.end(), path);
    return found == presets.end() ? -1 : static_cast<int>(found - presets.begin());
}

} // namespace

// A host whose blocks are longer than the engines' records (16384 frames
// here, as an export may use): the notes and the parameter change land where
// blocks of 512 frames put them, to the sample.
TEST(LongBlocks, BlocksOf16384FramesPlayWhatBlocksOf512Play)
{
    ASSERT_TRUE(PrepareDataRoot());
    // A polyphonic keyboard, a sampled piano, a preset of two instruments,
    // and a slow phaser whose sweep starts where the program change loads it.
    const std::vector<std::string> paths = {
        "/Corvell Zorv/Factory/Factory/Clean Tines", "/Halvex Zorv/Factory/Factory/Felt Piano",
        "/Polyvault 3/Factory/Factory/Bass and Keys", "/Strumek Zorv/Factory/Factory/Phased Clav"};
    for (const std::string& path : paths) {
        const int preset = PresetIndex(path);
        ASSERT_GE(preset, 0) << path;
        std::string error;
        const std::vector<float> expected = LongBlockRender(preset, 512, error);
        ASSERT_TRUE(error.empty()) << error;
        const std::vector<float> heard = LongBlockRender(preset, 16384, error);
        ASSERT_TRUE(error.empty()) << error;
        double peak = 0.0, difference = 0.0;
        size_t worst = 0, first = expected.size();
        for (size_t i = 0; i < expected.size(); ++i) {
            peak = std::max(peak, static_cast<double>(std::fabs(expected[i])));
            const double d = std::fabs(static_cast<double>(heard[i]) - expected[i]);
            if (d > difference)
                difference = d, worst = i;
            if (SoundMeasure::Db(d) >= -90.0 && first == expected.size())
                first = i;
        }
        EXPECT_GT(SoundMeasure::Db(peak), -40.0) << path << " plays";
        EXPECT_LT(SoundMeasure::Db(difference), -90.0)
            << path << ": the two renders part at frame " << first << " and differ most at frame " << worst;
    }
}

// Outside the rates every instrument plays right, the set-up is refused and
// says why in the log.
TEST(RatesRefused, EightAndThreeHundredEightyFourKilohertzAreRefusedWithARecord)
{
    ASSERT_TRUE(PrepareDataRoot());
    for (double rate : {8000.0, 384000.0}) {
        PvStrict::StrictHost host(OfflineOptions(rate, 256));
        host.SetRenderLimit(0);
        std::string error;
        EXPECT_FALSE(host.Load(PV_BUNDLE_PATH, error)) << rate;
        EXPECT_EQ(error, "setupProcessing failed") << rate;
        host.Unload();
        std::ostringstream record;
        record << "setupProcessing refused: the sample rate " << rate << " Hz is outside";
        EXPECT_NE(ReadLog().find(record.str()), std::string::npos) << rate << "\n" << ReadLog();
    }
}
