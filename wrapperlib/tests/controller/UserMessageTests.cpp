// The preset manager's user messages reach the interface: with a view open
// each text shows in the skin's message popup, one after the other; texts
// given while no view is open wait for the next view. On the controller of
// the test product with its own preset manager and a skin of the test's own.
#include "ControllerTestSupport.h"

#include "GUI/JucedUIBuilder.h"
#include "MessageLoop.h"
#include "VST3/ControllerPresetManager.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;
using Norvane::JuceNorvaneLib::MessagePopup;

namespace {

// The popup sits after a panel, so that nothing depends on its position.
const char* const kSkin = R"xml(<rootnode>
  <components x="0" y="0" w="400" h="300" bg-color="ff1b2733">
    <smartcomponent title="Slot 1 View" x="0" y="40" w="300" h="200"/>
    <message-popup title="MessagePopup" x="40" y="80" w="320" h="140" hide="1" bg-color="ff2c3e50">
      <button title="MessagePopup Title" x="0" y="0" w="320" h="34" fontsize="16" text-color="ffe8edf2"/>
      <label title="MessagePopup Message" x="20" y="40" w="280" h="40" fontsize="14" text-color="ffdfe6ee"/>
      <button title="MessagePopup Buttons 1" x="20" y="100" w="80" h="28" fontsize="13"/>
      <button title="MessagePopup Buttons 2" x="120" y="100" w="80" h="28" fontsize="13"/>
      <button title="MessagePopup Buttons 3" x="220" y="100" w="80" h="28" fontsize="13"/>
    </message-popup>
  </components>
</rootnode>
)xml";

const char* const kSkinWithoutPopup = R"xml(<rootnode>
  <components x="0" y="0" w="400" h="300" bg-color="ff1b2733">
    <smartcomponent title="Slot 1 View" x="0" y="40" w="300" h="200"/>
  </components>
</rootnode>
)xml";

class MessageController : public TestController {
  protected:
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        return BaseController::CreatePresetManager();
    }
};

class UserMessageFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        PrepareProduct();
        RemoveUserFiles();
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        mController = Steinberg::owned(new MessageController());
        mController->SetGuiXmlForTest(WriteText(ResourcesFolder() + "pvmessages_gui.xml", kSkin));
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
        mPresets = dynamic_cast<PresetManager*>(mController->GetPresetManager());
        ASSERT_NE(mPresets, nullptr);
    }
    void TearDown() override
    {
        if (mController)
            mController->terminate();
        mController = nullptr;
    }

    MessagePopup* Popup() const
    {
        JucedUIBuilder* builder = mController->GetUIBuilder(0);
        return builder ? dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup")) : nullptr;
    }
    // The text on screen, or "" while the popup is hidden.
    std::string Shown() const
    {
        MessagePopup* popup = Popup();
        return popup && popup->isVisible() ? popup->GetMessage()->GetText() : std::string();
    }
    // The user presses the popup's button.
    void PressOk()
    {
        MessagePopup* popup = Popup();
        ASSERT_NE(popup, nullptr);
        popup->Close({});
        Norvane::Test::RunDispatchLoopFor(20);
    }
    std::deque<std::string> Unshown() const { return mPresets->GetUnshownUserMessages(); }

    LogCapture mLog;
    RecordingHandler mHandler;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<MessageController> mController;
    PresetManager* mPresets = nullptr;
};

} // namespace

TEST_F(UserMessageFixture, TextsWaitForTheViewThenShowOneAfterTheOther)
{
    mPresets->ShowUserMessage("First text.");
    mPresets->ShowUserMessage("Second text.");
    EXPECT_EQ(Unshown(), (std::deque<std::string>{"First text.", "Second text."})) << "no view yet";

    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Popup(), nullptr) << mController->GetUIBuilderError(0);
    EXPECT_EQ(Shown(), "First text.");
    EXPECT_EQ(Popup()->GetTitle()->GetText(), "Info");
    EXPECT_EQ(Unshown(), std::deque<std::string>{"Second text."});
    PressOk();
    EXPECT_EQ(Shown(), "Second text.");
    PressOk();
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(Unshown().empty());

    // With the view open a new text shows at once; one given while another is
    // on screen follows it.
    mPresets->ShowUserMessage("Third text.");
    EXPECT_EQ(Shown(), "Third text.");
    mPresets->ShowUserMessage("Fourth text.");
    EXPECT_EQ(Shown(), "Third text.");
    PressOk();
    EXPECT_EQ(Shown(), "Fourth text.");
    PressOk();
    EXPECT_EQ(mPresets->GetUserMessages(),
              (std::vector<std::string>{"First text.", "Second text.", "Third text.", "Fourth text."}))
        << "the list keeps every text";

    // The view closed: the next text waits for the next view.
    view->release();
    ASSERT_EQ(mController->GetPlugView(), nullptr);
    mPresets->ShowUserMessage("While closed.");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Unshown(), std::deque<std::string>{"While closed."});
    view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Shown(), "While closed.");
    view->release();
}

TEST_F(UserMessageFixture, WithoutAPopupTheTextsStayListedAndTheReasonIsLogged)
{
    mController->SetGuiXmlForTest(WriteText(ResourcesFolder() + "pvmessages_none_gui.xml", kSkinWithoutPopup));
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    mPresets->ShowUserMessage("Nowhere to show.");
    EXPECT_EQ(mPresets->GetUserMessages(), std::vector<std::string>{"Nowhere to show."});
    EXPECT_EQ(Unshown(), std::deque<std::string>{"Nowhere to show."});
    EXPECT_TRUE(mLog.Contains("No MessagePopup in the interface"));
    view->release();
}
