#pragma once
// The two sample-file components around presets of the workstation:
//
// PalmyrePresetMultiLoader ("palmyrepresetmultiloader"): the multi-part
// preset loader whose save copies every sample a preset refers to by an
// absolute path into <samples folder>/Factory|User/<bank>/ (a name already
// taken by another file gets "_1", "_2", ...), rewrites the reference as
// relative to the samples folder, sets "SampleDuration" and emits
// "NewPresetSaved". A missing or unreadable sample abandons the save: nothing
// is written and the "Error" popup names the sample. A voice named only by its
// engine path (a preset stored before sample records) is saved the same way.
//
// PalmyreSampleLoader ("palmyresampleloader"): the sample loader that
// measures a file first and refuses, with the "Error" popup, a file it cannot
// read or one longer than "max-duration" milliseconds. ".VC" files are
// neither measured nor limited.
//
// Message thread only; no exception leaves a callback.
#include "SoundFileHandle.h"

#include "PresetBrowser/PresetMultiLoaderComponent.h"
#include "widgets/SampleLoader.h"

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {
class SamplesManager;
}

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;

// What the save step did to a preset's sample references.
struct SampleSaveOutcome {
    bool saved = true;      // false: abandoned, nothing to save
    std::string failedPath; // the sample that abandoned it
    bool missing = false;   // that sample cannot be found (else: not read)
    int64_t durationMs = 0; // of the last measured sample (variation 0)
};

// Copies and rewrites the sample references of preset (see above) and sets
// its "SampleDuration". Throws what the sound-file binding throws when the
// library is missing.
// A voice of preset whose sample is named only by its engine path (a preset
// stored before sample records) gets a record when the path is whole, so the
// save copies it; a path the resource search finds stays as it is. False,
// with the path, when a voice's sample cannot be found.
bool GiveRecordsToEnginePaths(JuceNorvaneLib::PresetData& preset, WrapperLib::SamplesManager& samplesManager,
                              std::string& failedPath);

SampleSaveOutcome StorePresetSamples(JuceNorvaneLib::PresetData& preset, WrapperLib::SamplesManager& samplesManager,
                                     bool soundDesignMode, SoundFileHandle& soundFile);

class PalmyrePresetMultiLoader : public JuceNorvaneLib::PresetMultiLoaderComponent {
  public:
    PalmyrePresetMultiLoader(const std::string& name, JuceNorvaneLib::IPresetManager& presetManager,
                             JuceNorvaneLib::PresetMultiLoaderAttributes attributes, int32_t slot);
    ~PalmyrePresetMultiLoader() override;

    static UI::SmartComponent* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void PopupSaveOk(const JuceNorvaneLib::PresetDataId& id) override;

    WrapperLib::SamplesManager* samplesManager = nullptr;
    SoundFileHandle soundFile;

  private:
    // "Failed to locate sample " (or "Failed to read sample ") and the path,
    // in the "Error" popup.
    void ShowSampleError(const SampleSaveOutcome& outcome);

    UI::Signal<void()> newPresetSaved;
};

class PalmyreSampleLoader : public JuceNorvaneLib::SampleLoader {
  public:
    PalmyreSampleLoader(const std::string& name, int32_t paramId, WrapperLib::SamplesManager* manager);
    ~PalmyreSampleLoader() override;

    static PalmyreSampleLoader* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void InitAfterAllGUILoaded(UI::SmartComponent* rootView) override;
    void LoadFile(const std::string& path) override;

    SoundFileHandle soundFile;
    int64_t maxDurationMs = -1;
    bool showMessagePopup = true;
    JuceNorvaneLib::MessagePopup* messagePopup = nullptr;

  private:
    void LoadMeasuredFile(const std::string& path);
    void ShowError(const std::string& message, bool relayout);
};

} // namespace Norvane::Palmyre
