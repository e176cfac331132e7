#pragma once
// The preset-folder fixture of the browser benchmarks: a library written by
// the preset library generator into a temporary folder, and browser
// controllers on a database beside it, whose population reads those folders.
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"

#include "MessageLoop.h"
#include "PresetLibraryGenerator.h"
#include "Product/ProductTable.h"

#include <juce_events/juce_events.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchfixture {

using namespace Norvane::JuceNorvaneLib;

struct GeneratedPresetFolders {
    // count single presets, with only the first varied values of each (PresetLibraryGenerator.h).
    GeneratedPresetFolders(const std::string& stem, int count)
        : mFolder(std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(mFolder);
        SPresetLibraryOptions options;
        options.mResourcesFolder = PV_RESOURCES_DIR;
        options.mPresetsFolder = mFolder.string();
        options.mPresetCount = count;
        options.mMultiPresetCount = 0;
        options.mAllValues = false;
        mLibrary = GeneratePresetLibrary(options);
        for (const int32_t product : mLibrary.mInstruments)
            mInstrumentNames.push_back(Norvane::WrapperLib::GetProductLabel(product));
    }
    ~GeneratedPresetFolders() { std::filesystem::remove_all(mFolder); }
    GeneratedPresetFolders(const GeneratedPresetFolders&) = delete;
    GeneratedPresetFolders& operator=(const GeneratedPresetFolders&) = delete;

    std::string DatabasePath() const { return (mFolder / "db.db3").string(); }
    void RemoveDatabase() const
    {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(DatabasePath() + suffix);
    }
    // A controller whose own update runs updateSteps (nothing by default, so
    // that the steps can be timed), once its first update has ended.
    std::unique_ptr<PresetBrowserController> MakeController(std::function<void(PresetBrowserController&)> updateSteps =
                                                                [](PresetBrowserController&) {})
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = 600000;
        options.mUpdateSteps = std::move(updateSteps);
        auto controller = std::make_unique<PresetBrowserController>(DatabasePath(), nullptr, mInstrumentNames, options);
        while (controller->IsUpdateTaskRunning())
            Norvane::Test::RunDispatchLoopFor(5);
        return controller;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    std::filesystem::path mFolder;
    ProductTableCatalog mCatalog;
    SGeneratedLibrary mLibrary;
    std::vector<std::string> mInstrumentNames{"Polyvault 3"};
};

} // namespace benchfixture
