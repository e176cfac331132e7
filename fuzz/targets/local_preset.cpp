// A local preset file (the small presets of one group of parameters that a
// skin's "localpresetmanager" lists from its Factory and User folders), loaded
// into its block as a click on the list does. A file that does not load must
// change no parameter; one that loads is saved as a user preset, which must
// list and load again to the same values.
#include "SkinFuzz.h"

#include "Resources.h"

#include <boost/filesystem.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace Norvane;
using JuceNorvaneLib::LocalPresetManager;

namespace {

constexpr const char* kSkin = R"(<rootnode>
  <components x="0" y="0" w="300" h="100">
    <preset-handler title="Browser" x="0" y="0" w="100" h="20"/>
  </components>
  <actions>
    <localpresetmanager title="LP" extension="env" path="fuzzpresets" handler="Browser">
      <controlled-block preset-name-param="Name"><controlled param="Attack"/><controlled param="Decay"/>
        <controlled param="Sustain"/><controlled param="Release"/><controlled param="Wave"/>
        <controlled param="Shape"/></controlled-block>
    </localpresetmanager>
  </actions>
</rootnode>
)";

struct Screen {
    std::string mResources = Fuzz::ScratchFolder() + "lpres/";
    std::unique_ptr<Fuzz::ScreenBuilder> mBuilder;
    LocalPresetManager* mManager = nullptr;

    Screen()
    {
        boost::filesystem::create_directories(mResources + "fuzzpresets/Factory");
        Resources::GetInstance().SetResourcesFolder(mResources);
        std::ofstream(mResources + "lp_gui.xml") << kSkin;
        mBuilder = std::make_unique<Fuzz::ScreenBuilder>();
        if (!mBuilder->BuildUI(mResources + "lp_gui.xml", "", false))
            std::abort();
        mManager = dynamic_cast<LocalPresetManager*>(mBuilder->FindAction("LP"));
        if (!mManager)
            std::abort();
    }

    std::map<int32_t, Test::FakeParameter> Values() const { return mBuilder->mParameters; }
};

// The name parameter takes the name of the preset loaded or saved, and values
// are stored with six decimals.
constexpr int32_t kNameParam = 6;

bool SameValues(const std::map<int32_t, Test::FakeParameter>& a, const std::map<int32_t, Test::FakeParameter>& b,
                bool roundTrip)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [id, parameter] : a) {
        const Test::FakeParameter& other = b.at(id);
        if (roundTrip && id == kNameParam)
            continue;
        const float tolerance = roundTrip ? 1e-6f : 0.0f;
        if (!(std::fabs(parameter.mValue - other.mValue) <= tolerance) || parameter.mData != other.mData)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::PrepareScreens();
    // Never destroyed: the screen lives for the fuzzing process.
    static Screen* const screen = new Screen();
    LocalPresetManager& manager = *screen->mManager;
    Fuzz::WriteInput("lpres/fuzzpresets/Factory/Fuzz.env", data, size);
    boost::system::error_code error;
    boost::filesystem::remove_all(manager.GetUserFolder(), error);
    manager.ScanPresetFolders();
    if (manager.GetFactoryPresets().size() != 1)
        std::abort();

    const auto before = screen->Values();
    if (!manager.LoadPreset(0, 0)) {
        if (!SameValues(before, screen->Values(), false))
            std::abort();
        return 0;
    }
    const auto loaded = screen->Values();
    if (!manager.SavePreset("Copy", 0, false))
        return 0; // refused and logged
    manager.ScanPresetFolders();
    if (manager.GetUserPresets() != std::vector<std::string>{"Copy"} || !manager.LoadPreset(1, 0) ||
        !SameValues(loaded, screen->Values(), true))
        std::abort();
    return 0;
}
