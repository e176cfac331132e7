#pragma once
// Writes a preset library for tests and benchmarks, deterministic from a seed:
// for every instrument whose content file "<product label>.xml" lies in the
// resources folder, factory packs (among them "Factory") of presets with
// types and two or three characteristics of the instrument's category,
// invented sound designers and comments, featured marks, a variation where
// the instrument has them, parameter values varied within each parameter's
// range and the version text of the content; a few host multi presets built
// from two of them; and an empty "User" bank per instrument. Files go through
// the preset writer into the folders of Preset/PresetFolders.h.
//
// Its values make fixtures, never shipped sounds.
#include "Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct SPresetLibraryOptions {
    // Holds polyvault2_vst3.xml and the instruments' content files.
    std::string mResourcesFolder;
    std::string mPresetsFolder;
    uint32_t mSeed = 1;
    // Single presets in all; 0: eight per pack, three packs per instrument.
    int32_t mPresetCount = 0;
    int32_t mMultiPresetCount = 4;
    // Every value a saved preset holds (data blocks at their defaults); a
    // large fixture keeps only the first varied values of each instrument,
    // which makes 10 000 presets megabytes instead of gigabytes. A preset
    // without a value loads it at its default.
    bool mAllValues = true;
};

struct SGeneratedPreset {
    std::string mPath;
    PresetDataId mId;
};

struct SGeneratedLibrary {
    // Singles first, then the multi presets, in the order written.
    std::vector<SGeneratedPreset> mPresets;
    std::vector<int32_t> mInstruments;
    std::map<int32_t, int32_t> mPerInstrument;
    std::map<std::pair<int32_t, std::string>, int32_t> mPerPack;
    std::map<std::pair<int32_t, std::string>, int32_t> mPerType;
    // Items of the featured list: "/<label>/Factory/<pack>/<name>".
    std::vector<std::string> mFeatured;
};

// Throws std::runtime_error when the resources hold no instrument content, a
// content file is refused or the writer refuses a preset.
SGeneratedLibrary GeneratePresetLibrary(const SPresetLibraryOptions& options);

} // namespace Norvane::JuceNorvaneLib
