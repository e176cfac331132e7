// The slider family over the fake parameter layer: creation from the skin
// with its errors and used-components record; the slider attributes and the
// mouse-modifier names; the value path (reverse, discrete, precisions and the
// fine-tune offset); editing recorded by the fake controllers (drag, fine
// drag, double-click, wheel, automatic reset) with its edit brackets; the
// visual bases by probe pixels of their snapshots; typed entry of the text
// slider; the composition rules with two small test features.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/RoundToPrecision.h"
#include "widgets/Tooltip.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/MakeSlider.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderViews.h"
#include "widgets/sliders/Sliders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
using Norvane::MappingTools::Mapping;

// The fixture registers these three ids. Tests that need more parameters add them as 4 or 9, so a
// new constant here should avoid both.
constexpr int32_t kParam = 1;
constexpr int32_t kOther = 2;
constexpr int32_t kDiscrete = 3;

// A drag event: pressed at down, now at position (component coordinates).
juce::MouseEvent DragEvent(juce::Component& component, juce::Point<int> down, juce::Point<int> position,
                           juce::ModifierKeys mods = {})
{
    // Built by hand because the press position has to differ from the current one. The last
    // argument marks the event as dragged only when the two points differ, so a press made with
    // equal points counts as a still one. Both times are the same instant.
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, position != down);
}

juce::MouseWheelDetails Wheel(float deltaY)
{
    // Only the vertical movement can be chosen. Wheel(0.0f) moves on neither axis, and the Wheel
    // test uses it in place of a sideways movement.
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}

// Keeps one slider at a time, with the XML it was made from and a parent component. A test makes a
// slider from an XML string, calls its mouse, wheel or key handlers directly, and then reads the
// stored value with Value or the recorded edits with Kinds, Writes and BracketsPaired. The checks
// reach into public fields of the sliders, so renaming those breaks the tests.
class ISliderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Cutoff starts at 0 and has the default 0.5. The two differ so that a reset can be told
        // from an untouched parameter.
        mBuilder.AddContinuous(kParam, "Cutoff", 0.0f, 0.5);
        mBuilder.AddContinuous(kOther, "Resonance", 0.25f);
        // Three items sit at the normalised values 0, 0.5 and 1.
        mBuilder.AddDiscrete(kDiscrete, "Wave", {"Sine", "Saw", "Square"});
        mGround = std::make_unique<SmartComponent>("ground");
        mGround->setBounds(0, 0, 400, 300);
    }
    void TearDown() override
    {
        // The slider goes before its parent, and the picture cache is emptied last, once no slider
        // is left, so that pictures of one test are not served to the next one.
        mSlider.reset();
        mGround.reset();
        NorvaneImageManager::GetInstance().ClearCache();
    }

    // The element made as the builder makes it: created, given its common
    // attributes, placed, then told its children are loaded.
    ISlider& Make(const std::string& xml)
    {
        // The previous slider is destroyed before its document is replaced, so a reference
        // returned by an earlier Make is invalid from here on. If the creation throws, mSlider
        // stays null.
        mSlider.reset();
        mXml = std::make_unique<XmlFromString>(xml);
        ISlider* made = CreateSlider(mXml->Root(), "S", nullptr, mBuilder);
        // Ownership is taken right after creation, because the attribute reading and the last
        // loading step below may still throw.
        mSlider.reset(made);
        mGround->addAndMakeVisible(made);
        // The common attributes are read only for an element that has an x. Otherwise a slider
        // that took a size of its own, such as an image slider with its frame size, keeps it, and
        // one without any size gets 60 x 60 so it can be painted and hit.
        if (mXml->Root()->first_attribute("x"))
            SmartComponent::GetSmartComponentAttribute(mXml->Root(), made, mBuilder.GetContext());
        else if (made->getWidth() <= 0 || made->getHeight() <= 0)
            made->setBounds(0, 0, 60, 60);
        // Comes last because a slider may take its loaded size as a reference here.
        // MarkerScaleWithoutLoadedHeight shows the effect of a height of 0 at this moment.
        made->UpdateAfterChildrenLoading();
        return *made;
    }
    template <typename T> T& MakeAs(const std::string& xml)
    {
        ISlider& made = Make(xml);
        // T has to be the class the element really creates, or a base of it: the pointer is
        // dereferenced after the check, and an EXPECT does not leave the function.
        T* typed = dynamic_cast<T*>(&made);
        EXPECT_NE(typed, nullptr) << xml;
        return *typed;
    }
    std::string Error(const std::string& xml)
    {
        return ThrownMessage([&] { Make(xml); });
    }
    std::vector<FakeEdit::Kind> Kinds() const
    {
        // Offers to MIDI learn are left out. A press can record one right after its BeginEdit, and
        // it would get in the way of checks on the order of edits.
        std::vector<FakeEdit::Kind> kinds;
        for (const FakeEdit& edit : mBuilder.mEdits)
            if (edit.mKind != FakeEdit::kSelectForLearn)
                kinds.push_back(edit.mKind);
        return kinds;
    }
    std::vector<float> Writes() const
    {
        // Collects the written values in order and for all parameters together, without telling
        // them apart.
        std::vector<float> values;
        for (const FakeEdit& edit : mBuilder.mEdits)
            if (edit.mKind == FakeEdit::kSetValue)
                values.push_back(edit.mValue);
        return values;
    }
    // Every BeginEdit closed by one EndEdit of the same parameter, in order.
    bool BracketsPaired() const
    {
        // Counts the open brackets by parameter. An EndEdit on a parameter that has none open
        // fails at once, so begin 1, end 2 is rejected at the second edit. An empty record passes.
        std::map<int32_t, int> open;
        for (const FakeEdit& edit : mBuilder.mEdits) {
            if (edit.mKind == FakeEdit::kBeginEdit)
                ++open[edit.mParamId];
            if (edit.mKind == FakeEdit::kEndEdit && --open[edit.mParamId] < 0)
                return false;
        }
        // Brackets still open at the end fail too, which catches a gesture that was begun and
        // never closed.
        for (const auto& [id, count] : open)
            if (count != 0)
                return false;
        return true;
    }
    // Reads the normalised value stored in the fake parameter, after any reversal or rounding by
    // the slider. The id must be registered.
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<SmartComponent> mGround;
    // Declared last and so destroyed first, ahead of the parent, the document and the builder it
    // was made with.
    std::unique_ptr<ISlider> mSlider;
};

// ---------------------------------------------------------------------------
// Creation

TEST_F(ISliderTest, CreationTable)
{
    // A view may be given as a constant: KNOB_VIEW is replaced by "softknob" before the class is
    // looked up.
    mBuilder.GetContext().mConstants["KNOB_VIEW"] = "softknob";
    // The context keeps a pointer to this root node, so the document has to live as long as
    // sliders are made with the style.
    XmlFromString styles(R"(<s type="slider" view="softbar"/>)");
    mBuilder.GetContext().mPredefinedStyles["typed"] = styles.Root();
    struct Case {
        const char* mXml;
        const std::type_info& mClass;
    };
    // An element called slider takes its class from the view attribute, or from its style. An
    // element that is itself a view name keeps it: softbar with view="softknob" still gives a
    // SoftBar. An absent type, an empty one and "slider" lead to the same family.
    const Case cases[] = {
        {R"(<slider param="Cutoff"/>)", typeid(ISlider)},
        {R"(<slider param="Cutoff" type="slider"/>)", typeid(ISlider)},
        {R"(<slider param="Cutoff" view="softbar"/>)", typeid(SoftBar)},
        {R"(<slider param="Cutoff" view="KNOB_VIEW" type=""/>)", typeid(SoftKnob)},
        {R"(<softbar param="Cutoff" view="softknob"/>)", typeid(SoftBar)},
        {R"(<softknob param="Cutoff" type="slider"/>)", typeid(SoftKnob)},
        {R"(<textslider param="Cutoff"/>)", typeid(TextSlider)},
        {R"(<slider param="Cutoff" predefined-style="typed"/>)", typeid(SoftBar)},
    };
    for (const Case& c : cases) {
        const ISlider& made = Make(c.mXml);
        // typeid on a reference to a polymorphic object gives the class really created, so a
        // derived class in place of ISlider would be noticed.
        EXPECT_EQ(typeid(made), c.mClass) << c.mXml;
    }

    EXPECT_TRUE(IsSliderView("imagetextslider"));
    // The names are matched exactly: "knob" is no view, and "Slider" fails because of its capital.
    EXPECT_FALSE(IsSliderView("knob"));
    EXPECT_FALSE(IsSliderView("Slider"));
}

TEST_F(ISliderTest, CreationErrorsLeaveNothingBehind)
{
    // STYLE is defined as a constant, yet the error below names STYLE itself, so the
    // predefined-style attribute is looked up by its literal text.
    mBuilder.GetContext().mConstants["STYLE"] = "typed";
    // The first two fail on the view name, the next two on a known view with an unknown type. The
    // others get past that choice and fail on an attribute or on the missing parameter.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<slider param="Cutoff" view="knob"/>)", "ISlider: view unknown:'knob'"},
        {R"(<slider param="Cutoff" view=""/>)", "ISlider: view unknown:''"},
        {R"(<softknob param="Cutoff" type="Fader"/>)", "ISlider: slider unknown. view:'softknob', type='Fader'"},
        {R"(<softbar param="Cutoff" type="Ghost"/>)", "ISlider: slider unknown. view:'softbar', type='Ghost'"},
        {R"(<softknob param="Cutoff" predefined-style="STYLE"/>)", "Style STYLE not existing"},
        {R"(<softknob param="Cutoff" show-standard-tooltip="yes"/>)",
         "Invalid argument for attribute show-standard-tooltip in node softknob: required 0 or 1 instead of : yes"},
        {R"(<softbar param="Cutoff" inner-width="60" margin-width="10"/>)",
         "Can't have both inner-width and margin-width for slider S"},
        {R"(<softknob/>)", "No parameter passed to component: S"},
    };
    for (const auto& [xml, message] : cases) {
        EXPECT_EQ(Error(xml), message) << xml;
        // Make assigns mSlider only after CreateSlider has returned, so null shows that the
        // exception came from the creation itself and that no earlier slider is left.
        EXPECT_EQ(mSlider, nullptr);
        // A slider that failed after its construction took its controllers with it.
        EXPECT_EQ(mBuilder.mLiveControllers, 0) << xml;
    }
}

TEST_F(ISliderTest, UsedComponentsRecord)
{
    // The record is a set, so two softknobs leave one entry. A type written in the element goes
    // into the name: softbar with type="slider" is recorded as "slider_softbar".
    mBuilder.GetContext().mRecordUsedElements = true;
    Make(R"(<softknob param="Cutoff"/>)");
    Make(R"(<softknob param="Cutoff"/>)");
    Make(R"(<softbar param="Cutoff" type="slider"/>)");
    EXPECT_EQ(mBuilder.GetContext().mUsedElements, (std::set<std::string>{"ISlider", "slider_softbar", "softknob"}));
    mBuilder.GetContext().mRecordUsedElements = false;
    mBuilder.GetContext().mUsedElements.clear();
    Make(R"(<softknob param="Cutoff"/>)");
    EXPECT_TRUE(mBuilder.GetContext().mUsedElements.empty());
}

TEST_F(ISliderTest, ParameterTooltipRecord)
{
    // The manager is a local, while the context that will point to it belongs to the fixture and
    // lives longer. This is why the end of the test undoes the link.
    ParamTooltipManager tooltips(mGround.get());
    mBuilder.GetContext().mParamTooltipManager = &tooltips;
    ISlider& recorded = Make(R"(<softknob param="Cutoff"/>)");
    EXPECT_TRUE(tooltips.IsRecorded(&recorded));
    ISlider& hidden = Make(R"(<softknob param="Cutoff" param-tooltip="0"/>)");
    EXPECT_FALSE(tooltips.IsRecorded(&hidden));
    // The slider is destroyed while the manager still exists, and then the pointer in the context
    // is cleared, so that nothing uses the manager in TearDown.
    mSlider.reset();
    mBuilder.GetContext().mParamTooltipManager = nullptr;
}

TEST_F(ISliderTest, MainParameterLeadsTheBindings)
{
    // The param attribute of the element takes index 0 and the child parameters follow, whatever
    // their titles say.
    ISlider& slider = Make(R"(<slider param="Cutoff"><multiple_params param="Resonance" title="second"/></slider>)");
    ASSERT_EQ(slider.GetBindings().size(), 2u);
    EXPECT_EQ(slider.GetParamIdFromIdx(0u), static_cast<uint32_t>(kParam));
    EXPECT_EQ(slider.GetParamIdFromIdx(1u), static_cast<uint32_t>(kOther));
}

// ---------------------------------------------------------------------------
// Attributes

TEST_F(ISliderTest, AttributesAndTheirErrors)
{
    // The document dies when the lambda returns, so the attributes are checked as plain values
    // after their XML is gone.
    const auto read = [&](const std::string& xml) {
        XmlFromString element(xml);
        ISliderAttribute attributes;
        ReadSliderAttributes(element.Root(), mBuilder, attributes);
        return attributes;
    };
    const ISliderAttribute plain = read("<s/>");
    // 1 stands for vertical: horizontal="1" gives 0 below. A reset time of -1 means that no reset
    // was asked for.
    EXPECT_EQ(plain.mOrientation, 1);
    EXPECT_TRUE(plain.mFineTune);
    EXPECT_FALSE(plain.mReverse || plain.mFollowMouse || plain.mUseWheel || plain.mDiscreteWheel || plain.mHasMapping);
    EXPECT_EQ(plain.mAutomaticResetMs, -1);
    EXPECT_EQ(plain.mMapping.mMax, 1.0f);

    // Numeric attributes accept expressions with constants, so "RESET * 2" becomes 100.
    mBuilder.GetContext().mNumericConstants["RESET"] = 50;
    const ISliderAttribute given = read(R"(<s horizontal="1" mapping-min="-12.5" mapping-max="12.5"
        mapping-precision="2.5" automatic-reset-ms="RESET * 2" discrete-value-offset="1" reverse="1"/>)");
    EXPECT_EQ(given.mOrientation, 0);
    EXPECT_TRUE(given.mHasMapping && given.mHasPrecision && given.mReverse);
    EXPECT_EQ(given.mMapping.mMin, -12.5f);
    EXPECT_EQ(given.mMapping.mMax, 12.5f);
    // An integer attribute drops its fraction, so 2.5 is read as 2. The fine-tune precision was
    // not given and keeps -1.
    EXPECT_EQ(given.mMappingPrecision, 2);
    EXPECT_EQ(given.mMappingPrecisionFineTune, -1);
    EXPECT_EQ(given.mAutomaticResetMs, 100);
    EXPECT_EQ(given.mDiscreteValueOffset, 1);

    XmlFromString style(R"(<style use-wheel="1" reverse="1"/>)");
    mBuilder.GetContext().mPredefinedStyles["wheel"] = style.Root();
    // use-wheel stands only in the style and is taken from there; reverse stands in both.
    const ISliderAttribute styled = read(R"(<s predefined-style="wheel" reverse="0"/>)");
    EXPECT_TRUE(styled.mUseWheel);
    EXPECT_FALSE(styled.mReverse) << "the element wins over its style";

    // One end of a mapping requires the other, and naming a mapping requires its ends. The last
    // value is above the largest 32-bit integer and is refused instead of wrapping round.
    const std::pair<const char*, const char*> errors[] = {
        {R"(<s mapping-min="0"/>)", "Attribute (mapping-max) required not defined"},
        {R"(<s mapping="linear"/>)", "Attribute (mapping-min) required not defined"},
        {R"(<s horizontal="true"/>)",
         "Invalid argument for attribute horizontal in node horizontal: required 0 or 1 instead of : true"},
        {R"(<s automatic-reset-ms="3000000000"/>)",
         "attribute automatic-reset-ms too big: 3000000000.000000 (max 2147483647.000000)"},
    };
    // The init-capture copies xml because a C++17 lambda can't capture a structured binding by
    // itself.
    for (const auto& [xml, message] : errors)
        EXPECT_EQ(ThrownMessage([&, xml = xml] { read(xml); }), message) << xml;
}

TEST(SliderModifiers, NamesAndErrors)
{
    // The result is a sum of JUCE's modifier flags, here ctrl 2 plus right 32.
    EXPECT_EQ(ParseMouseModifiers("ctrl+right"), 34);
    EXPECT_EQ(ParseMouseModifiers("cmd"), ParseMouseModifiers("ctrl"));
    // Empty parts between, before or after plus signs are skipped, so a trailing plus changes
    // nothing.
    EXPECT_EQ(ParseMouseModifiers("ctrl+"), 2);
    EXPECT_EQ(ParseMouseModifiers("+shift++alt+middle+left"), 1 | 4 | 64 | 16);
    EXPECT_EQ(ThrownMessage([] { ParseMouseModifiers("Ctrl"); }), "unknown mouse modifier 'Ctrl'");

    TestUIBuilder builder;
    XmlFromString element(R"(<s click="" other="alt+right"/>)");
    // An empty attribute counts as absent and gives the default 16. A filled one replaces the
    // default altogether: alt 4 plus right 32 is 36, without the 2.
    EXPECT_EQ(ReadMouseModifierAttribute("click", element.Root(), nullptr, 16, builder), 16);
    EXPECT_EQ(ReadMouseModifierAttribute("absent", element.Root(), nullptr, 2, builder), 2);
    EXPECT_EQ(ReadMouseModifierAttribute("other", element.Root(), nullptr, 2, builder), 36);
}

// ---------------------------------------------------------------------------
// Value path

TEST_F(ISliderTest, ValuePath)
{
    // Reverse: a GUI position of 0.25 stores 0.75 and comes back as 0.25.
    ISlider& reversed = Make(R"(<slider param="Cutoff" reverse="1"/>)");
    // The call returns the position in the slider's own direction, while the parameter receives 1
    // - 0.25.
    EXPECT_FLOAT_EQ(reversed.SetGuiValueNormalized(0.25f, kParam, false, false), 0.25f);
    EXPECT_FLOAT_EQ(Value(kParam), 0.75f);

    // Discrete: n values quantise to index / (n - 1); one value always stores 0.
    ISlider& discrete = Make(R"(<slider param="Wave"/>)");
    // With three values a position is multiplied by 2 and rounded: 0.34 gives 0.68, so index 1 and
    // 0.5, while 0.2 gives 0.4, so index 0. Positions above 1 are clamped first.
    const std::pair<float, float> steps[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.34f, 0.5f}, {0.2f, 0.0f}, {1.5f, 1.0f}};
    for (const auto& [position, stored] : steps) {
        EXPECT_FLOAT_EQ(discrete.SetGuiValueNormalized(position, kDiscrete, false, false), stored) << position;
        EXPECT_FLOAT_EQ(Value(kDiscrete), stored);
    }
    // With one item the divisor n - 1 would be 0, so this count needs a case of its own.
    mBuilder.AddDiscrete(4, "Single", {"Only"}, 0.0f);
    ISlider& single = Make(R"(<slider param="Single"/>)");
    EXPECT_EQ(single.SetGuiValueNormalized(0.9f, 4, false, false), 0.0f);

    // Precision -1: stored as given.
    ISlider& unrounded = Make(R"(<slider param="Cutoff"/>)");
    unrounded.SetGuiValueNormalized(0.123456f, kParam, true, false);
    EXPECT_FLOAT_EQ(Value(kParam), 0.123456f);

    // Mapping [0, 100], precision 0, fine 1: a value of 53.7 at the press keeps
    // its fine part on later writes at the normal precision.
    mBuilder.Find(kParam)->mValue = 0.537f;
    // The slider is made after the parameter was set to 53.7, since the press below takes its
    // offset from the current value.
    ISlider& fine = Make(R"(<slider param="Cutoff" mapping-min="0" mapping-max="100" mapping-precision="0"
                                    mapping-precision-finetune="1"/>)");
    fine.mouseDown(MakeMouseEvent(fine, {5, 5}));
    // At precision 0 the value 53.7 rounds to 54, and the press keeps the difference of -0.3.
    EXPECT_NEAR(fine.mPrecisionOffset, -0.3f, 1e-4f);
    // 40.2 rounds to 40, and the kept -0.3 turns it into 39.7, stored as 0.397.
    fine.SetGuiValue(0.402f, kParam);
    EXPECT_NEAR(Value(kParam), 0.397f, 1e-5f);
    fine.mouseUp(MakeMouseEvent(fine, {5, 5}));
    EXPECT_EQ(fine.GetValueText(kParam), "39.7");
    // The result is the distance from the rounded value and not the rounded value: 40 lies on a
    // step already and gives 0.
    EXPECT_FLOAT_EQ(RoundToPrecision(Mapping(0.0f, 100.0f, 0, 1), 40.0f), 0.0f);

    // The value text of a discrete parameter: its index plus the skin's offset.
    mBuilder.Find(kDiscrete)->mValue = 0.5f;
    ISlider& offset = Make(R"(<slider param="Wave" discrete-value-offset="1"/>)");
    // 0.5 is index 1 of three, and the offset of 1 makes it "2".
    EXPECT_EQ(offset.GetValueText(kDiscrete), "2");
    ISlider& offsetReversed = Make(R"(<slider param="Wave" discrete-value-offset="1" reverse="1"/>)");
    mBuilder.Find(kDiscrete)->mValue = 0.0f;
    // Reversed, the stored 0 is shown at the far end: index 2 plus the offset gives "3". The
    // parameter was changed after the slider was made, so the text is read at the moment of the
    // call.
    EXPECT_EQ(offsetReversed.GetValueText(kDiscrete), "3");
}

TEST_F(ISliderTest, SignalsGhostAndPaintedBinding)
{
    ISlider& slider = Make(R"(<slider param="Cutoff"><multiple_params param="Resonance" title="b"/></slider>)");
    TypedEntry entry;
    ASSERT_TRUE(slider.GetSignal("ValueScaledChanged", entry));
    std::vector<std::pair<double, double>> fired;
    // The cast must name the exact signal type, otherwise any_cast gives null or throws, depending
    // on its form. The scoped connection is declared after the vector its callback fills, so it is
    // cut before the vector goes.
    boost::signals2::scoped_connection connection =
        boost::any_cast<Signal<void(double, double)>*>(entry.mContent)->connect([&](double id, double v) {
            fired.emplace_back(id, v);
        });
    slider.SetGuiValueNormalized(0.5f, kParam, true, false);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, kParam);
    // Cutoff maps to the range 0 to 1, so the scaled value equals the normalised one here. The
    // parameter id travels as a double, as the signal's signature demands.
    EXPECT_DOUBLE_EQ(fired[0].second, 0.5);

    mBuilder.Preview(kParam, 0.7f);
    EXPECT_FLOAT_EQ(slider.mGhostValue, 0.7f) << "a preview (origin 6) is a ghost value";
    EXPECT_FLOAT_EQ(Value(kParam), 0.5f);

    // Index 1 is the child parameter, and the value to paint switches to Resonance's 0.25 at once,
    // without waiting for a change.
    SlotOf<void(int)>(slider, "SetParamIdxToPaint")(1);
    EXPECT_EQ(slider.GetPaintedParamId(), kOther);
    EXPECT_FLOAT_EQ(slider.mValueToPaint, 0.25f);

    slider.mUseWheel = false;
    // The argument says whether to disable, so 0 turns the wheel on even though the element never
    // asked for it.
    SlotOf<void(int)>(slider, "DisableWheel")(0);
    EXPECT_TRUE(slider.mUseWheel);
    SlotOf<void(int)>(slider, "DisableWheel")(1);
    EXPECT_FALSE(slider.mUseWheel);
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(ISliderTest, DragSensitivities)
{
    ISlider& slider = Make(R"(<slider param="Cutoff" x="0" y="0" w="40" h="100"/>)");
    // The press lies below the slider, which is only 100 pixels high. The handlers are called
    // directly, so the point is accepted, and it leaves room for 250 pixels of upward movement.
    const juce::Point<int> down{20, 300};
    slider.mouseDown(DragEvent(slider, down, down));
    slider.mouseDrag(DragEvent(slider, down, {20, 50}));
    EXPECT_FLOAT_EQ(Value(kParam), 1.0f) << "250 pixels up cover the range";
    slider.mouseUp(DragEvent(slider, down, {20, 50}));
    EXPECT_EQ(Kinds().front(), FakeEdit::kBeginEdit);
    EXPECT_EQ(Kinds().back(), FakeEdit::kEndEdit);

    mBuilder.Find(kParam)->mValue = 0.0f;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    slider.mouseDown(DragEvent(slider, down, down, ctrl));
    // With ctrl the full range takes 4000 pixels in place of 250, so 2000 pixels give one half.
    slider.mouseDrag(DragEvent(slider, down, {20, 300 - 2000}, ctrl));
    EXPECT_NEAR(Value(kParam), 0.5f, 1e-4f);
    slider.mouseDrag(DragEvent(slider, down, {20, 300 - 4000}, ctrl));
    EXPECT_FLOAT_EQ(Value(kParam), 1.0f) << "4000 pixels with ctrl";
    slider.mouseUp(DragEvent(slider, down, {20, 300 - 4000}, ctrl));

    // Ctrl pressed mid-drag continues from the value reached, at fine sensitivity.
    mBuilder.Find(kParam)->mValue = 0.0f;
    // 125 of 250 pixels bring the value to about one half before ctrl comes in.
    slider.mouseDown(DragEvent(slider, down, down));
    slider.mouseDrag(DragEvent(slider, down, {20, 175}));
    EXPECT_NEAR(Value(kParam), 0.5f, 0.004f);
    const float reached = Value(kParam);
    // The pointer doesn't move, only the modifier changes. Measured from the original press, 125
    // fine pixels would give about 0.03, so the drag has to start anew from the value and point
    // reached.
    slider.mouseDrag(DragEvent(slider, down, {20, 175}, ctrl));
    EXPECT_FLOAT_EQ(Value(kParam), reached) << "no jump";
    slider.mouseDrag(DragEvent(slider, down, {20, 175 - 400}, ctrl));
    // 400 further pixels at 4000 for the range add 0.1.
    EXPECT_NEAR(Value(kParam), reached + 0.1f, 0.001f);
    slider.mouseUp(DragEvent(slider, down, {20, 175 - 400}, ctrl));
    EXPECT_TRUE(BracketsPaired());

    // Follow-mouse on a 100-pixel slider: 50 pixels move by 0.5.
    mBuilder.Find(kParam)->mValue = 0.0f;
    ISlider& follow = Make(R"(<slider param="Cutoff" follow-mouse="1" x="0" y="0" w="40" h="100"/>)");
    // The slider's own length is now the full range, so 50 of 100 pixels give 0.5; the ordinary
    // 250 pixels would give 0.2.
    follow.mouseDown(DragEvent(follow, {20, 90}, {20, 90}));
    follow.mouseDrag(DragEvent(follow, {20, 90}, {20, 40}));
    EXPECT_FLOAT_EQ(Value(kParam), 0.5f);
    follow.mouseUp(DragEvent(follow, {20, 90}, {20, 40}));
}

TEST_F(ISliderTest, DoubleClickResets)
{
    mBuilder.Find(kParam)->mValue = 0.9f;
    ISlider& slider = Make(R"(<slider param="Cutoff" reverse="1" x="0" y="0" w="40" h="100"/>)");
    slider.mouseDoubleClick(MakeMouseEvent(slider, {5, 5}, {}, 2));
    EXPECT_FLOAT_EQ(Value(kParam), 0.5f) << "the parameter, not the position, goes to its default";

    mBuilder.Find(kParam)->mValue = 0.9f;
    // A parameter that can't be reset ignores the double-click. The record is emptied first, so
    // that writes of the first double-click don't count.
    mBuilder.Find(kParam)->mResetable = false;
    mBuilder.mEdits.clear();
    slider.mouseDoubleClick(MakeMouseEvent(slider, {5, 5}, {}, 2));
    EXPECT_FLOAT_EQ(Value(kParam), 0.9f);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(ISliderTest, Wheel)
{
    ISlider& discrete = Make(R"(<slider param="Wave" use-wheel="1" discrete-wheel="1" x="0" y="0" w="40" h="100"/>)");
    const juce::MouseEvent at = MakeMouseEvent(discrete, {5, 5});
    // A wheel step moves by one item, whatever the size of the movement in pixels would give: from
    // index 0 to index 1 of three, so 0.5.
    discrete.mouseWheelMove(at, Wheel(1.0f));
    EXPECT_FLOAT_EQ(Value(kDiscrete), 0.5f);
    discrete.mouseWheelMove(at, Wheel(-1.0f));
    discrete.mouseWheelMove(at, Wheel(-1.0f));
    EXPECT_FLOAT_EQ(Value(kDiscrete), 0.0f) << "stays on the first value";
    // Only a negative vertical movement steps down, so a movement of 0 counts as up.
    discrete.mouseWheelMove(at, Wheel(0.0f));
    EXPECT_FLOAT_EQ(Value(kDiscrete), 0.5f) << "a horizontal movement steps up";
    EXPECT_TRUE(BracketsPaired());

    mBuilder.AddDiscrete(4, "Single", {"Only"}, 0.0f);
    ISlider& single = Make(R"(<slider param="Single" use-wheel="1" discrete-wheel="1"/>)");
    mBuilder.mEdits.clear();
    // Each event names its own slider: the one made before is gone.
    single.mouseWheelMove(MakeMouseEvent(single, {5, 5}), Wheel(1.0f));
    EXPECT_TRUE(mBuilder.mEdits.empty()) << "one value: nothing to step to";

    ISlider& continuous = Make(R"(<slider param="Cutoff" use-wheel="1" x="0" y="0" w="40" h="100"/>)");
    // The pointer enters before the wheel turns, as on screen. The first movement after that only
    // fixes the starting point, so the value changes from the second one on.
    continuous.mouseEnter(MakeMouseEvent(continuous, {5, 5}));
    const juce::MouseEvent here = MakeMouseEvent(continuous, {5, 5});
    continuous.mouseWheelMove(here, Wheel(1.0f));
    EXPECT_FLOAT_EQ(Value(kParam), 0.0f) << "the first step only anchors";
    continuous.mouseWheelMove(here, Wheel(1.0f));
    // One unit of the wheel acts like 20 pixels of dragging, and a pixel is 1/250 = 0.004 of the
    // range: 0.08 in all.
    EXPECT_NEAR(Value(kParam), 20.0f * 0.004f, 1e-5f);
    EXPECT_TRUE(BracketsPaired());

    ISlider& off = Make(R"(<slider param="Cutoff"/>)");
    mBuilder.mEdits.clear();
    off.mouseWheelMove(MakeMouseEvent(off, {5, 5}), Wheel(1.0f));
    EXPECT_TRUE(mBuilder.mEdits.empty());
}

TEST_F(ISliderTest, AutomaticResetRampsToTheDefault)
{
    // The drag of 50 pixels at 250 for the range leaves 0.2, below the default, so the ramp after
    // the release climbs to 0.5.
    ISlider& slider = Make(R"(<slider param="Cutoff" automatic-reset-ms="100" x="0" y="0" w="40" h="100"/>)");
    slider.mouseDown(DragEvent(slider, {20, 90}, {20, 90}));
    slider.mouseDrag(DragEvent(slider, {20, 90}, {20, 40}));
    // Counted before the release, to split the writes of the drag from those of the ramp.
    const size_t dragWrites = Writes().size();
    slider.mouseUp(DragEvent(slider, {20, 90}, {20, 40}));
    const float released = Value(kParam);
    int ticks = 0;
    // The timer is fired by hand, so no real time passes. The limit of 100 ends the test if the
    // ramp doesn't stop.
    while (FireTimer(slider.mResetTimer) && ticks < 100)
        ++ticks;
    const std::vector<float> all = Writes();
    const std::vector<float> writes(all.begin() + static_cast<std::ptrdiff_t>(dragWrites), all.end());
    // 100 milliseconds make ten writes. The first one has covered a tenth of the way: 0.5 + 0.9 x
    // (0.2 - 0.5) = 0.23.
    ASSERT_EQ(writes.size(), 10u);
    EXPECT_FLOAT_EQ(writes.back(), 0.5f);
    EXPECT_NEAR(writes.front(), 0.5f + 0.9f * (released - 0.5f), 1e-5f);
    EXPECT_TRUE(BracketsPaired());

    ISlider& none = Make(R"(<slider param="Cutoff" automatic-reset-ms="0"/>)");
    none.mouseDown(MakeMouseEvent(none, {5, 5}));
    none.mouseUp(MakeMouseEvent(none, {5, 5}));
    // A reset time of 0 starts no timer on release.
    EXPECT_FALSE(none.mResetTimer.isTimerRunning());
}

TEST_F(ISliderTest, EveryBeginEditIsClosedOnItsParameter)
{
    // Disabled during the drag: the release never reaches the slider's own code.
    ISlider& slider = Make(R"(<slider param="Cutoff" x="0" y="0" w="40" h="100"/>)");
    slider.mouseDown(DragEvent(slider, {20, 90}, {20, 90}));
    // Disabling comes between press and release. The bracket opened by the press must still be
    // closed once the release has been sent.
    slider.setEnabled(false);
    slider.mouseUp(DragEvent(slider, {20, 90}, {20, 90}));
    EXPECT_TRUE(BracketsPaired());
    slider.setEnabled(true);

    // The binding moved to another parameter during the gesture.
    mBuilder.mEdits.clear();
    slider.mouseDown(DragEvent(slider, {20, 90}, {20, 90}));
    // The EndEdit has to name the parameter that was begun, Cutoff, and not the one bound at the
    // time of the release. Otherwise the host would keep Cutoff in a gesture and see Resonance end
    // one that never started.
    slider.SetParamIds({static_cast<uint32_t>(kOther)});
    slider.mouseUp(DragEvent(slider, {20, 90}, {20, 90}));
    EXPECT_TRUE(BracketsPaired());
    ASSERT_GE(mBuilder.mEdits.size(), 2u);
    EXPECT_EQ(mBuilder.mEdits.back().mKind, FakeEdit::kEndEdit);
    EXPECT_EQ(mBuilder.mEdits.back().mParamId, kParam);

    // Destroyed mid-gesture, and mid-ramp.
    mBuilder.mEdits.clear();
    // Make destroys the previous slider first, after the record was emptied, so this part starts
    // with no bracket open.
    ISlider& doomed = Make(R"(<slider param="Cutoff" automatic-reset-ms="50"/>)");
    doomed.mouseDown(MakeMouseEvent(doomed, {5, 5}));
    doomed.mouseUp(MakeMouseEvent(doomed, {5, 5}));
    // One tick puts the ramp under way, and the second press interrupts it. Destroying the slider
    // then has to close what is still open from both; the reference is invalid afterwards.
    FireTimer(doomed.mResetTimer);
    doomed.mouseDown(MakeMouseEvent(doomed, {5, 5}));
    mSlider.reset();
    EXPECT_TRUE(BracketsPaired());
}

TEST_F(ISliderTest, LearnModePressChangesNoValue)
{
    FakeMidiLearn learn(mBuilder, mBuilder.mMidi);
    // The parameter must be assignable for a press in learn mode to be offered.
    mBuilder.Find(kParam)->mMidiAssignable = true;
    ISlider& slider = Make(R"(<slider param="Cutoff" x="0" y="0" w="40" h="100"/>)");
    learn.SetLearnMode(true);
    slider.mouseDown(DragEvent(slider, {20, 90}, {20, 90}));
    // Outside learn mode these 80 pixels would raise the value to 0.32.
    slider.mouseDrag(DragEvent(slider, {20, 90}, {20, 10}));
    slider.mouseUp(DragEvent(slider, {20, 90}, {20, 10}));
    EXPECT_FLOAT_EQ(Value(kParam), 0.0f);
    EXPECT_TRUE(Writes().empty());
    // The press opens its bracket first, at index 0, so the offer to MIDI learn is the second
    // edit.
    EXPECT_EQ(mBuilder.mEdits[1].mKind, FakeEdit::kSelectForLearn) << "the press was offered to MIDI learn";
    EXPECT_TRUE(BracketsPaired());
}

// ---------------------------------------------------------------------------
// Drawing

constexpr juce::uint32 kBg = 0xff203040;
// The same colours are written as text in the skins of the tests below; both places must change
// together.
constexpr juce::uint32 kFg = 0xff30e0a0;

juce::Image Snapshot(juce::Component& component)
{
    // At scale 1 a pixel of the picture has the same coordinates as a point of the component, so
    // the probes can be worked out from the layout. The third argument clips the picture to the
    // component's bounds.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

TEST_F(ISliderTest, SoftKnobArcs)
{
    // The string also closes the element, so further attributes have to be put in front of it.
    const std::string colours = " bg-color=\"ff203040\" fg-color=\"ff30e0a0\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>";
    // Ring band 28.8 to 48 pixels from the centre; probes at 38.
    const auto at = [](float degrees) {
        // Angles run clockwise from the top: 0 degrees gives (50, 12) and 90 degrees gives (88,
        // 50).
        const float theta = degrees * juce::MathConstants<float>::pi / 180.0f;
        return juce::Point<int>(juce::roundToInt(50.0f + 38.0f * std::sin(theta)),
                                juce::roundToInt(50.0f - 38.0f * std::cos(theta)));
    };
    struct Case {
        float mValue;
        bool mBipolar;
        float mDegrees;
        juce::uint32 mExpected;
    };
    // A plain knob fills from the lower left, so at 0.5 the left side is filled and the right is
    // not. A bipolar one fills from the top towards the value: 0.75 colours the right side, 0.2
    // the left, and 0.5 nothing.
    const Case cases[] = {
        {0.0f, false, -140.0f, kBg}, {0.0f, false, 140.0f, kBg}, {1.0f, false, -140.0f, kFg},
        {1.0f, false, 140.0f, kFg},  {0.5f, false, -90.0f, kFg}, {0.5f, false, 90.0f, kBg},
        {0.75f, true, 45.0f, kFg},   {0.75f, true, -45.0f, kBg}, {0.2f, true, -45.0f, kFg},
        {0.2f, true, 45.0f, kBg},    {0.5f, true, -10.0f, kBg},
    };
    for (const Case& c : cases) {
        // The value is set before the knob is made, so each picture shows a knob that read it at
        // creation.
        mBuilder.Find(kParam)->mValue = c.mValue;
        SoftKnob& knob = MakeAs<SoftKnob>("<softknob param=\"Cutoff\" bipolar=\"" +
                                          std::string(c.mBipolar ? "1" : "0") + "\"" + colours);
        const juce::Image image = Snapshot(knob);
        EXPECT_TRUE(Near(image.getPixelAt(at(c.mDegrees).x, at(c.mDegrees).y), juce::Colour(c.mExpected), 10))
            << c.mValue << (c.mBipolar ? " bipolar at " : " at ") << c.mDegrees;
        // This point is 45 pixels below the centre, within the ring's radii, so a closed ring
        // would colour it.
        EXPECT_EQ(image.getPixelAt(50, 95).getAlpha(), 0) << "the gap at the bottom";
    }
    mBuilder.Find(kParam)->mValue = 1.0f;
    SoftKnob& knob = MakeAs<SoftKnob>("<softknob param=\"Cutoff\"" + colours);
    WriteSnapshot(Snapshot(knob), "slider_softknob");
    // The thumb is centred on the middle of the band, (28.8 + 48) / 2 = 38.4 pixels above the
    // centre, and half of its 10 pixels is taken off each coordinate.
    EXPECT_EQ(knob.GetThumbBounds(0.5f, 10), juce::Rectangle<float>(45.0f, 50.0f - 38.4f - 5.0f, 10.0f, 10.0f));
}

TEST_F(ISliderTest, SoftBarMarginsFollowTheSize)
{
    mBuilder.Find(kParam)->mValue = 1.0f;
    SoftBar& bar = MakeAs<SoftBar>(R"(<softbar param="Cutoff" horizontal="1" inner-width="60" bg-color="ff203040"
                                            fg-color="ff30e0a0" x="0" y="0" w="100" h="20"/>)");
    // The 60 pixels are kept as a share of the width at loading. A width of 100 leaves margins of
    // 20, so the probes at 15 and 85 are empty while 25 and 75 are filled.
    EXPECT_FLOAT_EQ(bar.mInnerWidth, 0.6f);
    juce::Image image = Snapshot(bar);
    EXPECT_EQ(image.getPixelAt(15, 10).getAlpha(), 0);
    EXPECT_TRUE(Near(image.getPixelAt(25, 10), juce::Colour(kFg), 8));
    EXPECT_TRUE(Near(image.getPixelAt(75, 10), juce::Colour(kFg), 8));
    EXPECT_EQ(image.getPixelAt(85, 10).getAlpha(), 0);
    // No loading step follows the resize. The share of 0.6 now gives 120 of 200 pixels, so the
    // margins grow to 40.
    bar.setSize(200, 20);
    image = Snapshot(bar);
    EXPECT_EQ(image.getPixelAt(35, 10).getAlpha(), 0);
    EXPECT_TRUE(Near(image.getPixelAt(45, 10), juce::Colour(kFg), 8));
    EXPECT_TRUE(Near(image.getPixelAt(155, 10), juce::Colour(kFg), 8));
    EXPECT_EQ(image.getPixelAt(165, 10).getAlpha(), 0);

    mBuilder.Find(kParam)->mValue = 0.75f;
    SoftBar& bipolar = MakeAs<SoftBar>(R"(<softbar param="Cutoff" horizontal="1" bipolar="1" margin-width="20"
                                                bg-color="ff203040" fg-color="ff30e0a0" x="0" y="0" w="100" h="20"/>)");
    // margin-width counts both sides together: 100 - 20 leaves 80, with 10 pixels on each side.
    EXPECT_FLOAT_EQ(bipolar.mInnerWidth, 0.8f);
    image = Snapshot(bipolar);
    EXPECT_TRUE(Near(image.getPixelAt(45, 10), juce::Colour(kBg), 8));
    EXPECT_TRUE(Near(image.getPixelAt(55, 10), juce::Colour(kFg), 8));
    // The inner part runs from 10 to 90, so 0.75 ends at 10 + 60 = 70. The filled part lies
    // between the middle at 50 and that point.
    EXPECT_TRUE(Near(image.getPixelAt(75, 10), juce::Colour(kBg), 8)) << "the part ends at three quarters";
    WriteSnapshot(image, "slider_softbar_bipolar");

    SoftBar& inside = MakeAs<SoftBar>(R"(<softbar param="Cutoff" full-position="0" inner-height="60"
                                              x="0" y="0" w="20" h="100"/>)");
    // The inner 60 pixels run from y 20 to y 80. With full-position="0" the thumb stays within
    // them, so at value 0 its 10 pixels end at 80 instead of crossing the edge.
    EXPECT_EQ(inside.GetThumbBounds(0.0f, 10), juce::Rectangle<float>(0.0f, 20.0f + 60.0f - 10.0f, 20.0f, 10.0f));
}

// Adds a folder of generated pictures that serves as the resources folder while the test runs.
class ImageSliderTest : public ISliderTest {
  protected:
    void SetUp() override
    {
        // The base goes first, since the tests need its builder parameters and parent component.
        ISliderTest::SetUp();
        mPictures = std::make_unique<PictureTree>();
        mResources = std::make_unique<ScopedResourcesFolder>(mPictures->Root());
        // The number in the file name gives the frame count, which is how a slider without
        // image-nb gets its 64 frames.
        mPictures->WriteStrip("strip_64.png", 64, 8, 8);
        juce::Image hit(juce::Image::ARGB, 2, 1, true);
        // The two pixels sit on either side of the hit threshold. The skin asks for hit.png with
        // one frame, and the file of that single frame is hit1.png.
        hit.setPixelAt(0, 0, juce::Colour::fromRGBA(0, 0, 0, 63));
        hit.setPixelAt(1, 0, juce::Colour::fromRGBA(0, 0, 0, 64));
        mPictures->WritePng("hit1.png", hit);
    }
    std::unique_ptr<PictureTree> mPictures;
    // Declared after the pictures, so the redirection ends before the folder it points to is
    // removed.
    std::unique_ptr<ScopedResourcesFolder> mResources;
};

TEST_F(ImageSliderTest, FramesAndAlphaHitTest)
{
    // Frames count from 1, and the value is spread over the 63 steps between them: 0.5 x 63 =
    // 31.5, rounded to 32, gives frame 33.
    const std::pair<float, int> frames[] = {{0.0f, 1}, {0.5f, 33}, {1.0f, 64}};
    for (const auto& [value, frame] : frames) {
        mBuilder.Find(kParam)->mValue = value;
        ImageSlider& slider = MakeAs<ImageSlider>(R"(<imageslider param="Cutoff" image="strip_64.png"
                                                           x="0" y="0" w="16" h="16"/>)");
        EXPECT_EQ(slider.mNbImages, 64);
        EXPECT_EQ(slider.mCurrentImage, frame) << value;
        EXPECT_TRUE(Near(Snapshot(slider).getPixelAt(8, 8), PictureTree::FrameColour(frame), 8)) << value;
    }
    mBuilder.Find(kParam)->mValue = 0.0f;
    ImageSlider& reversed = MakeAs<ImageSlider>(R"(<imageslider param="Cutoff" image="strip_64.png" reverse="1"/>)");
    // The stored 0 is position 1 when reversed, which is the last frame.
    EXPECT_EQ(reversed.mCurrentImage, 64);
    EXPECT_EQ(reversed.getWidth(), 8) << "a slider without size takes the frame's";

    ImageSlider& hit = MakeAs<ImageSlider>(R"(<imageslider param="Cutoff" image="hit.png" image-nb="1"
                                                   x="0" y="0" w="20" h="10"/>)");
    // The picture of 2 x 1 pixels is stretched over 20 x 10, so the point has to be scaled back: x
    // 2 falls on the left pixel and x 15 on the right one.
    EXPECT_FALSE(hit.hitTest(2, 5)) << "alpha 63 misses";
    EXPECT_TRUE(hit.hitTest(15, 5)) << "alpha 64 hits";
    hit.mNoAlphaHitTest = true;
    EXPECT_TRUE(hit.hitTest(2, 5));

    // Neither the name nor an attribute gives a frame count here. The next name does give one, so
    // that case gets as far as looking for the files.
    EXPECT_EQ(Error(R"(<imageslider param="Cutoff" image="plain.png"/>)"),
              "S: Attribute (image-nb) required not defined");
    EXPECT_EQ(Error(R"(<imageslider param="Cutoff" image="missing_4.png"/>)"),
              "Can't find image strip missing_4.png for slider S");
}

TEST_F(ImageSliderTest, MarkerScaleWithoutLoadedHeight)
{
    mPictures->WriteStrip("marker_2.png", 2, 6, 4);
    ImageSlider& slider = MakeAs<ImageSlider>(R"(<imageslider param="Cutoff" image="strip_64.png"
        marker-image="marker_2.png" marker-x="10" marker-y="4"/>)");
    EXPECT_EQ(slider.mMarkerW, 6);
    EXPECT_EQ(slider.mMarkerH, 4);
    // The loading step is repeated at height 0 to make that the reference height. A scale of
    // current height over loaded height would divide by zero there.
    slider.setSize(40, 0);
    slider.UpdateAfterChildrenLoading();
    slider.setSize(40, 8);
    EXPECT_EQ(slider.GetMarkerBounds(), juce::Rectangle<int>(10, 4, 6, 4)) << "height 0 at loading scales by 1";
    // Set directly to get a factor of 8 / 4 = 2, which applies to the marker's position as well as
    // to its size.
    slider.mLoadedHeight = 4;
    EXPECT_EQ(slider.GetMarkerBounds(), juce::Rectangle<int>(20, 8, 12, 8));
}

TEST_F(ISliderTest, TextSliderValueTexts)
{
    // The attribute may appear several times, one pair each. A value without an entry, such as
    // 0.5, falls back to the number with three decimals.
    TextSlider& table = MakeAs<TextSlider>(R"(<textslider param="Cutoff" text-for-value="0;Off"
                                                     text-for-value="1;Full" x="0" y="0" w="80" h="20"/>)");
    EXPECT_EQ(table.GetText(), "Off");
    table.SetGuiValueNormalized(0.5f, kParam, true, false);
    EXPECT_EQ(table.GetText(), "0.500");
    table.SetGuiValueNormalized(1.0f, kParam, true, false);
    EXPECT_EQ(table.GetText(), "Full");

    mBuilder.Find(kParam)->mMapping = Mapping(-10000.0f, 10000.0f);
    // The precision adapts to keep four digits: three decimals below 10, and none left at 5000.
    const std::pair<float, const char*> adapted[] = {
        {5.0f, "5.000"}, {-50.0f, "-50.00"}, {500.0f, "500.0"}, {5000.0f, "5000"}};
    for (const auto& [value, text] : adapted) {
        // Undoes the mapping to get the normalised value: 5 becomes 10005 / 20000 = 0.50025.
        mBuilder.Find(kParam)->mValue = (value + 10000.0f) / 20000.0f;
        TextSlider& slider = MakeAs<TextSlider>(R"(<textslider param="Cutoff" adapt-precision="1"/>)");
        EXPECT_EQ(slider.GetText(), text) << value;
    }

    mBuilder.Find(kDiscrete)->mValue = 0.5f;
    TextSlider& raw = MakeAs<TextSlider>(R"(<textslider param="Wave" display-mapping="0"/>)");
    EXPECT_EQ(raw.GetText(), "0.500");
    // With the mapping off the slider shows the normalised 0.5. The slot refreshes the text at
    // once, and index 1 reads "Saw".
    SlotOf<void(int)>(raw, "DisplayMapping")(1);
    EXPECT_EQ(raw.GetText(), "Saw");

    EXPECT_EQ(Error(R"(<textslider param="Cutoff" text-for-value="0"/>)"),
              "text-for-value attribute malformed in S. Should be 'value_in_float;text'.");
}

// A controller whose item list is shorter than its count.
class ShortListController : public FakeParameterController {
  public:
    using FakeParameterController::FakeParameterController;
    // The count sets how positions are divided, here into steps of 1/4, while the name list ends
    // at index 1. Code that trusts the count when reading names would run past the list.
    int32_t GetItemCount() override { return 5; }
    std::vector<std::string> GetItemNames() override { return {"1", "2"}; }
};

TEST_F(ISliderTest, TypedEntry)
{
    struct Case {
        std::vector<std::string> mItems;
        const char* mTyped;
        float mPosition;
        bool mStaysEditing;
    };
    // In a sorted list the number takes the first item that reaches or passes it in list order: 3
    // gives 5 going up (index 3 of 0 to 4, 0.75), and 2 going down (index 2 of 0 to 3). Past the
    // end the last item is used. An unsorted list needs an exact match and otherwise keeps the
    // editor open. With non-numeric items the number is an index, cut to a whole one and clamped.
    const Case cases[] = {
        {{"0", "1", "2", "5", "10"}, "3", 0.75f, false},
        {{"0", "1", "2", "5", "10"}, "20", 1.0f, false},
        {{"10", "5", "2", "1"}, "3", 2.0f / 3.0f, false},
        {{"5", "1", "10"}, "2", 0.0f, true},
        {{"5", "1", "10"}, "10", 1.0f, false},
        {{"a", "b", "c", "d"}, "1", 1.0f / 3.0f, false},
        {{"a", "b", "c", "d"}, "-3", 0.0f, false},
        {{"a", "b", "c", "d"}, "7.9", 1.0f, false},
    };
    for (const Case& c : cases) {
        // The items are registered again for each case, before the slider that reads them is made.
        mBuilder.AddDiscrete(9, "Items", c.mItems, 0.0f);
        TextSlider& slider = MakeAs<TextSlider>(R"(<textslider param="Items" x="0" y="0" w="80" h="20"/>)");
        // A click arms the entry but doesn't open it yet; typing does.
        slider.mouseDown(MakeMouseEvent(slider, {5, 5}));
        slider.mouseUp(MakeMouseEvent(slider, {5, 5}));
        ASSERT_TRUE(slider.mEntryArmed);
        juce::TextEditor& editor = *slider.GetEditor();
        editor.setText(c.mTyped, false);
        // setText was told not to notify, so the listener is called by hand. The change of text is
        // what moves the slider from armed to editing.
        slider.textEditorTextChanged(editor);
        ASSERT_TRUE(slider.mIsEditing);
        slider.textEditorReturnKeyPressed(editor);
        EXPECT_FLOAT_EQ(Value(9), c.mPosition) << c.mTyped;
        EXPECT_EQ(slider.mIsEditing, c.mStaysEditing) << c.mTyped;
        // Needed to leave the editor in the rejected case, and harmless in the others. Neither the
        // armed state nor a modal one may remain for the next case.
        slider.textEditorEscapeKeyPressed(editor);
        EXPECT_FALSE(slider.mIsEditing || slider.mEntryArmed);
        EXPECT_FALSE(slider.isCurrentlyModal(false));
    }
    EXPECT_TRUE(BracketsPaired());

    // Armed: corner brackets in the text colour; a letter disarms and lets the key through.
    TextSlider& slider = MakeAs<TextSlider>(R"(<textslider param="Cutoff" x="0" y="0" w="80" h="20"
                                                    bg-color="ff0f1318" text-color="ffe8edf2" fontsize="13"/>)");
    // There is no release before the picture, so the press alone shows the armed state.
    slider.mouseDown(MakeMouseEvent(slider, {1, 1}));
    const juce::Image armed = Snapshot(slider);
    WriteSnapshot(armed, "slider_text_armed");
    // The one-pixel stroke on the edge covers half of the edge pixels.
    EXPECT_TRUE(
        Near(armed.getPixelAt(0, 1), juce::Colour(0xff0f1318).interpolatedWith(juce::Colour(0xffe8edf2), 0.5f), 12))
        << "a bracket";
    EXPECT_TRUE(Near(armed.getPixelAt(40, 1), juce::Colour(0xff0f1318), 8)) << "no frame between the brackets";
    // The false result means that the key was not used, so it can go on to others, such as
    // keyboard shortcuts.
    EXPECT_FALSE(slider.keyPressed(juce::KeyPress('a', {}, 'a')));
    EXPECT_FALSE(slider.mEntryArmed);
}

TEST_F(ISliderTest, TypedEntryThroughTheKeys)
{
    mBuilder.Find(kParam)->mMapping = Mapping(0.0f, 100.0f);
    TextSlider& slider = MakeAs<TextSlider>(R"(<textslider param="Cutoff" x="0" y="0" w="80" h="20"/>)");
    slider.mouseDown(MakeMouseEvent(slider, {5, 5}));
    slider.mouseUp(MakeMouseEvent(slider, {5, 5}));
    EXPECT_TRUE(slider.keyPressed(juce::KeyPress('4', {}, '4')));
    // The editor opens later through the message loop, so the loop has to run here. The time limit
    // keeps the test from hanging.
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return slider.mIsEditing; }, 2000)) << "the first digit opens the editor";
    EXPECT_TRUE(slider.GetEditor()->isVisible());
    EXPECT_FALSE(slider.mTextDisplay) << "the value text hides under the editor";
    // The caret stands behind the 4 that opened the editor, so the 2 is appended, and the letter
    // is filtered out.
    slider.GetEditor()->insertTextAtCaret("2x");
    EXPECT_EQ(slider.GetEditor()->getText(), "42") << "only number characters";
    slider.textEditorReturnKeyPressed(*slider.GetEditor());
    // The typed 42 is in the unit of the mapping, 0 to 100, and is stored as 0.42.
    EXPECT_FLOAT_EQ(Value(kParam), 0.42f);
    EXPECT_FALSE(slider.mIsEditing || slider.mEntryArmed);
    EXPECT_EQ(slider.GetText(), "42.000");
    EXPECT_TRUE(BracketsPaired());
}

TEST_F(ISliderTest, ItemNamesPastTheListAreNeverRead)
{
    TextSlider& slider = MakeAs<TextSlider>(R"(<textslider param="Wave" x="0" y="0" w="80" h="20"/>)");
    auto& binding = slider.GetBindings().front();
    // The controller is swapped after creation, when the slider has already looked at the real
    // items, so AnalyseItems has to run again.
    binding.mController = std::make_unique<ShortListController>(mBuilder, kDiscrete, &slider);
    // With a count of 5 the index is 0.9 x 4 = 3.6, rounded to 4.
    mBuilder.Find(kDiscrete)->mValue = 0.9f;
    slider.AnalyseItems();
    EXPECT_TRUE(slider.mItemsAreNumeric);
    slider.UpdateViewFromModel(kDiscrete);
    EXPECT_EQ(slider.GetText(), "") << "index 4 of a list of two";
    slider.mouseDown(MakeMouseEvent(slider, {5, 5}));
    slider.GetEditor()->setText("9", false);
    slider.textEditorTextChanged(*slider.GetEditor());
    slider.textEditorReturnKeyPressed(*slider.GetEditor());
    // 9 is above both listed items, so the entry stops at index 1, the last name there is. The
    // position still uses the count: 1 / (5 - 1) = 0.25.
    EXPECT_FLOAT_EQ(Value(kDiscrete), 0.25f) << "the last listed item";
    slider.mouseUp(MakeMouseEvent(slider, {5, 5}));
}

TEST(ImageTextSliderGlyphs, FramesOfItemTexts)
{
    struct Case {
        const char* mText;
        int mSign, mMiddle, mUnits;
    };
    // A minus selects frame 10 for the sign, and 11 is used without one. A missing tens digit
    // gives 0 in the middle. A text starting with 0 is a case of its own, with 10 in the middle
    // and 11 on both sides. Only the first two digits count, so "123" gives 1 and 2.
    const Case cases[] = {{"-12", 10, 1, 2},  {"7", 11, 0, 7},   {"0", 11, 10, 11},
                          {"05", 11, 10, 11}, {"123", 11, 1, 2}, {"-3", 10, 0, 3}};
    for (const Case& c : cases) {
        const ImageTextSlider::Glyphs glyphs = ImageTextSlider::GlyphsForText(c.mText);
        EXPECT_EQ(glyphs.mSign, c.mSign) << c.mText;
        EXPECT_EQ(glyphs.mMiddle, c.mMiddle) << c.mText;
        EXPECT_EQ(glyphs.mUnits, c.mUnits) << c.mText;
    }
}

TEST_F(ImageSliderTest, ImageTextSliderDrawsItsGlyphs)
{
    // Each frame has its own plain colour, so a single pixel tells which one was drawn.
    for (int frame = 0; frame <= 11; ++frame)
        mPictures->WritePng("digits_" + std::to_string(frame) + ".png", 10, 20, PictureTree::FrameColour(frame));
    // The value 0 selects the first item, "-12", which needs the frames 10, 1 and 2.
    mBuilder.AddDiscrete(9, "Transpose", {"-12", "7", "0"}, 0.0f);
    ImageTextSlider& slider = MakeAs<ImageTextSlider>(R"(<imagetextslider param="Transpose" image="digits_.png"
                                                               x="0" y="0" w="100" h="20"/>)");
    EXPECT_FLOAT_EQ(slider.mDigitHeightRatio, 1.0f);
    const juce::Image image = Snapshot(slider);
    // Block from 7 to 92: sign at 7, middle centred at 44, units at 82.
    EXPECT_TRUE(Near(image.getPixelAt(10, 10), PictureTree::FrameColour(10), 8));
    EXPECT_TRUE(Near(image.getPixelAt(48, 10), PictureTree::FrameColour(1), 8));
    EXPECT_TRUE(Near(image.getPixelAt(86, 10), PictureTree::FrameColour(2), 8));
    EXPECT_EQ(image.getPixelAt(30, 10).getAlpha(), 0);
    // Here an empty pixel still hits, unlike in the plain image slider, where transparency lets
    // the pointer through.
    EXPECT_TRUE(slider.hitTest(30, 10)) << "between the glyphs still hits";
    WriteSnapshot(image, "slider_imagetext");
}

// ---------------------------------------------------------------------------
// Composition

std::vector<std::string>* gCalls = nullptr;

// A feature that logs its calls and whose answers the tests can change through its fields. With
// the initial values it has no say: it consumes nothing, passes on the sensitivity with 1000 and
// the dragged value with -1.
template <typename Derived> class WithTestFeature : public SliderFeature<WithTestFeature<Derived>, Derived> {
  public:
    void Init(const XmlNode* node, const std::string& name, UIBuilder&, const ParametersAttributes&)
    {
        gCalls->push_back("init test " + name);
    }
    void Paint(juce::Graphics&) { gCalls->push_back("paint test"); }
    // The parameter id comes by reference, so a change made here is what the features after this
    // one receive, and the caller too.
    bool OnMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent&, int32_t& paramId)
    {
        gCalls->push_back("mouse test");
        if (mRedirect)
            paramId = kOther;
        return mConsume;
    }
    float GetCustomSensitivity(const juce::MouseEvent&, int32_t) { return 1000.0f; }
    float ComputeValue(float, float, int32_t) { return mValue; }
    void UpdateViewFromModel(int32_t paramId) { gCalls->push_back("update test " + std::to_string(paramId)); }
    std::string GetTooltipText() { return mTooltip; }

    bool mConsume = false;
    bool mRedirect = false;
    float mValue = -1.0f;
    std::string mTooltip;
};

// The second feature, with fewer hooks: it has no ComputeValue and no UpdateViewFromModel, and its
// Init takes only the node. This shows that a feature may leave hooks out and choose a shorter
// Init.
template <typename Derived> class WithQuietFeature : public SliderFeature<WithQuietFeature<Derived>, Derived> {
  public:
    void Init(const XmlNode*) { gCalls->push_back("init quiet"); }
    void Paint(juce::Graphics&) { gCalls->push_back("paint quiet"); }
    bool OnMouseEvent(SliderMouseEventKind, const juce::MouseEvent&, int32_t& paramId)
    {
        // Logs the id it was given, which shows whether the feature before it redirected the
        // event.
        gCalls->push_back("mouse quiet " + std::to_string(paramId));
        return false;
    }
    float GetCustomSensitivity(const juce::MouseEvent&, int32_t) { return mSensitivity; }
    void OnGhostValue(int32_t, float value) { gCalls->push_back("ghost quiet"); }
    std::string GetTooltipText() { return mTooltip; }

    float mSensitivity = 1000.0f;
    std::string mTooltip;
};

struct TestFamily {
    static constexpr std::string_view TypeName = "testfamily";
};

// The order of the features is the order in which they are initialised, asked and painted: the
// test feature before the quiet one.
NV_COMPOSED_SLIDER(TestFamily, SoftKnob, WithTestFeature, WithQuietFeature);
NV_COMPOSED_SLIDER(TestFamily, TextSlider, WithQuietFeature);

// Makes sliders from a list of two composed classes instead of the standard ones, and gives the
// features a log that the tests compare as a whole.
class CompositionTest : public ISliderTest {
  protected:
    void SetUp() override
    {
        ISliderTest::SetUp();
        // Must be set before a slider is composed, because the features write through this pointer
        // without checking it.
        gCalls = &mCalls;
    }
    void TearDown() override
    {
        // The base destroys the slider first, while the log can still be written; only then is the
        // pointer cleared.
        ISliderTest::TearDown();
        gCalls = nullptr;
    }
    template <typename T> T& Compose(const std::string& xml)
    {
        // The list belongs to this instance of the template, one for each T, and is built on the
        // first call.
        static const std::array<SliderEntry, 2> list = {SliderEntryOf<TestFamilySoftKnob>(),
                                                        SliderEntryOf<TestFamilyTextSlider>()};
        mSlider.reset();
        mXml = std::make_unique<XmlFromString>(xml);
        const std::string view = ElementName(mXml->Root());
        mSlider.reset(CreateSliderFromList(list, view, "testfamily", mXml->Root(), "C", nullptr, mBuilder));
        EXPECT_NE(mSlider, nullptr);
        // Neither the common attributes nor the last loading step is applied here, so the size is
        // set by hand and the call log holds only what the creation itself causes.
        mSlider->setBounds(0, 0, 60, 60);
        return dynamic_cast<T&>(*mSlider);
    }
    std::vector<std::string> mCalls;
};

TEST_F(CompositionTest, CreationOrderAndNames)
{
    EXPECT_EQ(TestFamilySoftKnob::ViewName, "softknob");
    EXPECT_EQ(TestFamilySoftKnob::TypeName, "testfamily");
    Compose<TestFamilySoftKnob>(R"(<softknob param="Cutoff" show-standard-tooltip="0"/>)");
    // All features are initialised before the first value arrives, so an update may rely on what
    // Init prepared. The 1 is the id of Cutoff.
    EXPECT_EQ(mCalls, (std::vector<std::string>{"init test C", "init quiet", "update test 1"}));
    EXPECT_FALSE(dynamic_cast<TestFamilySoftKnob&>(*mSlider).mShowStandardTooltip);
    std::array<SliderEntry, 1> none = {SliderEntryOf<TestFamilySoftKnob>()};
    // The type name is matched exactly, so the capitals make it unknown. The function then returns
    // null and leaves the error to its caller.
    EXPECT_EQ(CreateSliderFromList(none, "softknob", "TestFamily", mXml->Root(), "C", nullptr, mBuilder), nullptr);
}

TEST_F(CompositionTest, CombinationRules)
{
    auto& knob = Compose<TestFamilySoftKnob>(R"(<softknob param="Cutoff" bg-color="ff203040"/>)");
    // Both features have members of the same names, such as mTooltip, so each is reached through
    // its own base class.
    auto& test = static_cast<WithTestFeature<TestFamilySoftKnob>&>(knob);
    auto& quiet = static_cast<WithQuietFeature<TestFamilySoftKnob>&>(knob);
    const juce::MouseEvent event = MakeMouseEvent(knob, {5, 5});

    // Tooltips: the standard text, then the non-empty feature texts.
    test.mTooltip = "mod 20%";
    EXPECT_EQ(knob.GetTooltipText(), knob.IViewControlled::GetTooltipText() + ", mod 20%");
    knob.mShowStandardTooltip = false;
    quiet.mTooltip = "zone A";
    EXPECT_EQ(knob.GetTooltipText(), "mod 20%, zone A");
    // Empty texts are left out together with their separator, so nothing remains, not even a
    // comma.
    test.mTooltip.clear();
    quiet.mTooltip.clear();
    EXPECT_EQ(knob.GetTooltipText(), "");

    // Mouse: the first consumer wins; a changed parameter id goes on.
    mCalls.clear();
    int32_t id = kParam;
    test.mRedirect = true;
    EXPECT_FALSE(knob.InterceptMouseEvent(MouseDown, event, id));
    // The quiet feature logs 2, the id of Resonance, although the event started with 1: it saw the
    // redirected id.
    EXPECT_EQ(mCalls, (std::vector<std::string>{"mouse test", "mouse quiet 2"}));
    EXPECT_EQ(id, kOther);
    mCalls.clear();
    test.mConsume = true;
    EXPECT_TRUE(knob.InterceptMouseEvent(MouseDown, event, id));
    // Once the first feature consumes the event, the second is not asked at all.
    EXPECT_EQ(mCalls, (std::vector<std::string>{"mouse test"}));

    // Sensitivity: 1000 passes the question on; all 1000 leaves ISlider's rules.
    EXPECT_EQ(knob.GetCustomSensitivity(event, kParam), 1000.0f);
    quiet.mSensitivity = 0.5f;
    // The first answer other than 1000 is used, so the quiet feature decides here although it
    // comes second.
    EXPECT_EQ(knob.GetCustomSensitivity(event, kParam), 0.5f);

    // Dragged value: -1 leaves start + offset.
    EXPECT_FLOAT_EQ(knob.ComputeDraggedValue(0.25f, 0.5f, kParam), 0.75f);
    test.mValue = 0.1f;
    // The value given by the feature replaces the sum of 0.75; it isn't added to it.
    EXPECT_FLOAT_EQ(knob.ComputeDraggedValue(0.25f, 0.5f, kParam), 0.1f);

    // Ghost values reach the base first.
    mCalls.clear();
    knob.SetGhostValue(kParam, 0.3f);
    EXPECT_FLOAT_EQ(knob.mGhostValue, 0.3f);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"ghost quiet"}));

    // Painting: every feature, whether or not the base paints.
    mCalls.clear();
    knob.mPaintBase = false;
    const juce::Image image = Snapshot(knob);
    // (30, 5) is 25 pixels above the centre of the 60-pixel knob, inside its ring of about 17 to
    // 29 pixels, so a painted base would show there.
    EXPECT_EQ(image.getPixelAt(30, 5).getAlpha(), 0) << "the base ring is not painted";
    EXPECT_EQ(mCalls, (std::vector<std::string>{"paint test", "paint quiet"}));
}

TEST_F(CompositionTest, TextBaseIsAskedLast)
{
    auto& text = Compose<TestFamilyTextSlider>(R"(<textslider param="Cutoff"/>)");
    int32_t id = kParam;
    mCalls.clear();
    // The result is false although the text base reacted to the press: the feature was asked
    // first, did not consume the event, and so the base got its turn.
    EXPECT_FALSE(text.InterceptMouseEvent(MouseDown, MakeMouseEvent(text, {1, 1}), id));
    EXPECT_EQ(mCalls, (std::vector<std::string>{"mouse quiet 1"}));
    EXPECT_TRUE(text.mEntryArmed) << "the text base armed its entry";
    // Ends the entry that the press armed, before the fixture destroys the slider.
    text.SetEditing(false);
}

} // namespace
