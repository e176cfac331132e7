// The destination panel over two layers of eight slots: the rows of a
// destination (at most nb-src-max, the rest freed), slot allocation from the
// first empty row, the indicators, the updating guard, MIDI learn, the layer
// switch, the panel without an active cache, and the skin errors.
#include "RavelleSkinFixture.h"

#include "LogCapture.h"
#include "UITestKit.h"

#include "widgets/ButtonControlled.h"
#include "widgets/Combobox.h"
#include "widgets/Slider.h"

namespace {

using namespace Norvane::Test;
using Row = ModulationsDestPanel::SourceRow;

// Puts a panel, with four rows unless a test asks otherwise, over the two layers. Tests set slots
// through SetSlot or call the panel's named slots, then read the result from the slots held by the
// rows, the indicator signals and the edits recorded by the fake builder.
class PanelTest : public RavelleSkin {
  protected:
    // Gives one entry per row in row order, -1 for a row without a slot, so one comparison checks
    // both the slots shown and the place of the empty rows.
    std::vector<int32_t> ShownSlots(ModulationsDestPanel& panel)
    {
        std::vector<int32_t> slots;
        for (const Row& row : panel.GetRows())
            slots.push_back(row.mSlot);
        return slots;
    }
    // The indicator values last emitted, by destination.
    std::vector<int> WatchIndicators(ModulationsDestPanel& panel)
    {
        // -1 stands for "nothing heard since connecting", as opposed to the 0 of a dark indicator.
        // The handlers write to the member, so tests read mIndicators; the returned vector is a
        // copy that does not follow.
        mIndicators.assign(panel.GetIndicatorCount(), -1);
        for (size_t k = 0; k < panel.GetIndicatorCount(); ++k)
            Connect<void(int)>(panel, "IsModulationOnDestination_" + std::to_string(k),
                               [this, k](int on) { mIndicators[k] = on; });
        return mIndicators;
    }
    size_t SlotWrites() const
    {
        // Counts values set from the first id of layer one up, so on either layer. The begin and
        // end of an edit gesture are left out, as are parameters with lower ids.
        size_t count = 0;
        for (const FakeEdit& edit : mBuilder->mEdits)
            count += edit.mKind == FakeEdit::kSetValue && edit.mParamId >= kLayerOneFirst ? 1 : 0;
        return count;
    }

    std::vector<int> mIndicators;
};

TEST_F(PanelTest, RowsShowTheSlotsOfTheDestinationBoundToTheirParameters)
{
    SetSlot(2, 1, 2);
    SetSlot(5, 3, 2);
    SetSlot(6, 2, 4);
    ModulationsDestPanel* panel = BuildPanel();
    ASSERT_NE(panel, nullptr);
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 2);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{2, 5, -1, -1}));
    // This is the panel's own vector, not a copy, so the checks after later changes see the new
    // state without fetching it again.
    const std::vector<Row>& rows = panel->GetRows();
    // Row 1 holds slot 5, whose parameters start at 100 + 5 * 4 = 120: source 120, amount 122,
    // quantize 123. Both amount sliders are bound to 122.
    EXPECT_EQ(rows[1].mSource->GetParamIdFromIdx(0), static_cast<uint32_t>(Id(5, 0)));
    EXPECT_EQ(rows[1].mAmount->GetParamIdFromIdx(0), static_cast<uint32_t>(Id(5, 2)));
    EXPECT_EQ(rows[1].mAmountBis->GetParamIdFromIdx(0), static_cast<uint32_t>(Id(5, 2)));
    EXPECT_EQ(rows[1].mQuantize->GetParamIdFromIdx(0), static_cast<uint32_t>(Id(5, 3)));
    EXPECT_TRUE(rows[1].mAmount->isVisible());
    EXPECT_TRUE(rows[1].mAmountBis->isEnabled());
    // The empty rows keep their own parameter; only the first of them is offered.
    EXPECT_EQ(rows[2].mSource->GetParamIdFromIdx(0), static_cast<uint32_t>(kRowSource));
    EXPECT_TRUE(rows[2].mSource->isVisible());
    EXPECT_FALSE(rows[2].mAmount->isVisible());
    EXPECT_FALSE(rows[3].mSource->isVisible());
    EXPECT_FALSE(rows[3].mAmountBis->isEnabled());

    // Slot 2 moves to destination 4: the rows close up.
    SetSlot(2, 1, 4);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{5, -1, -1, -1}));
    // "ReloadFromDestIdx" -1 keeps the rows and offers the first empty one.
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", -1);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{5, -1, -1, -1}));
    EXPECT_TRUE(rows[1].mSource->isVisible());
    // The first destination is shown once the interface is built.
    Reset();
    // The slot is set before the panel is built and no reload is sent, so the panel has to choose
    // destination 1 by itself.
    SetSlot(7, 1, 1);
    panel = BuildPanel();
    EXPECT_EQ(panel->GetCurrentDestination(), 1);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{7, -1, -1, -1}));
}

TEST_F(PanelTest, SlotsBeyondTheRowsAreFreedWithAWarning)
{
    // Five slots target destination 2, with sources 1, 2, 4, 1 and 3, but there are four rows. The
    // rows fill in slot order, so slot 6 is left over.
    for (const int32_t slot : {0, 1, 3, 4, 6})
        SetSlot(slot, 1 + slot % 4, 2);
    ModulationsDestPanel* panel = BuildPanel(4);
    // The panel has shown only destination 1 so far, so nothing is freed yet. The capture must be
    // open before the reload, which logs the warning.
    LogCapture log;
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 2);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_FLOAT_EQ(Value(Id(6, 0)), 0.0f);
    EXPECT_FLOAT_EQ(Value(Id(6, 1)), 0.0f);
    EXPECT_TRUE(log.Contains("Cannot add another modulations sources on the panel which has reach is maximum of "
                             "available slot - delete slot on cache"));
    // The freed slot followed on the other layer too.
    EXPECT_FLOAT_EQ(Value(Id(6, 1, kLayerTwoFirst)), 0.0f);
}

TEST_F(PanelTest, TheFirstEmptyRowAllocatesAFreeSlot)
{
    SetSlot(0, 1, 3);
    ModulationsDestPanel* panel = BuildPanel();
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 3);
    ASSERT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, -1, -1, -1}));
    mBuilder->mEdits.clear();
    // Row 1 is the first empty row. Its click writes 0 to the source of slot 1 (id 104) and 3 / 5
    // = 0.6 to its destination (id 105); the slot then takes that row although it has no source
    // yet.
    panel->OnChildClicked(panel->GetRows()[1].mSource);
    // Slot 1 is the first free one: source "none", then destination 3 / 5.
    std::vector<std::pair<int32_t, float>> writes;
    for (const FakeEdit& edit : mBuilder->mEdits)
        if (edit.mKind == FakeEdit::kSetValue && edit.mParamId < kLayerTwoFirst)
            writes.emplace_back(edit.mParamId, edit.mValue);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(Id(1, 0), 0.0f));
    EXPECT_EQ(writes[1].first, Id(1, 1));
    EXPECT_FLOAT_EQ(writes[1].second, ItemValue(3, kDestinations.size()));
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, 1, -1, -1}));
    EXPECT_EQ(panel->GetPendingSlot(), -1);
}

TEST_F(PanelTest, NothingIsAllocatedWhenEverySlotIsUsed)
{
    // The destinations come out as 1, 2, 3, 4, 5, 1, 2, 3, so no slot is free and destination 2
    // has slots 1 and 6. Two rows stay empty: the click is refused for want of a slot, not of a
    // row.
    for (int32_t slot = 0; slot < 8; ++slot)
        SetSlot(slot, 1, 1 + slot % 5);
    ModulationsDestPanel* panel = BuildPanel();
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 2);
    const std::vector<int32_t> before = ShownSlots(*panel);
    mBuilder->mEdits.clear();
    const auto empty = std::find_if(panel->GetRows().begin(), panel->GetRows().end(),
                                    [](const Row& row) { return row.mSlot == -1; });
    ASSERT_NE(empty, panel->GetRows().end());
    panel->OnChildClicked(empty->mSource);
    EXPECT_EQ(panel->GetPendingSlot(), -1);
    EXPECT_EQ(SlotWrites(), 0u);
    EXPECT_EQ(ShownSlots(*panel), before);
}

TEST_F(PanelTest, IndicatorsCountOnlySlotsWithASource)
{
    ModulationsDestPanel* panel = BuildPanel();
    ASSERT_EQ(panel->GetIndicatorCount(), kDestinations.size());
    WatchIndicators(*panel);
    SetSlot(0, 0, 3); // no source: destination 3 stays dark, the slot still takes a row
    SetSlot(1, 2, 2);
    // The panel still shows destination 1, so the indicators do not depend on the destination
    // shown. A 0 instead of -1 proves that the dark ones were emitted too.
    EXPECT_EQ(mIndicators, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 3);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, -1, -1, -1}));
    SetSlot(1, 0, 0);
    EXPECT_EQ(mIndicators, (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(PanelTest, ThePanelsOwnWritesDoNotRedrawIt)
{
    for (const int32_t slot : {0, 1})
        SetSlot(slot, 1, 2);
    ModulationsDestPanel* panel = BuildPanel();
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 2);
    // Lets the panel's debug messages through; without it, the missing redraw message below would
    // prove nothing. The capture opens after the reload, so only later redraws count.
    ScopedLogThresholds thresholds("gui debug\n");
    LogCapture log;
    // Clearing writes the source and destination of slot 1, which the cache would report back to
    // the panel. The updating guard keeps that from causing a redraw, and ClearSlot empties the
    // row itself. The guard must be down again afterwards, or the outside change below would be
    // ignored too.
    panel->ClearSlot(1);
    EXPECT_FALSE(panel->IsUpdating());
    EXPECT_FALSE(log.Contains("ModulationsDestPanel - set destination idx"));
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, -1, -1, -1}));
    // A change from outside redraws it.
    SetSlot(1, 2, 2);
    EXPECT_TRUE(log.Contains("ModulationsDestPanel - set destination idx = 2"));
}

TEST_F(PanelTest, MidiLearnOpensEveryRow)
{
    // Slot 4 targets destination 1, which is shown from the start, so only row 0 is filled before
    // learn mode opens the others.
    SetSlot(4, 1, 1);
    ModulationsDestPanel* panel = BuildPanel();
    CallSlot<void(int)>(*panel, "MIDILearn_ModeChange", 1);
    for (const Row& row : panel->GetRows()) {
        EXPECT_TRUE(row.mSource->isVisible());
        EXPECT_TRUE(row.mAmount->isVisible());
        EXPECT_TRUE(row.mAmountBis->isEnabled());
        EXPECT_TRUE(row.mQuantize->isVisible());
    }
    CallSlot<void(int)>(*panel, "MIDILearn_ModeChange", 0);
    // Leaving learn mode closes what has no slot: row 0 keeps its amount, row 1 loses it, and row
    // 2 hides even its source box.
    EXPECT_TRUE(panel->GetRows()[0].mAmount->isVisible());
    EXPECT_FALSE(panel->GetRows()[1].mAmount->isVisible());
    EXPECT_FALSE(panel->GetRows()[2].mSource->isVisible());
}

TEST_F(PanelTest, TheLayerSwitchShowsTheOtherCache)
{
    ModulationsDestPanel* panel = BuildPanel();
    SetSlot(0, 1, 1);
    SetSlot(3, 2, 1, kLayerTwoFirst);
    // The layers are linked: writing layer two also wrote layer one.
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, 3, -1, -1}));
    CallSlot<void(int, int)>(*panel, "Parameter_NotifyIdx", 1, 1);
    ASSERT_EQ(mBuilder->mModulations->GetActiveCache(), mBuilder->mModulations->GetCaches()[1]);
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 1);
    // Through the links both layers hold the same slots, so slot numbers could not tell them
    // apart. The bound id can: 200 on layer two, 100 on layer one.
    EXPECT_EQ(panel->GetRows()[0].mSource->GetParamIdFromIdx(0), static_cast<uint32_t>(Id(0, 0, kLayerTwoFirst)));
}

TEST_F(PanelTest, WithoutAnActiveCacheThePanelIsEmptyAndWritesNothing)
{
    SetSlot(0, 1, 1);
    SetSlot(1, 2, 1);
    ModulationsDestPanel* panel = BuildPanel();
    WatchIndicators(*panel);
    // Index 0 with value -1 leaves no cache active. This call alone has to darken the indicators,
    // before any reload.
    CallSlot<void(int, int)>(*panel, "Parameter_NotifyIdx", 0, -1);
    ASSERT_EQ(mBuilder->mModulations->GetActiveCache(), nullptr);
    EXPECT_EQ(mIndicators, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    mBuilder->mEdits.clear();
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 1);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{-1, -1, -1, -1}));
    // Back on its own parameter, the box no longer controls the source of slot 0.
    EXPECT_EQ(panel->GetRows()[0].mSource->GetParamIdFromIdx(0), static_cast<uint32_t>(kRowSource));
    panel->OnChildClicked(panel->GetRows()[0].mSource);
    CallSlot<void(int)>(*panel, "MIDILearn_ModeChange", 0);
    EXPECT_EQ(SlotWrites(), 0u);
    // Back on: the rows come back.
    CallSlot<void(int, int)>(*panel, "Parameter_NotifyIdx", 0, 1);
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 1);
    // Nothing was written while no cache was active, so the slots kept their values and the same
    // two return.
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, 1, -1, -1}));
    EXPECT_EQ(mIndicators[1], 1);
}

TEST_F(PanelTest, APanelOutlivingItsModulationsEmptiesItsRows)
{
    // The interface's tree may keep the panel after the builder that owns the caches has gone.
    SetSlot(0, 1, 1);
    ModulationsDestPanel* panel = BuildPanel();
    ASSERT_EQ(ShownSlots(*panel), (std::vector<int32_t>{0, -1, -1, -1}));
    // Destroys the caches while the panel lives. The panel notices through its life watch, and the
    // three calls below have to work without touching the old object.
    mBuilder->mModulations.reset();
    mBuilder->mEdits.clear();
    CallSlot<void(int, int)>(*panel, "Parameter_NotifyIdx", 1, 1);
    CallSlot<void(int)>(*panel, "ReloadFromDestIdx", 1);
    panel->OnChildClicked(panel->GetRows()[0].mSource);
    EXPECT_EQ(ShownSlots(*panel), (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(SlotWrites(), 0u);
}

TEST_F(PanelTest, SkinErrorsNameTheirCause)
{
    // The missing piece reported is, in order, the shared layers, nb-src-max, the source box of
    // row 2, the amount of row 1 and the title.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<modulations-dest-panel title=\"Dest\" x=\"0\" y=\"0\" w=\"420\" h=\"90\" nb-src-max=\"1\">" + Rows(1) + "</modulations-dest-panel>",
         "Cannot use a ModulationsDestPanel widget Dest without defining a modulations on sharedcomponent"},
        {"<modulations-dest-panel title=\"Dest\">" + Rows(1) + "</modulations-dest-panel>",
         "Attribute (nb-src-max) required not defined"},
        {"<modulations-dest-panel title=\"Dest\" x=\"0\" y=\"0\" w=\"420\" h=\"90\" nb-src-max=\"2\">" + Rows(1) + "</modulations-dest-panel>",
         "The widget Dest should have a child called Dest_Src2"},
        {"<modulations-dest-panel title=\"Dest\" x=\"0\" y=\"0\" w=\"420\" h=\"90\" nb-src-max=\"1\"><combobox title=\"Dest_Src1\" x=\"0\" y=\"0\" w=\"90\" h=\"20\" param=\"Row Source\"/>"
         "</modulations-dest-panel>",
         "The widget Dest should have a child called Dest_Amount1"},
        {"<modulations-dest-panel x=\"0\" y=\"0\" w=\"420\" h=\"90\" nb-src-max=\"1\"/>", "Attribute (title) required not defined"},
    };
    // Only the first case is built without layers. The others get them, so that missing
    // modulations cannot hide the error under test.
    bool first = true;
    for (const auto& [components, message] : cases) {
        Reset();
        EXPECT_FALSE(Build(first ? "" : Layers(), components)) << components;
        EXPECT_NE(mBuilder->GetErrorText().find(message), std::string::npos) << mBuilder->GetErrorText();
        first = false;
    }
    // Rows without second amount and quantize switch are rows too.
    Reset();
    ASSERT_TRUE(Build(Layers(), "<modulations-dest-panel title=\"Dest\" x=\"0\" y=\"0\" w=\"420\" h=\"90\" nb-src-max=\"2\">" + Rows(2, false, false) +
                                    "</modulations-dest-panel>"))
        << mBuilder->GetErrorText();
    auto* panel = dynamic_cast<ModulationsDestPanel*>(mBuilder->FindComponent("Dest"));
    ASSERT_EQ(panel->GetRows().size(), 2u);
    // An optional control that the skin leaves out stays null, so code that walks the rows has to
    // test these two pointers.
    EXPECT_EQ(panel->GetRows()[0].mAmountBis, nullptr);
    EXPECT_EQ(panel->GetRows()[0].mQuantize, nullptr);
}

} // namespace
