// The fader, custom-reset, modulation, feedback, secondary and ghost features
// of the slider family over the fake parameter layer: creation of their
// composed classes with the used-components record, their skin keys and
// errors, the gestures they redirect with the edit brackets of every written
// parameter, the modulation destination driven through its interface, and
// what they draw, by probe pixels of snapshots.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "RepaintCounter.h"
#include "ScreenGrab.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "actions/ModulationManager.h"
#include "actions/ModulationManagerDest.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"
#include "widgets/sliders/Sliders.h"

#include <gtest/gtest.h>

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
NV_FADER_MODULATION_CLASSES(ISlider);
NV_FADER_MODULATION_CLASSES(SoftBar);
NV_FADER_MODULATION_CLASSES(SoftKnob);
} // namespace Norvane::JuceNorvaneLib

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The skins name the parameters and the assertions use these ids; SetUp ties the two together, for
// example "Cutoff" to kMain and "Amount" to kAmount.
constexpr int32_t kMain = 1;
constexpr int32_t kAmount = 2;
constexpr int32_t kSecond = 3;
constexpr int32_t kFeed = 4;
constexpr int32_t kSteps = 5;
constexpr int32_t kOtherAmount = 6;

// The same values as bg-color and fg-color in the skin strings below, so both places must change
// together.
constexpr juce::uint32 kBgColour = 0xff203040;
constexpr juce::uint32 kFgColour = 0xff30e0a0;

// Flags to be combined with |. A modifier passed to At or Drag replaces their default kLeft, so a
// modified left-button gesture must name both, as in kLeft | kShift.
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

// Builds a JUCE mouse event in the component's own coordinates. A press passes the same point
// twice; a drag or release passes the press point first and the current one second.
juce::MouseEvent At(juce::Component& component, juce::Point<int> down, juce::Point<int> position, int mods = kLeft,
                    int clicks = 1)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The last argument tells whether the mouse was dragged, derived from the two points: an event
    // back at the press point counts as not dragged. Press time and event time are the same.
    return juce::MouseEvent(source, position.toFloat(), juce::ModifierKeys(mods),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, down.toFloat(), now,
                            clicks, position != down);
}

juce::Image Snapshot(juce::Component& component)
{
    // At scale 1 a pixel has the same coordinates as in the component. Places that nothing painted
    // stay transparent, which the image cap test relies on when it expects alpha 0.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// Holds one slider at a time over a fake builder that owns the parameters. Making a slider
// destroys the one before, while parameter values carry over from slider to slider within a test.
class SliderFeatureTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mPictures = std::make_unique<PictureTree>();
        // Points the resource lookup at the temporary picture folder, so image names in the skins,
        // such as cap.png, resolve to the files written there.
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        // Width and height differ so that a test can tell which of them a fader takes as its cap
        // size: 12 when vertical, 30 when horizontal.
        mPictures->WritePng("cap.png", 30, 12, juce::Colour(0xffd0d8e0));
        // The number after the name is the start value and the next one the default that a
        // double-click returns to. Cutoff starts at 0.25 and resets to 0.5; Second starts at 0.5
        // and resets to 0.
        mBuilder.AddContinuous(kMain, "Cutoff", 0.25f, 0.5);
        mBuilder.AddContinuous(kAmount, "Amount", 0.5f, 0.5, "%");
        mBuilder.AddContinuous(kSecond, "Second", 0.5f, 0.0);
        mBuilder.AddContinuous(kFeed, "Feed", 0.3f);
        mBuilder.AddDiscrete(kSteps, "Steps", {"A", "B", "C", "D", "E"});
        mBuilder.AddContinuous(kOtherAmount, "Amount2", 0.5f, 0.5);
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 400, 300);
    }
    void TearDown() override
    {
        // The slider goes before the component that holds it and, as a local order, before the
        // builder it refers to. Clearing the image cache keeps pictures of this test's folder from
        // serving the next test under the same names.
        mSlider.reset();
        mGround.reset();
        NorvaneImageManager::GetInstance().ClearCache();
    }

    // Made as the builder makes it: created, placed, told its children are loaded.
    ISlider& Make(const std::string& xml)
    {
        // The old slider must be gone before its XML document is replaced in the next line. It
        // also leaves mSlider empty if the creation throws.
        mSlider.reset();
        mXml = std::make_unique<XmlFromString>(xml);
        ISlider* made = CreateSlider(mXml->Root(), "S", nullptr, mBuilder);
        // Ownership is taken at once, so a throw in one of the later steps still leaves the slider
        // to be destroyed.
        mSlider.reset(made);
        mGround->addAndMakeVisible(made);
        // Without an x in the skin the slider gets 40 x 200 pixels, the size that the default
        // press point {20, 150} of Drag fits. With an x the skin's own position and size are read.
        if (mXml->Root()->first_attribute("x"))
            SmartComponent::GetSmartComponentAttribute(mXml->Root(), made, mBuilder.GetContext());
        else
            made->setBounds(0, 0, 40, 200);
        made->UpdateAfterChildrenLoading();
        // Edits made while building are dropped, so a test's edit list starts with its first
        // gesture.
        mBuilder.mEdits.clear();
        return *made;
    }
    // The reference points to the slider that mSlider owns, so it ends with the next Make, MakeAs
    // or Error call.
    template <typename T> T& MakeAs(const std::string& xml)
    {
        ISlider& made = Make(xml);
        T* typed = dynamic_cast<T*>(&made);
        EXPECT_NE(typed, nullptr) << xml;
        return *typed;
    }
    std::string Error(const std::string& xml)
    {
        // Make runs inside the lambda, so an error in creation, placing or the final step is
        // caught alike.
        return ThrownMessage([&] { Make(xml); });
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    void Set(int32_t id, float value) { mBuilder.SetValue(2, id, value); }

    // Press, drag by dy pixels up, release.
    void Drag(ISlider& slider, int dy, int mods = kLeft, juce::Point<int> down = {20, 150})
    {
        // y grows downwards, so a positive dy moves up and raises the value. At the plain speed of
        // 0.004 per pixel, dy 50 adds 0.2.
        const juce::Point<int> to{down.x, down.y - dy};
        slider.mouseDown(At(slider, down, down, mods));
        slider.mouseDrag(At(slider, down, to, mods));
        slider.mouseUp(At(slider, down, to, mods));
    }

    // Every write inside a BeginEdit/EndEdit of its parameter, every pair closed.
    ::testing::AssertionResult WritesBracketed() const
    {
        // Number of open edits per parameter. Edits of different parameters may overlap; a second
        // one for the same parameter is an error.
        std::map<int32_t, int> open;
        for (const FakeEdit& edit : mBuilder.mEdits) {
            // The counter changes only when the kind matches, because && stops before the
            // increment otherwise. The same holds for the decrement below.
            if (edit.mKind == FakeEdit::kBeginEdit && ++open[edit.mParamId] > 1)
                return ::testing::AssertionFailure() << "nested BeginEdit of " << edit.mParamId;
            if (edit.mKind == FakeEdit::kEndEdit && --open[edit.mParamId] < 0)
                return ::testing::AssertionFailure() << "EndEdit without BeginEdit of " << edit.mParamId;
            // Looking up a parameter that was not seen before creates its entry with 0, so a write
            // without an edit is reported rather than missed.
            if (edit.mKind == FakeEdit::kSetValue && open[edit.mParamId] == 0)
                return ::testing::AssertionFailure() << "write outside an edit of " << edit.mParamId;
        }
        // The loop above can't see an edit that is never closed, so the remaining counts are
        // checked at the end.
        for (const auto& [id, count] : open)
            if (count != 0)
                return ::testing::AssertionFailure() << "edit of " << id << " left open";
        return ::testing::AssertionSuccess();
    }
    // The parameters that got a BeginEdit, in order.
    std::vector<int32_t> Begins() const
    {
        // Repeats are kept: two gestures on one parameter give its id twice, which is how the
        // tests count edits per gesture.
        std::vector<int32_t> ids;
        for (const FakeEdit& edit : mBuilder.mEdits)
            if (edit.mKind == FakeEdit::kBeginEdit)
                ids.push_back(edit.mParamId);
        return ids;
    }

    // Declared first and so destroyed last: the slider, which is made with this builder, must not
    // outlive it. Likewise the resource folder setting is undone before the picture folder goes.
    TestUIBuilder mBuilder;
    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mGround;
    std::unique_ptr<ISlider> mSlider;
};

// Placed first among the extra bindings by MakeMod, which gives the amount the index 1, right
// after the main parameter.
const char* const kModParams = R"(<multiple_params param="Amount" title="mod-amount"/>)";

// ---------------------------------------------------------------------------
// Creation

TEST_F(SliderFeatureTest, EveryFamilyOnEveryViewIsItsComposedClass)
{
    // The type attribute of the skin and the prefix it puts before the view's class name: type
    // "modfader" on view "softbar" must give ModulationFaderSoftBar.
    const std::pair<const char*, const char*> families[] = {
        {"fader", "Fader"},
        {"double", "Double"},
        {"modulation", "Modulation"},
        {"ghost", "Ghost"},
        {"ghostfader", "GhostFader"},
        {"doubleandmod", "DoubleAndModulation"},
        {"modfader", "ModulationFader"},
        {"doublemodfader", "DoubleModulationFader"},
        {"customreset", "CustomReset"},
    };
    const std::pair<const char*, const char*> views[] = {
        {"slider", "ISlider"},          {"softbar", "SoftBar"},       {"softknob", "SoftKnob"},
        {"imageslider", "ImageSlider"}, {"textslider", "TextSlider"}, {"imagetextslider", "ImageTextSlider"}};
    // The two image views need a picture, so a strip of 64 frames of 8 x 8 pixels is written
    // before the loop.
    mPictures->WriteStrip("strip_64.png", 64, 8, 8);
    // Has to be on before the first slider is made, since the record is compared as a whole after
    // the loop.
    mBuilder.GetContext().mRecordUsedElements = true;
    // The plain "ISlider" entry is expected besides the combinations. With 9 families on 6 views
    // the set ends with 54 + 1 = 55 entries.
    std::set<std::string> expected = {"ISlider"};
    for (const auto& [type, tag] : families) {
        for (const auto& [view, base] : views) {
            // True for the views whose name begins with "image"; "textslider" gets no picture.
            const std::string image = std::string(view).find("image") == 0 ? " image=\"strip_64.png\"" : "";
            // One skin serves all families: it carries the cap size, the amount and the secondary
            // parameter together, and a family that has no use for one of them must still be
            // created.
            const std::string xml = std::string("<slider view=\"") + view + "\" type=\"" + type +
                                    "\" param=\"Cutoff\" fader-size=\"10\"" + image +
                                    "><multiple_params param=\"Amount\" title=\"mod-amount\"/>"
                                    "<multiple_params param=\"Second\" title=\"secondary\"/></slider>";
            const ISlider& made = Make(xml);
            // typeid on a reference to a polymorphic object gives the class really created, not
            // the declared ISlider.
            const std::string name = boost::core::demangle(typeid(made).name());
            EXPECT_EQ(name, std::string("Norvane::JuceNorvaneLib::") + tag + base) << xml;
            expected.insert(std::string(type) + "_" + view);
        }
    }
    // Comparing whole sets also finds entries that should not have been recorded, not just absent
    // ones.
    EXPECT_EQ(mBuilder.GetContext().mUsedElements, expected);
    // Families the features of another part of the family make are not listed here.
    EXPECT_EQ(Error(R"(<softknob param="Cutoff" type="Fader"/>)"),
              "ISlider: slider unknown. view:'softknob', type='Fader'");
}

TEST_F(SliderFeatureTest, SkinErrorsOfTheFeatures)
{
    // Skins that must be refused, with the exact message. Where a skin has several errors the
    // message shows which feature reads its keys first.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<slider type="fader" param="Cutoff"/>)", "Fader S needs a fader-image or a fader-size"},
        {R"(<slider type="fader" param="Cutoff" fader-image="none.png"/>)", "Fader image none.png doesn't exists."},
        {R"(<slider type="fader" param="Cutoff" fader-size="0/0"/>)", "Fader S has an invalid fader-size"},
        {R"(<slider type="fader" param="Cutoff" fader-size="4" jump-to-mouse="2"/>)",
         "Invalid argument for attribute jump-to-mouse in node S: required 0 or 1 instead of : 2"},
        {R"(<slider type="modulation" param="Cutoff"/>)",
         "(S) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" "},
        {R"(<slider type="double" param="Cutoff"/>)",
         "(S) WithSecondaryParam requires a multiple-param with title \"secondary\" "},
        // The features read their keys in list order: the modulation display first.
        {R"(<slider type="doublemodfader" param="Cutoff"/>)",
         "(S) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" "},
        {R"(<slider type="doublemodfader" param="Cutoff"><multiple_params param="Amount" title="mod-amount"/></slider>)",
         "Fader S needs a fader-image or a fader-size"},
        {R"(<slider type="modulation" param="Cutoff" mod-amount-click="hyper"><multiple_params param="Amount" title="mod-amount"/></slider>)",
         "unknown mouse modifier 'hyper'"},
    };
    for (const auto& [xml, message] : cases) {
        EXPECT_EQ(Error(xml), message) << xml;
        // A refused slider must not stay registered with the builder. Make has already destroyed
        // the previous slider, so a count above 0 can come only from the failed one.
        EXPECT_EQ(mBuilder.mLiveControllers, 0) << xml;
    }
}

// The titles name the binding that carries them, also behind an untitled main parameter.
TEST_F(SliderFeatureTest, TitlesResolveToTheirOwnBinding)
{
    auto& slider = MakeAs<DoubleAndModulationSoftKnob>(
        R"(<softknob type="doubleandmod" param="Cutoff"><multiple_params param="Second" title="secondary"/>
             <multiple_params param="Feed" title="feedback"/><multiple_params param="Amount" title="mod-amount"/>
           </softknob>)");
    // The main parameter takes index 0 and the others follow in skin order: Second 1, Feed 2,
    // Amount 3. The title decides which one plays which part, not the position.
    EXPECT_EQ(slider.GetModAmountParamIdx(), 3);
    EXPECT_EQ(slider.AmountId(), kAmount);
    EXPECT_EQ(slider.SecondaryId(), kSecond);
    EXPECT_EQ(slider.mFeedbackParamIdx, 2);

    // Every parameter titled, the main one among them: indices as listed.
    auto& titled = MakeAs<ModulationSoftKnob>(
        R"(<softknob type="modulation"><multiple_params param="Cutoff" title="main"/>
             <multiple_params param="Amount" title="mod-amount"/></softknob>)");
    // Here no param attribute stands in front, so the listed Cutoff itself is index 0 and Amount
    // 1. Without a feedback title that index stays -1.
    EXPECT_EQ(titled.GetModAmountParamIdx(), 1);
    EXPECT_EQ(titled.AmountId(), kAmount);
    EXPECT_EQ(titled.mFeedbackParamIdx, -1);
}

// ---------------------------------------------------------------------------
// Fader

TEST_F(SliderFeatureTest, FaderThumbSizeJumpAndSensitivity)
{
    // A cap image gives its height to a vertical fader and its width to a horizontal one; an
    // explicit fader-size wins over the image.
    const struct {
        const char* mXml;
        float mSize;
    } sizes[] = {
        {R"(<slider type="fader" param="Cutoff" fader-image="cap.png"/>)", 12.0f},
        {R"(<slider type="fader" param="Cutoff" fader-image="cap.png" horizontal="1"/>)", 30.0f},
        {R"(<slider type="fader" param="Cutoff" fader-image="cap.png" fader-size="16"/>)", 16.0f},
        {R"(<slider type="fader" param="Cutoff" fader-size="20"/>)", 20.0f},
    };
    for (const auto& c : sizes)
        EXPECT_FLOAT_EQ(MakeAs<FaderISlider>(c.mXml).mFaderSize, c.mSize) << c.mXml;

    // 200 pixels high, a 20-pixel cap at 0.25: from y 135 to 155.
    auto& fader =
        MakeAs<FaderISlider>(R"(<slider type="fader" param="Cutoff" fader-size="20" x="0" y="0" w="40" h="200"/>)");
    // The cap's travel is 200 - 20 = 180 pixels, so its top lies at 0.75 x 180 = 135. y 140 is on
    // the cap and must not move the value.
    fader.mouseDown(At(fader, {20, 140}, {20, 140}));
    fader.mouseUp(At(fader, {20, 140}, {20, 140}));
    EXPECT_FLOAT_EQ(Value(kMain), 0.25f) << "a press on the cap";
    fader.mouseDown(At(fader, {20, 50}, {20, 50}));
    // The jump measures over the full height: 1 - 50 / 200 = 0.75. Measured over the 180 pixels of
    // travel the result would be different.
    EXPECT_FLOAT_EQ(Value(kMain), 0.75f) << "a press beside it jumps";
    fader.mouseDrag(At(fader, {20, 50}, {20, 40}));
    // 10 pixels up at 0.004 add 0.04 to the value the jump has set, not to the 0.25 from before
    // the press.
    EXPECT_NEAR(Value(kMain), 0.79f, 1e-4f) << "and drags on from there";
    fader.mouseUp(At(fader, {20, 50}, {20, 40}));
    EXPECT_TRUE(WritesBracketed());
    EXPECT_EQ(Begins(), (std::vector<int32_t>{kMain, kMain})) << "one edit per gesture";
    // Read while this fader lives: each slider made below replaces the one before.
    EXPECT_FLOAT_EQ(fader.GetSensitivity(At(fader, {0, 0}, {0, 0}), kMain), 0.004f) << "continuous";

    auto& still = MakeAs<FaderISlider>(
        R"(<slider type="fader" param="Cutoff" fader-size="20" jump-to-mouse="0" x="0" y="0" w="40" h="200"/>)");
    // The gestures above left 0.79 in the shared parameter, so the start value is restored after
    // the new slider is made.
    Set(kMain, 0.25f);
    still.mouseDown(At(still, {20, 50}, {20, 50}));
    still.mouseUp(At(still, {20, 50}, {20, 50}));
    EXPECT_FLOAT_EQ(Value(kMain), 0.25f);

    // Reversed: a press at the top is screen position 1, value 0.
    auto& reversed = MakeAs<FaderISlider>(
        R"(<slider type="fader" param="Cutoff" fader-size="20" reverse="1" x="0" y="0" w="40" h="200"/>)");
    reversed.mouseDown(At(reversed, {20, 0}, {20, 0}));
    reversed.mouseUp(At(reversed, {20, 0}, {20, 0}));
    EXPECT_FLOAT_EQ(Value(kMain), 0.0f);

    // Stepped and vertical: 1 / (2 x 200) per pixel; Ctrl the fine speed; horizontal the base's.
    auto& stepped =
        MakeAs<FaderISlider>(R"(<slider type="fader" param="Steps" fader-size="20" x="0" y="0" w="40" h="200"/>)");
    // 1/400 is 0.0025 per pixel, so a drag over the whole 200-pixel height covers half of the
    // range.
    EXPECT_FLOAT_EQ(stepped.GetSensitivity(At(stepped, {0, 0}, {0, 0}), kSteps), 1.0f / 400.0f);
    EXPECT_FLOAT_EQ(stepped.GetSensitivity(At(stepped, {0, 0}, {0, 0}, kLeft | kCtrl), kSteps), 0.00025f);
    auto& flat = MakeAs<FaderISlider>(
        R"(<slider type="fader" param="Steps" fader-size="20" horizontal="1" x="0" y="0" w="200" h="40"/>)");
    EXPECT_FLOAT_EQ(flat.GetSensitivity(At(flat, {0, 0}, {0, 0}), kSteps), 0.004f);
}

TEST_F(SliderFeatureTest, FaderCapIsDrawnAtTheValueAndScaled)
{
    auto& fader = MakeAs<FaderSoftBar>(R"(<softbar type="fader" param="Cutoff" fader-size="20" fader-color="ffe04040"
                                            bg-color="ff203040" fg-color="ff30e0a0" x="0" y="0" w="40" h="200"/>)");
    juce::Image image = Snapshot(fader);
    // At 0.25 the 20-pixel cap covers y 135 to 154; y 145 is its middle and y 125 lies 10 pixels
    // above it.
    EXPECT_TRUE(Near(image.getPixelAt(20, 145), juce::Colour(0xffe04040), 8)) << "the cap at 0.25";
    EXPECT_FALSE(Near(image.getPixelAt(20, 125), juce::Colour(0xffe04040), 8));
    WriteSnapshot(image, "slider_fader_cap");
    // One and a half times the loaded height: a 30-pixel cap.
    fader.setSize(40, 300);
    image = Snapshot(fader);
    // The travel is now 300 - 30 = 270 pixels. The cap's lower edge is 270 / 4 = 67 pixels above
    // the bottom, and 27 more lead to y 206, which a cap still 20 pixels high would not reach.
    EXPECT_TRUE(Near(image.getPixelAt(20, 300 - 270 / 4 - 27), juce::Colour(0xffe04040), 8));
    // Counts the rows of the cap colour in the middle column to measure its height. The edges fall
    // on half pixels, 202.5 and 232.5, hence the tolerance of one row.
    int capRows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        capRows += Near(image.getPixelAt(20, y), juce::Colour(0xffe04040), 8) ? 1 : 0;
    EXPECT_NEAR(capRows, 30, 1);

    auto& capped = MakeAs<FaderISlider>(
        R"(<slider type="fader" param="Cutoff" fader-image="cap.png" x="0" y="0" w="30" h="200"/>)");
    image = Snapshot(capped);
    // The cap is 12 pixels high, so the travel is 188 and the cap covers y 141 to 152. At y 100
    // nothing at all may be painted.
    EXPECT_TRUE(Near(image.getPixelAt(15, 150), juce::Colour(0xffd0d8e0), 4)) << "the image cap";
    EXPECT_EQ(image.getPixelAt(15, 100).getAlpha(), 0);
}

// ---------------------------------------------------------------------------
// Custom reset

TEST_F(SliderFeatureTest, CustomResetSwitchesAndFallsBack)
{
    auto& slider = MakeAs<CustomResetSoftKnob>(R"(<softknob type="customreset" param="Cutoff"/>)");
    const juce::MouseEvent twice = At(slider, {5, 5}, {5, 5}, kLeft, 2);
    Set(kMain, 0.9f);
    slider.mouseDoubleClick(twice);
    // No custom-reset-value is given, so the feature's own default applies. It equals Cutoff's
    // default of 0.5; the value 0.2 of the next slider tells the two apart.
    EXPECT_FLOAT_EQ(Value(kMain), 0.5f) << "the default custom position";

    auto& custom =
        MakeAs<CustomResetSoftKnob>(R"(<softknob type="customreset" param="Cutoff" custom-reset-value="0.2"/>)");
    const juce::MouseEvent again = At(custom, {5, 5}, {5, 5}, kLeft, 2);
    custom.mouseDoubleClick(again);
    EXPECT_FLOAT_EQ(Value(kMain), 0.2f);
    EXPECT_TRUE(WritesBracketed());
    // The slot switches the custom position off with 0 and on with 1 while the slider lives, as a
    // skin connection would do.
    SlotOf<void(int)>(custom, "UseCustomReset")(0);
    custom.mouseDoubleClick(again);
    EXPECT_FLOAT_EQ(Value(kMain), 0.5f) << "the parameter's default while switched off";
    SlotOf<void(int)>(custom, "UseCustomReset")(1);
    Set(kMain, 0.7f);
    // With Ctrl held the custom reset steps aside, and the slider's own handling leaves the value
    // as it is.
    custom.mouseDoubleClick(At(custom, {5, 5}, {5, 5}, kLeft | kCtrl, 2));
    EXPECT_FLOAT_EQ(Value(kMain), 0.7f) << "Ctrl: the slider's own rule";
    custom.mouseDoubleClick(again);
    EXPECT_FLOAT_EQ(Value(kMain), 0.2f);
    EXPECT_TRUE(WritesBracketed());

    mBuilder.Find(kMain)->mResetable = false;
    Set(kMain, 0.7f);
    // Emptied so that the check below proves that a refused reset doesn't even open an edit.
    mBuilder.mEdits.clear();
    custom.mouseDoubleClick(again);
    EXPECT_FLOAT_EQ(Value(kMain), 0.7f);
    EXPECT_TRUE(mBuilder.mEdits.empty());
    // The parameter is shared with the sliders made below, which are expected to reset it.
    mBuilder.Find(kMain)->mResetable = true;

    // The object before the dot is evaluated ahead of the arguments, so *mSlider is already the
    // new slider when the event is built. C++17 guarantees this order.
    MakeAs<CustomResetISlider>(R"(<slider type="customreset" param="Cutoff" custom-reset-value="0.2" reverse="1"/>)")
        .mouseDoubleClick(At(*mSlider, {5, 5}, {5, 5}, kLeft, 2));
    // The custom position is a position on the screen: reversed, 0.2 becomes the value 1 - 0.2 =
    // 0.8.
    EXPECT_FLOAT_EQ(Value(kMain), 0.8f);
    MakeAs<CustomResetISlider>(R"(<slider type="customreset" param="Steps"/>)")
        .mouseDoubleClick(At(*mSlider, {5, 5}, {5, 5}, kLeft, 2));
    // Five values have the indices 0 to 4, and the middle one is 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(Value(kSteps), 0.5f) << "the middle of five values";
}

// ---------------------------------------------------------------------------
// Modulation

class SliderModulationTest : public SliderFeatureTest {
  protected:
    // Makes a slider of 40 x 200 pixels with four bindings: Cutoff 0, Amount 1, Feed 2 and Second
    // 3. Families without a secondary part get that binding as well. The slider's HasModulation
    // signal is then recorded in mHasModulation.
    template <typename T = ModulationSoftKnob>
    T& MakeMod(const std::string& attributes = "", const char* tag = "softknob", const char* type = "modulation")
    {
        T& slider = MakeAs<T>(std::string("<") + tag + " type=\"" + type + "\" param=\"Cutoff\" " + attributes +
                              " x=\"0\" y=\"0\" w=\"40\" h=\"200\">" + kModParams +
                              "<multiple_params param=\"Feed\" title=\"feedback\"/>"
                              "<multiple_params param=\"Second\" title=\"secondary\"/></" +
                              tag + ">");
        TypedEntry entry;
        EXPECT_TRUE(slider.GetSignal("HasModulation", entry));
        // The entry holds a pointer to the signal, and any_cast throws if its type is another one.
        // The connection is made after the slider is complete, so emissions during creation are
        // not recorded.
        mConnection = boost::any_cast<Signal<void(int)>*>(entry.mContent)->connect([this](int v) {
            mHasModulation.push_back(v);
        });
        return slider;
    }
    // The destination as the modulation manager reaches it.
    ModulationManagerDest& Dest() { return dynamic_cast<ModulationManagerDest&>(*mSlider); }

    // Emissions in order. MakeMod doesn't clear them, so a second slider in the same test appends
    // to the list.
    std::vector<int> mHasModulation;
    // Declared after the list and so destroyed before it: the lambda, which writes to the list, is
    // disconnected first. Assigning a new connection drops the previous one.
    boost::signals2::scoped_connection mConnection;
};

TEST_F(SliderModulationTest, DisplayOffChangesNothing)
{
    auto& slider = MakeMod("mod-color=\"ffe88723\" bg-color=\"ff203040\" fg-color=\"ff30e0a0\"");
    EXPECT_EQ(Dest().GetModAmountParamIdx(), 1);
    // The neutral amount is the default value of the amount parameter, not the middle of the range
    // as such.
    EXPECT_FLOAT_EQ(Dest().GetNeutralModAmount(), 0.5f);
    Set(kAmount, 0.9f);
    EXPECT_TRUE(mHasModulation.empty()) << "amount changes emit nothing while off";
    Drag(slider, 50);
    // 50 pixels at 0.004 add 0.2 to 0.25. The edit goes to the amount only once the display is on.
    EXPECT_NEAR(Value(kMain), 0.45f, 1e-4f) << "the drag stays on the slider's own parameter";
    EXPECT_FLOAT_EQ(Value(kAmount), 0.9f);
    // The qualified call skips the override and gives the base text, so the two being equal means
    // that nothing was added.
    EXPECT_EQ(slider.GetTooltipText(), slider.IViewControlled::GetTooltipText());
    const juce::Image off = Snapshot(slider);
    // The amount was moved to 0.9, away from neutral, before this; otherwise there would be no
    // range to draw and the two pictures could not differ by it.
    Dest().ShowModAmount(true);
    const juce::Image on = Snapshot(slider);
    int differing = 0;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            differing += on.getPixelAt(x, y) != off.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20) << "only the display draws the range";
    EXPECT_GT(CountDiffering(on, on.getBounds(), juce::Colour(0xffe88723), 40), 0);
    WriteSnapshot(on, "slider_modulation_range");
}

TEST_F(SliderModulationTest, GesturesOfTheAmount)
{
    auto& slider = MakeMod();
    Dest().ShowModAmount(true);
    // Switching on reports the present state at once: 0, as the amount still equals its neutral
    // value.
    EXPECT_EQ(mHasModulation, (std::vector<int>{0})) << "neutral amount";
    Drag(slider, 75);
    // The amount has its own speed, slower than the 1/250 of the main value: 75 pixels give 0.2
    // and lead to 0.7.
    EXPECT_NEAR(Value(kAmount), 0.5f + 75.0f / 375.0f, 1e-4f) << "1/375 per pixel";
    EXPECT_FLOAT_EQ(Value(kMain), 0.25f);
    EXPECT_EQ(mHasModulation.back(), 1);
    Drag(slider, 50, kLeft | kShift);
    EXPECT_NEAR(Value(kMain), 0.45f, 1e-4f) << "Shift: the slider's own value";
    const float amount = Value(kAmount);
    // 400 pixels at 0.00025 add 0.1, so the amount ends at 0.8 and doesn't run into the upper
    // limit.
    Drag(slider, 400, kLeft | kCtrl);
    EXPECT_NEAR(Value(kAmount), amount + 400.0f * 0.00025f, 1e-4f) << "Ctrl: the fine sensitivity";
    EXPECT_TRUE(WritesBracketed());
    // Without Shift the double-click belongs to the amount as well. Being back at neutral makes
    // the signal report 0.
    slider.mouseDoubleClick(At(slider, {5, 5}, {5, 5}, kLeft, 2));
    EXPECT_FLOAT_EQ(Value(kAmount), 0.5f) << "a double-click resets the amount";
    EXPECT_FLOAT_EQ(Value(kMain), 0.45f);
    EXPECT_EQ(mHasModulation.back(), 0);
    EXPECT_TRUE(WritesBracketed());

    // A re-bound amount: the gesture follows the binding.
    slider.SetParamIdForIndex(1, kOtherAmount);
    slider.UpdateViewFromModel(kOtherAmount);
    Drag(slider, 75);
    EXPECT_NEAR(Value(kOtherAmount), 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(Value(kAmount), 0.5f);
    Dest().ShowModAmount(false);
    // The re-bound amount stands at 0.7 here, so this 0 comes from switching off and not from a
    // neutral value.
    EXPECT_EQ(mHasModulation.back(), 0) << "off always emits 0";
}

// A press the display hands to the amount is no fader jump; one it leaves on the slider's own value is.
TEST_F(SliderModulationTest, ModulationFaderJumpsOnlyOnItsOwnValue)
{
    auto& fader = MakeMod<ModulationFaderISlider>("fader-size=\"20\"", "slider", "modfader");
    Dest().ShowModAmount(true);
    fader.mouseDown(At(fader, {20, 20}, {20, 20}));
    fader.mouseUp(At(fader, {20, 20}, {20, 20}));
    // y 20 is well beside the cap, so the fader would jump if the press were its own. The display
    // has claimed it for the amount, and a press without a drag changes neither value.
    EXPECT_FLOAT_EQ(Value(kMain), 0.25f);
    fader.mouseDown(At(fader, {20, 20}, {20, 20}, kLeft | kShift));
    fader.mouseUp(At(fader, {20, 20}, {20, 20}, kLeft | kShift));
    // Shift leaves the press with the main value, and the jump goes to 1 - 20 / 200 = 0.9.
    EXPECT_FLOAT_EQ(Value(kMain), 0.9f);
    EXPECT_FLOAT_EQ(Value(kAmount), 0.5f);
    EXPECT_TRUE(WritesBracketed());
}

TEST_F(SliderModulationTest, HasModulationAndTooltip)
{
    auto& slider = MakeMod();
    Set(kAmount, 0.75f);
    Dest().ShowModAmount(true);
    Dest().ShowModAmount(true);
    EXPECT_EQ(mHasModulation, (std::vector<int>{1})) << "a second switch-on changes nothing";
    Set(kAmount, 0.6f);
    Set(kAmount, 0.5f);
    // 0.6 is still off neutral and reports 1 again although the state didn't change; 0.5 is
    // neutral and reports 0.
    EXPECT_EQ(mHasModulation, (std::vector<int>{1, 1, 0})) << "every change emits";
    Set(kAmount, 0.75f);
    // The amount's part is appended to the standard text with a comma, under the parameter's name.
    EXPECT_EQ(slider.GetTooltipText(),
              slider.IViewControlled::GetTooltipText() + ", Amount: " + slider.GetParamValueText(kAmount));
    // 0.75 lies halfway between the neutral 0.5 and the top, which gives 0.5 as a signed amount.
    EXPECT_FLOAT_EQ(slider.Amount(), 0.5f);
    auto& reversed = MakeMod("mod-reverse=\"1\"");
    EXPECT_FLOAT_EQ(reversed.Amount(), -0.5f) << "drawn below the value";
    // With the standard text off, the amount's part must stand alone and without the leading
    // comma. Its sign is turned, in step with the reversed drawing.
    reversed.mShowStandardTooltip = false;
    Dest().ShowModAmount(true);
    EXPECT_EQ(reversed.GetTooltipText(),
              "Amount: " + SliderFeatureSupport::ReverseSignText(reversed.GetParamValueText(kAmount)));
    const float before = Value(kAmount);
    Drag(reversed, 75);
    // The same 75 pixels upwards that add 0.2 elsewhere take 0.2 away here, from 0.75 to 0.55.
    EXPECT_NEAR(Value(kAmount), before - 0.2f, 1e-4f) << "the drag turns too";

    // Texts and their turned form. A minus is added or removed in front of the whole text, even
    // before a leading blank. Zero in either spelling gets no sign, and a text without a number
    // stays as it is.
    const std::pair<const char*, const char*> texts[] = {{"12.5", "-12.5"}, {"-3", "3"},    {"0", "0"}, {"0.0", "0.0"},
                                                         {" 4 %", "- 4 %"}, {"Off", "Off"}, {"", ""}};
    for (const auto& [text, shown] : texts)
        EXPECT_EQ(SliderFeatureSupport::ReverseSignText(text), shown) << text;
}

TEST_F(SliderModulationTest, AmountAgainstBaseModifiers)
{
    // Which parameter a gesture edits for given amount and base modifiers. With ctrl against
    // shift, holding both edits the base; with ctrl+shift against shift, holding both edits the
    // amount. Ctrl alone matches neither in the last row and falls to the base.
    const struct {
        const char* mAmountClick;
        const char* mBaseClick;
        int mMods;
        bool mAmount;
    } cases[] = {
        {"", "", 0, true},
        {"", "", kShift, false},
        {"", "", kRight, true},
        {"ctrl", "shift", kCtrl, true},
        {"ctrl", "shift", kShift, false},
        {"ctrl", "shift", kCtrl | kShift, false},
        {"ctrl+shift", "shift", kCtrl | kShift, true},
        {"ctrl+shift", "shift", kShift, false},
        {"ctrl+shift", "shift", kCtrl, false},
    };
    for (const auto& c : cases) {
        auto& slider =
            MakeMod(std::string("mod-amount-click=\"") + c.mAmountClick + "\" mod-base-click=\"" + c.mBaseClick + "\"");
        Dest().ShowModAmount(true);
        // Passed in and out: it starts as the main parameter, and the slider replaces it when the
        // gesture belongs to the amount.
        int32_t id = kMain;
        slider.InterceptMouseEvent(MouseDrag, At(slider, {0, 0}, {0, 0}, kLeft | c.mMods), id);
        EXPECT_EQ(id, c.mAmount ? kAmount : kMain) << c.mAmountClick << " / " << c.mBaseClick << " / " << c.mMods;
    }
}

TEST_F(SliderModulationTest, FeedbackRepaintsOnlyItsPointer)
{
    auto& slider = MakeMod();
    // Installed after the slider is complete, so repaints from its creation don't count.
    RepaintCounter& counter = RepaintCounter::On(slider);
    // Feed starts at 0.3, so this is a real change and the pointer moves. The area it left and the
    // area it reaches are repainted separately, without the rest of the knob.
    Set(kFeed, 0.6f);
    EXPECT_EQ(counter.mWholeCount, 0);
    EXPECT_EQ(counter.mCount, 2) << "the old and the new pointer";
    EXPECT_FALSE(counter.mArea.contains(slider.getLocalBounds()));
    Set(kFeed, 0.6f);
    EXPECT_EQ(counter.mCount, 2) << "an unchanged value repaints nothing";
    EXPECT_FLOAT_EQ(slider.mFeedbackValue, 0.6f);

    // ISlider has no pointer whose area could be worked out, so the same feature falls back to one
    // full repaint.
    auto& plain = MakeMod<ModulationISlider>("", "slider");
    RepaintCounter& whole = RepaintCounter::On(plain);
    Set(kFeed, 0.2f);
    EXPECT_EQ(whole.mWholeCount, 1) << "a base without pointer repaints itself";
}

// ---------------------------------------------------------------------------
// Secondary

TEST_F(SliderFeatureTest, SecondaryGestures)
{
    auto& slider = MakeAs<DoubleSoftKnob>(
        R"(<softknob type="double" param="Cutoff" x="0" y="0" w="40" h="200"><multiple_params param="Second" title="secondary"/></softknob>)");
    const juce::Point<int> down{20, 150};
    // Shift is looked at when the button goes down. From then to the release the slider edits and
    // paints the secondary parameter.
    slider.mouseDown(At(slider, down, down, kLeft | kShift));
    EXPECT_EQ(slider.GetPaintedParamId(), kSecond) << "the secondary value is shown";
    // Sent without Shift on purpose: the choice made by the press must hold. 50 pixels at 0.004
    // lead from 0.5 to 0.7.
    slider.mouseDrag(At(slider, down, {20, 100}, kLeft));
    slider.mouseUp(At(slider, down, {20, 100}, kLeft));
    EXPECT_NEAR(Value(kSecond), 0.7f, 1e-4f) << "Shift released mid-drag stays on the secondary";
    EXPECT_FLOAT_EQ(Value(kMain), 0.25f);
    EXPECT_EQ(slider.GetPaintedParamId(), kMain);
    EXPECT_EQ(Begins(), (std::vector<int32_t>{kSecond}));
    EXPECT_TRUE(WritesBracketed());

    // The list starts afresh, so the ids checked below belong to the three gestures that follow.
    mBuilder.mEdits.clear();
    Drag(slider, 25, kRight);
    EXPECT_NEAR(Value(kSecond), 0.8f, 1e-4f) << "the right button at the plain speed";
    Drag(slider, 25, kLeft);
    EXPECT_NEAR(Value(kMain), 0.35f, 1e-4f);
    slider.mouseDoubleClick(At(slider, {5, 5}, {5, 5}, kLeft | kShift, 2));
    // Second's default is 0.0, unlike Cutoff's 0.5, so the result also shows whose default was
    // used.
    EXPECT_FLOAT_EQ(Value(kSecond), 0.0f) << "Shift double-click resets the secondary";
    EXPECT_FLOAT_EQ(Value(kMain), 0.35f);
    // One edit per gesture, in the order of the two drags and the double-click.
    EXPECT_EQ(Begins(), (std::vector<int32_t>{kSecond, kMain, kSecond}));
    EXPECT_TRUE(WritesBracketed());
    EXPECT_EQ(slider.GetTooltipText(),
              slider.IViewControlled::GetTooltipText() + ", Second: " + slider.GetParamValueText(kSecond));
}

TEST_F(SliderFeatureTest, SecondaryMarkerWithBothParams)
{
    auto& both = MakeAs<DoubleSoftKnob>(
        R"(<softknob type="double" param="Cutoff" show-both-params="1" hide-secondary-tooltip="1"
             show-standard-tooltip="0" x="0" y="0" w="40" h="200"><multiple_params param="Second" title="secondary"/></softknob>)");
    // The secondary part and the standard part are both switched off by the skin, so nothing is
    // left.
    EXPECT_EQ(both.GetTooltipText(), "");
    RepaintCounter& counter = RepaintCounter::On(both);
    // With both parameters shown at once the gesture moves a marker for the secondary value. It
    // needs partial repaints and no swap of the painted parameter; 25 pixels lead from 0.5 to 0.6.
    Drag(both, 25, kLeft | kShift);
    EXPECT_EQ(both.GetPaintedParamId(), kMain) << "the painted binding never changes";
    EXPECT_EQ(counter.mWholeCount, 0);
    EXPECT_GT(counter.mCount, 0);
    EXPECT_NEAR(both.mSecondaryValueToPaint, 0.6f, 1e-4f);
}

// Modulation and secondary together: every release ends the secondary gesture.
TEST_F(SliderModulationTest, ReleaseHandedToTheAmountEndsTheSecondaryGesture)
{
    auto& slider = MakeMod<DoubleAndModulationSoftKnob>("", "softknob", "doubleandmod");
    auto* typed = &slider;
    Dest().ShowModAmount(true);
    const juce::Point<int> down{20, 150};
    // Shift takes the press away from the amount, and the secondary feature then claims it. A
    // gesture can thus begin with one feature and end with another.
    slider.mouseDown(At(slider, down, down, kLeft | kShift));
    EXPECT_TRUE(typed->IsEditingSecondary());
    slider.mouseDrag(At(slider, down, {20, 125}, kLeft | kShift));
    // Shift let go: the rest of the gesture, release included, goes to the amount.
    slider.mouseDrag(At(slider, down, {20, 100}, kLeft));
    slider.mouseDrag(At(slider, down, {20, 80}, kLeft));
    slider.mouseUp(At(slider, down, {20, 80}, kLeft));
    // The release reaches the slider as one for the amount, and still the secondary state has to
    // be cleared. If it stayed set, the next plain drag would go to the wrong parameter.
    EXPECT_FALSE(typed->IsEditingSecondary());
    EXPECT_EQ(slider.GetPaintedParamId(), kMain);
    EXPECT_NEAR(Value(kSecond), 0.6f, 1e-4f);
    EXPECT_NEAR(Value(kAmount), 0.5f + 20.0f / 375.0f, 1e-4f) << "from where the amount took over";
    EXPECT_TRUE(WritesBracketed());
    EXPECT_EQ(Begins(), (std::vector<int32_t>{kSecond, kAmount})) << "one edit per written parameter";

    // The next plain gesture edits the amount, not the secondary parameter.
    const float second = Value(kSecond);
    // Shift isn't held, so the secondary value must stay exactly where the previous gesture left
    // it.
    Drag(slider, 30);
    EXPECT_FLOAT_EQ(Value(kSecond), second);
    EXPECT_TRUE(WritesBracketed());
}

TEST_F(SliderModulationTest, DisabledMidDragClosesEveryEdit)
{
    auto& slider = MakeMod<DoubleModulationFaderSoftKnob>("fader-size=\"20\"", "softknob", "doublemodfader");
    Dest().ShowModAmount(true);
    const juce::Point<int> down{20, 20};
    // Shift press beside the cap: the jump writes the main value, the gesture the secondary one.
    slider.mouseDown(At(slider, down, down, kLeft | kShift));
    slider.mouseDrag(At(slider, down, {20, 10}, kLeft | kShift));
    // Three edits are open or have been opened by now: the main value by the jump, the secondary
    // one by the Shift drag and the amount by this move.
    slider.mouseDrag(At(slider, down, {20, 0}, kLeft));
    // Disabling comes before the release on purpose: the slider must close what it has opened even
    // if it no longer accepts input.
    slider.setEnabled(false);
    slider.mouseUp(At(slider, down, {20, 0}, kLeft));
    EXPECT_TRUE(WritesBracketed());
    std::vector<int32_t> begins = Begins();
    // Sorted because the order of the edits isn't part of this check. The expected list follows
    // the ids 1, 2, 3.
    std::sort(begins.begin(), begins.end());
    EXPECT_EQ(begins, (std::vector<int32_t>{kMain, kAmount, kSecond}));
}

// ---------------------------------------------------------------------------
// Ghost

TEST_F(SliderFeatureTest, GhostRangeOnBarAndKnob)
{
    const std::string colours = R"( param="Cutoff" bg-color="ff203040" fg-color="ff30e0a0" ghost-color="ffffffff")";
    auto& bar = MakeAs<GhostSoftBar>("<softbar type=\"ghost\"" + colours + " x=\"0\" y=\"0\" w=\"20\" h=\"100\"/>");
    // On 100 pixels the value 0.3 fills y 70 to 99. The ghost 0.8 reaches y 20, so y 40 is between
    // value and ghost, y 10 past the ghost and y 85 in the fill.
    Set(kMain, 0.3f);
    juce::Image image = Snapshot(bar);
    EXPECT_TRUE(Near(image.getPixelAt(10, 40), juce::Colour(kBgColour), 8)) << "no ghost yet";
    mBuilder.Preview(kMain, 0.8f);
    EXPECT_FLOAT_EQ(Value(kMain), 0.3f);
    image = Snapshot(bar);
    WriteSnapshot(image, "slider_ghost_bar");
    EXPECT_TRUE(Near(image.getPixelAt(10, 40), juce::Colours::white, 8)) << "the stretch up to the ghost";
    EXPECT_TRUE(Near(image.getPixelAt(10, 10), juce::Colour(kBgColour), 8)) << "beyond the ghost";
    EXPECT_TRUE(Near(image.getPixelAt(10, 85), juce::Colour(kFgColour), 8)) << "the value itself";
    // A ghost at 0.1 lies under the value, and the stretch runs from y 70 to 90. It covers part of
    // the fill, so y 80 turns white.
    mBuilder.Preview(kMain, 0.1f);
    image = Snapshot(bar);
    EXPECT_TRUE(Near(image.getPixelAt(10, 80), juce::Colours::white, 8)) << "a ghost below the value";
    // -1 lies outside the value range 0 to 1 and means that there is no ghost, so the fill colour
    // must come back at y 80.
    bar.SetGhostValue(kMain, -1.0f);
    image = Snapshot(bar);
    EXPECT_TRUE(Near(image.getPixelAt(10, 80), juce::Colour(kFgColour), 8)) << "withdrawn";

    auto& knob = MakeAs<GhostFaderSoftKnob>("<softknob type=\"ghostfader\" fader-size=\"6\" fader-color=\"ffe04040\"" +
                                            colours + " x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>");
    RepaintCounter& counter = RepaintCounter::On(knob);
    knob.SetGhostValue(kMain, 0.9f);
    // The same value a second time on purpose: an unchanged ghost still causes a full repaint.
    knob.SetGhostValue(kMain, 0.9f);
    EXPECT_EQ(counter.mWholeCount, 2) << "every delivery repaints";
    // JUCE deletes the cached image that is replaced here, so the repaint counter is not read
    // again after this line.
    knob.setCachedComponentImage(nullptr);
    image = Snapshot(knob);
    WriteSnapshot(image, "slider_ghost_knob");
    // At value 0.3 the arc runs from -153 degrees to -61; the ghost at 0.9 reaches 122.
    const auto ring = [](float degrees) {
        const float theta = degrees * juce::MathConstants<float>::pi / 180.0f;
        return juce::Point<int>(juce::roundToInt(50.0f + 38.0f * std::sin(theta)),
                                juce::roundToInt(50.0f - 38.0f * std::cos(theta)));
    };
    EXPECT_TRUE(Near(image.getPixelAt(ring(60.0f).x, ring(60.0f).y), juce::Colours::white, 12)) << "inside the ghost";
    EXPECT_TRUE(Near(image.getPixelAt(ring(140.0f).x, ring(140.0f).y), juce::Colour(kBgColour), 12)) << "past it";
}

// The ghost as it reaches the screen: a bar and a knob in a window of the display.
TEST_F(SliderFeatureTest, GhostOnTheScreen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    const std::string colours = R"( param="Cutoff" bg-color="ff203040" fg-color="ff30e0a0" ghost-color="ffffffff")";
    XmlFromString barXml("<softbar type=\"ghost\"" + colours + " x=\"10\" y=\"0\" w=\"20\" h=\"100\"/>");
    XmlFromString knobXml("<softknob type=\"ghost\"" + colours + " x=\"40\" y=\"0\" w=\"100\" h=\"100\"/>");
    // Declared before the two sliders, so they are destroyed first and detach themselves from a
    // component that still exists. The window comes last and goes before its content.
    SmartComponent content("content");
    content.setBounds(0, 0, 140, 100);
    std::unique_ptr<ISlider> bar(CreateSlider(barXml.Root(), "Bar", nullptr, mBuilder));
    std::unique_ptr<ISlider> knob(CreateSlider(knobXml.Root(), "Knob", nullptr, mBuilder));
    // Repeats the steps of the fixture's Make for two sliders at once, which the single mSlider
    // can't hold.
    for (const auto& [slider, xml] : {std::pair(bar.get(), &barXml), std::pair(knob.get(), &knobXml)}) {
        content.addAndMakeVisible(slider);
        SmartComponent::GetSmartComponentAttribute(xml->Root(), slider, mBuilder.GetContext());
        slider->UpdateAfterChildrenLoading();
    }
    Set(kMain, 0.3f);
    TestWindow window("ghosts", content, {60, 60});
    mBuilder.Preview(kMain, 0.8f);
    // Repaints and window events are handled by the message loop, so it has to run before the
    // screen is read.
    RunDispatchLoopFor(100);
    juce::Image screen = GrabScreen(content.getScreenBounds());
    WriteSnapshot(screen, "slider_ghost_screen");
    // The bar stands at x 10 with a width of 20, so its middle is x 20. The rows are those of the
    // snapshot test.
    EXPECT_TRUE(Near(screen.getPixelAt(20, 40), juce::Colours::white, 8)) << "the bar's stretch up to the ghost";
    EXPECT_TRUE(Near(screen.getPixelAt(20, 85), juce::Colour(kFgColour), 8)) << "the bar's value";
    EXPECT_TRUE(Near(screen.getPixelAt(20, 10), juce::Colour(kBgColour), 8)) << "beyond the ghost";
    // On the knob's ring, 38 pixels from its centre: 60 degrees lies inside the ghost, 140 past it.
    const auto ring = [](float degrees) {
        const float theta = degrees * juce::MathConstants<float>::pi / 180.0f;
        return juce::Point<int>(juce::roundToInt(90.0f + 38.0f * std::sin(theta)),
                                juce::roundToInt(50.0f - 38.0f * std::cos(theta)));
    };
    EXPECT_TRUE(Near(screen.getPixelAt(ring(60.0f).x, ring(60.0f).y), juce::Colours::white, 12));
    EXPECT_TRUE(Near(screen.getPixelAt(ring(140.0f).x, ring(140.0f).y), juce::Colour(kBgColour), 12));

    // -1 withdraws it.
    bar->SetGhostValue(kMain, -1.0f);
    knob->SetGhostValue(kMain, -1.0f);
    RunDispatchLoopFor(100);
    screen = GrabScreen(content.getScreenBounds());
    EXPECT_TRUE(Near(screen.getPixelAt(20, 40), juce::Colour(kBgColour), 8));
    EXPECT_TRUE(Near(screen.getPixelAt(ring(60.0f).x, ring(60.0f).y), juce::Colour(kBgColour), 12));
}

// Two modulation knobs as destinations of the modulation manager, two sources.
TEST(SliderModulationManager, TheManagerRebindsAndShowsTheAmount)
{
    // This test doesn't use the fixture, so it starts and stops the framework itself. The inner
    // block destroys the builder and its components before the framework is stopped.
    StartGuiFramework();
    {
        constexpr int32_t kFirst = 6340;
        constexpr int32_t kSource = 6350;
        SkinFolder folder;
        SkinTestBuilder builder;
        // Two sources times two destinations need four amounts, 6340 to 6343. Their shared default
        // 0.5 is the neutral amount.
        for (int32_t i = 0; i < 4; ++i)
            builder.AddContinuous(kFirst + i, "Amount" + std::to_string(i), 0.5f, 0.5);
        // Three choices map to 0, 0.5 and 1: "None", "LFO" and "Env". The first stands for no
        // source, so "Env" belongs to the second source S1.
        builder.AddDiscrete(kSource, "ModSrc", {"None", "LFO", "Env"});
        for (int32_t i = 0; i < 2; ++i) {
            builder.AddContinuous(6360 + i, "Own" + std::to_string(i), 0.25f, 0.5);
            builder.AddContinuous(6370 + i, "SrcOn" + std::to_string(i));
        }
        std::string components;
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            components += R"(<buttoncontrolled title="S)" + n + R"(" x=")" + std::to_string(10 + 70 * i) +
                          R"(" y="10" w="60" h="30" param="SrcOn)" + n + R"("/>)";
            // Both knobs are bound to Amount0 at first. That is just a placeholder binding to
            // satisfy the title check, since the manager binds each knob to its own amount when a
            // source is selected.
            components += R"(<softknob title="K)" + n + R"(" type="modulation" param="Own)" + n + R"(" x=")" +
                          std::to_string(10 + 70 * i) + R"(" y="50" w="60" h="200">)" +
                          R"(<multiple_params param="Amount0" title="mod-amount"/></softknob>)";
        }
        // The manager gets the first amount, the selector, the sources and the destinations. The
        // order of the src and dest entries gives the indices s and d used for the amounts below.
        const std::string skin =
            R"(<rootnode><components x="0" y="0" w="200" h="260">)" + components +
            R"(</components><actions><modulationmanager title="Mod"><multiple_params param="Amount0"/>)"
            R"(<multiple_params param="ModSrc"/><src title="S0"/><src title="S1"/><dest title="K0"/><dest title="K1"/>)"
            R"(</modulationmanager></actions></rootnode>)";
        ASSERT_TRUE(builder.BuildUI(folder.Write("mod_gui.xml", skin), "", false)) << builder.GetErrorText();
        auto& k0 = dynamic_cast<ModulationSoftKnob&>(*builder.FindComponent("K0"));
        auto& k1 = dynamic_cast<ModulationSoftKnob&>(*builder.FindComponent("K1"));
        EXPECT_FALSE(k0.IsModulationActive());

        // The second source: amount(s, d) = first + s + 2 d.
        builder.SetValue(2, kSource, 1.0f);
        EXPECT_TRUE(k0.IsModulationActive());
        EXPECT_EQ(k0.AmountId(), kFirst + 1);
        EXPECT_EQ(k1.AmountId(), kFirst + 3);
        const juce::Point<int> down{30, 150};
        k1.mouseDown(At(k1, down, down));
        // 75 pixels up at 1/375 per pixel add 0.2 to the 0.5 of Amount3, while K1's own parameter
        // 6361 stays at 0.25.
        k1.mouseDrag(At(k1, down, {30, 75}));
        k1.mouseUp(At(k1, down, {30, 75}));
        EXPECT_NEAR(builder.Find(kFirst + 3)->mValue, 0.7f, 1e-4f) << "the drag edits the selected source's amount";
        EXPECT_FLOAT_EQ(builder.Find(6361)->mValue, 0.25f);
        // The name in the text is that of the amount bound now, not the Amount0 given in the skin.
        EXPECT_EQ(k1.GetTooltipText(),
                  k1.IViewControlled::GetTooltipText() + ", Amount3: " + k1.GetParamValueText(kFirst + 3));

        // No source: the displays go off and gestures stay on the knobs' own values.
        builder.SetValue(2, kSource, 0.0f);
        EXPECT_FALSE(k1.IsModulationActive());
        k1.mouseDown(At(k1, down, down));
        // With the display off the drag uses the main value's speed again: 50 pixels at 0.004 lead
        // from 0.25 to 0.45, and the amount keeps the 0.7 from before.
        k1.mouseDrag(At(k1, down, {30, 100}));
        k1.mouseUp(At(k1, down, {30, 100}));
        EXPECT_NEAR(builder.Find(6361)->mValue, 0.45f, 1e-4f);
        EXPECT_NEAR(builder.Find(kFirst + 3)->mValue, 0.7f, 1e-4f);
    }
    StopGuiFramework();
}

} // namespace
