// The component list on a built skin: rows found by name, plain, Shift and
// Ctrl selections with their signals and colours, the keys, the clean
// buttons, the update slot and stacking the rows again.
#include "SkinTestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/SCList.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The tests call Click and HandleKey on the list itself, and read the outcome from mSignals, the
// selection getters and the rows.
class SCListTest : public ::testing::Test {
  protected:
    void SetUp() override { StartGuiFramework(); }
    void TearDown() override
    {
        // The builder, and the components it owns, go while the GUI framework still runs. Left to
        // the member destructor, they would go after TearDown, with the framework already stopped.
        mBuilder.reset();
        StopGuiFramework();
    }
    SCList* Build(int rows, const std::string& attributes)
    {
        std::string children;
        // Titles count from 1 and list indices from 0, so L_Item_3 is index 2 and lies at y 40.
        for (int n = 1; n <= rows; ++n) {
            const std::string row = "L_Item_" + std::to_string(n);
            children += "<smartcomponent title=\"" + row + "\" x=\"0\" y=\"" + std::to_string((n - 1) * 20) +
                        "\" w=\"200\" h=\"20\" bg-color=\"ff202830\"><button title=\"" + row +
                        "_Clean\" x=\"180\" y=\"2\" w=\"16\" h=\"16\"/></smartcomponent>";
        }
        // With 6 rows this adds L_Item_8 but no L_Item_7. A search that skipped over the gap would
        // count 7 rows.
        children += "<smartcomponent title=\"L_Item_" + std::to_string(rows + 2) + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="220" h="600">
  <sclist title="L" x="0" y="0" w="200" h=")" + std::to_string(rows * 20) + "\" " + attributes + ">" +
                                 children + R"(</sclist>
</components></rootnode>)";
        EXPECT_TRUE(mBuilder->BuildUI(mFolder.Write("list_gui.xml", skin), "", true)) << mBuilder->GetErrorText();
        auto* list = dynamic_cast<SCList*>(mBuilder->FindComponent("L"));
        // A null list is passed on to the caller, so the signals are connected only when the cast
        // has worked.
        if (list)
            for (const char* name : {"SCList_LastActive", "SCList_CleanItem"}) {
                TypedEntry entry;
                EXPECT_TRUE(list->GetSignal(name, entry));
                (*boost::any_cast<Signal<void(const std::string&, int)>*>(entry.mContent))
                    .connect([this, name = std::string(name)](const std::string& list, int i) {
                        // An entry reads like "SCList_LastActive L 1": signal, list title,
                        // zero-based index.
                        mSignals.push_back(name + " " + list + " " + std::to_string(i));
                    });
            }
        return list;
    }
    SmartComponent* Row(int n) { return mBuilder->FindComponent("L_Item_" + std::to_string(n)); }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    std::vector<std::string> mSignals;
};

const juce::ModifierKeys kPlain;
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);

TEST_F(SCListTest, ShiftRangeOrderAndColours)
{
    SCList* list = Build(6, "active-color=\"ff1abc9c\"");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRows().size(), 6u) << "the search stops at the first missing number";
    // The plain click makes index 1 the start of the range that the Shift click extends.
    list->Click(Row(2), kPlain);
    mSignals.clear();
    list->Click(Row(5), kShift);
    // Index 1 comes last although it was clicked first: the range adds 2, 3 and 4 before it, and
    // the last active row stays where the range began.
    EXPECT_EQ(list->GetSelectionOrder(), (std::vector<int32_t>{2, 3, 4, 1}));
    EXPECT_EQ(list->GetLastActive(), 1);
    EXPECT_EQ(mSignals, std::vector<std::string>{"SCList_LastActive L 1"});
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(Row(n)->mBgColour == juce::Colour(0xff1abc9c), n >= 2 && n <= 5) << n;

    // A plain click drops the range, so row 3 gets back the bg-color from its own element.
    list->Click(Row(6), kPlain);
    EXPECT_EQ(Row(3)->mBgColour, juce::Colour(0xff202830));
    mSignals.clear();
    list->Click(mBuilder->FindComponent("L_Item_4_Clean"), kPlain);
    // Comparing the whole vector also shows that the button sent no SCList_LastActive; the
    // selection stays on index 5.
    EXPECT_EQ(mSignals, std::vector<std::string>{"SCList_CleanItem L 3"});
    EXPECT_EQ(list->GetLastActive(), 5);
}

TEST_F(SCListTest, CtrlTogglesAndEmptySelection)
{
    SCList* list = Build(3, "allow-empty-selection=\"0\"");
    list->Click(Row(1), kPlain);
    list->Click(Row(1), kCtrl);
    EXPECT_EQ(list->GetLastActive(), 0) << "the only selected row stays";
    // Ctrl adds index 2 behind index 0. The second Ctrl click takes it out again, and index 0
    // becomes the last active row once more.
    list->Click(Row(3), kCtrl);
    EXPECT_EQ(list->GetSelectionOrder(), (std::vector<int32_t>{0, 2}));
    list->Click(Row(3), kCtrl);
    EXPECT_EQ(list->GetLastActive(), 0);

    mBuilder = std::make_unique<SkinTestBuilder>();
    mSignals.clear();
    list = Build(3, "allow-multiple-selection=\"0\"");
    list->Click(Row(1), kPlain);
    // Without multiple selection, Shift selects just the clicked row instead of the range 0 to 2.
    list->Click(Row(3), kShift);
    EXPECT_EQ(list->GetSelectionOrder(), std::vector<int32_t>{2});
}

TEST_F(SCListTest, KeysAndTheUpdateSlot)
{
    SCList* list = Build(25, "");
    list->UpdateLastActive(0);
    list->HandleKey(juce::KeyPress::upKey);
    EXPECT_EQ(list->GetLastActive(), 0);
    list->HandleKey(juce::KeyPress::pageDownKey);
    EXPECT_EQ(list->GetLastActive(), 3);
    // An index past the end is clamped to the last of the 25 rows, index 24. The arrow keys stop
    // at both ends without wrapping.
    list->UpdateLastActive(99);
    EXPECT_EQ(list->GetLastActive(), 24);
    list->HandleKey(juce::KeyPress::downKey);
    EXPECT_EQ(list->GetLastActive(), 24);
}

TEST_F(SCListTest, FitOnChildResizeStacksTheRows)
{
    SCList* list = Build(5, "fit-on-child-resize=\"1\"");
    // Row 3 starts at y 40 and now ends at 80, so row 4 moves from 60 to 80, row 5 from 80 to 100,
    // and the list grows from 100 to 120. The resize alone triggers this.
    Row(3)->setSize(200, 40);
    EXPECT_EQ(Row(4)->getY(), 80);
    EXPECT_EQ(Row(5)->getY(), 100);
    EXPECT_EQ(list->getHeight(), 120);
    // Index 9 lies outside the five rows and has to leave the layout as it is.
    EXPECT_NO_THROW(list->ReorganizeToFit(9));
    EXPECT_EQ(list->getHeight(), 120);
}

} // namespace
