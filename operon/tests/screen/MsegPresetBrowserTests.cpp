// The FM screen's envelope shape strip built from fixture skins over a
// temporary resources folder (Factory shapes) and data folder (User shapes):
// scrolling ten shapes through four slots, a click loading a shape into the
// block the target parameter names (none below block 0), the error popup of a
// failed load, and the strip's build errors.
#include "OperonSkinFixture.h"

#include "MsegPresetBrowser.h"

#include "Resources.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::MessagePopup;
using Norvane::Operon::MsegPresetBrowser;
namespace fs = std::filesystem;

constexpr int32_t kTarget = 1;
constexpr int32_t kLevel1 = 2, kRate1 = 3, kLevel2 = 4, kRate2 = 5;

// Creates missing folders and replaces a file that already exists, which the failed-load test
// relies on to spoil one shape. The temporary stream closes at the end of its statement, so the
// text is on disk before a strip is built.
void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The two values follow the order of the controlled parameters in a manager block, level then
// rate, and nb-params states the same count of two.
std::string Shape(const std::string& level, const std::string& rate)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<protection flag=\"Factory\"/>\n"
           "\t<size nb-params=\"2\"/>\n\t<param value=\"" +
           level + "\"/>\n\t<param value=\"" + rate + "\"/>\n</rootnode>\n";
}

// Shape files have to be written before BuildStrip is called, because the build compares the
// number of preset buttons with the presets found and fails when there are too few.
class MsegPresetBrowserTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        // The test's name goes into the path, so each test has its own Factory and User folders
        // and can't pick up another's shapes.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mPath = "msegshapes/" + test;
        mFactory = mResources.Root() + mPath + "/Factory/";
        mUser = Norvane::Resources::GetInstance().GetProductDataFolder() + mPath + "/User/";
        // Clears User shapes left by a run that ended before TearDown; a stray file would add to
        // the presets.
        fs::remove_all(mUser);
        AddParams();
    }
    void TearDown() override
    {
        // The path ends in a slash, so the first parent_path only strips that and gives
        // ".../User"; the second gives the test's own folder, which is removed whole.
        fs::remove_all(fs::path(mUser).parent_path().parent_path());
        OperonSkin::TearDown();
    }
    // The default target of 0.85 falls in the third of three items (0.85 x 3 = 2.55), "2", so
    // loads go to the second block. The four envelope values all differ, which makes a write to
    // the wrong parameter visible.
    void AddParams(float target = 0.85f)
    {
        mBuilder->AddDiscrete(kTarget, "Mseg Target", {"none", "1", "2"}, target);
        mBuilder->AddContinuous(kLevel1, "E1 Level", 0.1f);
        mBuilder->AddContinuous(kRate1, "E1 Rate", 0.2f);
        mBuilder->AddContinuous(kLevel2, "E2 Level", 0.3f);
        mBuilder->AddContinuous(kRate2, "E2 Rate", 0.4f);
    }
    void WriteShapes(int count)
    {
        // Every shape has its own pair of values: Shape2 holds level 0.15 and rate 0.8. Up to ten
        // shapes the names have one digit, so order by name and order by number agree.
        for (int i = 0; i < count; ++i)
            WriteFile(mFactory + "Shape" + std::to_string(i) + ".shape",
                      Shape(std::to_string(0.05 * (i + 1)), std::to_string(0.9 - 0.05 * i)));
    }
    // A strip of `buttons` preset buttons in `slots` slots; parts may be left out.
    std::string Strip(int buttons, int slots, bool left = true, bool right = true) const
    {
        std::string children;
        if (left)
            children += R"(<button title="Strip_ScrollLeft" x="0" y="0" w="20" h="30" text="&lt;"/>)";
        if (right)
            children += R"(<button title="Strip_ScrollRight" x="380" y="0" w="20" h="30" text="&gt;"/>)";
        // Slots are 88 wide at a pitch of 90, so the fourth ends at 378, just before the right
        // scroll button at 380; a fifth would overlap it.
        for (int i = 1; i <= slots; ++i)
            children += "<smartcomponent title=\"Strip_Slot" + std::to_string(i) + "\" x=\"" +
                        std::to_string(20 + 90 * (i - 1)) + "\" y=\"0\" w=\"88\" h=\"30\"/>";
        // The preset buttons are all declared at the same small place, so one found with a slot's
        // bounds was moved there by the strip.
        for (int i = 1; i <= buttons; ++i)
            children += "<button title=\"Strip_Preset" + std::to_string(i) +
                        "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" text=\"S" + std::to_string(i) + "\"/>";
        return R"(<msegpresetbrowser title="Strip" x="0" y="0" w="400" h="30" param="Mseg Target">)" + children +
               "</msegpresetbrowser>";
    }
    std::string Manager(const std::string& handler = "Strip") const
    {
        // The handler names the strip by its title, which is how the two are linked. The order of
        // the blocks matters: E1 is block 0 and E2 is block 1, one less than the target's text.
        return R"(<localpresetmanager title="Shapes" extension="shape" path=")" + mPath + "\" handler=\"" + handler +
               R"(">
              <controlled-block><controlled param="E1 Level"/><controlled param="E1 Rate"/></controlled-block>
              <controlled-block><controlled param="E2 Level"/><controlled param="E2 Rate"/></controlled-block>
            </localpresetmanager>)";
    }
    // Returns null after recording the build's error text, so callers must assert on the result
    // before using it. The popup element is always added because the strip won't build without it.
    MsegPresetBrowser* BuildStrip(int buttons, int slots)
    {
        if (!Build(Strip(buttons, slots) + kMessagePopupElement, Manager(), 400, 200)) {
            ADD_FAILURE() << mBuilder->GetErrorText();
            return nullptr;
        }
        return Component<MsegPresetBrowser>("Strip");
    }
    // A press and release on the button (unmapped, the release counts as over it).
    static void Click(UI::SmartComponent& button)
    {
        button.SetForceHover(true);
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        button.mouseDown(MakeMouseEvent(button, {2, 2}, left));
        button.mouseUp(MakeMouseEvent(button, {2, 2}));
    }
    // The preset numbers (from 1) shown, in slot order.
    static std::vector<int> Shown(MsegPresetBrowser& strip)
    {
        // Buttons are indexed from 0 but their titles count from 1, hence the added one; hidden
        // buttons are left out.
        std::vector<int> shown;
        for (size_t i = 0; i < strip.GetPresetButtonCount(); ++i)
            if (strip.GetPresetButton(i)->isVisible())
                shown.push_back(static_cast<int>(i) + 1);
        return shown;
    }

    // Must stay declared before mResourcesScope, which is initialised from its Root(). Members are
    // destroyed in reverse order, so the scope also ends before the folder object does.
    SkinFolder mResources{"mseg_resources"};
    ScopedResourcesFolder mResourcesScope{mResources.Root()};
    std::string mPath;
    std::string mFactory;
    std::string mUser;
};

TEST_F(MsegPresetBrowserTest, TenShapesScrollThroughFourSlots)
{
    WriteShapes(10);
    MsegPresetBrowser* strip = BuildStrip(10, 4);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetSlotCount(), 4u);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2, 3, 4}));
    UI::SmartComponent* left = strip->GetScrollButton(false);
    UI::SmartComponent* right = strip->GetScrollButton(true);
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(right->isEnabled());
    // Each shown button takes its slot's place.
    EXPECT_EQ(strip->GetPresetButton(1)->getBounds(), mBuilder->FindComponent("Strip_Slot2")->getBounds());
    // Ten presets in four slots leave 10 - 4 = 6 steps, so six clicks reach the end exactly.
    for (int click = 0; click < 6; ++click)
        Click(*right);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(strip->GetPresetButton(6)->getBounds(), mBuilder->FindComponent("Strip_Slot1")->getBounds());
    EXPECT_FALSE(right->isEnabled());
    EXPECT_TRUE(left->isEnabled());
    // Called directly to get past the disabled button: the strip itself must also stop at 6 and
    // not leave an empty slot.
    strip->ScrollRight();
    EXPECT_EQ(strip->GetFirstVisible(), 6u);
    Click(*left);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_TRUE(right->isEnabled());
}

TEST_F(MsegPresetBrowserTest, AsManySlotsAsShapesDisablesBothScrolls)
{
    WriteShapes(3);
    MsegPresetBrowser* strip = BuildStrip(3, 3);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(strip->GetScrollButton(false)->isEnabled());
    EXPECT_FALSE(strip->GetScrollButton(true)->isEnabled());
}

TEST_F(MsegPresetBrowserTest, AClickLoadsTheShapeIntoTheTargetBlock)
{
    WriteShapes(4);
    // User shapes (kept under the data folder) beyond the buttons are not shown.
    WriteFile(mUser + "Mine.shape", Shape("0.5", "0.5"));
    MsegPresetBrowser* strip = BuildStrip(4, 4);
    ASSERT_NE(strip, nullptr);
    int loaded = 0;
    Connect<void()>(*strip, "PresetLoaded", [&loaded] { ++loaded; });
    // Target "2": the second block.
    EXPECT_EQ(strip->GetTargetBlock(), 1);
    // Index 2 is Shape2, whose 0.15 and 0.8 are expected in the second block while the first keeps
    // its starting values.
    Click(*strip->GetPresetButton(2));
    EXPECT_EQ(loaded, 1);
    EXPECT_NEAR(Value(kLevel2), 0.15f, 1e-5f);
    EXPECT_NEAR(Value(kRate2), 0.8f, 1e-5f);
    EXPECT_NEAR(Value(kLevel1), 0.1f, 1e-6f);
    // The target follows its parameter; "none" loads nothing.
    mBuilder->SetValue(0, kTarget, 0.5f / 3.0f);
    EXPECT_EQ(strip->GetTargetBlock(), -1);
    Click(*strip->GetPresetButton(0));
    EXPECT_EQ(loaded, 1);
    EXPECT_NEAR(Value(kLevel1), 0.1f, 1e-6f);
    EXPECT_NEAR(Value(kLevel2), 0.15f, 1e-5f);
    mBuilder->SetValue(0, kTarget, 0.5f);
    EXPECT_EQ(strip->GetTargetBlock(), 0);
    Click(*strip->GetPresetButton(0));
    EXPECT_EQ(loaded, 2);
    EXPECT_NEAR(Value(kLevel1), 0.05f, 1e-5f);
    // The popup was never opened, so the click without a target counts as nothing to do and not as
    // a failed load.
    EXPECT_FALSE(dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"))->isVisible());
}

TEST_F(MsegPresetBrowserTest, AFailedLoadOpensTheErrorPopup)
{
    WriteShapes(2);
    // The stated size of 7 doesn't fit a block of two parameters. The file still counts as a
    // preset, so the strip builds with two buttons and the fault only shows when the shape is
    // loaded.
    WriteFile(mFactory + "Shape1.shape", "<rootnode><size nb-params=\"7\"/></rootnode>");
    MsegPresetBrowser* strip = BuildStrip(2, 2);
    ASSERT_NE(strip, nullptr);
    int loaded = 0;
    Connect<void()>(*strip, "PresetLoaded", [&loaded] { ++loaded; });
    Click(*strip->GetPresetButton(1));
    EXPECT_EQ(loaded, 0);
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetTitle()->GetText(), "Error");
    const std::string error = strip->GetLocalPresetManager()->GetLastErrorText();
    EXPECT_FALSE(error.empty());
    // The popup shows the manager's own error text unchanged, so the test compares the two and
    // doesn't fix the wording.
    EXPECT_EQ(popup->GetMessage()->GetText(), error);
    EXPECT_EQ(popup->GetButton(0)->GetText(), "Ok");
    EXPECT_TRUE(popup->GetButton(0)->isVisible());
    EXPECT_FALSE(popup->GetButton(1)->isVisible());
    EXPECT_FALSE(popup->GetButton(2)->isVisible());
    // Nothing of the block changed.
    EXPECT_NEAR(Value(kLevel2), 0.3f, 1e-6f);
    EXPECT_NEAR(Value(kRate2), 0.4f, 1e-6f);
}

TEST_F(MsegPresetBrowserTest, BuildErrors)
{
    // Written once for all rows, since the files stay on disk across Reset. Three shapes match
    // every row except the one with four buttons.
    WriteShapes(3);
    const struct {
        std::string mComponents;
        std::string mActions;
        std::string mError;
    } rows[] = {
        {Strip(3, 3, false, true), Manager(), "Mseg Preset Browser : No left scroll button defined"},
        {Strip(3, 3, true, false), Manager(), "Mseg Preset Browser : No right scroll button defined"},
        {Strip(3, 3), "", "Mseg Preset Browser : no manager linked."},
        {Strip(4, 3), Manager(), "Mseg Preset Browser : Number of buttons and presets don't match."},
        {Strip(3, 3) + "<smartcomponent title=\"Other\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>", Manager(),
         "Mandatory component MessagePopup not found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mError);
        Reset();
        AddParams();
        // The expected message decides whether the popup is added: only the row that expects it to
        // be missing is built without it, so the others can't fail for that reason.
        const bool withPopup = row.mError.find("MessagePopup") == std::string::npos;
        EXPECT_FALSE(Build(row.mComponents + (withPopup ? kMessagePopupElement : ""), row.mActions, 400, 200));
        EXPECT_NE(mBuilder->GetErrorText().find(row.mError), std::string::npos) << mBuilder->GetErrorText();
    }
}

} // namespace
