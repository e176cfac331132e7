/*
 * Holds the built-in timbres as short lists of parameter values, turns one into timbre text on
 * request, and copies shipped entry files into the first bank of the user's library. The two jobs
 * are separate: installing copies files found under a source folder and does not build text from
 * the table. SetFactoryBankSource stores that folder, and it has to come before
 * InstallFactoryBankOnce, which makes its single attempt with whatever folder is set by then.
 */
#include "TyndalFactoryBank.h"

#include "CLog.h"

#include "CTyndalWorker.h"
#include "PathTools.h"
#include "TyndalTimbreLibrary.h"
#include "TyndalTimbreText.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace Tyndal {

namespace {

struct Value {
    const char* row;
    float value;
};

// An initializer_list does not own its elements. The lists stay valid here because they initialise
// a constant at namespace scope, which keeps their arrays alive for the whole program; a list
// stored from a passing temporary would dangle.
struct Design {
    const char* name;
    const char* description;
    std::initializer_list<Value> values;
};

// Velocity to volume, linear and scaling, on the partials a design names.
#define VELOCITY_TO_VOLUME {"Modulator_3_Curve", 0.0f}, {"Modulator_3_Style", 0.0f}

// The eight timbres, as the values that differ from the defaults (normalised,
// by row name). Every keyboard timbre but the sine and the organ follows
// velocity; the organ, like its model, does not.
const Design kDesigns[kFactoryEntries] = {
    {"Sine", "One partial, a sine at the played pitch.", {{"PartialVolume 1", 1.0f}}},
    {"Organ",
     "Six harmonics of one partial at drawbar-like levels.",
     {{"PartialVolume 1", 0.96f},
      {"PartialCCoeff_2 1", 0.8f},
      {"PartialCCoeff_3 1", 0.5f},
      {"PartialCCoeff_4 1", 0.6f},
      {"PartialCCoeff_6 1", 0.3f},
      {"PartialCCoeff_8 1", 0.4f}}},
    {"Bell",
     "Three decaying partials at a bell's ratios: the note, a minor third and an octave above it, and a twelfth.",
     {{"PartialVolume 1", 1.0f},
      {"PartialVolume 2", 0.86f},
      {"PartialVolume 3", 0.8f},
      {"PartialOctave 2", 0.875f},
      {"PartialTran 2", 0.5625f},
      {"PartialTran 3", 0.8958333f},
      {"PartialVEnvIDecay 1", 0.72f},
      {"PartialVEnvIDecay 2", 0.66f},
      {"PartialVEnvIDecay 3", 0.6f},
      {"PartialVEnvSust 1", 0.0f},
      {"PartialVEnvSust 2", 0.0f},
      {"PartialVEnvSust 3", 0.0f},
      {"PartialVEnvFDecay 1", 0.6f},
      {"PartialVEnvFDecay 2", 0.6f},
      {"PartialVEnvFDecay 3", 0.6f},
      VELOCITY_TO_VOLUME,
      {"Modulator_3_Partial_1", 1.0f},
      {"Modulator_3_Partial_2", 1.0f},
      {"Modulator_3_Partial_3", 1.0f}}},
    {"FM Piano",
     "A struck FM piano: bright at the strike, mellow as it fades; harder is louder and brighter.",
     {{"PartialVolume 1", 1.0f},
      {"PartialMod 1", 0.4f},
      {"PartialIEnvIDecay 1", 0.3f},
      {"PartialIEnvSust 1", 0.15f},
      {"PartialIEnvFDecay 1", 0.42f},
      {"PartialVEnvIDecay 1", 0.62f},
      {"PartialVEnvSust 1", 0.3f},
      {"PartialVEnvFDecay 1", 0.42f},
      VELOCITY_TO_VOLUME,
      {"Modulator_3_Partial_1", 1.0f},
      {"Modulator_6_Source", 3.0f / 9.0f},
      {"Modulator_6_Destination", 6.0f / 31.0f},
      {"Modulator_6_Curve", 0.0f},
      {"Modulator_6_Style", 0.0f},
      {"Modulator_6_Partial_1", 1.0f}}},
    {"Vibrato Pad",
     "A swelling pad whose gentle 5 Hz vibrato fades in after each note starts.",
     {{"PartialVolume 1", 1.0f},
      {"PartialVolume 2", 0.84f},
      {"PartialOctave 2", 0.875f},
      {"PartialCCoeff_3 2", 0.5f},
      {"PartialVEnvAttack 1", 0.5f},
      {"PartialVEnvAttack 2", 0.5f},
      {"PartialVEnvFDecay 1", 0.6f},
      {"PartialVEnvFDecay 2", 0.6f},
      {"PartialVibratoCDepth 1", 0.05f},
      {"PartialVibratoCDepth 2", 0.05f},
      {"PartialVibratoMDepth 1", 0.05f},
      {"PartialVibratoMDepth 2", 0.05f},
      {"PartialVibratoAttack 1", 0.5f},
      {"PartialVibratoAttack 2", 0.5f},
      VELOCITY_TO_VOLUME,
      {"Modulator_3_Partial_1", 1.0f},
      {"Modulator_3_Partial_2", 1.0f}}},
    {"Tremolo Keys",
     "Round electric keys pulsing with a 5 Hz tremolo of about 40 %.",
     {{"PartialVolume 1", 1.0f},
      {"PartialCCoeff_2 1", 0.6f},
      {"PartialCCoeff_3 1", 0.45f},
      {"PartialVEnvIDecay 1", 0.55f},
      {"PartialVEnvSust 1", 0.7f},
      {"PartialVEnvFDecay 1", 0.4f},
      {"PartialTremoloDepth 1", 0.4f},
      VELOCITY_TO_VOLUME,
      {"Modulator_3_Partial_1", 1.0f}}},
    {"Pulse Repeat",
     "A repeat timbre: a held key pulses as a bright pluck, six times a second.",
     {{"PartialVolume 1", 1.0f},
      {"PartialCCoeff_2 1", 0.7f},
      {"PartialCCoeff_3 1", 0.55f},
      {"PartialVEnvIDecay 1", 0.38f},
      {"PartialVEnvSust 1", 0.35f},
      {"PartialVEnvFDecay 1", 0.35f},
      {"TimbreRepeat", 1.0f},
      {"TimbreRepeatRate", 0.45f},
      VELOCITY_TO_VOLUME,
      {"Modulator_3_Partial_1", 1.0f}}},
    {"Rising Arpeggio",
     "An arpeggio timbre: held keys play upwards in turn, seven and a half steps a second.",
     {{"PartialVolume 1", 1.0f},
      {"PartialCCoeff_2 1", 0.6f},
      {"PartialVEnvIDecay 1", 0.38f},
      {"PartialVEnvSust 1", 0.3f},
      {"PartialVEnvFDecay 1", 0.35f},
      {"TimbreArpeggiate", 1.0f},
      {"TimbreRepeat", 1.0f},
      {"TimbreRepeatRate", 0.5f},
      VELOCITY_TO_VOLUME,
      {"Modulator_3_Partial_1", 1.0f}}},
};

#undef VELOCITY_TO_VOLUME

// Guards gSource only. gInstalled is atomic and needs no lock.
std::mutex gSourceMutex;
std::string gSource;
std::atomic<bool> gInstalled{false};

// A missing path and a folder both give false; a symbolic link counts as what it points to.
bool IsFile(const std::string& path)
{
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

} // namespace

// A relative path, with entries counted from 1: n = 3 ends in Entry3.txt. The number is not
// checked here.
std::string FactoryEntryPath(int n)
{
    return "Timbres/Universe1/Domain1/Library1/Bank1/Entry" + std::to_string(n) + ".txt";
}

// Numbers outside 1 to kFactoryEntries give an empty string. Each call builds its own engine, so
// the text holds the defaults plus the values of this one design.
std::string FactoryEntryText(int n)
{
    if (n < 1 || n > kFactoryEntries)
        return {};
    const Design& d = kDesigns[n - 1];
    // Declared before the engine, which is given a raw pointer to it, so that it is destroyed
    // after the engine.
    auto overall = std::make_unique<TyndalOverallBlock>();
    auto engine = std::make_unique<CTyndalWorker>(overall.get());
    for (const Value& v : d.values) {
        // Row 0 is taken as no match: the value is skipped without a message and the parameter
        // stays as it was. A changed row name therefore shows up only in the resulting text.
        const int row = engine->FindParameter(v.row);
        if (row != 0)
            engine->SetParameterValue(row, v.value);
    }
    TyndalTimbre& t = engine->timbre();
    // snprintf cuts a text that is too long and still ends it with a null. Passing it through "%s"
    // matters, because a description may contain a percent sign, as that of Tremolo Keys does.
    std::snprintf(t.name, sizeof(t.name), "%s", d.name);
    std::snprintf(t.description, sizeof(t.description), "%s", d.description);
    int32_t size = 0;
    // The first pass has no buffer and only fetches the size; the second writes into a string of
    // that length. A size of 0 skips the second pass and gives empty text.
    WriteTimbreText(t, &size, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && !WriteTimbreText(t, &size, text.data(), nullptr))
        text.clear();
    text.resize(static_cast<size_t>(size > 0 ? size : 0));
    engine->Detach();
    return text;
}

// Returns the number of entries copied in this call, so a run that finds every slot filled returns
// 0. The log may be null; shipped files that are absent are passed over silently.
int InstallFactoryBank(const std::string& shippedFolder, std::string* log)
{
    auto note = [&](const std::string& line) {
        if (log != nullptr)
            *log += line + "\n";
    };
    if (shippedFolder.empty())
        return 0;
    int copied = 0;
    bool folderReady = false;
    for (int n = 1; n <= kFactoryEntries; ++n) {
        const std::string from = shippedFolder + "/" + FactoryEntryPath(n);
        if (!IsFile(from))
            continue;
        // The bank folder is asked for only once a shipped file has been found, so a source
        // without entries does not create it. Failure here comes before the first copy, so the
        // count returned is 0.
        if (!folderReady) {
            TimbreFile* bank = BankFolder(0, 0, 0, 0, true);
            if (bank == nullptr) {
                note("Tyndal: the timbre data folder cannot be made; the factory bank is not installed");
                return copied;
            }
            bank->Release();
            folderReady = true;
        }
        // File names count from 1 and EntryFile from 0, so Entry1.txt goes to index 0.
        TimbreFile* entry = EntryFile(0, 0, 0, 0, n - 1, false);
        if (entry == nullptr)
            continue;
        // The path is copied into a string and the existence test made before Release, since the
        // entry must not be used after it.
        const std::string to = entry->path();
        const bool exists = entry->Exists();
        entry->Release();
        if (exists)
            continue; // the user's entry, or one installed before
        std::string error;
        // A failed copy is noted and the loop goes on, so one bad entry does not hold back the
        // others.
        if (::CopyFileReplacing(from, to, error))
            ++copied;
        else
            note("Tyndal: factory entry " + std::to_string(n) + " not installed: " + error);
    }
    return copied;
}

// A folder set after the first InstallFactoryBankOnce is stored but no longer leads to an install
// there.
void SetFactoryBankSource(const std::string& libraryFolder)
{
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = libraryFolder;
}

void InstallFactoryBankOnce()
{
    // exchange lets exactly one caller through, even when threads arrive together. The others
    // return at once, perhaps while the copying still runs, and an attempt that fails or has an
    // empty source is not repeated.
    if (gInstalled.exchange(true))
        return;
    std::string source;
    {
        // The folder is copied under the lock so that the slow file work runs without holding it.
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gSource;
    }
    std::string log;
    InstallFactoryBank(source, &log);
    // InstallFactoryBank writes only failures to the log, so any text in it is reported as an
    // error.
    if (!log.empty())
        NV_LOG("common", kLogError, log);
}

} // namespace Tyndal
