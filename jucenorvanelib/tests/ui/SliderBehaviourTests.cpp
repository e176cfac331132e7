// The behaviour families of the slider family over the fake parameter layer:
// the composed list (a skin whose arrays put every type on every view, the
// class each pair makes, the list's order and the used-components record); magnetic zones with their
// tooltips; the cover at the default value and the varying alpha; the mapped
// drag sensitivity; values constrained by other parameters; the switch with
// its edit brackets.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/Sliders.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// These ids are passed to AddContinuous in SetUp and again to the sliders' own calls, so one
// number names the same parameter everywhere. The composed skin test adds 5 and 6 beside them,
// which must not collide with these.
constexpr int32_t kMain = 1;
constexpr int32_t kUpper = 2;
constexpr int32_t kLower = 3;
constexpr int32_t kSwitch = 4;

// A drag: pressed at down, now at position (component coordinates).
juce::MouseEvent DragTo(juce::Component& component, juce::Point<int> down, juce::Point<int> position,
                        juce::ModifierKeys mods = {})
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The event carries both points: where the mouse is now and where it was pressed. The last
    // argument marks it as dragged as soon as the two differ, so DragTo(c, p, p) makes a plain
    // press or release.
    return juce::MouseEvent(source, position.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, position != down);
}

// typeid on a reference to a polymorphic object gives the class it was created as, not ISlider. A
// slider of type "fader" on view "softknob" therefore comes out as "FaderSoftKnob".
std::string ClassName(const ISlider& slider)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(slider).name(), nullptr, nullptr, &status);
    // The text is copied into the string before the buffer is freed, because __cxa_demangle
    // allocates with malloc. When demangling fails the mangled name is returned instead, and the
    // free of a null pointer does nothing.
    std::string name = status == 0 && demangled ? demangled : typeid(slider).name();
    std::free(demangled);
    const std::string prefix = "Norvane::JuceNorvaneLib::";
    // Searching backwards from position 0 can match only at the very start, so the prefix is cut
    // there and a name from another namespace is returned whole.
    return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
}

// Fixture for one slider at a time over a fake parameter store. Make builds the slider from a
// piece of skin, SetFromHost plays a change from outside, and the edit log in mBuilder shows what
// the slider wrote itself.
class SliderBehaviourTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The third argument is the starting value and the fourth the default. Main starts at 0
        // with default 0.5, and several tests rely on both without setting them again.
        mBuilder.AddContinuous(kMain, "Main", 0.0f, 0.5);
        mBuilder.AddContinuous(kUpper, "Upper", 1.0f, 1.0);
        mBuilder.AddContinuous(kLower, "Lower", 0.0f, 0.0);
        mBuilder.AddContinuous(kSwitch, "Toggle", 0.0f, 0.0);
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 400, 300);
        mPictures = std::make_unique<PictureTree>();
        // From here on, pictures named in a skin are looked up in the temporary folder. The folder
        // object has to exist before this line takes its root.
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        // One flat colour, so a single pixel of a snapshot is enough to tell whether the switch
        // picture is being shown.
        mPictures->WritePng("switch.png", 8, 8, juce::Colour(0xFFE0A020u));
    }
    void TearDown() override
    {
        // The slider goes before the ground it sits on. The image manager is shared by the whole
        // process, so its cache is emptied here, or a later test could be handed a picture of the
        // same name from this test's folder.
        mSlider.reset();
        mGround.reset();
        NorvaneImageManager::GetInstance().ClearCache();
    }

    // Each call destroys the slider made before it. A reference from an earlier Make dangles
    // afterwards, so tests copy out the strings they still need before calling it again.
    ISlider& Make(const std::string& xml)
    {
        // The old slider is destroyed before the tree it was built from is replaced on the next
        // line.
        mSlider.reset();
        mXml = std::make_unique<XmlFromString>(xml);
        // The title "S" is what the expected error messages quote. If CreateSlider throws, reset
        // is never reached and mSlider stays empty.
        mSlider.reset(CreateSlider(mXml->Root(), "S", nullptr, mBuilder));
        mGround->addAndMakeVisible(mSlider.get());
        // An "x" attribute makes the slider take its bounds and common attributes from the skin.
        // Without one it gets a fixed 40 by 100, so a test that checks pixels should give its own
        // bounds.
        if (mXml->Root()->first_attribute("x"))
            SmartComponent::GetSmartComponentAttribute(mXml->Root(), mSlider.get(), mBuilder.GetContext());
        else
            mSlider->setBounds(0, 0, 40, 100);
        mSlider->UpdateAfterChildrenLoading();
        return *mSlider;
    }
    // Runs the whole of Make, so a message may come from the creation or from the steps after it.
    // No usable slider should be expected once this returns a message.
    std::string Error(const std::string& xml)
    {
        return ThrownMessage([&] { Make(xml); });
    }
    // The result of Find is used without a check, so the id must be one that SetUp added.
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    // A change from elsewhere (the host, a preset): stored and told to the slider.
    void SetFromHost(int32_t id, float value)
    {
        // The notification carries the id alone, so the new value has to be in the store before
        // the slider is told. Going through the store directly also leaves no entry in mEdits,
        // which lets tests count only the slider's own writes.
        mBuilder.Find(id)->mValue = value;
        mSlider->UpdateViewFromModel(id);
    }
    // Every BeginEdit closed by one EndEdit of the same parameter, every write inside one.
    bool WritesBracketed() const
    {
        // Depth of open edits per parameter. An id seen for the first time starts at 0, so a write
        // with no BeginEdit before it is caught below. Begin, set, end runs 1, 1, 0 and passes;
        // set, begin, end fails at the first entry.
        std::map<int32_t, int> open;
        for (const FakeEdit& edit : mBuilder.mEdits) {
            if (edit.mKind == FakeEdit::kBeginEdit)
                ++open[edit.mParamId];
            // The kind is tested first, so the depth goes down only for an EndEdit. Below zero
            // means an end without a begin.
            if (edit.mKind == FakeEdit::kEndEdit && --open[edit.mParamId] < 0)
                return false;
            if (edit.mKind == FakeEdit::kSetValue && open[edit.mParamId] <= 0)
                return false;
        }
        // An edit still open at the end of the log fails too. Call this only after the mouse
        // button is released. An empty log passes.
        for (const auto& [id, count] : open)
            if (count != 0)
                return false;
        return true;
    }
    // Counts over the log as it stands. A test that wants one gesture clears mEdits just before
    // it.
    int Count(FakeEdit::Kind kind, int32_t id) const
    {
        int n = 0;
        for (const FakeEdit& edit : mBuilder.mEdits)
            n += edit.mKind == kind && edit.mParamId == id ? 1 : 0;
        return n;
    }

    // Declared first and so destroyed last: sliders are created with a reference to it.
    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mGround;
    // The fixture owns the slider; mGround only shows it as a child, since addAndMakeVisible takes
    // no ownership.
    std::unique_ptr<ISlider> mSlider;
    std::unique_ptr<PictureTree> mPictures;
    std::unique_ptr<ScopedResourcesFolder> mResources;
};

// ---------------------------------------------------------------------------
// Composed list

struct Family {
    // The value of the skin's "type" attribute. It is also the first half of the name in the
    // used-components record, as in "fader_softknob".
    const char* mType;
    // What the family puts in front of the view's class name, as in "Fader" + "SoftKnob".
    const char* mTag;
};
// The types in the order of the list.
const std::array<Family, 14> kFamilies = {{{"fader", "Fader"},
                                           {"double", "Double"},
                                           {"modulation", "Modulation"},
                                           {"ghost", "Ghost"},
                                           {"ghostfader", "GhostFader"},
                                           {"magnetic", "Magnetic"},
                                           {"hiddenandvarying", "HiddenAndVarying"},
                                           {"mapped_sensitivity", "MappedSensitivity"},
                                           {"doubleandmod", "DoubleAndModulation"},
                                           {"modfader", "ModulationFader"},
                                           {"doublemodfader", "DoubleModulationFader"},
                                           {"constrained", "Constrained"},
                                           {"customreset", "CustomReset"},
                                           {"switch", "Switch"}}};
// A view as the skin names it and the C++ class that draws it without a type. The view "slider" is
// ISlider itself.
struct View {
    const char* mView;
    const char* mBase;
};
// The order counts: the list test takes the expected view of entry i from kViews[i % 6].
const std::array<View, 6> kViews = {{{"slider", "ISlider"},
                                     {"softbar", "SoftBar"},
                                     {"softknob", "SoftKnob"},
                                     {"imageslider", "ImageSlider"},
                                     {"textslider", "TextSlider"},
                                     {"imagetextslider", "ImageTextSlider"}}};

// Tells whether the composed list has this type on at least one view. The skin test asks it both
// when writing the skin and when checking, so the two loops skip the same families.
bool Listed(const std::string& type)
{
    for (const SliderEntry& entry : ComposedSliderList())
        if (entry.mType == type)
            return true;
    return false;
}

// One type differs by a capital, the other by a missing underscore. Neither is matched loosely,
// and the message repeats view and type as written.
TEST_F(SliderBehaviourTest, TypesCompareExactly)
{
    EXPECT_EQ(Error(R"(<softknob param="Main" type="Fader"/>)"),
              "ISlider: slider unknown. view:'softknob', type='Fader'");
    EXPECT_EQ(Error(R"(<imagetextslider param="Main" type="mappedsensitivity"/>)"),
              "ISlider: slider unknown. view:'imagetextslider', type='mappedsensitivity'");
}

// A skin whose arrays put every listed type (and no type) on every view.
TEST(ComposedSliderSkin, AnArrayOverViewsAndTypesBuildsEveryClass)
{
    StartGuiFramework();
    SkinFolder folder;
    folder.WriteStrip("strip_64.png", 64, 8, 8);
    // Writes digits_0.png to digits_11.png, twelve pictures. The items below refer to the set as
    // "digits_.png", without a frame number.
    for (int frame = 0; frame <= 11; ++frame)
        folder.WritePng("digits_" + std::to_string(frame) + ".png", 10, 20, PictureTree::FrameColour(frame));
    // The image views take their strip from the item; the others ignore "image".
    std::string views;
    // Each item replaces two placeholders at once, so a view always arrives with the picture that
    // suits it. Two separate arrays would pair every view with every picture.
    for (const View& view : kViews) {
        const std::string view_ = view.mView;
        const std::string image = view_ == "imageslider" ? "strip_64.png" : "digits_.png";
        views += R"(<item src="XVIEWX" dest=")" + view_ + R"(" src2="XIMGX" dest2=")" + image + "\"/>";
    }
    std::string types;
    for (const Family& family : kFamilies)
        if (Listed(family.mType))
            types += std::string(R"(<item src="XTYPEX" dest=")") + family.mType + "\"/>";
    // What each family needs: its titled parameters and a fader size.
    const std::string children = R"(<multiple_params param="Upper" title="constrain-upper"/>)"
                                 R"(<multiple_params param="Toggle" title="Switch"/>)"
                                 R"(<multiple_params param="Amount" title="mod-amount"/>)"
                                 R"(<multiple_params param="Second" title="secondary"/>)";
    // Two nested arrays: the outer one runs over the views, the inner one over the types. For
    // softknob that gives Plain_softknob and then S_softknob_fader to S_softknob_switch, in all 6
    // plain and 84 typed sliders. Both placeholders are part of the inner title, so FindComponent
    // can tell the sliders apart. The placeholders are also declared as constants with empty
    // values.
    const std::string skin = folder.Write(
        "main_gui.xml",
        std::string("<rootnode><constants>") +
            R"(<string name="QIDXA" value="0"/><string name="QIDXB" value="0"/>)"
            R"(<string name="XVIEWX" value=""/><string name="XTYPEX" value=""/><string name="XIMGX" value=""/>)"
            R"(</constants><components x="0" y="0" w="600" h="400">)" +
            R"(<array><replace src="QIDXA" from="1" to="1">)" + views + "</replace><components>" +
            R"(<slider title="Plain_XVIEWX" param="Main" view="XVIEWX" image="XIMGX")" +
            R"( x="0" y="0" w="40" h="40"/>)" + R"(<array><replace src="QIDXB" from="1" to="1">)" + types +
            "</replace><components>" + R"(<slider title="S_XVIEWX_XTYPEX" param="Main" view="XVIEWX" type="XTYPEX")" +
            R"( image="XIMGX" fader-size="10" x="0" y="0" w="40" h="40">)" + children +
            "</slider></components></array></components></array></components></rootnode>");

    // This test has its own builder, so the parameters named in the skin are added again. "Lower"
    // is left out because a constrained slider needs only one of its two bounds.
    SkinTestBuilder builder;
    builder.AddContinuous(kMain, "Main", 0.3f, 0.5);
    builder.AddContinuous(kUpper, "Upper", 1.0f, 1.0);
    builder.AddContinuous(kSwitch, "Toggle", 0.0f);
    builder.AddContinuous(5, "Amount", 0.5f, 0.5);
    builder.AddContinuous(6, "Second", 0.2f);
    // Set before the build, since the names are recorded while the components are created.
    builder.GetContext().mRecordUsedElements = true;
    ASSERT_TRUE(builder.BuildUI(skin, "", true)) << builder.GetErrorText();

    // The names the record must hold: the base class, each view, and type_view for each typed
    // slider, for example "magnetic_softbar".
    std::set<std::string> used = {"ISlider"};
    size_t composed = 0;
    for (const View& view : kViews) {
        const auto* plain = dynamic_cast<ISlider*>(builder.FindComponent(std::string("Plain_") + view.mView));
        ASSERT_NE(plain, nullptr) << view.mView;
        // Without a type the slider must be exactly the view's class, with nothing composed on
        // top.
        EXPECT_EQ(ClassName(*plain), view.mBase);
        used.insert(view.mView);
        for (const Family& family : kFamilies) {
            if (!Listed(family.mType))
                continue;
            const std::string title = std::string("S_") + view.mView + "_" + family.mType;
            const auto* slider = dynamic_cast<ISlider*>(builder.FindComponent(title));
            ASSERT_NE(slider, nullptr) << title;
            EXPECT_EQ(ClassName(*slider), std::string(family.mTag) + view.mBase);
            used.insert(std::string(family.mType) + "_" + view.mView);
            ++composed;
        }
    }
    // The first check ties the sliders found to the length of the list. The second pins the number
    // to 14 families on 6 views, so a family dropped from the list, which Listed would silently
    // skip, still fails here.
    EXPECT_EQ(composed, ComposedSliderList().size());
    EXPECT_EQ(composed, 84u);
    const std::set<std::string>& recorded = builder.GetContext().mUsedElements;
    // std::includes needs both ranges sorted, which std::set guarantees. The record may hold
    // further names; only a missing one fails.
    EXPECT_TRUE(std::includes(recorded.begin(), recorded.end(), used.begin(), used.end()));
}

TEST_F(SliderBehaviourTest, FeaturesReadTheSkinInListOrder)
{
    // Both features of the family refuse the element: the first one's error comes out.
    EXPECT_EQ(Error(R"(<softknob param="Main" type="hiddenandvarying" hidding-color="bad" min-alpha="-1"/>)"),
              "Attribute color malformed bad");
    // With a valid colour the same min-alpha is now reached and refused, which shows that the
    // message above came from the order of reading and not from the alpha being accepted.
    EXPECT_EQ(Error(R"(<softknob param="Main" type="hiddenandvarying" hidding-color="ff102030" min-alpha="-1"/>)"),
              "(S) WithVaryingColor: Invalid min alpha");
}

TEST_F(SliderBehaviourTest, TitlesNameTheirOwnBindings)
{
    // The constant the array below counts with. From 1 to 1 is a single pass, so "Toggle" is added
    // once, after the two direct children.
    mBuilder.GetContext().mConstants["I"] = "0";
    XmlFromString xml(R"(<slider param="Main"><multiple_params param="Upper"/>)"
                      R"(<multiple_params param="Lower" title="constrain-lower"/>)"
                      R"(<array><replace src="I" from="1" to="1"/><components/><params>)"
                      R"(<multiple_params param="Toggle" title="Switch"/></params></array></slider>)");
    const ParametersAttributes params(xml.Root(), "S", mBuilder.GetContext());
    // The main parameter is not in this list. Ids and titles run in parallel, and an untitled
    // binding keeps its place with an empty title.
    EXPECT_EQ(params.mParamIds, (std::vector<int32_t>{kUpper, kLower, kSwitch}));
    EXPECT_EQ(params.mParamTitles, (std::vector<std::string>{"", "constrain-lower", "Switch"}));
    // An index into mParamIds: "Switch" is at 2 because the untitled binding counts. GetParamIndex
    // on the next line skips untitled ones and gives 1, which in mParamIds would be kLower.
    EXPECT_EQ(params.GetTitledParamIndex("Switch"), 2);
    EXPECT_EQ(params.GetParamIndex("Switch"), 1) << "the list of titles alone";
    // Titles compare with case, and -1 stands for not found.
    EXPECT_EQ(params.GetTitledParamIndex("switch"), -1);
}

TEST(ComposedSliderList, FamilyByFamilyInViewOrder)
{
    const SliderList list = ComposedSliderList();
    // Everything below relies on full groups of six, one entry per view.
    ASSERT_EQ(list.size() % 6, 0u);
    size_t lastFamily = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].mView, kViews[i % 6].mView) << i;
        // Compares with the first entry of the same group. For i = 8 that is entry 6, while the
        // view comes from kViews[2].
        EXPECT_EQ(list[i].mType, list[i - i % 6].mType) << i;
        size_t family = 0;
        while (family < kFamilies.size() && list[i].mType != kFamilies[family].mType)
            ++family;
        ASSERT_LT(family, kFamilies.size()) << list[i].mType;
        // The position in kFamilies may not go back from one entry to the next, so the families
        // keep the order of the table.
        EXPECT_GE(family, lastFamily) << list[i].mType;
        lastFamily = family;
    }
}

// ---------------------------------------------------------------------------
// Magnetic zones

TEST_F(SliderBehaviourTest, MagneticZonesGiveTheirValues)
{
    // The zones written into the skin, the value at which the drag starts, how far it moves, and
    // the value that must come out.
    struct Case {
        const char* mZones;
        float mStart;
        float mOffset;
        float mExpected;
    };
    // The 0.1 of positions between the two ends all give 0.5. A drag that starts at value 0.5
    // begins at the middle, so moving 0.02 stays inside and moving 0.1 comes out at 0.6, where the
    // position is the value again.
    const char* const middle = R"(<zone from="0.45" to="0.55" val="0.5"/>)";
    // Values rise half as fast as positions. Value 0.25 lies at position 0.5; moving 0.1 leads to
    // 0.6, which gives 0.3.
    const char* const halfSpeed = R"(<zone from="0" to="1" val-from="0" val-to="0.5"/>)";
    // A zone of no width: only position 0.5 itself gives 0.7. Value 0.7 starts there, and a move
    // of 0.01 already leaves it for 0.51.
    const char* const punctual = R"(<zone from="0.5" to="0.5" val="0.7"/>)";
    // Both zones have slope 0.625 and the upper one is written first. "First" in the cases below
    // goes by position, so the tie at 0.5 falls to the lower zone: 0.5 / 0.625 = 0.8, which lies
    // in the upper zone and gives 0.75 + 0.2 x 0.625 = 0.875.
    const char* const two = R"(<zone from="0.6" to="1" val-from="0.75" val-to="1"/>)"
                            R"(<zone from="0" to="0.4" val-from="0" val-to="0.25"/>)";
    const Case cases[] = {
        {"", 0.3f, 0.1f, 0.4f},
        {middle, 0.5f, 0.02f, 0.5f},
        {middle, 0.5f, -0.02f, 0.5f},
        {middle, 0.5f, 0.1f, 0.6f},
        {middle, 0.5f, -0.1f, 0.4f},
        // The nearest zone: the drag starts from its middle.
        {middle, 0.2f, 0.001f, 0.5f},
        {halfSpeed, 0.25f, 0.1f, 0.3f},
        {punctual, 0.7f, 0.0f, 0.7f},
        {punctual, 0.7f, 0.01f, 0.51f},
        {punctual, 0.2f, 0.0f, 0.7f},
        // Outside both zones the drag starts on the nearest zone's line, extended: 0.3 takes
        // the first (position 0.48), 0.7 the second (0.52), and 0.5, midway, the first
        // (position 0.8, inside the second zone).
        {two, 0.3f, 0.0f, 0.48f},
        {two, 0.7f, 0.0f, 0.52f},
        {two, 0.5f, 0.0f, 0.875f},
        // A computed -1 counts as no opinion.
        {R"(<zone from="0" to="1" val="-1"/>)", 0.3f, 0.1f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mZones) + " from " + std::to_string(c.mStart));
        ISlider& slider = Make(std::string(R"(<softknob param="Main" type="magnetic">)") + c.mZones + "</softknob>");
        // The calculation is called directly with start and offset, so no sensitivity or mouse
        // position enters the expected numbers.
        EXPECT_NEAR(slider.ComputeDraggedValue(c.mStart, c.mOffset, kMain), c.mExpected, 1e-5f);
    }
}

TEST_F(SliderBehaviourTest, MagneticTooltips)
{
    // In the middle of the zone from 0.4 to 0.6 used below, so that the zone's tooltip applies.
    mBuilder.Find(kMain)->mValue = 0.5f;
    LogCapture log;
    struct Case {
        const char* mTooltip;
        std::string mExpected;
    };
    ISlider& plain = Make(R"(<softknob param="Main"/>)");
    // Copied now, because the next Make destroys this slider.
    const std::string standard = plain.GetTooltipText();
    ISlider& knob = Make(R"(<softknob param="Main"/>)");
    const std::string prefix = knob.GetDisplayName(-1) + ": ";
    // Expressions between braces are evaluated and their results formatted like the slider's own
    // values: nval is 0.5 here and zval 1. A brace that is never closed is kept as plain text. An
    // empty tooltip and one that cannot be evaluated both fall back to the standard text.
    const Case cases[] = {
        {"{nval*100}%", prefix + knob.FormatScaledValue(50.0f) + "%"},
        {"centre", prefix + "centre"},
        {"{zval}/{nval", prefix + knob.FormatScaledValue(1.0f) + "/{nval"},
        {"", standard},
        {"{nval*}", standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTooltip);
        ISlider& slider = Make(std::string(R"(<softknob param="Main" type="magnetic" show-standard-tooltip="1">)") +
                               R"(<zone from="0.4" to="0.6" val="0.5" tooltip=")" + c.mTooltip + R"("/></softknob>)");
        EXPECT_EQ(slider.GetTooltipText(), c.mExpected);
    }
    // The failed expression is also reported in the log, with the title "S" directly in front of
    // the message.
    EXPECT_TRUE(log.Contains("SFailed to evaluate expression {nval*}"));

    ISlider& none = Make(R"(<softknob param="Main" type="magnetic" show-standard-tooltip="1"/>)");
    EXPECT_EQ(none.GetTooltipText(), standard) << "once, without a zone";
}

TEST_F(SliderBehaviourTest, MagneticZoneErrors)
{
    // Equal ends are allowed only with a single "val", since one point cannot span two values. The
    // attributes are evaluated as expressions, so "0/0" and "-1/0" reach the zone as numbers that
    // are not finite and are refused by name.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<zone from="0.5" to="0.5" val-from="0.2" val-to="0.3"/>)",
         "(S) WithMagnetism: punctual zone can't have a val-from and a val-to"},
        {R"(<zone from="0.6" to="0.4" val="0.5"/>)",
         "(S) WithMagnetism: zone attribute 'to' must be greater than attribute 'from'."},
        {R"(<zone from="0/0" to="0.4" val="0.5"/>)",
         "(S) WithMagnetism: zone attribute 'from' must be a finite number."},
        {R"(<zone from="0" to="1" val="0/0"/>)", "(S) WithMagnetism: zone attribute 'val' must be a finite number."},
        {R"(<zone from="0" to="1" val-from="-1/0" val-to="1"/>)",
         "(S) WithMagnetism: zone attribute 'val-from' must be a finite number."},
    };
    for (const auto& [zone, message] : cases)
        EXPECT_EQ(Error(std::string(R"(<softknob param="Main" type="magnetic">)") + zone + "</softknob>"), message)
            << zone;
    // "val" -100 counts as absent: the two values are required.
    EXPECT_NE(Error(R"(<softknob param="Main" type="magnetic"><zone from="0" to="1" val="-100"/></softknob>)")
                  .find("zone (S): Attribute (val-from) required not defined"),
              std::string::npos);
    // Only the part naming the element and the slider is compared here, for a zone without its
    // "from".
    EXPECT_NE(Error(R"(<softknob param="Main" type="magnetic"><zone to="1" val="1"/></softknob>)").find("zone (S)"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Hidden at the default, varying alpha

juce::Image Snapshot(juce::Component& component)
{
    // Clipped to the bounds and at scale 1, so a pixel of the image has the same coordinates as
    // the component.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

TEST_F(SliderBehaviourTest, CoveredAtTheDefaultValue)
{
    struct Case {
        float mValue;
        const char* mAttributes;
        bool mCovered;
    };
    // The nearest float above 0.5. The cover must be gone here already, so the value is compared
    // with the default exactly, without a tolerance.
    const float justAbove = std::nextafter(0.5f, 1.0f);
    const Case cases[] = {
        {0.5f, "", true},
        {justAbove, "", false},
        {0.2f, "", false},
        // Reversed: 1 - value against the default as stored.
        {0.5f, R"( reverse="1")", true},
        {0.2f, R"( hidding-color="ff102030")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mValue) + c.mAttributes);
        mBuilder.Find(kMain)->mValue = c.mValue;
        ISlider& slider = Make(std::string(R"(<softknob param="Main" type="hiddenandvarying")") + c.mAttributes +
                               R"( x="0" y="0" w="60" h="60"/>)");
        const juce::Image image = Snapshot(slider);
        EXPECT_EQ(image.getPixelAt(2, 2) == juce::Colour(0xFF555555u), c.mCovered);
    }
    mBuilder.Find(kMain)->mValue = 0.5f;
    ISlider& coloured = Make(R"(<softknob param="Main" type="hiddenandvarying" hidding-color="ff102030"
                                 x="0" y="0" w="60" h="60"/>)");
    // The skin colour is written as alpha, red, green, blue, and the cover uses it in place of the
    // grey seen above.
    EXPECT_EQ(Snapshot(coloured).getPixelAt(30, 30), juce::Colour(0xFF102030u));

    // A border of 2 pixels insets the cover.
    ISlider& bordered = Make(R"(<softbar param="Main" type="hiddenandvarying" border="1" border-thickness="2"
                                 x="0" y="0" w="60" h="60"/>)");
    // With the border on, x = 3 lies inside the cover and x = 0 on the frame, which the cover must
    // leave visible.
    const juce::Image framed = Snapshot(bordered);
    EXPECT_EQ(framed.getPixelAt(3, 30), juce::Colour(0xFF555555u));
    EXPECT_NE(framed.getPixelAt(0, 30), juce::Colour(0xFF555555u));
    WriteSnapshot(framed, "slider_hidden_bordered");
}

TEST_F(SliderBehaviourTest, BackgroundAlphaFollowsTheDistanceFromTheOrigin)
{
    struct Case {
        const char* mAttributes;
        float mValue;
        float mAlpha;
    };
    const char* const top = R"( alpha-origin="1")";
    const char* const high = R"( alpha-origin="0.8")";
    const char* const flat = R"( alpha-origin="0.5" min-alpha="0.5" max-alpha="0.5")";
    // Without attributes the alpha is 0.5 at the origin 0.5 and grows to 1 at both ends, so 0.75
    // is halfway and gives 0.75. With origin 0.8, full alpha is reached 0.3 away, at 0.5; value 1
    // is 0.2 away, hence 0.5 + 0.5 x 0.2 / 0.3 = 0.833. Equal minimum and maximum give that alpha
    // whatever the value.
    const Case cases[] = {
        {"", 0.5f, 0.5f},  {"", 0.0f, 1.0f},  {"", 1.0f, 1.0f},   {"", 0.75f, 0.75f},   {top, 0.75f, 0.75f},
        {top, 0.5f, 1.0f}, {top, 0.2f, 1.0f}, {high, 0.5f, 1.0f}, {high, 1.0f, 0.833f}, {flat, 0.9f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mAttributes) + " at " + std::to_string(c.mValue));
        // The builder gives the colour after the creation; the alpha holds from the start.
        mBuilder.Find(kMain)->mValue = c.mValue;
        ISlider& slider = Make(std::string(R"(<softknob param="Main" type="hiddenandvarying" bg-color="ff336699")") +
                               c.mAttributes + R"( x="0" y="0" w="40" h="40"/>)");
        // A colour stores its alpha in 8 bits, in steps of about 0.004, so the tolerance is just
        // above one step.
        EXPECT_NEAR(slider.mBgColour.getFloatAlpha(), c.mAlpha, 0.005f);
        EXPECT_EQ(slider.mBgColour.withAlpha(1.0f), juce::Colour(0xFF336699u)) << "the colour itself stays";
    }

    // Another parameter's change leaves the alpha.
    mBuilder.Find(kMain)->mValue = 0.5f;
    ISlider& slider = Make(R"(<softknob param="Main" type="hiddenandvarying" bg-color="ff336699" x="0" y="0")"
                           R"( w="40" h="40"><multiple_params param="Upper" title="other"/></softknob>)");
    // Upper is bound to this slider, so the change does reach it, but only the main parameter
    // moves the alpha.
    SetFromHost(kUpper, 0.0f);
    EXPECT_NEAR(slider.mBgColour.getFloatAlpha(), 0.5f, 0.005f);
    SetFromHost(kMain, 1.0f);
    EXPECT_NEAR(slider.mBgColour.getFloatAlpha(), 1.0f, 0.005f);

    // A minimum of 1.5 is reported as a wrong maximum: it is above the maximum, which stays at 1
    // when not given. The last case evaluates to a number that is not finite and must be refused
    // as well.
    const std::pair<const char*, const char*> errors[] = {
        {R"(min-alpha="-0.1")", "(S) WithVaryingColor: Invalid min alpha"},
        {R"(min-alpha="1.5")", "(S) WithVaryingColor: Invalid max alpha"},
        {R"(min-alpha="0.5" max-alpha="0.3")", "(S) WithVaryingColor: Invalid max alpha"},
        {R"(max-alpha="1.2")", "(S) WithVaryingColor: Invalid max alpha"},
        {R"(alpha-origin="1.5")", "(S) WithVaryingColor: Invalid alpha origin"},
        {R"(alpha-origin="0/0")", "(S) WithVaryingColor: Invalid alpha origin"},
    };
    for (const auto& [attributes, message] : errors)
        EXPECT_EQ(Error(std::string(R"(<softknob param="Main" type="hiddenandvarying" )") + attributes + "/>"),
                  message);
}

// ---------------------------------------------------------------------------
// Mapped sensitivity

TEST_F(SliderBehaviourTest, SensitivityMappedOverTheValue)
{
    // The skin attributes, the state of the main parameter, whether ctrl is held, and the
    // sensitivity expected from them.
    struct Case {
        const char* mAttributes;
        float mValue;
        double mDefault;
        bool mResetable;
        bool mCtrl;
        float mExpected;
    };
    // Straight line from minimum at value 0 to maximum at 1: at 0.5 it gives 0.001 + 0.5 x 0.009 =
    // 0.0055. The falling variant shows that the minimum may be the larger number.
    const char* const rising = R"( min-sensitivity="0.001" max-sensitivity="0.01")";
    const char* const falling = R"( min-sensitivity="0.01" max-sensitivity="0.001")";
    // Bipolar measures from the default towards the end on that side. Value 0.75 with default 0.5
    // is halfway, 0.0055. A parameter that cannot be reset is measured from 0 instead, so the same
    // value gives 0.001 + 0.75 x 0.009 = 0.00775.
    const char* const bipolar = R"( min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1")";
    // Reversing turns the value over first: 0.2 becomes 0.8, and 0.001 + 0.8 x 0.009 = 0.0082.
    const char* const reversed = R"( min-sensitivity="0.001" max-sensitivity="0.01" reverse="1")";
    // The value is reversed but the default is taken as stored. With both at 0.2 the distance is
    // 0.8 - 0.2 over 1 - 0.2, that is 0.75, and the result 0.00775.
    const char* const reversedBipolar =
        R"( min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1" reverse="1")";
    const Case cases[] = {
        {"", 0.3f, 0.5, true, false, 0.004f},
        {R"( fine-tune="0" follow-mouse="1")", 0.3f, 0.5, true, true, 0.00025f},
        {rising, 0.0f, 0.5, true, false, 0.001f},
        {rising, 1.0f, 0.5, true, false, 0.01f},
        {rising, 0.5f, 0.5, true, false, 0.0055f},
        {falling, 1.0f, 0.5, true, false, 0.001f},
        {reversed, 0.2f, 0.5, true, false, 0.0082f},
        {bipolar, 0.5f, 0.5, true, false, 0.001f},
        {bipolar, 0.75f, 0.5, true, false, 0.0055f},
        {bipolar, 1.0f, 0.5, true, false, 0.01f},
        {bipolar, 0.0f, 0.5, true, false, 0.01f},
        {bipolar, 0.75f, 0.5, false, false, 0.00775f},
        // 0 / 0 counts as 0.
        {bipolar, 1.0f, 1.0, true, false, 0.001f},
        {reversedBipolar, 0.2f, 0.2, true, false, 0.00775f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mAttributes) + " at " + std::to_string(c.mValue));
        // The parameter outlives the loop's sliders, so all three fields are set for each case
        // before the slider is made.
        FakeParameter& main = *mBuilder.Find(kMain);
        main.mValue = c.mValue;
        main.mDefault = c.mDefault;
        main.mResetable = c.mResetable;
        ISlider& slider =
            Make(std::string(R"(<softbar param="Main" type="mapped_sensitivity")") + c.mAttributes + "/>");
        const juce::ModifierKeys mods(c.mCtrl ? juce::ModifierKeys::ctrlModifier : 0);
        // The expected values are a few thousandths, so the tolerance is tighter than in the other
        // tests.
        EXPECT_NEAR(slider.GetSensitivity(MakeMouseEvent(slider, {5, 5}, mods), kMain), c.mExpected, 1e-6f);
    }
}

TEST_F(SliderBehaviourTest, MappedSensitivityErrors)
{
    // Zero is refused like a negative value, for either end.
    const std::pair<const char*, const char*> cases[] = {
        {R"(min-sensitivity="0")", "(S) WithMappedSensitivity: Invalid min sensitivity"},
        {R"(min-sensitivity="-1")", "(S) WithMappedSensitivity: Invalid min sensitivity"},
        {R"(max-sensitivity="0")", "(S) WithMappedSensitivity: Invalid max sensitivity"},
    };
    for (const auto& [attributes, message] : cases)
        EXPECT_EQ(Error(std::string(R"(<softbar param="Main" type="mapped_sensitivity" )") + attributes + "/>"),
                  message);
}

// ---------------------------------------------------------------------------
// Constrained

TEST_F(SliderBehaviourTest, DraggedValuesStayBetweenTheBounds)
{
    const std::string upper = R"(<multiple_params param="Upper" title="constrain-upper"/>)";
    const std::string lower = R"(<multiple_params param="Lower" title="constrain-lower"/>)";
    // An untitled parameter before the titled ones: each title still names its own binding.
    const std::string untitled = R"(<multiple_params param="Toggle"/>)";
    struct Case {
        std::string mChildren;
        const char* mAttributes;
        float mUpper;
        float mLower;
        float mStart;
        float mOffset;
        float mExpected;
    };
    // A margin moves the limit inwards: 0.7 - 0.1 = 0.6 above, 0.2 + 0.05 = 0.25 below. With
    // reverse, an upper bound of 0.7 limits at 1 - 0.7 = 0.3. Where no bound is in the way the
    // result still stays within 0 and 1, as in 0.5 - 0.7.
    const Case cases[] = {
        {upper, R"( constrain-upper-margin="0.1")", 0.7f, 0.0f, 0.5f, 0.5f, 0.6f},
        {upper, R"( constrain-upper-margin="0.1")", 0.7f, 0.0f, 0.5f, -0.7f, 0.0f},
        {lower, "", 1.0f, 0.3f, 0.5f, -0.4f, 0.3f},
        {lower, "", 1.0f, 0.3f, 0.5f, 0.4f, 0.9f},
        {untitled + upper + lower, R"( constrain-lower-margin="0.05")", 0.6f, 0.2f, 0.4f, -0.3f, 0.25f},
        // The lower limit above the upper one wins.
        {upper + lower, "", 0.3f, 0.6f, 0.5f, 0.0f, 0.6f},
        {upper + lower, "", 0.3f, 0.6f, 0.1f, -0.1f, 0.6f},
        // Reversed: the limits are the reversed values.
        {upper, R"( reverse="1")", 0.7f, 0.0f, 0.1f, 0.5f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mChildren + c.mAttributes);
        // The previous case left its own bounds in the store, so both are put back before the next
        // slider is made.
        mBuilder.Find(kUpper)->mValue = 1.0f;
        mBuilder.Find(kLower)->mValue = 0.0f;
        ISlider& slider = Make(std::string(R"(<softknob param="Main" type="constrained")") + c.mAttributes + ">" +
                               c.mChildren + "</softknob>");
        // Until a bound is reported as changed, the limits are 1 and 0 with no margin taken off:
        // 0.5 + 0.7 gives 1 even where the margin is 0.1.
        EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(0.5f, 0.7f, kMain), 1.0f) << "1 and 0 before any change";
        SetFromHost(kUpper, c.mUpper);
        SetFromHost(kLower, c.mLower);
        EXPECT_NEAR(slider.ComputeDraggedValue(c.mStart, c.mOffset, kMain), c.mExpected, 1e-6f);
        // A drag of a bounding parameter itself is not limited.
        const int32_t bound = c.mChildren.find("Upper") != std::string::npos ? kUpper : kLower;
        EXPECT_FLOAT_EQ(slider.ComputeDraggedValue(0.5f, 0.7f, bound), 1.2f);
    }

    // Through the mouse: the release leaves the value at the limit.
    mBuilder.Find(kMain)->mValue = 0.5f;
    ISlider& slider = Make(R"(<slider param="Main" type="constrained">)" + upper + "</slider>");
    SetFromHost(kUpper, 0.6f);
    // The events go straight to the slider, so the press may lie below its 100 pixels of height.
    // Dragging up raises the value, and 200 pixels go well past the limit.
    slider.mouseDown(DragTo(slider, {20, 200}, {20, 200}));
    slider.mouseDrag(DragTo(slider, {20, 200}, {20, 0}));
    slider.mouseUp(DragTo(slider, {20, 200}, {20, 0}));
    EXPECT_FLOAT_EQ(Value(kMain), 0.6f);
    EXPECT_TRUE(WritesBracketed());

    // The title "upper" is neither of the two known ones, so the slider has no bound at all and is
    // refused when it is created.
    EXPECT_EQ(Error(R"(<softknob param="Main" type="constrained"><multiple_params param="Upper" title="upper"/>)"
                    R"(</softknob>)"),
              "(S) WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
              "\"constrain-lower\"");
}

// ---------------------------------------------------------------------------
// Switch

class SwitchTest : public SliderBehaviourTest {
  protected:
    // The attributes are joined directly behind a closing quote, so they must begin with a space.
    // What is given as "before" comes ahead of the switch binding and moves it away from the first
    // place.
    ISlider& MakeSwitch(const std::string& attributes, const std::string& before = {})
    {
        return Make(R"(<slider param="Main" type="switch" switch-img="switch.png")" + attributes +
                    R"( x="0" y="0" w="40" h="100">)" + before +
                    R"(<multiple_params param="Toggle" title="Switch"/></slider>)");
    }
    void Press(int y)
    {
        // Kept because the drag and release events that follow must carry the same press point. A
        // larger y is further down and means a lower value.
        mDown = {20, y};
        mSlider->mouseDown(DragTo(*mSlider, mDown, mDown));
    }
    void DragToY(int y) { mSlider->mouseDrag(DragTo(*mSlider, mDown, {20, y})); }
    void Release(int y) { mSlider->mouseUp(DragTo(*mSlider, mDown, {20, y})); }

    juce::Point<int> mDown;
};

TEST_F(SwitchTest, PushingPastTheEndSwitches)
{
    // 37 pixels past the end do not switch, 38 do (0.004 x 38 > 0.15).
    MakeSwitch(R"( switch-on-min="1")");
    // Main is at 0 already, so the push past the end counts from the press itself: 37 x 0.004 =
    // 0.148 is not enough, 38 x 0.004 = 0.152 is.
    Press(50);
    DragToY(50 + 37);
    EXPECT_FLOAT_EQ(Value(kSwitch), 0.0f);
    DragToY(50 + 38);
    EXPECT_FLOAT_EQ(Value(kSwitch), 1.0f);
    // Back up: 38 pixels from where it switched turn it off again.
    DragToY(50 + 38 - 37);
    EXPECT_FLOAT_EQ(Value(kSwitch), 1.0f);
    // 38 pixels back from y = 88, where it switched. Turning off needs the same distance as
    // turning on, so a small movement around the point does not flip it back and forth.
    DragToY(50);
    EXPECT_FLOAT_EQ(Value(kSwitch), 0.0f);
    EXPECT_FLOAT_EQ(Value(kMain), 0.0f) << "the main value is not written while the switch is on";
    Release(50);
    EXPECT_TRUE(WritesBracketed());

    // From 0.1: the event that reaches 0 anchors there; 38 more pixels switch.
    mBuilder.Find(kMain)->mValue = 0.1f;
    mBuilder.mEdits.clear();
    Press(50);
    // The end is reached after 25 pixels (0.1 / 0.004), but this one event covers 40. The 15
    // pixels too many are not counted: the push starts at y = 90, so at 127 the switch is still
    // off although the mouse is 52 pixels past the end.
    DragToY(50 + 40);
    EXPECT_FLOAT_EQ(Value(kMain), 0.0f);
    EXPECT_FLOAT_EQ(Value(kSwitch), 0.0f);
    DragToY(50 + 40 + 37);
    EXPECT_FLOAT_EQ(Value(kSwitch), 0.0f);
    DragToY(50 + 40 + 38);
    EXPECT_FLOAT_EQ(Value(kSwitch), 1.0f);
    Release(50 + 40 + 38);
    EXPECT_TRUE(WritesBracketed());
    EXPECT_EQ(Count(FakeEdit::kBeginEdit, kMain), 1) << "one edit of the main value per gesture";

    // While on, a press is consumed and a double-click turns it off and resets.
    mBuilder.mEdits.clear();
    // The switch is still on from the gesture before. The press must not open an edit of the main
    // value, as nothing would be written in it.
    Press(50);
    EXPECT_EQ(Count(FakeEdit::kBeginEdit, kMain), 0);
    mSlider->mouseDoubleClick(MakeMouseEvent(*mSlider, mDown, {}, 2));
    EXPECT_FLOAT_EQ(Value(kSwitch), 0.0f);
    EXPECT_FLOAT_EQ(Value(kMain), 0.5f) << "and the parameter goes to its default";
    Release(50);
    EXPECT_TRUE(WritesBracketed());
}

TEST_F(SwitchTest, StopBeyondTheMaximumAndTheWheel)
{
    // Set before the slider is made, so the gesture starts at the upper end and the 38 pixels
    // upwards are all push.
    mBuilder.Find(kMain)->mValue = 1.0f;
    MakeSwitch(R"( switch-on-max="1" use-wheel="1")");
    Press(50);
    DragToY(50 - 38);
    EXPECT_FLOAT_EQ(Value(kSwitch), 1.0f);
    Release(50 - 38);

    // Turned off again from outside, while the main value stays at 1, so the wheel steps below
    // have nowhere left to go.
    SetFromHost(kSwitch, 0.0f);
    const juce::MouseEvent at = MakeMouseEvent(*mSlider, {20, 50});
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    mSlider->mouseEnter(at);
    mSlider->mouseWheelMove(at, wheel);
    mSlider->mouseWheelMove(at, wheel);
    EXPECT_FLOAT_EQ(Value(kSwitch), 1.0f) << "a wheel step towards the stop at the end";
    EXPECT_TRUE(WritesBracketed());
}

TEST_F(SwitchTest, TheSwitchFromElsewhereMovesTheValueToItsEnd)
{
    struct Case {
        const char* mAttributes;
        float mStart;
        float mExpected;
    };
    const Case cases[] = {
        {R"( switch-on-min="1")", 0.4f, 0.0f},
        {R"( switch-on-max="1")", 0.0f, 1.0f},
        {R"( switch-on-max="1")", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mAttributes) + " from " + std::to_string(c.mStart));
        mBuilder.Find(kMain)->mValue = c.mStart;
        mBuilder.Find(kSwitch)->mValue = 0.0f;
        ISlider& slider = MakeSwitch(c.mAttributes);
        // Cleared after the creation, so the count below covers only what the change of the switch
        // causes.
        mBuilder.mEdits.clear();
        SetFromHost(kSwitch, 1.0f);
        EXPECT_FLOAT_EQ(Value(kMain), c.mExpected);
        // A value already at its end is not written again.
        EXPECT_EQ(Count(FakeEdit::kSetValue, kMain), c.mStart == c.mExpected ? 0 : 1);
        EXPECT_TRUE(WritesBracketed());
        // The picture stands in for the slider.
        EXPECT_EQ(Snapshot(slider).getPixelAt(20, 50), juce::Colour(0xFFE0A020u));
        SetFromHost(kSwitch, 0.0f);
        EXPECT_NE(Snapshot(slider).getPixelAt(20, 50), juce::Colour(0xFFE0A020u));
    }

    // Already on when the slider is made: shown as on, nothing written.
    mBuilder.Find(kMain)->mValue = 0.4f;
    mBuilder.Find(kSwitch)->mValue = 1.0f;
    // Cleared before the creation this time, because a write made while the slider is built is
    // just what must not happen. The value stays at 0.4 although the switch is on.
    mBuilder.mEdits.clear();
    ISlider& opened = MakeSwitch("");
    EXPECT_EQ(Snapshot(opened).getPixelAt(20, 50), juce::Colour(0xFFE0A020u));
    EXPECT_EQ(Count(FakeEdit::kSetValue, kMain), 0);
}

TEST_F(SwitchTest, TitleAndSkinErrors)
{
    // The title names its own binding also behind an untitled parameter.
    MakeSwitch("", R"(<multiple_params param="Upper"/>)");
    mBuilder.mEdits.clear();
    SetFromHost(kUpper, 1.0f);
    EXPECT_FLOAT_EQ(Value(kMain), 0.0f);
    EXPECT_TRUE(mBuilder.mEdits.empty()) << "the untitled neighbour is no switch";
    // Moved off 0 first, since otherwise a jump to the minimum could not be seen.
    mBuilder.Find(kMain)->mValue = 0.3f;
    SetFromHost(kSwitch, 1.0f);
    EXPECT_FLOAT_EQ(Value(kMain), 0.0f);

    // Naming both ends is refused even when one of them is "0", so it is their presence that
    // counts. In the last case the title lacks its capital and does not match.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<slider param="Main" type="switch" switch-img="nowhere.png"><multiple_params param="Toggle" title="Switch"/></slider>)",
         "Can't find switch image nowhere.png for component S"},
        {R"(<slider param="Main" type="switch" switch-on-min="1" switch-on-max="0"><multiple_params param="Toggle" title="Switch"/></slider>)",
         "Can't have both switch-on-min & switch-on-max in Switch Slider S"},
        {R"(<slider param="Main" type="switch"><multiple_params param="Toggle" title="switch"/></slider>)",
         "Can't find switch parameter for component S"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(Error(xml), message) << xml;
}

} // namespace
