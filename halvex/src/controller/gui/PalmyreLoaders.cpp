/*
 * Saves presets together with the samples they use, and checks sample files before they are
 * loaded. On a save, PopupSaveOk takes a copy of the selected preset, and StorePresetSamples gives
 * records to bare engine paths, then locates, measures and copies the samples and rewrites their
 * references; only then is the preset file written. A sample that is missing or cannot be measured
 * stops the save, while a failed copy is just logged. PalmyreSampleLoader measures a file with the
 * same helpers and hands it to SampleLoader when it fits the duration limit.
 */
#include "PalmyreLoaders.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "PresetBrowser/PresetLoaderComponent.h"
#include "Samples/AudioSample.h"
#include "actions/SamplesManager.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Norvane::Palmyre {

namespace fs = std::filesystem;
using JuceNorvaneLib::MessagePopup;
using JuceNorvaneLib::MultiLoaderPart;
using JuceNorvaneLib::PresetData;
using JuceNorvaneLib::PresetDataId;

namespace {

constexpr const char* kPresetCategory = "preset";
constexpr const char* kSampleReferenceName = "AudioSampleObject";
constexpr const char* kOriginalTimeKey = "Halvex_ORIGINAL_TS";
// Files with this extension skip the measuring on both save and load. The comparison is
// case-sensitive, so ".vc" is measured like any other file.
constexpr const char* kUnmeasuredExtension = ".VC";
constexpr const char* kEnginePathName = "AudioSamplePath";
constexpr size_t kEnginePathBytes = 260;

bool Exists(const fs::path& path)
{
    // With an error code the call does not throw for a path that cannot be examined; such a path
    // counts as absent.
    std::error_code error;
    return fs::exists(path, error);
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    // Compares the files themselves, not the spelling of the paths. If either cannot be found the
    // answer is false, so a free destination name is not taken for the source.
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// frames x 1000 / rate, or -1 when that does not fit in 64 bits.
int64_t DurationMs(const SF_INFO& info)
{
    // Negative frames or a rate of zero or less also give -1. Multiplying before dividing keeps
    // short files from vanishing: 100 frames at 48000 give 100000 / 48000 = 2 ms, where dividing
    // first would give 0.
    if (info.frames < 0 || info.samplerate <= 0 || info.frames > std::numeric_limits<int64_t>::max() / 1000)
        return -1;
    return static_cast<int64_t>(info.frames) * 1000 / info.samplerate;
}

// Copies one referenced sample into the destination folder and gives the
// reference relative to the samples folder; the reference itself when it
// stays where it is.
std::string CopyIntoBank(const fs::path& source, const fs::path& destinationFolder, const std::string& relativeFolder)
{
    const fs::path stem = source.stem();
    const fs::path extension = source.extension();
    fs::path name = source.filename();
    fs::path destination = destinationFolder / name;
    // The source is already the file in the bank. The empty result tells the caller to leave the
    // record untouched.
    if (SameFile(destination, source))
        return {};
    // Looks for a free name: kick.wav, then kick_1.wav, kick_2.wav and so on. It also stops at a
    // numbered name that is the source itself. Contents are not compared, so a separate file with
    // equal data still gets a new number.
    for (int n = 1; Exists(destination) && !SameFile(destination, source); ++n) {
        name = fs::u8path(stem.string() + "_" + std::to_string(n) + extension.string());
        destination = destinationFolder / name;
    }
    // False when the loop stopped at the source itself, which then needs no copy. Both calls throw
    // on failure, and StorePresetSamples catches that.
    if (!Exists(destination)) {
        fs::create_directories(destinationFolder);
        fs::copy_file(source, destination);
    }
    return relativeFolder + "/" + name.string();
}

// The engine path of a record's voice: "Voice3_AudioSampleObject" gives
// "Voice3_AudioSamplePath"; empty for a name of another form.
std::string EnginePathName(const std::string& recordName)
{
    // The text must end the name, whereas StorePresetSamples accepts it anywhere. A record with
    // something after it can therefore have its sample copied without an engine path being
    // updated.
    const size_t at = recordName.rfind(kSampleReferenceName);
    if (at == std::string::npos || at + std::strlen(kSampleReferenceName) != recordName.size())
        return {};
    return recordName.substr(0, at) + kEnginePathName;
}

std::string TextOf(const std::string& bytes)
{
    // Going through c_str cuts the value at its first zero byte, which drops the padding that
    // EnginePathBytes adds.
    return std::string(bytes.c_str());
}

// The engine's fixed-size path block holding text.
std::string EnginePathBytes(const std::string& text)
{
    std::string bytes = text;
    // Pads with zeros up to 260 bytes, but would also cut a longer text, so the caller checks the
    // length first.
    bytes.resize(kEnginePathBytes, '\0');
    return bytes;
}

} // namespace

// Gives a record to each kept voice that has a whole engine path but no record naming a file.
// Returns false, with failedPath set, at the first path that cannot be located; the preset is
// unchanged in that case.
bool GiveRecordsToEnginePaths(PresetData& preset, WrapperLib::SamplesManager& samplesManager, std::string& failedPath)
{
    const std::string suffix = std::string("_") + kEnginePathName;
    const std::vector<std::string> kept = samplesManager.GetParameterNames().mSampleParams;
    std::vector<std::pair<std::string, WrapperLib::AudioSample>> records;
    for (const auto& [name, value] : preset.mStringValues) {
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string enginePath = TextOf(value);
        if (enginePath.empty())
            continue;
        // Cuts the name without its underscore, so "Voice3_AudioSamplePath" becomes "Voice3_" and
        // then "Voice3_AudioSampleObject".
        const std::string recordName =
            name.substr(0, name.size() - std::strlen(kEnginePathName)) + kSampleReferenceName;
        // Only voices the samples manager keeps have records.
        if (std::find(kept.begin(), kept.end(), recordName) == kept.end())
            continue;
        // A record that already names a file wins over the engine path; one with an empty path is
        // treated as if it were absent.
        const auto record = preset.mStringValues.find(recordName);
        if (record != preset.mStringValues.end() &&
            !WrapperLib::DeserializeAudioSample(record->second).GetPath().empty())
            continue;
        std::string located;
        if (samplesManager.LocateEnginePath(enginePath, located) != WrapperLib::kSampleSuccess) {
            failedPath = enginePath;
            return false;
        }
        // A path the engine finds in the resource folders names a shipped
        // sample: it stays as it is. A whole path gets a record, so the
        // sample is copied like any other.
        if (!fs::u8path(enginePath).has_root_directory())
            continue;
        WrapperLib::AudioSample sample;
        sample.SetPath(enginePath);
        sample.mIndexerId = 0;
        sample.mPathIndex = -1;
        records.emplace_back(recordName, sample);
    }
    // Written after the loop, so the map is not changed while it is being walked and an early
    // return leaves no half-finished set of records.
    for (const auto& [name, sample] : records)
        preset.mStringValues[name] = WrapperLib::SerializeAudioSample(sample);
    return true;
}

// Rewrites the preset in place and may copy files before a later sample fails. After an outcome
// that is not saved, the caller has to drop the preset, as PopupSaveOk does with its local copy.
SampleSaveOutcome StorePresetSamples(PresetData& preset, WrapperLib::SamplesManager& samplesManager,
                                     bool soundDesignMode, SoundFileHandle& soundFile)
{
    SampleSaveOutcome outcome;
    const int32_t variation = preset.mId.mVariationIndex;
    const std::string factoryOrUser = soundDesignMode ? "Factory" : "User";
    const std::string bank = JuceNorvaneLib::MakeSafePresetPathComponent(preset.mId.mPack);
    const std::string relativeFolder = factoryOrUser + "/" + bank;
    // Must name the same folder as relativeFolder, because the stored reference is relative to the
    // samples folder. For a bank component "Pads" outside sound design mode that is "User/Pads".
    const fs::path destinationFolder = fs::u8path(samplesManager.GetSamplesFolder()) / factoryOrUser / fs::u8path(bank);
    // Has to come first: the loop below looks at records alone, so an engine path without one
    // would be neither checked nor copied.
    if (!GiveRecordsToEnginePaths(preset, samplesManager, outcome.failedPath)) {
        outcome.saved = false;
        outcome.missing = true;
        return outcome;
    }
    // Collected here and applied after the loop, since each belongs to another entry of the map
    // being walked.
    std::vector<std::pair<std::string, std::string>> enginePaths;
    for (auto& [name, value] : preset.mStringValues) {
        if (name.find(kSampleReferenceName) == std::string::npos)
            continue;
        const WrapperLib::AudioSample sample = WrapperLib::DeserializeAudioSample(value);
        if (sample.GetPath().empty())
            continue;
        std::string located;
        const uint32_t status = samplesManager.ResolveSample(sample, located);
        // A sample whose file is not there abandons the save: a preset is never
        // stored naming a sample that is missing. A reference the manager cannot
        // place at all stays as it is.
        if (status == WrapperLib::kSampleFileMissing || status == WrapperLib::kSampleFolderMissing) {
            outcome.saved = false;
            outcome.missing = true;
            outcome.failedPath = located;
            return outcome;
        }
        if (status != WrapperLib::kSampleSuccess || located.empty())
            continue;
        const fs::path source = fs::u8path(located);
        if (!Exists(source)) {
            outcome.saved = false;
            outcome.missing = true;
            outcome.failedPath = located;
            return outcome;
        }
        if (source.extension().string() != kUnmeasuredExtension) {
            const bool opened = soundFile.Open(located);
            const int64_t duration = opened ? DurationMs(soundFile.info) : -1;
            // The duration is taken from info before this, and the handle is closed whether or not
            // the file opened, ready for the next sample.
            soundFile.Close();
            // Sets saved but not missing, unlike the cases above: the file exists but cannot be
            // measured, and ShowSampleError words its message by that flag.
            if (!opened || duration < 0) {
                outcome.saved = false;
                outcome.failedPath = located;
                return outcome;
            }
            // With several samples, the last one measured gives the duration. Variation 1 computes
            // its own below.
            if (variation == 0)
                outcome.durationMs = duration;
        }
        // Only a reference by a whole path is copied; on POSIX a path is whole
        // when it starts at the root directory (there is no root name).
        if (!fs::u8path(sample.GetPath()).has_root_directory())
            continue;
        try {
            const std::string relative = CopyIntoBank(source, destinationFolder, relativeFolder);
            if (relative.empty())
                continue;
            WrapperLib::AudioSample stored;
            stored.SetPath(relative);
            stored.mIndexerId = 0;
            stored.mPathIndex = 0;
            value = WrapperLib::SerializeAudioSample(stored);
            // The engine path follows the copy, so that the preset names the
            // same file when read without its records.
            const std::string copied = (fs::u8path(samplesManager.GetSamplesFolder()) / fs::u8path(relative)).string();
            const std::string pathName = EnginePathName(name);
            // A copy whose path is too long for the engine keeps its record, but the engine path
            // entry stays as it was.
            if (!pathName.empty() && copied.size() <= WrapperLib::kMaxSamplePathLength)
                enginePaths.emplace_back(pathName, copied);
        } catch (const std::exception& e) {
            // A failed copy does not stop the save: the record keeps the whole path to the
            // original file and the loop goes on.
            NV_LOG(kPresetCategory, kLogError, "copying the sample ", located, " failed: ", e.what());
        }
    }
    for (const auto& [name, path] : enginePaths)
        if (preset.mStringValues.count(name))
            preset.mStringValues[name] = EnginePathBytes(path);
    std::string& duration = preset.mId.mMetadata[std::string(JuceNorvaneLib::kSampleDurationKey)];
    // Variation 1 derives its duration from a parameter instead of a file. A value of 0.5 gives
    // 5250 * 9.090909, stored as 47727; without the parameter 128 is used, which gives 1163. The
    // cast drops the fraction.
    if (variation == 1) {
        const auto found = preset.mFloatValues.find("Voice1_AddSynthNbSegments");
        const double x = found == preset.mFloatValues.end() ? 128.0 : 10500.0 * found->second;
        duration = std::to_string(static_cast<int64_t>(x * 9.090909));
    } else {
        duration = std::to_string(outcome.durationMs);
    }
    return outcome;
}

// ---------------------------------------------------------------- multi-loader

PalmyrePresetMultiLoader::PalmyrePresetMultiLoader(const std::string& name,
                                                   JuceNorvaneLib::IPresetManager& presetManager,
                                                   JuceNorvaneLib::PresetMultiLoaderAttributes attributes, int32_t slot)
    : PresetMultiLoaderComponent(name, presetManager, std::move(attributes), slot)
{
    RegisterSignal<void()>("NewPresetSaved", &newPresetSaved);
}

PalmyrePresetMultiLoader::~PalmyrePresetMultiLoader()
{
    EndLife();
}

UI::SmartComponent* PalmyrePresetMultiLoader::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    // The constructor takes the manager by reference, so a missing one has to be caught before the
    // loader is made.
    JuceNorvaneLib::IPresetManager* manager = builder.GetPresetManager();
    if (!manager)
        NV_THROW("PalmyrePresetMultiLoader " + name + " needs a preset manager");
    auto* loader =
        new PalmyrePresetMultiLoader(name, *manager, GetMultiLoaderAttributes(node, builder), builder.GetSlotIndex());
    loader->samplesManager = builder.GetContext().mSamplesManager;
    return loader;
}

// Saves the selected preset of the saving part under the id given. An unknown part or an empty
// name or pack ends the call without a message.
void PalmyrePresetMultiLoader::PopupSaveOk(const PresetDataId& id)
{
    const MultiLoaderPart* part = FindPart(mSavingPart);
    if (!part || id.mName.empty() || id.mPack.empty())
        return;
    try {
        PresetData preset = mPresetManager.GetChildPresetData(part->mLoader->GetSelectedEntry().mId, mSavingPart);
        // The new id must be in place before StorePresetSamples, which takes the bank folder and
        // the variation from it.
        preset.mId = id;
        preset.mId.mMode = 0;
        preset.UpdateInstrumentVariation();
        preset.mId.mMetadata.erase(kOriginalTimeKey);
        // Samples are settled before the preset file is written, so a failure here leaves no new
        // preset behind. Without a samples manager the step is skipped and the references are
        // saved as they are.
        if (samplesManager) {
            const SampleSaveOutcome outcome =
                StorePresetSamples(preset, *samplesManager, mPresetManager.IsSoundDesignMode(), soundFile);
            if (!outcome.saved) {
                NV_LOG(kPresetCategory, kLogError, "the preset ", id.mName,
                       " was not saved: its sample cannot be read: ", outcome.failedPath);
                ShowSampleError(outcome);
                return;
            }
        }
        mPresetManager.UpdateProductVersions(preset);
        // A failed write is shown to the user and the view refreshed, but newPresetSaved is not
        // sent.
        if (!mPresetManager.SavePresetFileAndUpdatePresetList(preset, 0)) {
            ShowSaveFailure(preset.mId);
            RefreshFromPresetManager();
            return;
        }
        MultiLoaderPart& saved = mParts[static_cast<size_t>(mSavingPart)];
        saved.mLoader->SetPreset(preset.mId, false);
        saved.mLoader->GetPopupMenu().mCurrentPart = 0;
        CopyPresetToPart(saved.mLoader->getName().toStdString());
    } catch (const std::exception& e) {
        // The sound-file library missing, among others: nothing is saved.
        NV_LOG(kPresetCategory, kLogError, "saving the preset ", id.mName, " failed: ", e.what());
        return;
    }
    // The refresh may destroy this loader. The watch is taken beforehand, and the signal, being a
    // member, is touched only if the loader still exists.
    const auto self = GetLifeWatch();
    RefreshFromPresetManager();
    if (self.IsAlive())
        newPresetSaved();
}

void PalmyrePresetMultiLoader::ShowSampleError(const SampleSaveOutcome& outcome)
{
    const std::string text =
        (outcome.missing ? "Failed to locate sample " : "Failed to read sample ") + outcome.failedPath;
    MessagePopup* popup = mMessagePopup.Get();
    // Without a popup the text still reaches the user through the preset manager.
    if (!popup) {
        mPresetManager.ShowUserMessage(text);
        return;
    }
    popup->Reset();
    if (JuceNorvaneLib::Button* title = popup->GetTitle())
        title->SetText("Error");
    popup->SetMessage(text);
    popup->UpdateLayout(text);
    popup->Open("");
}

// ---------------------------------------------------------------- sample loader

PalmyreSampleLoader::PalmyreSampleLoader(const std::string& name, int32_t paramId, WrapperLib::SamplesManager* manager)
    : SampleLoader(name, paramId, manager)
{
}

PalmyreSampleLoader::~PalmyreSampleLoader() = default;

PalmyreSampleLoader* PalmyreSampleLoader::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes params(node, name, context);
    // Held by a unique_ptr so that the throw below for a bad max-duration frees the loader;
    // release hands ownership to the caller at the end.
    auto loader = std::make_unique<PalmyreSampleLoader>(name, params.mParamId, context.mSamplesManager);
    const UI::ElementReader read{node, UI::ElementReader::StyleOf(node, context), context};
    loader->showMessagePopup = read.Bool("show-message-popup", true);
    if (read.Has("max-duration")) {
        const std::string text = read.Resolved("max-duration");
        int64_t value = 0;
        // The whole text must be a number: "30000" sets 30 seconds and "-1" lifts the limit, while
        // "30000ms", an empty text and "-2" throw.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < -1)
            NV_THROW(name + ": max-duration is not a number of milliseconds: " + text);
        loader->maxDurationMs = value;
    }
    return loader.release();
}

void PalmyreSampleLoader::InitAfterAllGUILoaded(UI::SmartComponent* rootView)
{
    SampleLoader::InitAfterAllGUILoaded(rootView);
    // A null root view, a missing component and one of another type all end in the same exception.
    messagePopup =
        rootView ? dynamic_cast<MessagePopup*>(rootView->GetChildComponent("MessagePopup", true, -1)) : nullptr;
    if (!messagePopup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

void PalmyreSampleLoader::ShowError(const std::string& message, bool relayout)
{
    NV_LOG("gui", kLogError, "PalmyreSampleLoader ", getName().toStdString(), ": ", message);
    // The message is already in the log at this point, so a call without a popup still leaves a
    // trace.
    if (!messagePopup)
        return;
    messagePopup->Reset();
    if (JuceNorvaneLib::Button* title = messagePopup->GetTitle())
        title->SetText("Error");
    messagePopup->SetMessage(message);
    // Callers ask for a new layout when the message carries text from the sound-file library,
    // whose length varies; the fixed duration message goes without.
    if (relayout)
        messagePopup->UpdateLayout(message);
    messagePopup->Open("");
}

// Keeps exceptions from the measuring and from the base loader away from the caller; they are
// logged and no popup opens.
void PalmyreSampleLoader::LoadFile(const std::string& path)
{
    try {
        LoadMeasuredFile(path);
    } catch (const std::exception& e) {
        NV_LOG("gui", kLogError, "PalmyreSampleLoader ", getName().toStdString(), ": loading ", path,
               " failed: ", e.what());
    }
}

void PalmyreSampleLoader::LoadMeasuredFile(const std::string& path)
{
    const fs::path file = fs::u8path(path);
    if (path.empty() || !Exists(file)) {
        NV_LOG("gui", kLogWarning, "PalmyreSampleLoader: no file at ", path);
        return;
    }
    // Passed on without measuring, so the duration limit does not apply to these files.
    if (file.extension().string() == kUnmeasuredExtension) {
        SampleLoader::LoadFile(path);
        return;
    }
    bool readable = false;
    int64_t duration = -1;
    std::string errorText;
    try {
        // info is read only after a successful Open. A file with no frames counts as unreadable
        // here.
        readable = soundFile.Open(path) && soundFile.info.frames > 0 && soundFile.info.samplerate > 0;
        if (readable)
            duration = DurationMs(soundFile.info);
        else
            errorText = GetSoundFileErrorText();
    } catch (const std::bad_function_call&) {
        errorText = "the sound-file library gives no error text";
    } catch (const std::exception& e) {
        // The library itself is missing: its text says where it was looked for.
        ShowError(e.what(), true);
        return;
    }
    // The limit itself is allowed: with 30000, a sample of 30000 ms loads and one of 30001 ms is
    // refused. A duration of -1 from DurationMs is refused even when there is no limit.
    if (readable && duration >= 0 && (maxDurationMs == -1 || duration <= maxDurationMs)) {
        SampleLoader::LoadFile(path);
        return;
    }
    if (readable) {
        ShowError("Sample is longer than " + std::to_string(maxDurationMs / 1000) + " seconds ", false);
        return;
    }
    ShowError("An error happened while opening the sample. " + errorText, true);
}

} // namespace Norvane::Palmyre
