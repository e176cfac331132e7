// The partial picker on a built skin over fake parameters: the active partial
// and the selection flags at start and after clicks, the looks (active,
// selected, hovered, disabled by mute or solo) in image and colour modes and
// with the items' own colours, the blink, the creation errors, and the colour
// looks painted and kept as a snapshot. The partial pictures are written here.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/PartialSelector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Builds a whole skin around one partial selector and checks the fake parameter values it writes
// and the looks of its twelve item components. AddParameters must run before Build, which binds
// parameters by consecutive ids and returns null when the skin is refused, with the reason in
// mLastError. Clicks, slots or SetValue then drive the selector, and the results come back through
// SelectedFlags, Picture, mStatus, the item colours and, in two tests, a painted snapshot.
// Partials count from 0 in the code, while titles, parameter names and picture files count from 1.
constexpr int kPartials = 12;
// The ids run on without gaps: 200 active, 201 to 212 selection, 213 to 224 mute, 225 to 236 solo.
// Build relies on that, as it adds parameters by counting up from the first.
constexpr int32_t kActiveId = 200;
constexpr int32_t kSelectionId = 201;
constexpr int32_t kMuteId = 213;
constexpr int32_t kSoloId = 225;

const juce::ModifierKeys kPlain;
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);

// The looks' pictures of each partial, "<folder>/<n><suffix>.png", one colour
// per look, 30 x 24 pixels.
const std::map<std::string, juce::Colour> kLookPictures = {{"_off", juce::Colour(0xff34495e)},
                                                           {"_sel", juce::Colour(0xff2e86c1)},
                                                           {"_dis", juce::Colour(0xff202020)},
                                                           {"_on", juce::Colour(0xff1abc9c)}};

void WritePartialPictures(const PictureTree& tree, const std::string& folder, int partials)
{
    // Files count from 1, so partial 0 uses 1_off.png and its siblings; twelve partials with four
    // looks make 48 files.
    for (int n = 1; n <= partials; ++n)
        for (const auto& [suffix, colour] : kLookPictures)
            tree.WritePng(folder + "/" + std::to_string(n) + suffix + ".png", 30, 24, colour);
}

class PartialSelectorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        // The image manager is one shared instance, so pictures of an earlier test with the same
        // names could otherwise still be in it.
        NorvaneImageManager::GetInstance().ClearCache();
    }
    void TearDown() override
    {
        // The builder goes first, by hand: as a member it would otherwise be destroyed after this
        // method, when the framework has already stopped.
        mBuilder.reset();
        NorvaneImageManager::GetInstance().ClearCache();
        StopGuiFramework();
    }

    // The active partial (13 values: none and 12 partials) at that index, and
    // the flags of the groups asked for (1 selection, 2 mute, 3 solo).
    void AddParameters(int activeIndex, int groups = 3, int activeValues = 13)
    {
        std::vector<std::string> items;
        for (int i = 0; i < activeValues; ++i)
            items.push_back(i == 0 ? "None" : "Partial " + std::to_string(i));
        // The middle of the value's share of 0 to 1, clear of rounding at the borders: index 3 of
        // 13 gives 3.5 / 13, about 0.269.
        const float value = activeValues > 0 ? (static_cast<float>(activeIndex) + 0.5f) / activeValues : 0.0f;
        if (activeValues > 0)
            mBuilder->AddDiscrete(kActiveId, "Partial_Active", items, value);
        else
            mBuilder->AddContinuous(kActiveId, "Partial_Active", 0.0f);
        const char* names[] = {"Sel", "Mute", "Solo"};
        const int32_t bases[] = {kSelectionId, kMuteId, kSoloId};
        // With groups at 1 just the selection flags exist, so Build may then ask for at most 13
        // parameters.
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < kPartials; ++i)
                mBuilder->AddContinuous(bases[g] + i, std::string("Partial_") + names[g] + std::to_string(i + 1));
    }

    // Puts the parameters and the twelve items into a skin file, builds it and looks up the
    // selector. params counts the children from the active parameter on, so 13 stops after the
    // selection flags. Those ids must have been added before, because the result of Find is used
    // without a check.
    PartialSelector* Build(const std::string& attributes, int params = 3 * kPartials + 1, bool ownForeground = false)
    {
        std::string children;
        for (int i = 0; i < params; ++i) {
            const int32_t id = kActiveId + i;
            children += "<multiple_params param=\"" + mBuilder->Find(id)->mName + "\"/>";
        }
        // The colours depend on n, so a test can tell whose own colours an item shows: item 5 gets
        // the background ff301540, and with ownForeground even items get c0c0c0 and odd ones
        // e0e0e0.
        for (int n = 1; n <= kPartials; ++n)
            children += "<smartcomponent title=\"P_Item_" + std::to_string(n) + "\" x=\"" +
                        std::to_string((n - 1) * 30) + "\" y=\"0\" w=\"30\" h=\"24\" " +
                        (ownForeground ? std::string("fg-color=\"ff") + (n % 2 ? "e0e0e0" : "c0c0c0") + "\" " : "") +
                        "bg-color=\"ff30" + std::to_string(10 + n) + "40\" text=\"" + std::to_string(n) +
                        "\" fontsize=\"12\" text-color=\"fff4f7fa\"/>";
        // Items lie side by side, 30 pixels each, from x = 10 in the panel. The connect action
        // feeds the selector's SCList_LastActive signal back into its own slot.
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="400" h="40" bg-color="ff161b21">
  <partialselector title="P" x="10" y="8" w="360" h="24" nb-partial="12" )" +
                                 attributes + ">" + children + R"(</partialselector>
</components>
<actions><connect title="PickBack" src="P" signal="SCList_LastActive" dest="P" slot="PartialSelect_LastActive"/></actions>
</rootnode>)";
        mLastError.clear();
        if (!mBuilder->BuildUI(mFolder.Write("partials_gui.xml", skin), "", true)) {
            mLastError = mBuilder->GetErrorText();
            return nullptr;
        }
        auto* selector = dynamic_cast<PartialSelector*>(mBuilder->FindComponent("P"));
        // Connected after the build, so statuses sent while the skin was being made are not
        // recorded. mStatus is not emptied by a new build.
        if (selector)
            mStatusWatch = WatchSignal<void(int, int)>(*selector, "PartialSelect_ItemStatus",
                                                       [this](int item, int status) { mStatus[item] = status; });
        return selector;
    }
    SmartComponent* Item(int partial) { return mBuilder->FindComponent("P_Item_" + std::to_string(partial + 1)); }
    float Flag(int32_t base, int partial) { return mBuilder->Find(base + partial)->mValue; }
    std::vector<int> SelectedFlags()
    {
        std::vector<int> selected;
        for (int i = 0; i < kPartials; ++i)
            if (Flag(kSelectionId, i) != 0.0f)
                selected.push_back(i);
        return selected;
    }
    // The file name of the item's picture, without its folder.
    std::string Picture(int partial)
    {
        const std::string path = Item(partial)->GetImageAttributeValue();
        // The last match is used, so the same word earlier in the resources path does not matter.
        // The folder name stays in the result, as in "partials/1_on.png".
        const size_t slash = path.rfind("partials/");
        return slash == std::string::npos ? path : path.substr(slash);
    }
    std::string ImageAttributes()
    {
        return "partial-img-path=\"partials\" partial-default-img=\"_off\" partial-selected-img=\"_sel\" "
               "partial-disabled-img=\"_dis\" partial-active-img=\"_on\"";
    }

    SkinFolder mFolder;
    // Needs the folder above it to exist first, since members are initialised in the order they
    // are declared.
    ScopedResourcesFolder mResources{mFolder.Root()};
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    std::string mLastError;
    std::map<int, int> mStatus;
    boost::signals2::scoped_connection mStatusWatch;
};

TEST_F(PartialSelectorTest, StartUpAndClicks)
{
    AddParameters(3);
    PartialSelector* selector = Build("partial-active-color=\"ff1abc9c\" partial-selected-color=\"ff2e86c1\"");
    ASSERT_NE(selector, nullptr) << mLastError;
    EXPECT_FALSE(selector->getWantsKeyboardFocus());
    // Index 3 at start: partial 2 active and the only one selected.
    EXPECT_EQ(selector->GetLastActive(), 2);
    EXPECT_EQ(SelectedFlags(), std::vector<int>{2});
    // The value set up was 3.5 / 13. At start the selector writes the same index back in its own
    // scale, index / (13 - 1), which gives 0.25.
    EXPECT_EQ(mBuilder->Find(kActiveId)->mValue, 3.0f / 12.0f);
    EXPECT_EQ(Item(2)->mBgColour, juce::Colour(0xff1abc9c));

    // A click makes partial 5 active; Ctrl adds partial 7 to the selection.
    std::vector<int> picked;
    const auto watch =
        WatchSignal<void(int)>(*selector, "PartialSelect_LastActiveSignal", [&](int p) { picked.push_back(p); });
    selector->Click(Item(5), kPlain);
    EXPECT_EQ(mBuilder->Find(kActiveId)->mValue, 0.5f) << "(5 + 1) / (13 - 1)";
    EXPECT_EQ(SelectedFlags(), std::vector<int>{5});
    selector->Click(Item(7), kCtrl);
    EXPECT_EQ(SelectedFlags(), (std::vector<int>{5, 7}));
    // The Ctrl click reports 5 again: it changes the selection and leaves the active partial where
    // it was.
    EXPECT_EQ(picked, (std::vector<int>{5, 5}));
    EXPECT_EQ(mStatus[5], PartialSelector::kActive);
    EXPECT_EQ(mStatus[7], PartialSelector::kSelected);
    EXPECT_EQ(Item(7)->mBgColour, juce::Colour(0xff2e86c1));

    // Partials past the count do nothing; -1 means none.
    picked.clear();
    // Indices run from 0 to 11, so 12 is the first one past the end.
    selector->SelectPartial(12);
    EXPECT_TRUE(picked.empty());
    selector->SelectPartial(-1);
    EXPECT_EQ(mBuilder->Find(kActiveId)->mValue, 0.0f);
}

TEST_F(PartialSelectorTest, ImageLooksMuteAndSolo)
{
    WritePartialPictures(mFolder, "partials", kPartials);
    AddParameters(1);
    PartialSelector* selector = Build(ImageAttributes());
    ASSERT_NE(selector, nullptr) << mLastError;
    EXPECT_EQ(Picture(0), "partials/1_on.png") << "partial 0 active";
    EXPECT_EQ(Picture(11), "partials/12_off.png");
    // The name can be asked for a look the item is not showing: index 11 gives file number 12.
    EXPECT_EQ(selector->ImageName(11, "_on"), "partials/12_on.png");

    // Soloing partial 4: every other partial whose solo is 0 is disabled,
    // unless active or selected; a muted partial that is soloed is not.
    mBuilder->SetValue(2, kSelectionId + 9, 1.0f);
    // Partial 4 is muted as well as soloed, to show that its own solo outweighs its mute.
    mBuilder->SetValue(2, kMuteId + 4, 1.0f);
    mBuilder->SetValue(2, kSoloId + 4, 1.0f);
    EXPECT_TRUE(selector->AnySolo());
    EXPECT_EQ(Picture(4), "partials/5_off.png") << "muted and soloed: enabled";
    EXPECT_EQ(Picture(0), "partials/1_on.png") << "the active look comes first";
    EXPECT_EQ(Picture(9), "partials/10_sel.png") << "then the selected look";
    for (const int p : {1, 2, 3, 5, 6, 7, 8, 10, 11})
        EXPECT_EQ(Picture(p), "partials/" + std::to_string(p + 1) + "_dis.png") << p;
    {
        juce::Component host;
        mBuilder->mView.AttachToHostComponent(&host);
        TestWindow window("partial pictures", host, {60, 760});
        const juce::Image picture = mBuilder->mView.CreateSnapshot();
        WriteSnapshot(picture, "partial_selector_solo_pictures");
        // Two pixels in from the item's left edge: partial 4 is probed at x = 132.
        const auto colourOf = [&](int partial) { return picture.getPixelAt(10 + partial * 30 + 2, 10); };
        EXPECT_TRUE(Near(colourOf(0), kLookPictures.at("_on"))) << "active";
        EXPECT_TRUE(Near(colourOf(9), kLookPictures.at("_sel"))) << "selected";
        EXPECT_TRUE(Near(colourOf(4), kLookPictures.at("_off"))) << "soloed";
        EXPECT_TRUE(Near(colourOf(7), kLookPictures.at("_dis"))) << "disabled by the solo";
        // Detached while host and window still exist; both end with this block.
        mBuilder->mView.DetachOpenGLContext();
    }

    // A solo of 0.5 keeps its own partial enabled but sets no solo.
    mBuilder->SetValue(2, kSoloId + 4, 0.0f);
    // AnySolo is not satisfied by 0.5, while a partial's own solo already protects it when it is
    // not 0. Partial 4 is still muted from the steps above, so losing its solo disables it.
    mBuilder->SetValue(2, kSoloId + 6, 0.5f);
    EXPECT_FALSE(selector->AnySolo());
    EXPECT_EQ(Picture(2), "partials/3_off.png");
    EXPECT_EQ(Picture(4), "partials/5_dis.png") << "muted, no longer soloed";
    mBuilder->SetValue(2, kMuteId + 6, 1.0f);
    EXPECT_EQ(Picture(6), "partials/7_off.png") << "muted but with a solo value";

    // Hovered: the default picture, status 2.
    Item(3)->mForceHover = true;
    // The forced flag takes effect when the item is updated. The attributes give no hover suffix,
    // so the default picture is used.
    selector->UpdateItem(3);
    EXPECT_EQ(mStatus[3], PartialSelector::kHovered);
    EXPECT_EQ(Picture(3), "partials/4_off.png");
}

TEST_F(PartialSelectorTest, Blink)
{
    WritePartialPictures(mFolder, "partials", kPartials);
    AddParameters(1);
    PartialSelector* selector = Build(ImageAttributes());
    ASSERT_NE(selector, nullptr) << mLastError;
    ASSERT_TRUE(CallSlot<void(int)>(*selector, "PartialSelect_Blink", 2));
    // The second call leaves the counter at 800 rather than adding to it, and the interval stays
    // the same.
    ASSERT_TRUE(CallSlot<void(int)>(*selector, "PartialSelect_Blink", 2));
    EXPECT_EQ(selector->getTimerInterval(), 200) << "one timer, one period";
    EXPECT_EQ(selector->GetBlinkCounter(2), 800);
    std::vector<std::string> sequence;
    // FireTimer runs a tick by hand, without waiting. 800 at 200 a tick gives four alternating
    // pictures; the fifth tick brings back the look of partial 2, which is neither active nor
    // selected.
    while (FireTimer(*selector))
        sequence.push_back(Picture(2));
    EXPECT_EQ(sequence, (std::vector<std::string>{"partials/3_dis.png", "partials/3_on.png", "partials/3_dis.png",
                                                  "partials/3_on.png", "partials/3_off.png"}))
        << "disabled, active, disabled, active, then its own look; the next tick stops";
    EXPECT_FALSE(selector->isTimerRunning());

    for (const int ignored : {-1, 12, 40}) {
        ASSERT_TRUE(CallSlot<void(int)>(*selector, "PartialSelect_Blink", ignored));
        EXPECT_FALSE(selector->isTimerRunning()) << ignored;
    }
}

TEST_F(PartialSelectorTest, ItemsOwnColours)
{
    AddParameters(2);
    PartialSelector* selector = Build("uses-alphas=\"1\"", 3 * kPartials + 1, true);
    ASSERT_NE(selector, nullptr) << mLastError;
    // Partial 1 active: its own foreground with the gradient; the others transparent.
    EXPECT_EQ(Item(1)->mForegroundColour, juce::Colour(0xffc0c0c0));
    EXPECT_TRUE(Item(1)->mFgGradient);
    EXPECT_TRUE(Item(1)->mBgGradient);
    // The gradient takes the item's foreground at three quarters alpha; partial 1 is item 2, whose
    // own foreground is c0c0c0.
    EXPECT_EQ(Item(1)->mGradientColour, juce::Colour(0xffc0c0c0).withAlpha(0.75f));
    EXPECT_EQ(Item(0)->mForegroundColour, juce::Colour(0x00ffffffu));
    selector->Click(Item(4), kCtrl);
    EXPECT_EQ(mStatus[4], PartialSelector::kSelected);
    // Partial 4 is item 5, so the number inside its background colour is 10 + 5.
    EXPECT_EQ(Item(4)->mBgColour, juce::Colour(0xff301540)) << "its own background when selected";
    selector->Click(Item(6), kPlain);
    EXPECT_FALSE(Item(1)->mBgGradient) << "the gradient leaves with the active look";
}

TEST_F(PartialSelectorTest, CreationErrors)
{
    AddParameters(1);
    // Ids 200 to 211 are bound: the active one and eleven selection flags, one short of the 1 + 12
    // needed.
    EXPECT_EQ(Build("", kPartials), nullptr) << "12 parameters for 12 partials";
    EXPECT_NE(mLastError.find("Partial Selector P: 13 parameters expected"), std::string::npos) << mLastError;
    // A fresh builder carries nothing over from the refused skin, so its parameters have to be
    // added again.
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddParameters(1);
    EXPECT_EQ(Build("partial-img-path=\"partials\""), nullptr);
    EXPECT_NE(mLastError.find("Partial Editor - Missing default image suffix"), std::string::npos) << mLastError;
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddParameters(1, 1);
    EXPECT_NE(Build("", kPartials + 1), nullptr) << "mute and solo may be left out: " << mLastError;
}

TEST_F(PartialSelectorTest, ActiveParameterWithoutValuesWritesZero)
{
    // A value count of 0 makes AddParameters register the active parameter as a continuous one.
    // There is then no index scale to place partial 4 on, and 0 is written.
    AddParameters(0, 1, 0);
    PartialSelector* selector = Build("", kPartials + 1);
    ASSERT_NE(selector, nullptr) << mLastError;
    selector->SelectPartial(4);
    EXPECT_EQ(mBuilder->Find(kActiveId)->mValue, 0.0f) << "a continuous parameter has no partial to point at";
}

TEST_F(PartialSelectorTest, PaintsColourLooks)
{
    // Index 4 is partial 3, as index 0 stands for none.
    AddParameters(4);
    PartialSelector* selector = Build("partial-default-color=\"ff34495e\" partial-hover-color=\"ff5d6d7e\" "
                                      "partial-selected-color=\"ff2e86c1\" partial-active-color=\"ff1abc9c\"");
    ASSERT_NE(selector, nullptr) << mLastError;
    selector->Click(Item(8), kCtrl);
    Item(10)->mForceHover = true;
    selector->UpdateItem(10);
    juce::Component host;
    mBuilder->mView.AttachToHostComponent(&host);
    TestWindow window("partials", host, {60, 700});
    const juce::Image picture = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(picture, "partial_selector_colours");
    // Items 30 pixels wide from x = 10, 24 high from y = 8; probe left of the numbers.
    const auto at = [](int partial) { return juce::Point<int>(10 + partial * 30 + 3, 12); };
    EXPECT_TRUE(Near(picture.getPixelAt(at(3).x, at(3).y), juce::Colour(0xff1abc9c))) << "active";
    EXPECT_TRUE(Near(picture.getPixelAt(at(8).x, at(8).y), juce::Colour(0xff2e86c1))) << "selected";
    EXPECT_TRUE(Near(picture.getPixelAt(at(10).x, at(10).y), juce::Colour(0xff5d6d7e))) << "hovered";
    EXPECT_TRUE(Near(picture.getPixelAt(at(0).x, at(0).y), juce::Colour(0xff34495e))) << "normal";
    // x = 5 lies left of the selector, which starts at 10.
    EXPECT_TRUE(Near(picture.getPixelAt(5, 20), juce::Colour(0xff161b21))) << "the panel";
    mBuilder->mView.DetachOpenGLContext();
}

} // namespace
