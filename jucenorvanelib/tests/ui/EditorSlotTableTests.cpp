// The named slots of the first editor widgets, as the gallery builds them:
// every name a skin may connect is registered on its widget with the
// argument list it is called with (two ints, one int or none).
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/CableManager.h"
#include "widgets/ComponentFlasher.h"
#include "widgets/CurveView.h"
#include "widgets/EnvelopeMixer.h"
#include "widgets/StepSequencer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Builds the gallery skin once, then looks up a table of widget, slot name and argument list,
// asking each widget for a slot callable with exactly those arguments. HasSlot turns the Args
// value of a row into the matching function signature. The widgets are first checked for their
// types, so the lookups that follow work on known objects.
enum class Args { kIntInt, kInt, kNone };

// Holds bare pointers, so the strings behind them must outlive the rows.
struct SlotRow {
    const char* mWidget;
    const char* mSlot;
    Args mArgs;
};

// The signature has to be a template argument, fixed at compile time, hence one branch for each
// value of Args. The result converts to false when no such slot is found.
bool HasSlot(Slots& slots, const std::string& name, Args args)
{
    switch (args) {
    case Args::kIntInt:
        return static_cast<bool>(SlotOf<void(int, int)>(slots, name));
    case Args::kInt:
        return static_cast<bool>(SlotOf<void(int)>(slots, name));
    case Args::kNone:
        return static_cast<bool>(SlotOf<void()>(slots, name));
    }
    return false;
}

TEST(EditorSlotTable, EveryFirstGroupSlotIsRegisteredWithItsArguments)
{
    StartGuiFramework();
    SkinFolder folder;
    const GallerySkin gallery = WriteGallerySkin(folder);
    SkinTestBuilder main;
    AddGalleryParameters(main);
    // The components only exist after a successful build, so a failure stops here and prints the
    // builder's own error text.
    ASSERT_TRUE(main.BuildUI(gallery.mMain, "", true)) << main.GetErrorText();

    std::vector<SlotRow> rows = {
        {"GalleryPatch", "SetInputMenuItemEnabled", Args::kIntInt},
        {"GalleryPatch", "SetInputSubMenuEnabled", Args::kIntInt},
        {"GalleryPatch", "SetOutputMenuItemEnabled", Args::kIntInt},
        {"GalleryPatch", "SetOutputSubMenuEnabled", Args::kIntInt},
        {"GalleryRangeZone_Child", "SetActive", Args::kInt},
        {"GalleryRangeZone_Child", "Undo", Args::kNone},
        {"GalleryRangeZone_Child", "Redo", Args::kNone},
        {"GallerySequencer", "SelectCurrentTool", Args::kInt},
        {"GallerySequencer", "EraseAll", Args::kNone},
        {"GallerySequencer", "Randomize", Args::kNone},
        {"GalleryDropFlash", "FlashComponents", Args::kNone},
        {"GalleryDropFlash", "FlashComponentsInt", Args::kInt},
    };
    // Filled completely before any c_str() is taken: a growing vector moves its strings and could
    // leave earlier pointers dangling. The two loops make eight names, from segment-1-hl to
    // segment-4-no-hl.
    std::vector<std::string> segmentSlots;
    for (int segment = 1; segment <= 4; ++segment)
        for (const char* form : {"-hl", "-no-hl"})
            segmentSlots.push_back("segment-" + std::to_string(segment) + form);
    for (const std::string& name : segmentSlots)
        rows.push_back({"GalleryEnvMixer", name.c_str(), Args::kNone});

    // ASSERT rather than EXPECT: the loop below dereferences what FindComponent returns for these
    // names.
    ASSERT_NE(dynamic_cast<CableManager*>(main.FindComponent("GalleryPatch")), nullptr);
    ASSERT_NE(dynamic_cast<CurveEditor*>(main.FindComponent("GalleryRangeZone_Child")), nullptr);
    ASSERT_NE(dynamic_cast<StepSequencer*>(main.FindComponent("GallerySequencer")), nullptr);
    ASSERT_NE(dynamic_cast<EnvelopeMixer*>(main.FindComponent("GalleryEnvMixer")), nullptr);
    // The flasher is an action and not a component, so it is found through FindAction and needs
    // its own branch in the loop.
    auto* flasher = dynamic_cast<ComponentFlasher*>(main.FindAction("GalleryDropFlash"));
    ASSERT_NE(flasher, nullptr);
    for (const SlotRow& row : rows) {
        Slots* slots = std::string(row.mWidget) == "GalleryDropFlash"
                           ? static_cast<Slots*>(flasher)
                           : static_cast<Slots*>(main.FindComponent(row.mWidget));
        EXPECT_TRUE(HasSlot(*slots, row.mSlot, row.mArgs)) << row.mWidget << " " << row.mSlot;
    }
}

} // namespace
