#pragma once
// The sampling workstation's shipped skin "Halvex Zorv_gui.xml" built headless
// by the workstation's builder over the fake parameter layer (every parameter
// name of the skin known, data parameters by their names) and a preset
// manager whose browser controller holds an empty database. Message thread.
#include "FakeParameters.h"
#include "FakeSamplesHost.h"

#include "PalmyreUIBuilder.h"

#include "DeclarativeUI/ViewComp.h"
#include "MessageLoop.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "actions/SamplesManager.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace halvexskin {

namespace fs = std::filesystem;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;
using Norvane::Test::FakeControllerGenerator;
using Norvane::Test::FakeParameterTable;

inline const std::string kSkin = std::string(PV_DATA_RESOURCES) + "/Halvex Zorv_gui.xml";

// The workstation's builder with every parameter name of the skin known to
// the fake layer (data parameters by their names).
class SkinBuilder : public Norvane::PalmyreUIBuilder {
  public:
    // The parameters outlive the builder and the components it makes.
    SkinBuilder(Norvane::JuceNorvaneLib::IPresetManager* presets, UI::ViewComp* root, FakeParameterTable& table)
        : PalmyreUIBuilder(presets, nullptr, root, 1), mTable(table), mGenerator(table)
    {
        // The sample loader works through the slot's samples manager.
        GetContext().mSamplesManager = &Samples();
    }
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent* owner,
                                                                             UI::IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        mGenerator.RebindParameterController(controller, id);
    }
    uint32_t GetParamIdFromName(const std::string&, const std::string& name, bool& internal) override
    {
        internal = false;
        const int32_t known = mTable.FindId(name);
        if (known >= 0)
            return static_cast<uint32_t>(known);
        const int32_t id = 1000 + static_cast<int32_t>(mTable.mParameters.size());
        // The kinds the content file gives the parameters whose widgets check them.
        const auto items = [](int n) {
            std::vector<std::string> names;
            for (int i = 1; i <= n; ++i)
                names.push_back(std::to_string(i));
            return names;
        };
        if (name == "SampleUpdate")
            mTable.AddData(id, name, sizeof(void*));
        else if (name.find("AudioSamplePath") != std::string::npos)
            mTable.AddData(id, name, 260);
        else if (name == "Chain_State")
            mTable.AddData(id, name, 32);
        else if (name == "Chain_CurrentSequencerEdited" || name == "Chain_SequencerNextToEdit")
            mTable.AddDiscrete(id, name, items(8));
        else if (name == "BeatGrid_Resolution")
            mTable.AddDiscrete(id, name, items(5));
        else if (name == "BeatGrid_ShowSync")
            mTable.AddDiscrete(id, name, items(2), 1.0f);
        else if (name == "AddSynthLastActivePoint")
            mTable.AddDiscrete(id, name, items(128));
        else
            mTable.AddContinuous(id, name);
        return static_cast<uint32_t>(id);
    }

    FakeParameterTable& mTable;
    FakeControllerGenerator mGenerator;

    // The screen's components outlive the builder: the manager they listen
    // to lives as long as the process.
    static Norvane::WrapperLib::SamplesManager& Samples()
    {
        static Norvane::Test::FakeSamplesHost host;
        static Norvane::WrapperLib::SamplesManager manager{
            &host, {5445}, {5441}, {5444}, fs::temp_directory_path().string()};
        return manager;
    }
};

// A preset manager whose browser controller holds an empty database, in a
// temporary folder of the process (one at a time).
struct Presets {
    Presets() : folder(fs::temp_directory_path() / ("pv_halvex_skin_" + std::to_string(getpid())))
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Norvane::JuceNorvaneLib::SPresetBrowserControllerOptions options;
        options.mUpdateSteps = [](Norvane::JuceNorvaneLib::PresetBrowserController&) {};
        auto controller = std::make_unique<Norvane::JuceNorvaneLib::PresetBrowserController>(
            (folder / "db.db3").string(), &manager, std::vector<std::string>{}, options);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller->IsUpdateTaskRunning() && std::chrono::steady_clock::now() < end)
            Norvane::Test::RunDispatchLoopFor(5);
        manager.SetPresetBrowserController(std::move(controller));
    }
    ~Presets()
    {
        manager.SetPresetBrowserController(nullptr);
        fs::remove_all(folder);
    }
    fs::path folder;
    Norvane::JuceNorvaneLib::IPresetManager manager;
};

} // namespace halvexskin
