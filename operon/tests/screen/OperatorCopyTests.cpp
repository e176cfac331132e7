// Operator copy and paste: the two-click copy and paste with its flags,
// texts and signals, the group paste, "PasteDone" with nothing selected,
// indices and group bits out of range, the icon's status colours, the flash
// of three cycles of 26 ticks, and the build errors.
#include "OperonSkinFixture.h"

#include "OperatorCopy.h"

namespace {

using namespace Norvane::Test;
using Norvane::Operon::OperatorCopyIcon;
using Norvane::Operon::OperatorCopySelector;

// Ids 10 to 15 are the flags and 20 to 25 the group bits; both ranges count from zero while the
// titles and the icons' index count from one.
constexpr int32_t kSelected = 1;
constexpr int32_t kFlag = 10;  // kFlag + i: icon i + 1
constexpr int32_t kGroup = 20; // kGroup + i: operator i + 1

const char* const kIconLook = R"(default-color="ff909090" selected-color="ffffffff" active-color="ff20ff20"
    default-circle-color="ff303030" active-circle-color="ff41a141")";

// The icons stand 40 pixels apart and are 36 wide, so they do not overlap. The titles Copy1 to
// Copy6 are what SelectorNode refers to.
std::string Icons(int count = 6)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "<operatorcopyicon title=\"Copy" + std::to_string(i) + "\" x=\"" + std::to_string(i * 40) +
                "\" y=\"0\" w=\"36\" h=\"36\" index=\"" + std::to_string(i) + "\" " + kIconLook + "/>";
    return text;
}

// The order of the parameters matters: "Sel" is at position 0, the flags at 1 to 6 and the group
// bits at 7 to 12. Anything in extraParams therefore starts at position 13, past the last group
// bit.
std::string SelectorNode(const std::string& extraParams = {}, const std::string& extraChildren = {})
{
    std::vector<std::string> params{"Sel"};
    for (int i = 1; i <= 6; ++i)
        params.push_back("Flag" + std::to_string(i));
    for (int i = 1; i <= 6; ++i)
        params.push_back("Group" + std::to_string(i));
    std::string children;
    for (int i = 1; i <= 6; ++i)
        children += "<component name=\"Copy" + std::to_string(i) + "\"/>";
    return R"(<operatorcopyselector title="Copier" nb-operators="6" copy-text="COPY" copied-text="COPIED"
        paste-text="PASTE">)" +
           Params(params) + extraParams + children + extraChildren + "</operatorcopyselector>";
}

class OperatorCopyTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParameters();
    }
    // Kept apart from SetUp because a test that calls Reset gets a builder without parameters and
    // has to add them again.
    void AddParameters()
    {
        // Item 0 stands for no selection, so with seven items operator n reads back as n/6.
        mBuilder->AddDiscrete(kSelected, "Sel", {"-", "1", "2", "3", "4", "5", "6"});
        for (int i = 0; i < 6; ++i) {
            mBuilder->AddContinuous(kFlag + i, "Flag" + std::to_string(i + 1));
            mBuilder->AddContinuous(kGroup + i, "Group" + std::to_string(i + 1));
        }
        // The default selector node does not use this one; a single test passes it as an extra
        // parameter.
        mBuilder->AddContinuous(40, "Extra");
    }
    // The signals are connected after the build, so mSignals holds just what the clicks of a test
    // cause, in the order it was emitted.
    void BuildCopier()
    {
        ASSERT_TRUE(Build(Icons(), SelectorNode())) << mBuilder->GetErrorText();
        mCopier = Action<OperatorCopySelector>("Copier");
        ASSERT_NE(mCopier, nullptr);
        Connect<void()>(*mCopier, "TrigCopy", [this] { mSignals.push_back("copy"); });
        Connect<void()>(*mCopier, "TrigPaste", [this] { mSignals.push_back("paste"); });
    }
    OperatorCopyIcon* Icon(int i) { return Component<OperatorCopyIcon>("Copy" + std::to_string(i)); }
    // A full click is a press and a release at the same spot inside the icon; the press carries
    // the left button.
    void Click(int i)
    {
        Icon(i)->mouseDown(
            MakeMouseEvent(*Icon(i), {5, 5}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
        Icon(i)->mouseUp(MakeMouseEvent(*Icon(i), {5, 5}));
    }
    // One digit per operator, operator 1 on the left: "010000" means that only Flag2 is above one
    // half.
    std::string Flags()
    {
        std::string text;
        for (int i = 0; i < 6; ++i)
            text += Value(kFlag + i) > 0.5f ? "1" : "0";
        return text;
    }
    std::string Flashing()
    {
        std::string text;
        for (int i = 1; i <= 6; ++i)
            text += Icon(i)->mAnimating ? "*" : ".";
        return text;
    }
    std::string Texts()
    {
        std::string text;
        for (int i = 1; i <= 6; ++i)
            text += (i > 1 ? " " : "") + Icon(i)->GetText();
        return text;
    }
    // The flag is lowered before the tick, so that the tick runs on a flash already stopped. Tests
    // call this between steps so that Flashing() then shows just the flashes started since.
    void StopFlashes()
    {
        for (int i = 1; i <= 6; ++i)
            Icon(i)->mAnimating = false, Icon(i)->FlashTick();
    }

    OperatorCopySelector* mCopier = nullptr;
    std::vector<std::string> mSignals;
};

TEST_F(OperatorCopyTest, TwoClicksCopyAndPasteWithFlagsTextsAndSignals)
{
    BuildCopier();
    // The build must have registered the selector with each icon named in its component children;
    // the clicks reach it by that route.
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(Icon(i)->HasListener(mCopier)) << i;
    EXPECT_EQ(Texts(), "COPY COPY COPY COPY COPY COPY");
    Click(2);
    EXPECT_EQ(Flags(), "010000");
    // Operator 2 is item 2 of seven, hence 2/6.
    EXPECT_FLOAT_EQ(Value(kSelected), 2.0f / 6.0f);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"copy"}));
    EXPECT_EQ(mCopier->GetState(), 1);
    EXPECT_EQ(Flashing(), ".*....");
    EXPECT_EQ(Texts(), "PASTE COPIED PASTE PASTE PASTE PASTE");
    StopFlashes();

    // The second click only marks the target and emits "paste". The flag stays up until PasteDone
    // arrives, because the receiver needs it to know where to paste.
    Click(5);
    EXPECT_EQ(Flags(), "000010");
    EXPECT_EQ(mSignals, (std::vector<std::string>{"copy", "paste"}));
    // PasteDone flashes the icon whose flag was up, then lowers the flags, clears the selection
    // and returns to state 0, which brings the COPY texts back.
    CallSlot<void()>(*mCopier, "PasteDone");
    EXPECT_EQ(Flashing(), "....*.");
    EXPECT_EQ(Flags(), "000000");
    EXPECT_FLOAT_EQ(Value(kSelected), 0.0f);
    EXPECT_EQ(mCopier->GetState(), 0);
    EXPECT_EQ(Texts(), "COPY COPY COPY COPY COPY COPY");
    // Every write of the selector is notified.
    for (const FakeEdit& edit : mBuilder->mEdits)
        EXPECT_TRUE(edit.mFlag);
}

TEST_F(OperatorCopyTest, AGroupPastesAndFlashesTogether)
{
    BuildCopier();
    // Operators count from one and ids from zero, so operators 1, 3 and 4 are ids 20, 22 and 23.
    for (int op : {1, 3, 4})
        mBuilder->SetValue(0, kGroup + op - 1, 1.0f);
    EXPECT_EQ(mCopier->GetGroupMask(), (std::vector<bool>{true, false, true, true, false, false}));
    // The source lies outside the group, and copying it raises its own flag alone.
    Click(6);
    EXPECT_EQ(Flags(), "000001");
    StopFlashes();
    // Operator 3 belongs to the group, so pasting on it raises the flags of 1, 3 and 4 together,
    // and PasteDone then flashes the same three.
    Click(3);
    EXPECT_EQ(Flags(), "101100");
    CallSlot<void()>(*mCopier, "PasteDone");
    EXPECT_EQ(Flashing(), "*.**..");
    // A target outside the group pastes alone.
    StopFlashes();
    // PasteDone has ended the previous round, so this click is a copy again and the click on 5 is
    // its paste. The source being a group member does not widen the paste.
    Click(1);
    StopFlashes();
    Click(5);
    EXPECT_EQ(Flags(), "000010");
}

TEST_F(OperatorCopyTest, PasteDoneWithoutSelectionAndOutOfRangeInputsChangeNothingElse)
{
    Reset();
    AddParameters();
    // The stray icon has index 9 where the selector knows six operators, and "Extra" lands behind
    // the last group bit. The build accepts both; the checks below show that neither has an
    // effect.
    ASSERT_TRUE(Build(Icons() + R"(<operatorcopyicon title="Stray" x="0" y="40" w="36" h="36" index="9"/>)",
                      SelectorNode(Params({"Extra"}), "<component name=\"Stray\"/>")))
        << mBuilder->GetErrorText();
    mCopier = Action<OperatorCopySelector>("Copier");
    mBuilder->SetValue(0, kGroup, 1.0f);
    mBuilder->SetValue(0, 40, 1.0f); // position 13: no group bit
    EXPECT_EQ(mCopier->GetGroupMask(), (std::vector<bool>{true, false, false, false, false, false}));

    // Nothing has been copied, so there is no target to flash and the state stays 0.
    CallSlot<void()>(*mCopier, "PasteDone");
    EXPECT_EQ(mCopier->GetState(), 0);
    EXPECT_EQ(Flags(), "000000");
    EXPECT_EQ(Flashing(), "......");

    // The count is taken after the writes above, so a difference could only come from the click on
    // the stray icon.
    const size_t edits = mBuilder->mEdits.size();
    // The listener method is called directly, which hands the selector an icon with an index it
    // has no flag for.
    mCopier->onSmartComponentClicked(Component<OperatorCopyIcon>("Stray"),
                                     MakeMouseEvent(*Component<OperatorCopyIcon>("Stray"), {5, 5}));
    EXPECT_EQ(mBuilder->mEdits.size(), edits);
    EXPECT_EQ(mCopier->GetState(), 0);
}

TEST_F(OperatorCopyTest, IconColoursByStatusAndAFlashOfThreeCyclesOf26Ticks)
{
    BuildCopier();
    OperatorCopyIcon* icon = Icon(2);
    // The circle colour for status 1 and 3 is the active one with each colour channel divided by
    // 1.3 and cut to a whole number: 0x41 is 65 and gives 50, 0xa1 is 161 and gives 123. Alpha
    // stays at 0xff.
    const juce::Colour darker(static_cast<juce::uint8>(0x41 / 1.3f), static_cast<juce::uint8>(0xa1 / 1.3f),
                              static_cast<juce::uint8>(0x41 / 1.3f), static_cast<juce::uint8>(0xff));
    EXPECT_EQ(icon->mActiveCircle, darker);
    EXPECT_EQ(icon->mSelectedCircle, darker);
    // Statuses 0 and 2 look the same, 1 takes the selected text colour, 3 the active one, and the
    // unknown status 7 leaves both colours fully transparent.
    const struct {
        int mStatus;
        juce::Colour mText;
        juce::Colour mCircle;
    } looks[] = {{0, juce::Colour(0xff909090), juce::Colour(0xff303030)},
                 {1, juce::Colour(0xffffffff), darker},
                 {2, juce::Colour(0xff909090), juce::Colour(0xff303030)},
                 {3, juce::Colour(0xff20ff20), darker},
                 {7, juce::Colour(0), juce::Colour(0)}};
    for (const auto& look : looks) {
        // The slot's first argument counts icons from zero, so 1 addresses the icon with index 2.
        CallSlot<void(int, int)>(*icon, "UpdateStatus", 1, look.mStatus);
        EXPECT_EQ(icon->mTextColour, look.mText) << look.mStatus;
        EXPECT_EQ(icon->mCurrentCircle, look.mCircle) << look.mStatus;
    }
    CallSlot<void(int, int)>(*icon, "UpdateStatus", 4, 3); // another icon's
    // The loop ended on status 7, and the update meant for icon 5 must not change that.
    EXPECT_EQ(icon->mStatus, 7);

    // Back to status 0, so that the flash runs from the default colours and has them to return to.
    CallSlot<void(int, int)>(*icon, "UpdateStatus", 1, 0);
    icon->StartFlash();
    EXPECT_EQ(icon->FlashInterval(), 20);
    int ticks = 0;
    // The limit of 1000 ticks lets the test fail rather than hang if the flash never ends.
    while (icon->IsFlashing() && ticks < 1000) {
        icon->FlashTick();
        ++ticks;
        // Tick 13 is half way through the first cycle of 26; there the text has gone 48 percent of
        // the way from the default to the active colour.
        if (ticks == 13) {
            EXPECT_EQ(icon->mTextColour, juce::Colour(0xff909090).interpolatedWith(juce::Colour(0xff20ff20), 0.48f));
        }
    }
    // Three cycles of 26 ticks are 78, and afterwards the text and the circle must be back at the
    // default colours.
    EXPECT_EQ(ticks, 78);
    EXPECT_EQ(icon->mTextColour, juce::Colour(0xff909090));
    EXPECT_EQ(icon->mPaintedCircle, juce::Colour(0xff303030));
    EXPECT_FALSE(icon->mAnimating);
}

TEST_F(OperatorCopyTest, ComponentsThatAreMissingOrNoIconsAreRefused)
{
    const struct {
        std::string mChild;
        const char* mError;
    } cases[] = {
        {"<component name=\"Nowhere\"/>", "[Operator Copy Selector] Component Nowhere does not exist."},
        {"<component name=\"Plain\"/>", "[Operator Copy Selector] Component Plain is not an OperatorCopyIcon."},
    };
    // Each case starts from a new builder, so the error text can only come from that case's build.
    for (const auto& c : cases) {
        Reset();
        AddParameters();
        // The six icons are valid in both cases and "Plain" exists as a component of another type,
        // so the extra child alone decides which error is raised.
        EXPECT_FALSE(Build(Icons() + R"(<smartcomponent title="Plain" x="0" y="0" w="10" h="10"/>)",
                           SelectorNode({}, c.mChild)));
        EXPECT_NE(mBuilder->GetErrorText().find(c.mError), std::string::npos) << mBuilder->GetErrorText();
    }
}

} // namespace
