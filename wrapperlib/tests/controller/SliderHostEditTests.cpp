// The edit gestures of a slider that shows a modulation amount and carries a
// secondary parameter, on the controller of the test product: what the host
// hears through its component handler.
#include "ControllerTestSupport.h"

#include "GUI/JucedUIBuilder.h"
#include "MessageLoop.h"
#include "actions/ModulationManagerDest.h"
#include "gui/UITestKit.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/Sliders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;
using namespace Norvane::JuceNorvaneLib;

namespace {

// An almost bare skin: it puts no slider in the editor, so the only slider under test is the one
// SetUp builds from kSlider with the editor's builder.
const char* const kSkin = R"xml(<rootnode>
  <components x="0" y="0" w="200" h="200" bg-color="ff1b2733"/>
</rootnode>
)xml";

// Gain is the slider's own parameter, Wide its modulation amount, Switch its secondary one.
const char* const kSlider =
    R"xml(<softknob type="doublemodfader" param="Gain" fader-size="12" x="0" y="0" w="40" h="200">
  <multiple_params param="Wide" title="mod-amount"/>
  <multiple_params param="Switch" title="secondary"/>
</softknob>)xml";

// The modifiers come from the caller, not from the real keyboard or mouse. The last argument tells
// JUCE whether the mouse was dragged: a press passes the same point twice and gets false, while a
// move from {20, 190} to {20, 170} gets true.
juce::MouseEvent At(juce::Component& component, juce::Point<int> down, juce::Point<int> position, int mods)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position.toFloat(), juce::ModifierKeys(mods),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, down.toFloat(), now, 1,
                            position != down);
}

class SliderHostEditFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once and the test body does not run, but TearDown still
        // does. That is why TearDown checks the view and the controller for null.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        PrepareProduct();
        RemoveUserFiles();
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        mController = Steinberg::owned(new TestController());
        mController->SetGuiXmlForTest(WriteText(ResourcesFolder() + "pvslider_gui.xml", kSkin));
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
        mView = mController->createView("editor");
        ASSERT_NE(mView, nullptr);
        JucedUIBuilder* builder = mController->GetUIBuilder(0);
        ASSERT_NE(builder, nullptr);
        // The product's parameter table is process-wide: after the fixtures of
        // other products it may hold theirs. The suite then runs in a process of
        // its own (wrapperlib_slider_edit_tests).
        const auto options = builder->GetOptions();
        // Both names are looked up with the options at zero. The old value is put back before the
        // skip or the assertion below can leave the function.
        builder->SetOptions(0);
        bool internal = false;
        const bool ownProduct = builder->GetParamIdFromName("S", "Wide", internal) == kWide &&
                                builder->GetParamIdFromName("S", "Switch", internal) == kSwitch;
        builder->SetOptions(options);
        // Only the presence of the variable counts. With it set, a foreign table gets past the
        // skip and fails at the assertion, so the separate process cannot pass by skipping
        // everything.
        if (!ownProduct && !std::getenv("PV_SLIDER_EDIT_ALONE"))
            GTEST_SKIP() << "the parameter table holds another fixture's product";
        ASSERT_TRUE(ownProduct) << "the test product's parameter table";
        mXml = std::make_unique<Norvane::Test::XmlFromString>(kSlider);
        mSlider.reset(CreateSlider(mXml->Root(), "S", nullptr, *builder));
        mSlider->setBounds(0, 0, 40, 200);
        mSlider->UpdateAfterChildrenLoading();
        // The cast is to a reference, so a slider of another class throws here instead of going on
        // with a null pointer.
        dynamic_cast<ModulationManagerDest&>(*mSlider).ShowModAmount(true);
        // The counts must start from zero, so anything the host was told during setup is dropped.
        mHandler.mBegins.clear();
        mHandler.mEnds.clear();
        mHandler.mEdits.clear();
    }
    void TearDown() override
    {
        // The slider was made with the controller's builder, so it goes first, then the view, then
        // the controller. The handler and the host are members declared before the controller and
        // outlive it.
        mSlider.reset();
        if (mView)
            mView->release();
        if (mController)
            mController->terminate();
        mController = nullptr;
    }

    // Each parameter the host heard of got exactly one beginEdit and one
    // endEdit, the end after the begin, and every performEdit between them.
    ::testing::AssertionResult OnePairPerParameter() const
    {
        // Edits are counted per parameter id. With nothing recorded the result is success, so the
        // tests also compare Begun() with the ids they expect.
        std::map<Steinberg::Vst::ParamID, int> begins;
        std::map<Steinberg::Vst::ParamID, int> ends;
        for (const auto id : mHandler.mBegins)
            ++begins[id];
        for (const auto id : mHandler.mEnds)
            ++ends[id];
        // Comparing whole maps catches a missing end as well as a stray one: begins {kWide: 1}
        // against empty ends differ. Once they are equal, checking the begins for 1 covers the
        // ends too.
        if (begins != ends)
            return ::testing::AssertionFailure() << "begins and ends differ";
        for (const auto& [id, count] : begins)
            if (count != 1)
                return ::testing::AssertionFailure() << count << " beginEdit of " << id;
        for (const auto& [id, value] : mHandler.mEdits)
            if (begins.count(id) == 0)
                return ::testing::AssertionFailure() << "performEdit of " << id << " outside an edit";
        return ::testing::AssertionSuccess();
    }
    std::vector<Steinberg::Vst::ParamID> Begun() const
    {
        // Sorting makes the order in which the edits began irrelevant, so expected lists must be
        // ascending, as kGain, kSwitch, kWide are. Duplicates stay in and would break the
        // comparison.
        std::vector<Steinberg::Vst::ParamID> ids = mHandler.mBegins;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    LogCapture mLog;
    RecordingHandler mHandler;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<TestController> mController;
    Steinberg::IPlugView* mView = nullptr;
    std::unique_ptr<Norvane::Test::XmlFromString> mXml;
    std::unique_ptr<ISlider> mSlider;
};

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;

} // namespace

TEST_F(SliderHostEditFixture, OneEditPairPerParameterAndGesture)
{
    ISlider& slider = *mSlider;
    // y grows downwards, so the press is 10 pixels above the bottom of the 200 pixel slider and
    // smaller values drag upwards.
    const juce::Point<int> down{20, 190};
    // A plain drag: the amount alone.
    slider.mouseDown(At(slider, down, down, kLeft));
    slider.mouseDrag(At(slider, down, {20, 170}, kLeft));
    slider.mouseDrag(At(slider, down, {20, 150}, kLeft));
    slider.mouseUp(At(slider, down, {20, 150}, kLeft));
    EXPECT_TRUE(OnePairPerParameter());
    EXPECT_EQ(Begun(), (std::vector<Steinberg::Vst::ParamID>{kWide}));

    // A Shift drag beside the cap: the jump moves the slider's own value, the
    // drag the secondary one; Shift let go hands the rest to the amount.
    mHandler.mBegins.clear();
    // Without this, the begin of kWide from the first gesture would be counted again and give 2.
    mHandler.mEnds.clear();
    mHandler.mEdits.clear();
    slider.mouseDown(At(slider, down, down, kLeft | kShift));
    slider.mouseDrag(At(slider, down, {20, 150}, kLeft | kShift));
    // The press point stays the same and only the Shift bit is gone, so this is still one gesture.
    slider.mouseDrag(At(slider, down, {20, 120}, kLeft));
    slider.mouseUp(At(slider, down, {20, 120}, kLeft));
    EXPECT_TRUE(OnePairPerParameter());
    EXPECT_EQ(Begun(), (std::vector<Steinberg::Vst::ParamID>{kGain, kSwitch, kWide}));
}

TEST_F(SliderHostEditFixture, DisabledMidDragEndsEveryEdit)
{
    ISlider& slider = *mSlider;
    const juce::Point<int> down{20, 190};
    slider.mouseDown(At(slider, down, down, kLeft | kShift));
    slider.mouseDrag(At(slider, down, {20, 150}, kLeft | kShift));
    slider.mouseDrag(At(slider, down, {20, 120}, kLeft));
    // The button is still held, so the ends checked next cannot come from a release.
    slider.setEnabled(false);
    EXPECT_TRUE(OnePairPerParameter()) << "ended as the slider was disabled";
    // These late events go straight to the disabled slider. A new begin for one of the three
    // parameters would raise its count to 2.
    slider.mouseDrag(At(slider, down, {20, 100}, kLeft));
    slider.mouseUp(At(slider, down, {20, 100}, kLeft));
    EXPECT_TRUE(OnePairPerParameter()) << "the release adds nothing";
    EXPECT_EQ(Begun(), (std::vector<Steinberg::Vst::ParamID>{kGain, kSwitch, kWide}));
}
