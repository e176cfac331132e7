// The module manager on a built skin over the fake parameter layer: modules
// placed in their slots and hidden outside them, a module chosen for a
// second slot emptying the first as a user's write (the screen and the
// parameters agreeing afterwards), the order of "ModuleChanged", an empty
// slot, an index beyond the modules, and too few slots.
#include "LogCapture.h"
#include "SkinTestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/ModuleManager.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Parameter ids, kept apart from module indices: a write to kSlot1 carries a step value that says
// which module that slot shows.
constexpr int32_t kSlot0 = 71;
constexpr int32_t kSlot1 = 72;
// Four steps: the three modules' indices and the empty index 2 among them,
// and 3, beyond the modules.
const std::vector<std::string> kChoices = {"Osc", "Filter", "Empty", "Beyond"};

// Normalised value of a choice. Four choices have three gaps between them, so the indices 0 to 3
// become 0, 1/3, 2/3 and 1.
float Step(int index)
{
    return static_cast<float>(index) / 3.0f;
}

// The slot parameters are spliced in ahead of the modules and their number sets the number of
// slots. The modules are numbered in document order: Osc 0, Filter 1, Spare 2. Spare's index
// equals empty-index, so choosing 2 clears a slot and never brings Spare up. The modules all start
// at x 0, so any other position comes from the manager.
std::string Skin(const std::string& params)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="200" h="60">
    <modulemanager title="Modules" x="0" y="0" w="200" h="60" empty-index="2">)" +
           params + R"(
      <smartcomponent title="Osc" x="0" y="0" w="100" h="60" bg-color="ff1abc9c"/>
      <smartcomponent title="Filter" x="0" y="0" w="100" h="60" bg-color="ffe67e22"/>
      <smartcomponent title="Spare" x="0" y="0" w="100" h="60" bg-color="ff9b59b6"/>
    </modulemanager>
  </components>
</rootnode>)";
}

class ModuleManagerTest : public ::testing::Test {
  protected:
    // The framework has to run before the builder exists, and TearDown undoes the two in the
    // opposite order. Both parameters are added before any skin is built, because the skin refers
    // to them by their names. They start on Osc and Filter.
    void SetUp() override
    {
        StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>();
        mBuilder->AddDiscrete(kSlot0, "Slot 1", kChoices, Step(0));
        mBuilder->AddDiscrete(kSlot1, "Slot 2", kChoices, Step(1));
    }
    void TearDown() override
    {
        mBuilder.reset();
        StopGuiFramework();
    }
    // Returns an empty string on success and the reason otherwise, so a test can assert on it and
    // have the reason printed. The default gives two slots. The signal is connected after the
    // build, so announcements made while building do not reach mSignals.
    std::string Build(const std::string& params = R"(<multiple_params param="Slot 1"/><multiple_params param="Slot 2"/>)")
    {
        if (!mBuilder->BuildUI(mFolder.Write("modules_gui.xml", Skin(params)), "", true))
            return mBuilder->GetErrorText();
        auto* manager = dynamic_cast<ModuleManager*>(mBuilder->FindComponent("Modules"));
        TypedEntry entry;
        // A missing manager gives the same text as a missing signal. mManager is set only after
        // both were found, so it stays null when the build fails.
        if (!manager || !manager->GetSignal("ModuleChanged", entry))
            return "no signal";
        boost::any_cast<Signal<void(int, int)>*>(entry.mContent)->connect([this](int module, int shown) {
            mSignals.emplace_back(module, shown);
        });
        mManager = manager;
        return {};
    }
    SmartComponent& Module(const std::string& name) { return *mBuilder->FindComponent(name); }
    // Turns a stored value back into a choice by cutting 0 to 1 into four equal parts: 1/3 gives
    // 1.33 and so 1, 2/3 gives 2.67 and so 2. The value 1 would give 4, which the minimum brings
    // down to 3.
    int Index(int32_t id) { return std::min(static_cast<int>(4.0f * mBuilder->Find(id)->mValue), 3); }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    ModuleManager* mManager = nullptr;
    std::vector<std::pair<int, int>> mSignals;
};

TEST_F(ModuleManagerTest, ModulesSitInTheirSlotsAndTheOthersHide)
{
    ASSERT_EQ(Build(), "");
    EXPECT_EQ(mManager->GetShownModules(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Module("Osc").getX(), 0);
    EXPECT_TRUE(Module("Osc").isVisible());
    // Two slots share the width of 200, so the second starts at 100 although the skin puts Filter
    // at 0.
    EXPECT_EQ(Module("Filter").getX(), 100);
    EXPECT_TRUE(Module("Filter").isVisible());
    EXPECT_FALSE(Module("Spare").isVisible());
    EXPECT_TRUE(Module("Osc").isAlwaysOnTop());
    // The build's own announcements, the last once the whole interface exists.
    const std::vector<std::pair<int, int>> atTheEnd = {{0, 1}, {1, 1}, {2, 0}};
    mSignals.clear();
    // Run a second time by hand to get a full round: one pair for each module in module order,
    // with 1 for shown and 0 for hidden, whatever slot it is in.
    mManager->InitAfterAllGUILoaded(nullptr);
    EXPECT_EQ(mSignals, atTheEnd);

    // The modules keep their slots through a relayout.
    mManager->setSize(400, 60);
    // Half of the new width of 400.
    EXPECT_EQ(Module("Filter").getX(), 200);
}

TEST_F(ModuleManagerTest, AModuleChosenForAnotherSlotLeavesItsFirstSlot)
{
    ASSERT_EQ(Build(), "");
    mSignals.clear();
    mBuilder->mEdits.clear();
    // Slot 2 goes from Filter to Osc while Osc still sits in slot 1. Filter is announced as hidden
    // first, then Osc as shown. Osc gets no hidden announcement for leaving slot 1, since it stays
    // on screen.
    mBuilder->SetValue(2, kSlot1, Step(0));
    EXPECT_EQ(mSignals, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
    EXPECT_EQ(Index(kSlot0), 2) << "slot 1 emptied, and it reads back as empty";
    EXPECT_EQ(mManager->GetShownModules(), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(Module("Osc").getX(), 100);
    EXPECT_FALSE(Module("Filter").isVisible());
    // Three edits in all: begin, the value for slot 1, end. The test's own write to slot 2 is not
    // among them.
    ASSERT_EQ(mBuilder->mEdits.size(), 3u) << "a user's gesture on the emptied slot";
    EXPECT_EQ(mBuilder->mEdits[0].mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder->mEdits[1].mParamId, kSlot0);
    EXPECT_EQ(mBuilder->mEdits[2].mKind, FakeEdit::kEndEdit);

    // Back the other way: the module moves to slot 1 and stays there.
    mSignals.clear();
    // Slot 1 was empty before this write, so no module disappears and the only announcement is
    // Osc's.
    mBuilder->SetValue(2, kSlot0, Step(0));
    EXPECT_EQ(Index(kSlot1), 2);
    EXPECT_EQ(mManager->GetShownModules(), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Module("Osc").getX(), 0) << "the screen follows the parameters";
    EXPECT_TRUE(Module("Osc").isVisible());
    EXPECT_EQ(mSignals, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(ModuleManagerTest, AnEmptySlotHidesItsModuleAndAnIndexBeyondTheModulesIsIgnored)
{
    ASSERT_EQ(Build(), "");
    mSignals.clear();
    // 2/3 selects index 2, the empty one, so Filter goes and nothing takes its place.
    mBuilder->SetValue(2, kSlot1, Step(2));
    EXPECT_FALSE(Module("Filter").isVisible());
    EXPECT_EQ(mSignals.front(), (std::pair<int, int>{1, 0}));
    {
        // The capture lives for this one write. Step(3) is the value 1 and selects index 3, past
        // the last module; the manager logs an error and slot 1 keeps Osc.
        LogCapture log;
        mBuilder->SetValue(2, kSlot0, Step(3));
        EXPECT_TRUE(log.Contains("| parameters      | error  | ModuleManager.cpp:")) << log.All();
        EXPECT_TRUE(log.Contains(" [ Norvane::JuceNorvaneLib::ModuleManager::UpdateViewFromModel ] "
                                 "Module Manager - Incorrect index value"))
            << log.All();
    }
    EXPECT_EQ(mManager->GetShownModules(), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(Module("Osc").isVisible());
}

TEST_F(ModuleManagerTest, OneSlotIsNotEnough)
{
    // The skin still holds three modules and only the slot list is cut to one, so the refusal
    // comes from the number of slot parameters.
    EXPECT_NE(Build(R"(<multiple_params param="Slot 1"/>)").find(
                  "Module Manager - This component must contain at least two modules"),
              std::string::npos);
}

} // namespace
