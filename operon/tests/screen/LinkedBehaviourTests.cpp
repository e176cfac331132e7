// The linked behaviours: the unison x polyphony limit and its greyed-out
// choices, the pan bits of the data byte, the pseudo-disabled colours of a
// container's children, the hovered waveform item's value, and their build
// errors.
#include "OperonSkinFixture.h"

#include "LinkedBehaviours.h"

namespace {

using namespace Norvane::Test;
using Norvane::Operon::HoveredWaveformDisplay;
using Norvane::Operon::PanDisabler;
using Norvane::Operon::PseudoDisabler;
using Norvane::Operon::UnisonPolyConstrainer;

// The text of each item is its own index, "0" up to count - 1, so expected item numbers can be
// read straight from the list; a count of 0 gives an empty list.
std::vector<std::string> Numbers(int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::to_string(i));
    return items;
}

// The normalised value of item i of n.
float Item(int i, int n)
{
    // The half step aims at the middle of the item, so float rounding can't tip the value into a
    // neighbour: Item(3, 10) is 0.35, and 0.35 x 10 = 3.5 truncates to 3.
    return (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
}

// Holds one set of parameters which the tests' skins refer to by name. AddParameters stands apart
// from SetUp because the build-error test calls Reset between its skins and must declare the
// parameters again before each build.
class LinkedBehaviourTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParameters();
    }
    void AddParameters()
    {
        mBuilder->AddDiscrete(1, "Unison", {"Off", "On"});
        mBuilder->AddDiscrete(2, "UniVoices", Numbers(10));
        // Two items more than UniVoices, so indexes 10 and 11 lie past the last voice count, and a
        // value written as index / 9 lands on another item when read here.
        mBuilder->AddDiscrete(3, "Poly", Numbers(12));
        mBuilder->AddDiscrete(10, "OpSel", Numbers(8));
        mBuilder->AddData(11, "PanData", 1);
        // The pans take ids 12 to 17 and start at 0.5, which stands for neither state of a bit, so
        // a 0 or 1 read later must have been written by the behaviour.
        for (int i = 0; i < 6; ++i)
            mBuilder->AddContinuous(12 + i, "Pan" + std::to_string(i + 1), 0.5f);
        mBuilder->AddDiscrete(20, "Count", Numbers(5));
        mBuilder->AddDiscrete(21, "Wave", Numbers(6));
        mBuilder->AddContinuous(22, "Smooth");
    }
    std::string Disabled()
    {
        // One character per item, item 0 first, so a whole set of flags compares as a single
        // string.
        std::string text;
        for (int j = 0; j < 10; ++j)
            text += mDisabled[static_cast<size_t>(j)] ? "x" : ".";
        return text;
    }
    std::array<int, 10> mDisabled{};
};

TEST_F(LinkedBehaviourTest, UnisonTimesPolyphonyStaysWithin32Voices)
{
    ASSERT_TRUE(Build("", "<unisonpolyconstrainer title=\"Voices\">" + Params({"Unison", "UniVoices", "Poly"}) +
                              "</unisonpolyconstrainer>"))
        << mBuilder->GetErrorText();
    auto* constrainer = Action<UnisonPolyConstrainer>("Voices");
    // Keeps the last flag sent for each item; at() throws on an item outside 0..9 instead of
    // writing past the array.
    Connect<void(int, int)>(*constrainer, "DisableItem",
                            [this](int item, int disabled) { mDisabled.at(static_cast<size_t>(item)) = disabled; });
    mBuilder->SetValue(0, 2, Item(3, 10)); // 4 voices
    mBuilder->SetValue(0, 3, Item(8, 12)); // 16
    // The limit is not in force until unison is switched on below, so 4 x 16 = 64 voices pass
    // uncut here.
    EXPECT_EQ(constrainer->GetPolyphony(), 16);
    // The limit writes index / 9 (a list of ten); this list has twelve,
    // so the value reads back as another count and must not start it again.
    mBuilder->SetValue(0, 1, 1.0f);
    // 32 / 4 leaves a polyphony of 8, which is item 7; items 8 and 9 (16 and 32) would go over and
    // are greyed.
    EXPECT_EQ(constrainer->GetPolyphony(), 8);
    // On the twelve-item list 7/9 falls in item 9 (0.778 x 12 = 9.33), which counts as 32 voices
    // and would be over the limit again.
    EXPECT_FLOAT_EQ(Value(3), 7.0f / 9.0f);
    EXPECT_EQ(Disabled(), "........xx");

    // 16 unison voices are written back as 4.
    mBuilder->SetValue(0, 2, Item(8, 10));
    // The parameter that was changed gives way: polyphony stays at 8, so unison drops to 32 / 8 =
    // 4, which is item 3, written as 3/9.
    EXPECT_EQ(constrainer->GetUnisonVoices(), 4);
    EXPECT_FLOAT_EQ(Value(2), 1.0f / 3.0f);

    // 2 voices allow 16: only item 9 is greyed, and 32 comes down to 16.
    mBuilder->SetValue(0, 2, Item(1, 10));
    EXPECT_EQ(Disabled(), ".........x");
    mBuilder->SetValue(0, 3, Item(9, 12));
    EXPECT_EQ(constrainer->GetPolyphony(), 16);
    EXPECT_FLOAT_EQ(Value(3), 8.0f / 9.0f);
    // Indexes above 9 read as 9 (32 voices), whatever the list's length.
    mBuilder->SetValue(0, 3, Item(11, 12));
    EXPECT_EQ(constrainer->GetPolyphony(), 16);
    EXPECT_EQ(UnisonPolyConstrainer::Voices(11), 32);
    // Switching unison off applies the limit once more; later polyphony changes pass.
    mBuilder->SetValue(0, 1, 0.0f);
    EXPECT_EQ(Disabled(), ".........x");
    mBuilder->SetValue(0, 3, Item(9, 12));
    // 2 x 32 = 64 voices now pass, though item 9 was still greyed after the switch.
    EXPECT_EQ(constrainer->GetPolyphony(), 32);
}

TEST_F(LinkedBehaviourTest, ThePanBitsOfTheDataByteGoToTheOperatorsAndTheSelectedOne)
{
    // The byte must be set before Build, because the behaviour takes its first bits while it is
    // being constructed.
    const uint8_t initial = 0x02;
    mBuilder->SetData(0, 11, &initial, 1);
    std::vector<std::string> names{"OpSel", "PanData"};
    for (int i = 1; i <= 6; ++i)
        names.push_back("Pan" + std::to_string(i));
    ASSERT_TRUE(Build("", "<pandisabler title=\"Pan\">" + Params(names) + "</pandisabler>"))
        << mBuilder->GetErrorText();
    auto* pan = Action<PanDisabler>("Pan");
    // Read once at construction.
    EXPECT_EQ(Value(12), 1.0f);
    // The pan value is the inverse of its bit, and bit 0 belongs to operator 1: in 0x02 bit 0 is
    // clear, giving Pan1 = 1, and bit 1 is set, giving Pan2 = 0.
    EXPECT_EQ(Value(13), 0.0f);
    std::vector<int> signals;
    Connect<void(int)>(*pan, "EnablePan", [&](int enabled) { signals.push_back(enabled); });

    mBuilder->SetValue(0, 10, Item(3, 8));
    const uint8_t byte = 0x05;
    mBuilder->SetData(0, 11, &byte, 1);
    // EnablePan carries the selected operator's bit as it is, not inverted. Operator 3 reads bit
    // 2: clear in 0x02 when it is selected, then set when 0x05 arrives.
    EXPECT_EQ(signals, (std::vector<int>{0, 1}));
    const float expected[] = {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Value(12 + i), expected[i]) << i;
    EXPECT_FALSE(mBuilder->mEdits.back().mFlag);

    // Operators outside 1..6 have no pan; empty data leaves the bits alone.
    for (int outside : {0, 7}) {
        mBuilder->SetValue(0, 10, Item(outside, 8));
        EXPECT_EQ(signals.back(), 0) << outside;
    }
    mBuilder->SetData(0, 11, nullptr, 0);
    mBuilder->SetValue(0, 10, Item(1, 8));
    // Bit 0 of the earlier 0x05 is still held, so operator 1 reads as set after the empty data.
    EXPECT_EQ(signals.back(), 1);
    EXPECT_TRUE(pan->GetBits()[0]);
}

TEST_F(LinkedBehaviourTest, PseudoDisabledChildrenTakeTheirDisableColour)
{
    std::string children;
    // Each row gets a disable colour of its own (Row2 has 80202020), so a row painted with another
    // row's colour shows up as "?" below.
    for (int i = 0; i < 5; ++i)
        children += "<smartcomponent title=\"Row" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string(i * 20) +
                    "\" w=\"100\" h=\"20\" disable-color=\"80" + std::to_string(i) + "0" + std::to_string(i) + "0" +
                    std::to_string(i) + "0\"/>";
    ASSERT_TRUE(
        Build("<smartcomponent title=\"Box\" x=\"0\" y=\"0\" w=\"100\" h=\"100\">" + children + "</smartcomponent>",
              "<pseudodisabler title=\"Dim\" container=\"Box\" param=\"Count\"/>"))
        << mBuilder->GetErrorText();
    const auto look = [&] {
        std::string text;
        for (int i = 0; i < 5; ++i) {
            UI::SmartComponent* row = mBuilder->FindComponent("Row" + std::to_string(i));
            text += row->mForegroundColour == juce::Colour(0x00ffffffu) ? "e"
                    : row->mForegroundColour == row->mDisableColour     ? "d"
                                                                        : "?";
        }
        return text;
    };
    mBuilder->SetValue(0, 20, Item(0, 5));
    // Item n leaves the first n + 2 children enabled: item 0 keeps two rows, item 2 keeps four,
    // and item 4 would keep six but there are only five.
    EXPECT_EQ(look(), "eeddd");
    mBuilder->SetValue(0, 20, Item(2, 5));
    // Row2 and Row3 were dimmed a step earlier, so this also checks that the enabled colour comes
    // back.
    EXPECT_EQ(look(), "eeeed");
    mBuilder->SetValue(0, 20, Item(4, 5));
    EXPECT_EQ(look(), "eeeee");
}

TEST_F(LinkedBehaviourTest, TheHoveredItemSetsItsNumberOverTheItemCount)
{
    std::string items;
    for (int i = 1; i <= 5; ++i)
        items += "<smartcomponent title=\"Pop_Item" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string(i * 20) +
                 "\" w=\"100\" h=\"20\"/>";
    ASSERT_TRUE(
        Build("<smartcomponent title=\"Pop\" x=\"0\" y=\"0\" w=\"100\" h=\"140\">" + items + "</smartcomponent>",
              "<hoveredwaveformdisplay title=\"Hover\" popup=\"Pop\" param=\"Wave\"/>"))
        << mBuilder->GetErrorText();
    auto* hover = Action<HoveredWaveformDisplay>("Hover");
    ASSERT_EQ(hover->GetItemCount(), 5u);
    UI::SmartComponent* third = mBuilder->FindComponent("Pop_Item3");
    hover->onSmartComponentMouseEnter(third, MakeMouseEvent(*third, {5, 5}));
    // Item 3 of 5 gives 3/5. The divisor is the number of popup items, not the six items of Wave,
    // where 0.6 falls in item 3 (0.6 x 6 = 3.6).
    EXPECT_FLOAT_EQ(Value(21), 0.6f);
    hover->onSmartComponentMouseExit(third, MakeMouseEvent(*third, {5, 5}));
    EXPECT_FLOAT_EQ(Value(21), 0.0f);
    hover->onSmartComponentMouseEnter(third, MakeMouseEvent(*third, {5, 5}));
    // Hiding the item while it is hovered must clear the value as well, without a mouse exit being
    // sent.
    third->setVisible(false);
    EXPECT_FLOAT_EQ(Value(21), 0.0f);
    EXPECT_FALSE(third->isVisible());
    // A name that doesn't end in a number gives 0, and a number above the item count is held at 1
    // (9/5 would be 1.8).
    EXPECT_FLOAT_EQ(hover->ValueOf("Pop_ItemX"), 0.0f);
    EXPECT_FLOAT_EQ(hover->ValueOf("Pop_Item9"), 1.0f);
    EXPECT_FLOAT_EQ(hover->ValueOf("Pop_Item5"), 1.0f);
}

TEST_F(LinkedBehaviourTest, BadSkinsAreRefusedWithTheirMessages)
{
    const std::string box = R"(<smartcomponent title="Box" x="0" y="0" w="100" h="100"/>)";
    const struct {
        std::string mAction;
        const char* mError;
    } cases[] = {
        {"<pseudodisabler title=\"Dim\" container=\"Box\" param=\"Smooth\"/>",
         "Param set for PseudoDisabler is not discrete"},
        {"<pseudodisabler title=\"Dim\" param=\"Count\"/>", "Attribute (container) required not defined"},
        {"<pseudodisabler title=\"Dim\" container=\"Nope\" param=\"Count\"/>", "Invalid container for pseudo-disabler"},
        {"<hoveredwaveformdisplay title=\"Hover\" popup=\"Box\" param=\"Smooth\"/>",
         "Param set for HoveredWaveformDisplay is not discrete"},
        {"<hoveredwaveformdisplay title=\"Hover\" param=\"Wave\"/>", "Attribute (popup) required not defined"},
    };
    for (const auto& c : cases) {
        // Every row starts again from a fresh builder and its own parameters, so one row's error
        // can't satisfy the next.
        Reset();
        AddParameters();
        EXPECT_FALSE(Build(box, c.mAction)) << c.mError;
        // A substring search, so the message may stand among other text.
        EXPECT_NE(mBuilder->GetErrorText().find(c.mError), std::string::npos) << mBuilder->GetErrorText();
    }
}

} // namespace
