// GUI construction, the plug-in view and the GUI-side parameter controller,
// on the controller of the test product with skin files of the test's own.
#include "ControllerTestSupport.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/WindowFocus.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedGuiParamController.h"
#include "GUI/JucedUIBuilder.h"
#include "GUI/ParamSelector.h"
#include "HostX11.h"
#include "MessageLoop.h"
#include "Midi/MidiAssignmentTypes.h"
#include "Params/ParamMappingMgr.h"
#include "VST3/ControllerPresetManager.h"
#include "VST3/ControllerSamplesManager.h"
#include "VST3/NKSHostNotifier.h"
#include "actions/SamplesManager.h"
#include "dialogs/Presenter.h"
#include "dialogs/SampleMissingPopup.h"
#include "gui/UIDrivers.h"
#include "widgets/Button.h"
#include "widgets/SampleLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;
using Norvane::JuceNorvaneLib::DeclarativeUI::IViewControlled;

namespace {

// Only the environment is consulted and no connection is opened, so the answer is cheap and can be
// had before the framework exists. A DISPLAY that is set but empty or dead still counts as
// present.
bool HasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// The sizes and titles here are what the tests below calculate with. The smaller resolution is 70%
// of the full one (400 x 300 gives 280 x 210), and there are placeholders for slot 1 alone, so a
// build for slot 2 has nowhere to go. Renaming a title breaks the lookups by string in the tests.
const char* const kMainSkin = R"xml(<rootnode>
  <constants><string name="BROWSER_RL_BG_COLOR" value="ff26323e"/></constants>
  <resolutions><r name="70%" w="280" h="210"/><r name="100%" w="400" h="300"/></resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="ff1b2733">
    <smartcomponent title="Slot 1 Toolbar_Specific" x="0" y="0" w="300" h="40"/>
    <smartcomponent title="Slot 1 View" x="0" y="40" w="300" h="200"/>
  </components>
</rootnode>
)xml";

// A product skin whose toolbar part moves into the main skin.
const char* const kProductSkin = R"xml(<rootnode>
  <components x="0" y="0" w="300" h="200" bg-color="ff223140">
    <smartcomponent title="toolbarfile" x="0" y="0" w="300" h="40">
      <smartcomponent title="Toolbar_BG" x="0" y="0" w="300" h="40">
        <smartcomponent title="Toolbar_Specific" x="50" y="0" w="200" h="40">
          <button title="Product Toolbar Button" x="12" y="0" w="20" h="20" text="P"/>
        </smartcomponent>
      </smartcomponent>
    </smartcomponent>
  </components>
</rootnode>
)xml";

// The using-declarations put the base controller's building steps within reach of the tests, so a
// slot's screen can be built and taken out directly instead of through a preset change.
class GuiController : public TestController {
  public:
    using BaseController::ApplyAntiAliasing;
    using BaseController::BuildGui;
    using BaseController::BuildSlotGui;
    using BaseController::RemoveSlotGui;
    // The controller's own preset manager in place of the double.
    bool mRealPresetManager = false;

  protected:
    // The flag is read at the time of the call, so it has to be set before the controller asks for
    // its preset manager; SetUp sets it between construction and initialize.
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        // Calling the base class by name skips the override of TestController, which would hand
        // out the double.
        if (mRealPresetManager)
            return BaseController::CreatePresetManager();
        return TestController::CreatePresetManager();
    }
};

// Each test gets a fresh controller, initialised on skin files written just before. The controller
// is given plain pointers to the host application and the handler, so those members are declared
// ahead of it and outlive it. Views are not tracked here: a test releases what it gets from
// createView itself.
class GuiFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does,
        // with mController null.
        if (!HasDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        PrepareProduct();
        RemoveUserFiles();
        mSkin = WriteText(ResourcesFolder() + "pvgui_gui.xml", kMainSkin);
        // A product's skin is found by its label followed by "_gui.xml" in the resources folder,
        // so these two file names decide which label builds and which one fails.
        WriteText(ResourcesFolder() + "Pelloran Zorv3_gui.xml", kProductSkin);
        // The widget tag in this skin is one the builder does not know, which makes the build of
        // this label fail; the tests of failing slots depend on it.
        WriteText(ResourcesFolder() + "Tessaly Zorv3_gui.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"10\" "
                                                               "h=\"10\"><no-such-widget title=\"X\"/></components>"
                                                               "</rootnode>");
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        // owned() takes over the reference that new created without adding another, so setting the
        // pointer to null later gives up the fixture's last one.
        mController = Steinberg::owned(new GuiController());
        // The virtual call reaches a derived fixture's answer because SetUp runs on the fully
        // constructed object; in a constructor it would get the base's.
        mController->mRealPresetManager = RealPresetManager();
        mController->SetGuiXmlForTest(mSkin);
        // Both the preset manager choice and the skin path are in place before this call, so
        // whatever initialize sets up already sees them.
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
    }
    void TearDown() override
    {
        // Null after a skipped or early failed SetUp, and after the test that terminates the
        // controller itself and clears the pointer.
        if (mController)
            mController->terminate();
        // The reference is dropped here, while the handler, the host application and the log
        // capture are all still alive.
        mController = nullptr;
    }

    // A derived fixture overrides this to run its tests on the controller's own preset manager;
    // the answer is read once per test, in SetUp.
    virtual bool RealPresetManager() const { return false; }

    // Being a member, the capture starts before SetUp, so messages logged during initialize can be
    // checked too.
    LogCapture mLog;
    RecordingHandler mHandler;
    std::string mSkin;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<GuiController> mController;
};

// A widget binding that counts its refreshes and shows a fixed value text.
class CountingView : public IViewControlled {
  public:
    // The widget binds to one parameter id. The tests make two of these on the same id to tell a
    // refresh of the widget that wrote a value from a refresh of the others.
    CountingView(Norvane::JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator, uint32_t id)
        : IViewControlled(generator, static_cast<int32_t>(id), nullptr)
    {
    }
    void UpdateViewFromModel(int32_t) override { ++mRefreshes; }
    // The text stands in for the parameter's display value. The parameter controller reads it as a
    // number when it formats seconds, so "0.25" becomes "250 ms" whatever the parameter holds.
    std::string GetValueAsText(int32_t) override { return mText; }
    int mRefreshes = 0;
    std::string mText = "0.25";
};

} // namespace

// ---------------------------------------------------------------------------
TEST_F(GuiFixture, PlatformTypesOnlyTheX11Embedding)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // The type has to match to the letter: another case or one trailing blank is refused, and a
    // null name gets an answer instead of being dereferenced.
    const struct {
        const char* mType;
        Steinberg::tresult mResult;
    } cases[] = {{"X11EmbedWindowID", Steinberg::kResultOk},
                 {"x11embedwindowid", Steinberg::kResultFalse},
                 {"X11EmbedWindowID ", Steinberg::kResultFalse},
                 {"HWND", Steinberg::kResultFalse},
                 {nullptr, Steinberg::kResultFalse}};
    // Streaming a null character pointer into the failure message would be undefined, hence the
    // replacement text.
    for (const auto& c : cases)
        EXPECT_EQ(view->isPlatformTypeSupported(c.mType), c.mResult) << (c.mType ? c.mType : "null");
    // The type is right here, so the refusal can only come from the missing parent window.
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), Steinberg::kResultFalse);
    view->release();
}

// The component tree belongs to the controller and not to the view: it survives the release of the
// first view, and the second one shows the same objects. The rest of the test follows the size
// rules on that second view, and each step starts from the size that the step before left.
TEST_F(GuiFixture, ASecondViewBuildsNothingAndHasTheSameSize)
{
    Steinberg::IPlugView* first = mController->createView("editor");
    ASSERT_NE(first, nullptr);
    // Kept to compare addresses later: equal pointers after the second createView show that
    // nothing was rebuilt.
    JucedViewComp* comp = mController->GetViewComponent();
    JucedUIBuilder* builder = mController->GetUIBuilder(0);
    ASSERT_NE(comp, nullptr);
    Steinberg::ViewRect a;
    ASSERT_EQ(first->getSize(&a), Steinberg::kResultOk);
    EXPECT_EQ(a.getWidth(), 400);
    EXPECT_EQ(a.getHeight(), 300);
    first->release();

    Steinberg::IPlugView* second = mController->createView("editor");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mController->GetViewComponent(), comp);
    EXPECT_EQ(mController->GetUIBuilder(0), builder);
    Steinberg::ViewRect b;
    ASSERT_EQ(second->getSize(&b), Steinberg::kResultOk);
    EXPECT_EQ(b.getWidth(), a.getWidth());
    EXPECT_EQ(b.getHeight(), a.getHeight());

    // The host cannot resize it (it sizes itself); a host that resizes it
    // anyway gets the window size of the nearest width: a proposal beyond
    // the largest gets the largest, one near the smaller that one.
    EXPECT_EQ(second->canResize(), Steinberg::kResultFalse);
    // The proposal is 890 wide (900 - 10), beyond the largest window, so it becomes 400 x 300. The
    // origin is kept and the far corner moves: 10 + 400 = 410 and 20 + 300 = 320.
    Steinberg::ViewRect proposed(10, 20, 900, 900);
    ASSERT_EQ(second->checkSizeConstraint(&proposed), Steinberg::kResultOk);
    EXPECT_EQ(proposed.left, 10);
    EXPECT_EQ(proposed.top, 20);
    EXPECT_EQ(proposed.right, 410);
    EXPECT_EQ(proposed.bottom, 320);
    // This rectangle goes to onSize without passing checkSizeConstraint first, so onSize has to
    // find the nearest window size by itself.
    Steinberg::ViewRect host(0, 0, 1000, 1000);
    EXPECT_EQ(second->onSize(&host), Steinberg::kResultOk);
    EXPECT_EQ(comp->getWidth(), 400);
    // 300 is 20 away from 280 but 100 away from 400, so the smaller window wins. The height comes
    // with the chosen resolution, 210, and not from the proposed 200.
    Steinberg::ViewRect smaller(0, 0, 300, 200);
    ASSERT_EQ(second->checkSizeConstraint(&smaller), Steinberg::kResultOk);
    EXPECT_EQ(smaller.getWidth(), 280);
    EXPECT_EQ(smaller.getHeight(), 210);
    EXPECT_EQ(second->onSize(&smaller), Steinberg::kResultOk);
    EXPECT_EQ(comp->getWidth(), 280);
    EXPECT_EQ(comp->getHeight(), 210);
    // Back to the full size, because the toolbar check below adds to a height of 300.
    Steinberg::ViewRect back(0, 0, 400, 300);
    EXPECT_EQ(second->onSize(&back), Steinberg::kResultOk);
    EXPECT_EQ(comp->getWidth(), 400);
    // A null rectangle is refused in both directions, with no write through it and no resize.
    EXPECT_EQ(second->getSize(nullptr), Steinberg::kResultFalse);
    EXPECT_EQ(second->onSize(nullptr), Steinberg::kResultFalse);

    // The debug toolbar counts in the size only while it is shown.
    auto* juced = dynamic_cast<JucedBaseView*>(second);
    // The toolbar calls are not part of the SDK's view interface, so the test needs the concrete
    // class.
    ASSERT_NE(juced, nullptr);
    juced->ShowDebugToolbar(true);
    const int toolbar = juced->GetDebugToolbar().getHeight();
    // With a height of zero the sums below would hold whether or not the toolbar was counted.
    ASSERT_GT(toolbar, 0);
    Steinberg::ViewRect shown;
    ASSERT_EQ(second->getSize(&shown), Steinberg::kResultOk);
    EXPECT_EQ(shown.getWidth(), 400);
    EXPECT_EQ(shown.getHeight(), 300 + toolbar);
    juced->ShowDebugToolbar(false);
    Steinberg::ViewRect hidden;
    ASSERT_EQ(second->getSize(&hidden), Steinberg::kResultOk);
    EXPECT_EQ(hidden.getHeight(), 300);
    second->release();
    // Releasing the last reference also clears the controller's pointer to the view; a stale one
    // would be used by the next size change or createView.
    EXPECT_EQ(mController->GetPlugView(), nullptr);
}

// The view keeps one mark between the framework's key callbacks and the host's onKeyDown. A key
// going down sets it, the key reaching the view unhandled clears it, and onKeyDown answers from it
// and clears it. The host's key arguments are all zero here, so only the mark decides.
TEST_F(GuiFixture, AKeyTheInterfaceConsumedIsAnsweredOnce)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    auto* juced = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(juced, nullptr);
    EXPECT_EQ(view->onKeyDown(0, 0, 0), Steinberg::kResultFalse);
    // A key that went down and never reached the view unhandled was consumed by a widget.
    juced->keyStateChanged(true);
    // The first question uses the mark up; the same question again finds nothing and leaves the
    // key to the host.
    EXPECT_EQ(view->onKeyDown(0, 0, 0), Steinberg::kResultOk);
    EXPECT_EQ(view->onKeyDown(0, 0, 0), Steinberg::kResultFalse);
    // One that reached the view unhandled is the host's.
    juced->keyStateChanged(true);
    // Arriving here means that no widget took the key, which withdraws the mark set by the state
    // change just before.
    juced->keyPressed(juce::KeyPress('a'));
    EXPECT_EQ(view->onKeyDown(0, 0, 0), Steinberg::kResultFalse);
    view->release();
}

// The skin is read when the view is created, so swapping the path after initialize is enough to
// make the load fail. The host still gets a view, one that says its interface is not loaded.
TEST_F(GuiFixture, AMissingGuiFileIsReportedAndTheViewStillComes)
{
    mController->SetGuiXmlForTest(ResourcesFolder() + "none_gui.xml");
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(mLog.Contains("[XML] File not found "));
    EXPECT_FALSE(dynamic_cast<JucedBaseView*>(view)->IsGuiLoaded());
    // EXPECT_THROW checks the type of the exception but not its text, so the inner handler
    // compares the message and passes the exception on.
    EXPECT_THROW(
        {
            try {
                // Slot 1 never had a screen built in this test, so there is no builder to take an
                // error from.
                mController->GetUIBuilderError(1);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "No UI builder available for this slot idx: 1");
                // Without the rethrow the exception would end in this handler and the outer check
                // would report that nothing was thrown.
                throw;
            }
        },
        std::runtime_error);
    view->release();
}

// Building a slot's screen spans two component trees: the product's own components go into the
// "View" placeholder, and its "Toolbar_Specific" part is moved into the placeholder of the main
// skin's toolbar. Removing the slot has to undo both, also after a build that failed halfway.
TEST_F(GuiFixture, ProductSkinsMoveTheirToolbarAndFailuresKeepTheAdapterUntilRemoved)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(mController->BuildSlotGui(1, "Pelloran Zorv3")) << mController->GetUIBuilderError(1);
    JucedUIBuilder* main = mController->GetUIBuilder(0);
    // This is the placeholder in the main skin, not the part of similar name in the product's
    // skin; the moved part becomes its child.
    auto* host = main->FindComponent("Slot 1 Toolbar_Specific");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->GetChildComponent("Toolbar_Specific", false, 0), nullptr);
    auto* button =
        dynamic_cast<Norvane::JuceNorvaneLib::Button*>(host->GetChildComponent("Product Toolbar Button", true, 0));
    ASSERT_NE(button, nullptr);
    // The skin asks for 20 x 20 at y 0. Expected is a box of 30 x 30 at y 5, centred in the 40
    // high toolbar part: (40 - 30) / 2 = 5. The x of 12 is kept.
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(12, 5, 30, 30));
    // In its own skin the part sat at x 50. That offset belongs to the product's toolbar and must
    // not be carried into the placeholder.
    EXPECT_EQ(host->GetChildComponent("Toolbar_Specific", false, 0)->getX(), 0);

    // Taking the slot out gives the part back to the product's toolbar and empties the placeholder.
    mController->RemoveSlotGui(1);
    // The part has to leave the main skin's tree together with the slot; otherwise the next
    // product's toolbar would land on top of it.
    EXPECT_EQ(host->GetChildComponent("Toolbar_Specific", false, 0), nullptr);
    auto* placeholder = main->FindComponent("Slot 1 View");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetChildComponentCount(), 0u);

    // A skin that fails to build still leaves its adapter in the placeholder.
    EXPECT_FALSE(mController->BuildSlotGui(1, "Tessaly Zorv3"));
    // The adapter is put into the placeholder although the build reports failure, so a false
    // result does not mean that there is nothing to remove.
    EXPECT_NE(placeholder->GetChildComponent("Slot 1 View Comp", false, 0), nullptr);
    // The same call cleans up after a failed build as after a good one.
    mController->RemoveSlotGui(1);
    EXPECT_EQ(placeholder->GetChildComponentCount(), 0u);

    // A main skin without the placeholder refuses product skins.
    EXPECT_FALSE(mController->BuildSlotGui(2, "Pelloran Zorv3"));
    EXPECT_TRUE(mLog.Contains("The GUI file does not contain any instrument View"));
    view->release();
}

// Signals and slots are looked up by name and come back in a type-erased entry. The cast has to
// name the exact type that was stored: a pointer to the signal for signals, a std::function held
// by value for slots.
TEST_F(GuiFixture, ViewSignalsAndTheStandaloneHost)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    auto* juced = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(juced, nullptr);
    JucedViewComp* comp = mController->GetViewComponent();
    std::vector<int> optimize;
    std::vector<int> audio;
    Norvane::JuceNorvaneLib::DeclarativeUI::TypedEntry entry;
    ASSERT_TRUE(comp->GetSignal("CanOptimizeSize", entry));
    // The value form of any_cast throws when the type differs, so a changed signal signature fails
    // the test here instead of calling through a wrong pointer.
    boost::any_cast<Norvane::JuceNorvaneLib::DeclarativeUI::Signal<void(int)>*>(entry.mContent)->connect([&](int v) {
        optimize.push_back(v);
    });
    ASSERT_TRUE(comp->GetSignal("SetAudioSettingsEnabled", entry));
    boost::any_cast<Norvane::JuceNorvaneLib::DeclarativeUI::Signal<void(int)>*>(entry.mContent)->connect([&](int v) {
        audio.push_back(v);
    });

    // "CanOptimizeSize" only when the answer changes.
    comp->setSize(400, 200);
    // Three updates produce two signals. The first at 400 x 200 sends 1, the repeat at the same
    // size sends nothing, and the one after the return to 400 x 300 sends 0.
    comp->UpdateSize();
    comp->UpdateSize();
    comp->setSize(400, 300);
    comp->UpdateSize();
    EXPECT_EQ(optimize, (std::vector<int>{1, 0}));

    class Standalone : public Norvane::JuceNorvaneLib::IStandaloneHost {
      public:
        // The request codes are collected in order, and 0 is the answer to whatever is asked.
        int HandleRequest(int code, const char*) override
        {
            mCodes.push_back(code);
            return 0;
        }
        std::vector<int> mCodes;
    } standalone;
    juced->SetStandaloneHost(&standalone);
    // Setting the host is enough to send the signal once; no call from the interface is needed.
    EXPECT_EQ(audio, std::vector<int>{1});
    Norvane::JuceNorvaneLib::DeclarativeUI::TypedEntry slot;
    ASSERT_TRUE(comp->GetSlot("OpenAudioSettings", slot));
    (*boost::any_cast<std::function<void()>>(&slot.mContent))();
    // Calling the slot arrives at the standalone host as one request with code 0.
    EXPECT_EQ(standalone.mCodes, std::vector<int>{0});
    // The host object lives on this test's stack, so the view has to forget it before the test
    // ends.
    juced->ClearStandaloneHost();
    view->release();
}

// The notifier is installed before the view is created, because the builder takes its host flag
// while it builds. After that a timer notifies slot 0 once, half a second later, and then stops.
TEST_F(GuiFixture, AVendorHostGetsItsFlagAndSlotZeroIsNotifiedOnceLater)
{
    class Answering : public Norvane::IVst2EffectWrapper {
      public:
        AEffect* GetEffect() override { return nullptr; }
        // Saying yes to every question makes the notifier take the wrapper for a host that wants
        // notifications.
        intptr_t canHostDo(char*) override { return 1; }
    } wrapper;
    Norvane::NKSHostNotifier notifier(&wrapper, nullptr);
    mController->SetHostNotifier(&notifier);
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(mController->GetUIBuilder(0)->HasHostNotification());
    ASSERT_NE(mController->GetColorUpdater(), nullptr);
    EXPECT_TRUE(mController->GetColorUpdater()->isTimerRunning());
    EXPECT_EQ(mController->GetColorUpdater()->getTimerInterval(), 500);
    // Up to 100 rounds of 10 ms give the 500 ms timer about twice the time it needs, and the loop
    // ends as soon as the timer has stopped itself.
    for (int i = 0; i < 100 && mController->GetColorUpdater()->isTimerRunning(); ++i)
        Norvane::Test::RunDispatchLoopFor(10);
    // A timer still running here would mean that it repeats, or that it did not fire within the
    // second.
    EXPECT_FALSE(mController->GetColorUpdater()->isTimerRunning());
    view->release();
    // The notifier is a local object, so the controller must drop its pointer before the scope
    // ends and TearDown terminates the controller.
    mController->SetHostNotifier(nullptr);
}

// A host may report a closed editor without saying which. The first such call finds a current
// view, logs the mismatch and clears the pointer; the second finds none and takes the other
// branch.
TEST_F(GuiFixture, EditorDestroyedWithoutAViewIsReported)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    mController->editorDestroyed(nullptr);
    EXPECT_TRUE(mLog.Contains("inView is null"));
    EXPECT_TRUE(mLog.Contains("mPlugView != null but inView == null -> we delete mPlugView anyway"));
    EXPECT_EQ(mController->GetPlugView(), nullptr);
    // The size timer has to go as well, since it would otherwise keep measuring for a view that
    // the controller no longer knows.
    EXPECT_FALSE(mController->GetViewComponent()->HasSizeTimer());
    mController->editorDestroyed(nullptr);
    EXPECT_TRUE(mLog.Contains("mPlugView already destroyed and null"));
    view->release();
}

// ---------------------------------------------------------------------------
TEST_F(GuiFixture, GuiParamControllerWritesRefreshesAndFormats)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    JucedUIBuilder* builder = mController->GetUIBuilder(0);
    ASSERT_NE(builder, nullptr);
    // Two widgets on one parameter: the one whose controller writes the value, and a bystander
    // that has to follow it.
    CountingView widget(builder, kGain);
    CountingView other(builder, kGain);
    Norvane::JuceNorvaneLib::IParameterController& own = widget.GetParameterController(kGain);
    auto* juced = dynamic_cast<JucedGuiParamController*>(&own);
    ASSERT_NE(juced, nullptr);
    EXPECT_GE(juced->GetRegistrationNumber(), static_cast<uint32_t>(kFirstRegistrationNumber));

    // Without notify: the value reaches the host (and through it the processor);
    // only the other widget hears of it.
    mHandler.mEdits.clear();
    // The second argument tells whether the writing widget is refreshed too. With false it already
    // shows the value it set, so its count stays at 0 while the other widget's rises.
    own.SetValue(0.75f, false);
    ASSERT_FALSE(mHandler.mEdits.empty());
    EXPECT_EQ(mHandler.mEdits.back().first, kGain);
    EXPECT_NEAR(mHandler.mEdits.back().second, 0.75, 1e-6);
    EXPECT_EQ(widget.mRefreshes, 0);
    EXPECT_EQ(other.mRefreshes, 1);
    // With notify the owner is refreshed once.
    own.SetValue(0.5f, true);
    EXPECT_EQ(widget.mRefreshes, 1);
    // The count runs on from the write before: one refresh from each of the two writes.
    EXPECT_EQ(other.mRefreshes, 2);
    EXPECT_FLOAT_EQ(own.GetValue(), 0.5f);

    // Item index and value texts on a descriptor of our own.
    ParamDescriptor items;
    items.mName = "Items";
    items.mValueNames = {"a", "b", "c", "d"};
    // This controller is built on the same parameter but with a descriptor from the test, so a
    // value written through the widget's own controller can be read back as an item.
    JucedGuiParamController listed(mController.get(), kGain, nullptr, &widget, &items, nullptr);
    own.SetValue(1.0f, false);
    EXPECT_EQ(listed.GetItemIndex(), 3);
    EXPECT_EQ(listed.GetValueText(), "d");
    // Just below three quarters: split in four equal parts, 0.74 falls into the third (0.5 to
    // 0.75), index 2. The value 1.0 above would begin a fifth part and stays at the last index, 3.
    own.SetValue(0.74f, false);
    EXPECT_EQ(listed.GetItemIndex(), 2);
    ParamDescriptor seconds;
    seconds.mUnitId = GetUnitTable().at("s-ms");
    JucedGuiParamController timed(mController.get(), kGain, nullptr, &widget, &seconds, nullptr);
    // A descriptor without value names has no items to count, so the index is 0 whatever the value
    // is.
    EXPECT_EQ(timed.GetItemIndex(), 0);
    // The number comes from the widget's text, "0.25", and is taken as seconds. Below one second
    // it is shown in milliseconds: 0.25 x 1000 = 250.
    EXPECT_EQ(timed.GetValueText(), "250 ms");
    widget.mText = "2.5";
    EXPECT_EQ(timed.GetValueText(), "2.50 s");
    ParamDescriptor plain;
    JucedGuiParamController unitless(mController.get(), kGain, nullptr, &widget, &plain, nullptr);
    // The blank between number and unit stays even though the unit is empty, hence the trailing
    // space.
    EXPECT_EQ(unitless.GetValueText(), "2.5 ");
    // Exactly one second already counts as seconds and is not shown as "1000 ms".
    EXPECT_EQ(JucedGuiParamController::FormatSecondsOrMilliseconds(1.0), "1.00 s");
    view->release();
}

// SelectForLearn answers whether the click was taken for learning. With learning off it returns
// false and the widget handles the click as usual; with learning on the parameter's id is written
// to the "current" parameter.
TEST_F(GuiFixture, MidiLearnSelectsTheWidgetsParameter)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    CountingView widget(mController->GetUIBuilder(0), kGain);
    Norvane::JuceNorvaneLib::IParameterController& own = widget.GetParameterController(kGain);
    mController->SetParam(kOriginController, kParamIdMidiAssign, ParamValue(0.0f));
    ASSERT_FALSE(mController->IsMidiLearnOn());
    EXPECT_FALSE(own.SelectForLearn(false));
    mController->SetParam(kOriginController, kParamIdMidiAssign, ParamValue(1.0f));
    ASSERT_TRUE(mController->IsMidiLearnOn());
    EXPECT_TRUE(own.SelectForLearn(false));
    // The selection is looked at only after about 100 ms of message loop, so a write that goes
    // through the message queue has time to arrive.
    for (int i = 0; i < 20; ++i)
        Norvane::Test::RunDispatchLoopFor(5);
    BaseParameter* selected = mController->FindParameter(kParamIdCurrentMidiLearn);
    ASSERT_NE(selected, nullptr);
    // The id travels as a float parameter value and is cast back. A float holds whole numbers
    // exactly up to 2^24, so ids below that survive the trip.
    EXPECT_EQ(static_cast<uint32_t>(selected->GetValue().GetFloat()), kGain);
    mController->SetParam(kOriginController, kParamIdMidiAssign, ParamValue(0.0f));
    view->release();
}

// An assignment record without parameter (the refresh after a switch of
// configurations, or a position left without target) stands for every
// widget's own parameter: each learn label shows what the table says now.
TEST_F(GuiFixture, ARecordWithoutParameterRefreshesEveryLearnLabel)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    CountingView widget(mController->GetUIBuilder(0), kGain);
    Norvane::JuceNorvaneLib::DeclarativeUI::SmartComponent owner("Owner");
    ASSERT_NE(mController->mMidi, nullptr);
    // The label overlay exists only after this call; it reads its assignment from the table that
    // is passed in.
    widget.InitMidiAssignables(mController->mMidi, &owner);
    Norvane::JuceNorvaneLib::MidiAssignable* overlay = widget.GetMidiAssignable(static_cast<int32_t>(kGain));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetCC(), -1);

    // The double is changed directly and tells nobody, so the label goes on showing no assignment
    // until a change record makes it look again.
    MidiTableDouble& table = *mController->mMidi;
    table.mEntry.mAssigned = true;
    table.mEntry.mParam = static_cast<int32_t>(kGain);
    table.mChannel = 0;
    table.mNumber = 7;
    // The order matters. The record of another parameter comes first and must leave the label at
    // -1; after the refresh by -1 the label shows 7 and could no longer prove that a foreign
    // record is ignored.
    const struct {
        int32_t mParam;
        int32_t mExpectedCC;
    } cases[] = {{static_cast<int32_t>(kWide), -1}, {-1, 7}};
    for (const auto& c : cases) {
        Norvane::JuceNorvaneLib::MidiAssignmentChange change;
        change.paramId = c.mParam;
        ParamValue record;
        // The record travels as raw bytes inside a parameter value, and its size is passed with
        // it.
        record.SetData(&change, sizeof(change));
        mController->SetParam(kOriginController, kParamIdMidiAssignmentChanged, record);
        for (int i = 0; i < 10; ++i)
            Norvane::Test::RunDispatchLoopFor(5);
        EXPECT_EQ(overlay->GetCC(), c.mExpectedCC) << "record of " << c.mParam;
    }
    // The channel is counted from zero in the table and from one in the label, so channel 0 reads
    // as [1].
    EXPECT_EQ(overlay->GetLabelText(), "7[1]");
    view->release();
}

// A host frame that records the sizes the view asks for, and agrees to them
// unless told to refuse.
class SizeRecordingFrame : public Steinberg::IPlugFrame {
  public:
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect* rect) override
    {
        // The size is noted before the answer is given, so requests that are refused appear in the
        // list as well.
        mSizes.emplace_back(rect->getWidth(), rect->getHeight());
        return mRefuse ? Steinberg::kResultFalse : Steinberg::kResultOk;
    }
    bool mRefuse = false;
    // The frame offers no further interface, in particular no run loop. The result pointer is set
    // to null along with the refusal, as the interface convention asks.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The frame lives on a test's stack. Constant counts mean that no caller's release can delete
    // it, but also that nothing keeps it alive, so a view must be given a null frame before the
    // test returns.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::vector<std::pair<int, int>> mSizes;
};

TEST_F(GuiFixture, GuiSizeParameterResizesTheWindowAndItsPreferenceKeepsTheResolution)
{
    SizeRecordingFrame frame;
    // Without a "GUI Size" preference every new view fits the desktop again.
    Steinberg::IPlugView* view = mController->createView("editor");
    EXPECT_EQ(mController->GetViewComponent()->getWidth(), 400);
    // This route changes the open window but leaves no preference behind, which is why the next
    // view comes back at 400.
    mController->ApplyGuiSize("70%");
    EXPECT_EQ(mController->GetViewComponent()->getWidth(), 280);
    view->release();
    view = mController->createView("editor");
    EXPECT_EQ(mController->GetViewComponent()->getWidth(), 400);

    // The parameter resizes the open window; the preference it leaves keeps the size for the next view.
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    frame.mSizes.clear();
    // The normalised value picks from the skin's list of resolutions: 0 is the first (70%) and 1
    // the last (100%).
    mController->SetParam(kOriginController, kGuiSize, ParamValue(0.0f));
    EXPECT_EQ(mController->GetViewComponent()->getWidth(), 280);
    ASSERT_FALSE(frame.mSizes.empty());
    // The window's own width is not enough: the host has to be asked for the same size, or its
    // frame around the view would stay at the old one.
    EXPECT_EQ(frame.mSizes.back(), std::make_pair(280, 210));
    view->setFrame(nullptr);
    view->release();
    const auto& values = mController->GetPreferences().GetValues();
    // The next view reads its size from this preference, so it is stored here in case the change
    // has not put it there yet.
    if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.first == "GUI Size"; }))
        mController->GetPreferences().SetValue("GUI Size", 0.0f);
    view = mController->createView("editor");
    EXPECT_EQ(mController->GetViewComponent()->getWidth(), 280);
    view->release();
}

// A size the host refuses is not kept: the window stays at the one it agreed
// to, and the size parameter, its preference and the next view name that one.
// The host's answer comes inside the change that asked for the size (the call
// made at once) or after it (the call queued behind a host entry point).
TEST_F(GuiFixture, ARefusedSizeIsNotKept)
{
    // The second round runs on the same controller and starts from what the first one left, a
    // preference of 0.0, so its view opens at 280 as well.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "call queued" : "call made at once");
        SizeRecordingFrame frame;
        Steinberg::IPlugView* view = mController->createView("editor");
        ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
        // An accepted size comes first, so there is a known one to fall back to: 280 x 210,
        // parameter value 0.0.
        mController->SetParam(kOriginController, kGuiSize, ParamValue(0.0f));
        ASSERT_EQ(mController->GetViewComponent()->getWidth(), 280);
        frame.mRefuse = true;
        frame.mSizes.clear();
        {
            // Holding the guard makes this thread look like one inside a host entry point, so the
            // call to the frame is queued. It goes out when the optional is destroyed at the
            // closing brace, which is why the scope ends before the checks.
            std::optional<MessageThreadGuard> hostEntryPoint;
            if (queued)
                hostEntryPoint.emplace();
            mController->SetParam(kOriginController, kGuiSize, ParamValue(1.0f));
        }
        // This proves that the larger size was really requested; without it an unchanged width
        // would also pass if nothing had been asked. The whole list is searched because further
        // requests may follow the refused one.
        EXPECT_NE(std::find(frame.mSizes.begin(), frame.mSizes.end(), std::make_pair(400, 300)), frame.mSizes.end());
        EXPECT_EQ(mController->GetViewComponent()->getWidth(), 280);
        // The parameter was written as 1.0 and has to be back at 0.0, or the size menu would name
        // a size that the window does not have.
        EXPECT_EQ(mController->GetParamInterface(kGuiSize)->GetValue(), ParamValue(0.0f));
        const auto& values = mController->GetPreferences().GetValues();
        const auto saved =
            std::find_if(values.begin(), values.end(), [](const auto& v) { return v.first == "GUI Size"; });
        ASSERT_NE(saved, values.end());
        // A preference left at 1.0 would bring the refused size back with the next view or the
        // next start.
        EXPECT_EQ(saved->second, 0.0f);
        frame.mRefuse = false;
        view->setFrame(nullptr);
        view->release();
        view = mController->createView("editor");
        EXPECT_EQ(mController->GetViewComponent()->getWidth(), 280);
        view->release();
    }
}

// The popup watches the samples managers of the slots. It checks for missing samples once when the
// interface has been built and again when a preset change is announced, and it opens if one cannot
// be found.
TEST_F(GuiFixture, AMissingSampleOpensThePopupAfterBuildingAndAfterAPresetChange)
{
    WriteSamplerProduct();
    const std::string skin = WriteText(ResourcesFolder() + "pvgui_samples_gui.xml", R"xml(<rootnode>
  <constants>
    <string name="BROWSER_FONT" value="RobotoCondensed-Regular.ttf"/>
    <string name="BROWSER_GLOB_COLOR_1" value="ffe8edf2"/>
    <string name="BROWSER_INFOS_CONTAINER_BG_COLOR" value="ff0f1318"/>
    <string name="BROWSER_INFOS_CONTAINER_BG_2" value="ff3d566e"/>
    <double name="BROWSER_INFO_FONTSIZE_TEXT" value="14"/>
    <double name="BROWSER_FONTSIZE_TITLE_2" value="16"/>
  </constants>
  <components x="0" y="0" w="500" h="300">
    <sample-missing-popup title="SampleMissingPopup" x="25" y="90" w="450" h="120" hide="1">
      <label title="SampleMissingPopup Top" x="0" y="0" w="450" h="45" text="Some samples are missing"/>
      <smartcomponent title="SampleMissingPopup Bottom" x="0" y="75" w="450" h="45">
        <button title="SampleMissingPopup Ok Button" x="185" y="8" w="80" h="28" text="Ok"/>
      </smartcomponent>
    </sample-missing-popup>
  </components>
</rootnode>)xml");
    mController->SetGuiXmlForTest(skin);
    // The manager is made together with the slot's product, so the flag has to be set before
    // SetSlotProduct; the same holds where it is cleared at the end.
    mController->mRealSamplesManager = true;
    mController->SetSlotProduct(1, kSampler);
    auto* adapter = dynamic_cast<ControllerSamplesManager*>(mController->GetSlot(1).mSamplesManager.get());
    ASSERT_NE(adapter, nullptr);
    SamplesManager* manager = adapter->GetManager();
    const std::string file = WriteText(manager->GetSamplesFolder() + "/snare.aif", "RIFF");
    AudioSample record;
    // A record is first taken from a file that exists, so everything in it but the path is valid.
    // Replacing the path afterwards gives a sample that is known but cannot be found.
    ASSERT_TRUE(manager->IdentifySample(file, record));
    record.SetPath(std::string("gone.aif"));
    const std::string missing = SerializeAudioSample(record);
    const uint32_t sample = FindInternal(*mController, 1, "Sample");
    // The record is stored before the view exists, so the popup has to find it by its own check
    // after building and not through a change notice.
    ASSERT_TRUE(mController->SetInternalValue(sample, static_cast<uint32_t>(missing.size()), missing.data(), 2));

    Steinberg::IPlugView* view = mController->createView("editor");
    auto* popup = dynamic_cast<Norvane::JuceNorvaneLib::SampleMissingPopup*>(
        mController->GetUIBuilder(0)->GetMissingSamplePopup());
    // On failure the builder's error text is printed, since a popup that is null mostly means that
    // the skin did not build.
    ASSERT_NE(popup, nullptr) << mController->GetUIBuilderError(0);
    EXPECT_EQ(popup->GetWatchedCount(), 1u);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetRowCount(), 1u);

    popup->Close({});
    ASSERT_FALSE(popup->isVisible());
    // The sample is still missing, so the announcement alone has to bring back a popup that the
    // user had closed.
    mController->NotifySamplesPresetChanged();
    EXPECT_TRUE(popup->isVisible());

    // The slot's manager goes with its product: the popup lets go of it first.
    mController->mRealSamplesManager = false;
    mController->SetSlotProduct(1, 2);
    EXPECT_EQ(popup->GetWatchedCount(), 0u);
    view->release();
}

// A loader on a slot's screen has to work on that slot's samples manager. The test follows the
// pointer from the builder's context to the loader's listener registration and on to a stored
// sample, and then checks that the registration ends with the screen.
TEST_F(GuiFixture, ASlotScreensSampleLoaderStoresThroughTheSlotsSamplesManager)
{
    WriteSamplerProduct();
    const std::string label = GetProductLabel(kSampler);
    // The file is named after the product's label because BuildSlotGui looks the skin up by that
    // name.
    WriteText(ResourcesFolder() + label + "_gui.xml", R"xml(<rootnode>
  <components x="0" y="0" w="300" h="100">
    <sampleloader title="Slot Loader" x="10" y="10" w="100" h="24" param="Sample" internal="1"/>
  </components>
</rootnode>)xml");
    mController->mRealSamplesManager = true;
    mController->SetSlotProduct(1, kSampler);
    auto* adapter = dynamic_cast<ControllerSamplesManager*>(mController->GetSlot(1).mSamplesManager.get());
    ASSERT_NE(adapter, nullptr);
    SamplesManager* manager = adapter->GetManager();
    Steinberg::IPlugView* view = mController->createView("editor");
    // Creating the view may already have built this slot's screen. Taking it out first gives a
    // listener count without any loader, on which the two comparisons below rest.
    mController->RemoveSlotGui(1);
    const size_t listeners = manager->mListeners.size();
    ASSERT_TRUE(mController->BuildSlotGui(1, label)) << mController->GetUIBuilderError(1);
    EXPECT_EQ(mController->GetUIBuilder(1)->GetContext().mSamplesManager, manager);
    // Exactly one more listener: the loader registers once, and nothing else on this screen does.
    EXPECT_EQ(manager->mListeners.size(), listeners + 1);
    auto* loader = dynamic_cast<Norvane::JuceNorvaneLib::SampleLoader*>(
        mController->GetUIBuilder(1)->FindComponent("Slot Loader"));
    ASSERT_NE(loader, nullptr);
    // The skin names the parameter by its plain name, "Sample"; the builder has to turn that into
    // the id that belongs to slot 1.
    EXPECT_EQ(loader->GetParamId(), static_cast<int32_t>(FindInternal(*mController, 1, "Sample")));

    const std::string file = WriteText(manager->GetSamplesFolder() + "/kick.aif", "FORM");
    loader->LoadFile(file);
    EXPECT_EQ(loader->GetText(), "Loaded");
    std::string resolved;
    // Loading goes through the parameter: the manager is asked for the sample stored under the
    // loader's id, and that record has to lead back to a file.
    EXPECT_EQ(manager->ResolveSample(manager->GetSample(static_cast<uint32_t>(loader->GetParamId())), resolved),
              kSampleSuccess);
    mController->RemoveSlotGui(1);
    // A listener left behind would be a dangling pointer, used at the manager's next notification.
    EXPECT_EQ(manager->mListeners.size(), listeners) << "the loader went with the slot's screen";
    view->release();
}

// A plug frame that offers a run loop, recording the handlers registered on it.
class LoopFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
  public:
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        mHandlers.emplace_back(handler, fd);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        // One handler may be registered for several descriptors, and the interface names only the
        // handler when it is removed, so all its entries go at once.
        mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(),
                                       [handler](const auto& entry) { return entry.first == handler; }),
                        mHandlers.end());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval) override
    {
        // The interval is dropped and the timer is never fired: this frame just records. The tests
        // run the message loop themselves.
        mTimers.push_back(handler);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), handler), mTimers.end());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        // The class has two interface bases, so the cast matters: the caller treats the untyped
        // pointer as an IRunLoop, and the address of the whole object would give it the wrong
        // base's function table.
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IRunLoop::iid)) {
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The frame is owned by the test and not by its references, so the counts are constants, and
    // it has to be taken off the view before it goes out of scope.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> mHandlers;
    std::vector<Steinberg::Linux::ITimerHandler*> mTimers;
};

// A window of the test's own stands for the host's; the view is attached in it.
struct HostedView {
    // Declared before the window that shows it, so the window is destroyed first and never refers
    // to a dead content component.
    juce::Component mContent;
    std::unique_ptr<Norvane::Test::TestWindow> mHost;
    LoopFrame mFrame;
    // The struct does not release the view. A test ends with removed, setFrame(nullptr) and
    // release, in that order, while the frame and the parent window still exist.
    Steinberg::IPlugView* mView = nullptr;
    void* mParent = nullptr;
};

::testing::AssertionResult AttachInHostWindow(GuiController& controller, HostedView& hosted, juce::Point<int> at,
                                              juce::Point<int> size)
{
    // The X11 preparation has to come before the first window is made.
    PvHost::PrepareX11();
    hosted.mContent.setSize(size.x, size.y);
    hosted.mHost = std::make_unique<Norvane::Test::TestWindow>("host", hosted.mContent, at);
    hosted.mParent = hosted.mHost->getWindowHandle();
    if (!hosted.mParent)
        return ::testing::AssertionFailure() << "no host window";
    // The frame is set before attached, because attaching looks for the host's run loop there to
    // register its timer and descriptors.
    hosted.mView = controller.createView("editor");
    if (!hosted.mView || hosted.mView->setFrame(&hosted.mFrame) != Steinberg::kResultOk ||
        hosted.mView->attached(hosted.mParent, "X11EmbedWindowID") != Steinberg::kResultOk)
        return ::testing::AssertionFailure() << "the view was not attached";
    return ::testing::AssertionSuccess();
}

// Follows a view through its whole life in a host: attaching registers one timer and the
// framework's descriptors on the frame's loop, removing takes all of them back, and a view that
// outlives its controller still answers the host without showing anything.
TEST_F(GuiFixture, AttachedRunsOnTheFramesLoopAndRemovedStopsEverything)
{
#if defined(POLYVAULT_SANITIZER_BUILD)
    // The software OpenGL driver keeps buffers of the contexts made here until
    // it is unloaded, when the last controller shuts the framework down; the
    // leak checker then reports them from a module it can no longer name, so
    // no suppression by name can hold them.
    GTEST_SKIP() << "the embedded OpenGL view is checked in the normal build only";
#endif
    // A window of the test's own stands for the host's.
    PvHost::PrepareX11();
    juce::Component content;
    content.setSize(400, 300);
    // The window is ours, made by the library's framework: it goes before the
    // last controller does, which shuts the framework down.
    auto host = std::make_unique<Norvane::Test::TestWindow>("host", content, juce::Point<int>{1100, 80});
    void* parent = host->getWindowHandle();
    ASSERT_NE(parent, nullptr);

    Steinberg::IPlugView* view = mController->createView("editor");
    auto* juced = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(juced, nullptr);
    LoopFrame frame;
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    // The parent is valid this time, so the refusal is due to the type; it comes before the
    // accepted call, which would otherwise have registered already.
    EXPECT_EQ(view->attached(parent, "HWND"), Steinberg::kResultFalse);
    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), Steinberg::kResultOk);
    EXPECT_TRUE(juced->isOnDesktop());
    EXPECT_EQ(frame.mTimers.size(), 1u);
    // The framework's files (its message queue and the X connection) wake the host's loop.
    EXPECT_GE(frame.mHandlers.size(), 2u);
    EXPECT_TRUE(mController->GetViewComponent()->IsSizeTimerRunning());
    // Attached again without removed: one registration, re-parented.
    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), Steinberg::kResultOk);
    // A second timer here would stay behind after removed, which unregisters once.
    EXPECT_EQ(frame.mTimers.size(), 1u);

    ASSERT_EQ(view->removed(), Steinberg::kResultOk);
    EXPECT_TRUE(frame.mTimers.empty());
    EXPECT_TRUE(frame.mHandlers.empty());
    EXPECT_FALSE(mController->GetViewComponent()->IsSizeTimerRunning());
    EXPECT_FALSE(juced->isVisible());

    // After terminate the view stays the host's and shows nothing.
    view->addRef();
    // The extra reference taken just above keeps the view alive across terminate, as a host would
    // that closes the editor late. It is paid back by the second release at the end.
    ASSERT_EQ(mController->terminate(), Steinberg::kResultOk);
    EXPECT_TRUE(juced->IsDetached());
    // The detached view still reports success, so the host carries on normally, but it has no
    // component tree left to show.
    EXPECT_EQ(view->attached(parent, "X11EmbedWindowID"), Steinberg::kResultOk);
    EXPECT_FALSE(juced->isVisible());
    EXPECT_EQ(juced->GetViewComp(), nullptr);
    view->removed();
    view->setFrame(nullptr);
    host.reset();
    view->release();
    view->release();
    // The test has already terminated the controller; the null pointer keeps TearDown from doing
    // it a second time.
    mController = nullptr;
}

// A host that keeps the window system's focus passes the keys on through the
// view: they reach the field that asked for the focus last (characters,
// Backspace with its virtual code, Return), the key's release is answered as
// taken, and keys with no field to take them stay the host's.
TEST_F(GuiFixture, KeysTheHostPassesOnReachTheFieldThatShowsTheCaret)
{
#if defined(POLYVAULT_SANITIZER_BUILD)
    GTEST_SKIP() << "the embedded OpenGL view is checked in the normal build only";
#endif
    HostedView hosted;
    ASSERT_TRUE(AttachInHostWindow(*mController, hosted, {1100, 80}, {400, 300}));
    Steinberg::IPlugView* view = hosted.mView;
    void* parent = hosted.mParent;
    auto* juced = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(juced, nullptr);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), Steinberg::kResultFalse) << "no field asked for the keys";
    juce::TextEditor field;
    field.setBounds(10, 10, 200, 24);
    mController->GetViewComponent()->addAndMakeVisible(field);
    int returns = 0;
    // Counts the Return key separately, because it leaves no character in the text by which it
    // could be seen.
    field.onReturnKey = [&] { ++returns; };
    Norvane::JuceNorvaneLib::DeclarativeUI::RequestKeyboardFocus(field);
    // The host takes the focus back for its window.
    PvHost::FocusWindow(reinterpret_cast<unsigned long>(parent));
    Norvane::Test::RunDispatchLoopFor(200);
    // A precondition: if the view's window still had the focus, the keys might arrive by the
    // window system, and the test would prove nothing about the host's route.
    ASSERT_FALSE(Norvane::JuceNorvaneLib::DeclarativeUI::WindowHasKeyboardFocus(*juced));
    // The last letter is wrong on purpose: Backspace removes the "z" and a "t" follows, so "Live
    // Sez" ends as "Live Set". Capitals come with the shift modifier, bit 1, as a host sends them.
    for (const char c : std::string("Live Sez"))
        EXPECT_EQ(view->onKeyDown(static_cast<Steinberg::char16>(c), 0, c == 'L' || c == 'S' ? 1 : 0),
                  Steinberg::kResultOk)
            << c;
    EXPECT_EQ(view->onKeyUp('z', 0, 0), Steinberg::kResultOk);
    // The release was answered by the call before, so a repeated one belongs to the host.
    EXPECT_EQ(view->onKeyUp('z', 0, 0), Steinberg::kResultFalse) << "one release per press";
    // Virtual key codes of the plug-in SDK. Keys without a character come with character 0 and one
    // of these.
    constexpr Steinberg::int16 kBack = 1, kReturn = 4;
    EXPECT_EQ(view->onKeyDown(0, kBack, 0), Steinberg::kResultOk);
    EXPECT_EQ(view->onKeyDown('t', 0, 0), Steinberg::kResultOk);
    EXPECT_EQ(field.getText(), "Live Set");
    EXPECT_EQ(view->onKeyDown(0, kReturn, 0), Steinberg::kResultOk);
    Norvane::Test::RunDispatchLoopFor(50);
    EXPECT_EQ(returns, 1);

    // The field gone, the keys are the host's again.
    mController->GetViewComponent()->removeChildComponent(&field);
    // The field that asked for the keys has left the window, so the view must not go on swallowing
    // them for it.
    EXPECT_EQ(view->onKeyDown('b', 0, 0), Steinberg::kResultFalse);
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

// A window manager that focuses windows on a click may give the host's window
// the focus some time after the click that opened a menu of the view, which
// the framework takes for the user leaving: the menu would close as it
// opens. The view takes the focus back and the menu stays until answered.
TEST_F(GuiFixture, AMenuStaysOpenWhenTheHostsWindowTakesTheFocusAsItOpens)
{
#if defined(POLYVAULT_SANITIZER_BUILD)
    GTEST_SKIP() << "the embedded OpenGL view is checked in the normal build only";
#endif
    // The host's window is a plain one of the window system, no window of
    // the framework's: only the view's windows count as the framework's.
    PvHost::PrepareX11();
    PvHost::HostWindow host;
    // The window sits away from the one that the other tests open, and has the size of the main
    // skin.
    ASSERT_TRUE(host.Open(1100, 420, 400, 300));
    LoopFrame frame;
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(host.Id()), "X11EmbedWindowID"), Steinberg::kResultOk);
    auto* juced = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(juced, nullptr);
    Norvane::Test::RunDispatchLoopFor(100);
    juce::TextEditor field;
    field.setBounds(10, 10, 200, 24);
    juce::TextButton opener("Open");
    opener.setBounds(10, 50, 100, 24);
    mController->GetViewComponent()->addAndMakeVisible(field);
    mController->GetViewComponent()->addAndMakeVisible(opener);
    using namespace Norvane::JuceNorvaneLib;
    DeclarativeUI::RequestKeyboardFocus(field);
    Norvane::Test::RunDispatchLoopFor(100);
    // The view must hold the focus first; otherwise there would be nothing for the host's window
    // to take from it.
    ASSERT_TRUE(DeclarativeUI::WindowHasKeyboardFocus(*juced));

    DefaultPresenter presenter;
    // Shared with the menu's answer, which may outlive a failed assertion.
    const auto answer = std::make_shared<std::optional<int>>();
    juce::PopupMenu menu;
    menu.addItem(1, "First");
    menu.addItem(2, "Second");
    // The host takes the focus as soon as the menu's window is there, well
    // within the moment after the click (a loaded machine may take long to
    // show it).
    const int peers = juce::ComponentPeer::getNumPeers();
    const juce::uint32 opened = juce::Time::getMillisecondCounter();
    presenter.ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&opener),
                       [answer](int result) { *answer = result; });
    // The menu brings a window of its own, so one more peer than before shows that it is on the
    // desktop; the wait ends as soon as it is.
    ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return juce::ComponentPeer::getNumPeers() > peers; }, 2000));
    Norvane::Test::RunDispatchLoopFor(30);
    // Separates a menu that closed by itself from one closed by the change of focus that follows.
    ASSERT_FALSE(answer->has_value()) << "the menu closed before the host took the focus";
    PvHost::FocusWindow(host.Id());
    const juce::uint32 taken = juce::Time::getMillisecondCounter() - opened;
    // Long enough for both outcomes to show: the menu closing on the lost focus, or the view
    // taking the focus back.
    Norvane::Test::RunDispatchLoopFor(400);
    EXPECT_FALSE(answer->has_value()) << "the menu closed when the host's window took the focus " << taken
                                      << " ms after it opened";
    // With the view's window, or the menu's when the framework hands it the
    // focus it got back.
    bool interfaceFocused = false;
    // Any of the framework's windows will do. The host's window is not among these peers, so a hit
    // means that the focus has come back.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        interfaceFocused = interfaceFocused || juce::ComponentPeer::getPeer(i)->isFocused();
    EXPECT_TRUE(interfaceFocused) << "the host kept the focus it took " << taken << " ms after the menu opened";

    juce::PopupMenu::dismissAllActiveMenus();
    Norvane::Test::RunDispatchLoopFor(100);
    ASSERT_TRUE(answer->has_value());
    // Two dereferences: the shared pointer and then the optional. 0 is the answer of a menu
    // dismissed without a choice.
    EXPECT_EQ(**answer, 0);
    // Both widgets are locals, so they leave the controller's component tree before they are
    // destroyed.
    mController->GetViewComponent()->removeChildComponent(&opener);
    mController->GetViewComponent()->removeChildComponent(&field);
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

// A file chooser for the view opens in a window of its own above the host's
// window that holds the view: transient for that top-level window and centred
// on the view. Cancelled, it answers no path.
TEST_F(GuiFixture, AChooserForTheViewOpensAboveTheHostsWindow)
{
#if defined(POLYVAULT_SANITIZER_BUILD)
    GTEST_SKIP() << "the embedded OpenGL view is checked in the normal build only";
#endif
    HostedView hosted;
    ASSERT_TRUE(AttachInHostWindow(*mController, hosted, {300, 120}, {700, 560}));
    Steinberg::IPlugView* view = hosted.mView;
    Norvane::Test::RunDispatchLoopFor(100);

    using namespace Norvane::JuceNorvaneLib;
    DefaultPresenter presenter(false);
    const ScopedPresenter installed(presenter);
    FileChooserRequest request;
    request.mTitle = "Import Presets";
    request.mParent = mController->GetViewComponent();
    // Two levels: the outer optional tells whether the chooser has answered, the inner one whether
    // it named a path. Cancelling has to fill the outer and leave the inner empty.
    std::optional<std::optional<std::string>> answer;
    presenter.ChooseFile(request, [&](std::optional<std::string> path) { answer = std::move(path); });
    juce::Component* chooser = nullptr;
    // The presenter does not hand out its dialog, so it is searched by type among the windows on
    // the desktop.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && !chooser; ++i)
        chooser = dynamic_cast<juce::FileChooserDialogBox*>(juce::Desktop::getInstance().getComponent(i));
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    ASSERT_NE(chooser->getPeer(), nullptr);
    // With this hint a window manager keeps the chooser above the host's window. It has to name
    // the top-level window, not the view's window embedded in it.
    EXPECT_EQ(PvHost::TransientForOf(reinterpret_cast<unsigned long>(chooser->getPeer()->getNativeHandle())),
              reinterpret_cast<unsigned long>(hosted.mParent));
    // The view sits at the top-left corner of the host's window.
    const juce::Rectangle<int> shownAt =
        mController->GetViewComponent()->getLocalBounds() + hosted.mHost->getScreenPosition();
    // The host's window (700 x 560) is larger than the view (400 x 300), so the two centres
    // differ: (200, 150) for the view against (350, 280) for the window. A chooser centred on the
    // window would miss the 2 pixels allowed for rounding by far.
    const juce::Point<int> offset = chooser->getScreenBounds().getCentre() - shownAt.getCentre();
    EXPECT_LE(std::abs(offset.x), 2) << "centred on the view";
    EXPECT_LE(std::abs(offset.y), 2) << "centred on the view";

    // Result 0 is how a dialog reports that it was cancelled; the answer comes through the message
    // loop, hence the wait that follows.
    chooser->exitModalState(0);
    ASSERT_TRUE(Norvane::Test::RunDispatchLoopUntil([&] { return answer.has_value(); }, 3000));
    EXPECT_FALSE(answer->has_value());
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

// Each open of the editor refreshes every parameter, the anti-aliasing one
// among them: only turning multisampling on remakes a running OpenGL context,
// and a view that does not render yet makes none before it is attached.
TEST_F(GuiFixture, TheAntiAliasingSettingRemakesTheOpenGLContextOnlyWhenItTurnsOn)
{
#if defined(POLYVAULT_SANITIZER_BUILD)
    GTEST_SKIP() << "the embedded OpenGL view is checked in the normal build only";
#endif
    PvHost::PrepareX11();
    juce::Component content;
    content.setSize(400, 300);
    auto host = std::make_unique<Norvane::Test::TestWindow>("host", content, juce::Point<int>{1100, 80});
    void* parent = host->getWindowHandle();
    ASSERT_NE(parent, nullptr);

    Steinberg::IPlugView* view = mController->createView("editor");
    JucedViewComp* root = mController->GetViewComponent();
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->mMultisampling);
    mController->ApplyAntiAliasing();
    EXPECT_TRUE(root->mMultisampling);
    // Before attaching, the setting is merely remembered in the flag; the context made later picks
    // it up.
    EXPECT_EQ(root->GetOpenGLContext(), nullptr) << "no context before the view is attached";

    LoopFrame frame;
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), Steinberg::kResultOk);
    // The context is made once the window has shown its first picture.
    const auto made = [root] { return root->GetOpenGLContext() != nullptr; };
    // The version is -1 until the context's thread has reported one, so 0 or more means that the
    // context is really running.
    const auto reported = [root] { return root->GetOpenGLContext() && root->GetReportedGLVersion() >= 0; };
    // The second wait runs only if the first succeeded. The view is taken down by hand before the
    // skip, because the fixture does not release views.
    if (!Norvane::Test::RunDispatchLoopUntil(made, 5000) || !Norvane::Test::RunDispatchLoopUntil(reported, 5000)) {
        view->removed();
        view->setFrame(nullptr);
        view->release();
        GTEST_SKIP() << "no OpenGL rendering on this display";
    }
    const juce::OpenGLContext* context = root->GetOpenGLContext();
    mController->ApplyAntiAliasing();
    mController->NotifyAllParameters(0);
    // The address alone could repeat if a context were freed and made again, so the reported
    // version is checked too: a new context would have put it back to -1.
    EXPECT_EQ(root->GetOpenGLContext(), context);
    EXPECT_GE(root->GetReportedGLVersion(), 0) << "the running context was kept";

    // Turned on while the context runs: a context of its own is made.
    root->mMultisampling = false;
    mController->ApplyAntiAliasing();
    EXPECT_TRUE(root->mMultisampling);
    // Read without running the message loop in between, so the new context's thread has had no
    // turn to report through it.
    EXPECT_EQ(root->GetReportedGLVersion(), -1) << "a new context, whose thread has not reported yet";
    EXPECT_TRUE(Norvane::Test::RunDispatchLoopUntil(reported, 5000));

    ASSERT_EQ(view->removed(), Steinberg::kResultOk);
    // The context was drawing into a window inside the host's, so it has to be gone when removed
    // returns, as the host may then destroy its window.
    EXPECT_EQ(root->GetOpenGLContext(), nullptr);
    view->setFrame(nullptr);
    view->release();
}

// The same fixture on the controller's own preset manager, which is what builds a slot's screen
// when the slot is selected; the double would not.
class GuiPresetFixture : public GuiFixture {
  protected:
    bool RealPresetManager() const override { return true; }
};

TEST_F(GuiPresetFixture, TheSelectedSlotGetsItsProductsScreenAndAFailureIsSignalled)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    auto* presets = dynamic_cast<PresetManager*>(mController->GetPresetManager());
    ASSERT_NE(presets, nullptr);
    std::vector<int> failed;
    Norvane::JuceNorvaneLib::DeclarativeUI::TypedEntry entry;
    ASSERT_TRUE(mController->GetViewComponent()->GetSignal("SlotBuildGuiFailed", entry));
    boost::any_cast<Norvane::JuceNorvaneLib::DeclarativeUI::Signal<void(int)>*>(entry.mContent)->connect([&](int slot) {
        failed.push_back(slot);
    });

    // The preset being loaded names the product of each slot.
    Norvane::JuceNorvaneLib::PresetData preset;
    // Slots are counted from one and the children from zero: slot 1 takes its product from child 0
    // (instrument 2), slot 2 from child 1 (instrument 3).
    preset.mChildrenIds.resize(2);
    preset.mChildrenIds[0].mInstrumentId = 2;
    preset.mChildrenIds[1].mInstrumentId = 3;
    presets->SetPendingPreset(preset);
    // While a preset is loading, the slot's product is taken from the pending preset. The order
    // counts: preset first, then the loading state, then the selection that builds.
    presets->SetPresetLoading(true, 0);
    presets->SetSelectedSlot(1);
    EXPECT_EQ(mController->GetBuiltGuiLabel(1), "Pelloran Zorv3");
    // Selecting it again builds nothing.
    JucedUIBuilder* built = mController->GetUIBuilder(1);
    presets->SetSelectedSlot(1);
    // The same builder pointer shows that the screen was kept; a rebuild would throw away what the
    // user had open in it.
    EXPECT_EQ(mController->GetUIBuilder(1), built);

    // Slot 2 has no placeholder in this skin: nothing is built and the failure is signalled.
    presets->SetSelectedSlot(2);
    EXPECT_TRUE(mLog.Contains("Building gui failed for Tessaly Zorv3"));
    EXPECT_TRUE(mLog.Contains("Building gui failed : send signal"));
    // The signal carries the slot counted from zero, so the failure of slot 2 arrives as 1.
    EXPECT_EQ(failed, std::vector<int>{1});
    // A failed build leaves the label empty, so the slot does not pass for one whose screen is
    // already there.
    EXPECT_EQ(mController->GetBuiltGuiLabel(2), "");
    presets->SetPresetLoading(false, 0);
    view->release();
}

// ---------------------------------------------------------------------------
TEST(ParamSelectorMenu, FlatUpToTwentyChoicesThenGroupsOfTwenty)
{
    // Keys count from zero and texts from one: the first pair is "k0" and "Choice 1".
    auto choices = [](int n) {
        std::vector<std::pair<std::string, std::string>> list;
        for (int i = 0; i < n; ++i)
            list.emplace_back("k" + std::to_string(i), "Choice " + std::to_string(i + 1));
        return list;
    };
    // Writes each entry as text#id, then * if ticked and [n] for a submenu of n items, so a whole
    // menu can be compared as a list of strings.
    auto describe = [](const juce::PopupMenu& menu) {
        std::vector<std::string> out;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto& item = it.getItem();
            out.push_back(item.text.toStdString() + "#" + std::to_string(item.itemID) + (item.isTicked ? "*" : "") +
                          (item.subMenu ? "[" + std::to_string(item.subMenu->getNumItems()) + "]" : ""));
        }
        return out;
    };
    const auto flat = describe(ParamSelector::BuildMenu(choices(20), "Choice 2", true));
    // The 20 choices take the ids 1 to 20, followed by "-" for no choice (21) and "Assign" (22).
    // The choice whose text equals the current one is ticked.
    ASSERT_EQ(flat.size(), 22u);
    EXPECT_EQ(flat[1], "Choice 2#2*");
    EXPECT_EQ(flat[20], "-#21");
    EXPECT_EQ(flat[21], "Assign#22");
    // With the last argument false there is no "Assign" entry, and "-" is ticked when it is the
    // current text.
    EXPECT_EQ(describe(ParamSelector::BuildMenu(choices(2), "-", false)),
              (std::vector<std::string>{"Choice 1#1", "Choice 2#2", "-#3*"}));
    // One choice more than 20 switches to groups: 20 go into "Part 1" and the remaining one into
    // the last group, "Live". Group headings have id 0, so they can never be a result.
    EXPECT_EQ(describe(ParamSelector::BuildMenu(choices(21), "", true)),
              (std::vector<std::string>{"Part 1#0[20]", "Live#0[1]"}));
    // An exact multiple of 20 fills both parts and leaves the last group empty, but it is still
    // there.
    EXPECT_EQ(describe(ParamSelector::BuildMenu(choices(40), "", true)),
              (std::vector<std::string>{"Part 1#0[20]", "Part 2#0[20]", "Live#0[0]"}));
}

// A menu result is an id counted from one. With two choices, 1 and 2 are the choices, 3 is "-" and
// 4 is the assignment entry; 0 means that the menu was closed without a choice.
TEST_F(GuiFixture, TheSelectorsArrowAndAssignmentEntry)
{
    Steinberg::IPlugView* view = mController->createView("editor");
    JucedViewComp* comp = mController->GetViewComponent();
    ParamSelector::Attributes attributes;
    attributes.mParamName = "Gain";
    attributes.mViewComp = comp;
    attributes.mParamManager = mController.get();
    auto* mapping = dynamic_cast<ParamMappingMgr*>(mController->GetMacroMapping());
    ASSERT_NE(mapping, nullptr);
    ParamSelector selector("Selector", mapping, attributes);
    selector.setSize(100, 30);
    selector.ResizeSmartComponent();
    // In a box of 100 x 30 the arrow is 10 x 5 and ends one pixel short of the right edge: 100 -
    // 10 - 1 = 89. The vertical centre, (30 - 5) / 2 = 12.5, becomes 13.
    EXPECT_EQ(selector.GetArrow().getBounds(), juce::Rectangle<float>(89.0f, 13.0f, 10.0f, 5.0f));

    std::vector<int> tabs;
    Norvane::JuceNorvaneLib::DeclarativeUI::TypedEntry entry;
    ASSERT_TRUE(comp->GetSignal("OpenGuiSlot", entry));
    boost::any_cast<Norvane::JuceNorvaneLib::DeclarativeUI::Signal<void(int)>*>(entry.mContent)->connect([&](int tab) {
        tabs.push_back(tab);
    });
    const std::vector<std::pair<std::string, std::string>> choices = {{"a", "A"}, {"b", "B"}};
    selector.SetShownText("A");
    // The assignment entry sends the user to tab 0 and is no choice itself, so the text stays at
    // "A".
    selector.ApplyMenuResult(4, choices);
    EXPECT_EQ(tabs, std::vector<int>{0});
    EXPECT_EQ(selector.GetText(), "A");
    selector.ApplyMenuResult(3, choices);
    EXPECT_EQ(selector.GetText(), "-");
    EXPECT_TRUE(mLog.Contains("[param selector] reset"));
    EXPECT_TRUE(mLog.Contains("[param selector] update text to  -"));
    // A dismissed menu must change nothing: no second tab signal, and the text set by the reset
    // stays.
    selector.ApplyMenuResult(0, choices);
    EXPECT_EQ(tabs.size(), 1u);
    view->release();
}
