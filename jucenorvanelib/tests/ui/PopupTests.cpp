// The skin's message popup and missing-sample popup, built by the builder:
// the popup's neutral content, its layout around the message, callbacks before
// the close, the backdrop, the required children; the missing-sample rows fed
// by a real samples manager over a temporary samples folder, Locate through
// the scripted chooser, managers added twice or removed; snapshots of both.
#include "FakeSamplesHost.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/Glyphs.h"
#include "LookAndFeel/GuiFramework.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/SampleMissingPopup.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;
using Norvane::WrapperLib::SamplesManager;

// The backdrop label covers the point (30, 30) with a known colour, which the darkening check
// reads. The missing-sample popup refuses to be created without BROWSER_GLOB_COLOR_1, hence the
// constants. Its top and bottom parts are 45 pixels high each, and the row positions in the tests
// are counted from them.
const std::string kPopupSkin = R"xml(<rootnode>
  <constants>
    <string name="BROWSER_GLOB_COLOR_1" value="ffe8edf2"/>
    <string name="BROWSER_INFOS_CONTAINER_BG_COLOR" value="ff0f1318"/>
    <string name="BROWSER_INFOS_CONTAINER_BG_2" value="ff3d566e"/>
    <string name="BROWSER_FONT" value="RobotoCondensed-Regular.ttf"/>
    <double name="BROWSER_INFO_FONTSIZE_TEXT" value="14"/>
    <double name="BROWSER_FONTSIZE_TITLE_2" value="16"/>
  </constants>
  <components x="0" y="0" w="600" h="420" bg-color="ff161b21">
    <label title="Backdrop" x="20" y="20" w="200" h="30" bg-color="ff8aa0b8"/>
)xml" + std::string(kMessagePopupElement) + R"xml(    <sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="450" h="120" hide="1" bg-color="ff263340">
      <label title="SampleMissingPopup Top" x="0" y="0" w="450" h="45" text="Some samples are missing"
             fontsize="16" text-color="ffe8edf2"/>
      <smartcomponent title="SampleMissingPopup Bottom" x="0" y="75" w="450" h="45">
        <button title="SampleMissingPopup Ok Button" x="185" y="8" w="80" h="28" text="Ok" fontsize="13"
                bg-color="ff1abc9c" text-color="ff10161c"/>
      </smartcomponent>
    </sample-missing-popup>
  </components>
</rootnode>
)xml";

bool HasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// The popup skin built into a view shown in a test window.
class PopupTest : public ::testing::Test {
  protected:
    // The order matters: the framework first, then the skin, then the view inside the host, and
    // last the window that shows the host. TearDown goes back the same way.
    void SetUp() override
    {
        if (!HasDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>();
        const std::string skin = mFolder.Write("skin/popups_gui.xml", kPopupSkin);
        ASSERT_TRUE(mBuilder->BuildUI(skin, "", true)) << mBuilder->GetErrorText();
        mBuilder->mView.AttachToHostComponent(&mHost);
        // Clear of the windows that other test programs grab from the screen.
        mWindow = std::make_unique<TestWindow>("popups", mHost, juce::Point<int>(1250, 40));
        // Gives the new window time to appear before tests send it clicks or take snapshots.
        RunDispatchLoopFor(30);
        mMessage = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        mMissing = dynamic_cast<SampleMissingPopup*>(mBuilder->FindComponent("SampleMissingPopup"));
        ASSERT_NE(mMessage, nullptr);
        ASSERT_NE(mMissing, nullptr);
    }
    void TearDown() override
    {
        // The builder is null after a skip, and also when a test has destroyed it itself; such a
        // test has to stop the framework on its own.
        if (!mBuilder)
            return;
        // The window goes first because it shows the host that the view is attached to. The OpenGL
        // context is detached while the view still exists, and the framework stops after the last
        // component is gone.
        mWindow.reset();
        mBuilder->mView.DetachOpenGLContext();
        mBuilder.reset();
        StopGuiFramework();
    }

    SkinFolder mFolder;
    // Declared before the builder and the window, so it outlives both if they are destroyed with
    // the fixture.
    juce::Component mHost;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    std::unique_ptr<TestWindow> mWindow;
    MessagePopup* mMessage = nullptr;
    SampleMissingPopup* mMissing = nullptr;
};

TEST_F(PopupTest, MessagePopupResetsToInfoWithOnlyOk)
{
    EXPECT_EQ(mBuilder->GetMissingSamplePopup(), mMissing) << "the builder keeps the missing-sample popup";
    EXPECT_EQ(mMessage->GetTitle()->GetText(), "Info");
    EXPECT_EQ(mMessage->GetTitle()->GetIcon().mIconText, kGlyphInformation);
    EXPECT_EQ(mMessage->GetButton(0)->GetText(), "Ok");
    EXPECT_TRUE(mMessage->GetButton(0)->isVisible());
    EXPECT_FALSE(mMessage->GetButton(1)->isVisible());
    EXPECT_FALSE(mMessage->GetButton(2)->isVisible());
    EXPECT_EQ(mMessage->GetMessage()->GetText(), "");
    // The rest height is the part of the popup outside the message. It stays 100 while the message
    // grows.
    EXPECT_EQ(mMessage->GetRestHeight(), 100);
    EXPECT_EQ(mMessage->GetMessage()->getHeight(), 15) << "rest height x 0.15 for an empty message";
}

TEST_F(PopupTest, MessagePopupGrowsAroundItsMessage)
{
    const std::string text = "The preset \"Warm pad\" will be deleted from the bank. This cannot be undone.";
    // Taken before the message is set, so that the same distance can be required after the popup
    // has grown.
    const int buttonFromBottom = mMessage->getHeight() - mMessage->GetButton(0)->getY();
    const float textHeight = mMessage->GetTextHeight(text);
    EXPECT_GT(textHeight, 20.0f) << "two lines at least";
    mMessage->SetMessage(text);
    // The sum is cut to whole pixels, not each part: a text height of 33.6 would give 15 + 33.6 =
    // 48.6, hence 48.
    const int expected = static_cast<int>(100 * 0.15f + textHeight);
    EXPECT_EQ(mMessage->GetMessage()->getHeight(), expected);
    EXPECT_EQ(mMessage->getHeight(), expected + 100);
    EXPECT_EQ(mMessage->getHeight() - mMessage->GetButton(0)->getY(), buttonFromBottom);
    // The ratio is height over width and has to follow the new height.
    EXPECT_FLOAT_EQ(mMessage->GetAspectRatio(),
                    static_cast<float>(mMessage->getHeight()) / static_cast<float>(mMessage->getWidth()));
}

TEST_F(PopupTest, MessagePopupCallbacksRunBeforeItCloses)
{
    mMessage->Reset();
    mMessage->GetTitle()->SetText("Delete preset");
    mMessage->SetMessage("Delete the preset \"Warm pad\"?");
    std::vector<std::string> calls;
    // The callback reopens the popup on purpose. It ends up closed only if the closing comes after
    // the callback, which is the order under test.
    mMessage->SetButton(
        0, "Delete",
        [&] {
            calls.push_back("delete");
            mMessage->Open({});
            return true;
        },
        true);
    // An empty callback is allowed; the button is still shown and still closes the popup.
    mMessage->SetButton(1, "Cancel", {}, true);
    mMessage->Open({});
    RunDispatchLoopFor(30);
    EXPECT_TRUE(mMessage->GetButton(1)->isVisible());

    const juce::Image snapshot = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(snapshot, "message_popup_open");
    // The snapshot covers the whole view, while the children's bounds are relative to the popup.
    // The popup's position therefore has to be added to each rectangle read below.
    const juce::Rectangle<int> area = mMessage->getBounds();
    // Half black over ff8aa0b8 gives about (69, 80, 92), compared with a tolerance of 4 per
    // channel.
    EXPECT_TRUE(
        Near(snapshot.getPixelAt(30, 30), juce::Colour(0xff8aa0b8).interpolatedWith(juce::Colours::black, 0.5f), 4))
        << "the darkened interface";
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getX() + 4, area.getY() + 60), juce::Colour(0xff2c3e50), 4));
    const juce::Rectangle<int> message = mMessage->GetMessage()->getBounds() + area.getPosition();
    // Exact glyph pixels depend on font rendering, so the test only asks for more than 30 pixels
    // that clearly differ from the background.
    EXPECT_GT(CountDiffering(snapshot, message, juce::Colour(0xff2c3e50), 40), 30) << "the message's ink";
    const juce::Rectangle<int> title = mMessage->GetTitle()->getBounds() + area.getPosition();
    EXPECT_GT(CountDiffering(snapshot, title, juce::Colour(0xff34495e), 40), 20) << "the title and its icon";

    PeerMouse mouse(*mWindow);
    mouse.Click(*mMessage->GetButton(0), {20, 10});
    EXPECT_EQ(calls, std::vector<std::string>{"delete"});
    EXPECT_FALSE(mMessage->isVisible()) << "a callback that reopens the popup leaves it closed";

    mMessage->Open({});
    // A point near the bottom left corner of the 600 x 420 view, outside the popup.
    mouse.Click(mBuilder->mView, {10, 400});
    EXPECT_FALSE(mMessage->isVisible()) << "the backdrop closes it";
    EXPECT_EQ(calls.size(), 1u) << "without a callback";

    // Cancel was given no callback: the press only closes the popup.
    mMessage->Open({});
    mouse.Click(*mMessage->GetButton(1), {20, 10});
    EXPECT_FALSE(mMessage->isVisible());
    EXPECT_EQ(calls.size(), 1u);
}

TEST(MessagePopupSkin, AMissingChildThrows)
{
    MessagePopup popup("MessagePopup", true);
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 400, 300);
    parent.addAndMakeVisible(popup);
    // The popup was made by hand and has no children, so the search for its buttons fails and the
    // error names the popup.
    EXPECT_EQ(ThrownMessage([&] { popup.UpdateAfterChildrenLoading(); }), "Missing mandatory button in MessagePopup");
}

using SamplesHost = Norvane::Test::FakeSamplesHost;

// The sample and path ids are parallel: 200 goes with 300, and 201 with 301. A row is known by its
// sample id, while the chosen file is written to the path id.
constexpr uint32_t kIndexer = 100, kSampleA = 200, kSampleB = 201, kPathA = 300, kPathB = 301;

// Adds a real samples manager over a temporary folder to the popup fixture. Notifications are
// mostly handed to the popup directly, so a test can pick the id, status and path.
class MissingSampleTest : public PopupTest {
  protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        mSamples = fs::path(mFolder.Path("samples"));
        fs::create_directories(mSamples);
        mManager = std::make_unique<SamplesManager>(&mHost, std::vector<uint32_t>{kIndexer},
                                                    std::vector<uint32_t>{kSampleA, kSampleB},
                                                    std::vector<uint32_t>{kPathA, kPathB}, mSamples.string());
        // These extensions become the chooser's filter, "*.wav;*.aif"; a manager that is not given
        // any keeps its default.
        mManager->SetExtensions({".wav", ".aif"});
    }
    void TearDown() override
    {
        // The popup leaves the manager while both are alive, before the base class destroys the
        // popup. Either pointer can be null: after a skip, or when a test has already destroyed
        // the popup.
        if (mMissing && mManager)
            mMissing->RemoveSamplesManager(mManager.get());
        PopupTest::TearDown();
    }

    // Records each chooser request instead of opening a dialog; the tests answer through it.
    ScriptedPresenter mPresenter;
    // Hides the base class's mHost. In this class and its tests the name means the samples host,
    // while PopupTest's own methods go on using the component.
    SamplesHost mHost;
    fs::path mSamples;
    std::unique_ptr<SamplesManager> mManager;
};

TEST_F(MissingSampleTest, RowsFollowTheManagersNotifications)
{
    mMissing->AddSamplesManager(mManager.get());
    mMissing->AddSamplesManager(mManager.get());
    EXPECT_EQ(mMissing->GetWatchedCount(), 1u);
    // The second registration must not add a listener, or each notification would arrive twice.
    EXPECT_EQ(mManager->mListeners.size(), 1u) << "watched once";
    EXPECT_EQ(mMissing->GetRowCount(), 0u);
    const int empty = mMissing->getHeight();
    // 45 + 45 pixels; the 120 written in the skin is replaced once the popup lays itself out.
    EXPECT_EQ(empty, 90) << "top and bottom parts only";

    mMissing->OnSampleChanged(kSampleA, Norvane::WrapperLib::kSamplePathNotInIndexer, "/old/drums/kick.wav");
    EXPECT_EQ(mMissing->GetRowCount(), 1u);
    EXPECT_TRUE(mMissing->isVisible());
    mMissing->OnSampleChanged(kSampleA, Norvane::WrapperLib::kSampleFileMissing, "/old/drums/kick2.wav");
    ASSERT_EQ(mMissing->GetRowCount(), 1u) << "the same id replaces its path";
    EXPECT_EQ(mMissing->GetRowPath(0), "/old/drums/kick2.wav");
    EXPECT_EQ(mMissing->GetPathBox(0)->GetText(), "/old/drums/kick2.wav");
    mMissing->OnSampleChanged(kSampleB, Norvane::WrapperLib::kSampleFileMissing, "/old/drums/snare.wav");
    EXPECT_EQ(mMissing->GetRowCount(), 2u);
    EXPECT_EQ(mMissing->getHeight(), empty + 200) << "100-pixel rows at the skin's width";
    const juce::Rectangle<int> box = mMissing->GetPathBox(1)->getBounds();
    // Row 1 starts at 45 + 100 = 145, and a 10-pixel margin above and below leaves 80 of its 100
    // pixels. Across, 15 + 300 + 15 puts the button at 330, and its 105 pixels leave 15 of the
    // 450.
    EXPECT_EQ(box, juce::Rectangle<int>(15, 45 + 100 + 10, 300, 80));
    EXPECT_EQ(mMissing->GetLocateButton(1)->getBounds(), juce::Rectangle<int>(330, 155, 105, 80));
    EXPECT_EQ(mMissing->GetLocateButton(1)->GetText(), "Locate");
    RunDispatchLoopFor(30);
    const juce::Image snapshot = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(snapshot, "sample_missing_popup_open");
    const juce::Rectangle<int> area = mMissing->getBounds();
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getX() + 5, area.getY() + 50), juce::Colour(0xff263340), 4));
    // Read 2 pixels inside the box's corner, where its background rather than the text is
    // expected.
    EXPECT_TRUE(Near(snapshot.getPixelAt(area.getX() + box.getX() + 2, area.getY() + box.getY() + 2),
                     juce::Colour(0xff0f1318), 4))
        << "the path box";
    EXPECT_GT(CountDiffering(snapshot, box + area.getPosition(), juce::Colour(0xff0f1318), 40), 30) << "the path";
    const juce::Rectangle<int> locate = mMissing->GetLocateButton(1)->getBounds() + area.getPosition();
    EXPECT_GT(CountDiffering(snapshot, locate, juce::Colour(0xff0f1318), 40), 20) << "the button's caption";

    mMissing->OnSampleChanged(kSampleA, Norvane::WrapperLib::kSampleSuccess, "/new/kick.wav");
    EXPECT_EQ(mMissing->GetRowCount(), 1u);
    // The row of sample B has moved up to position 0, so rows have to be recognised by id and not
    // by a remembered position.
    EXPECT_EQ(mMissing->GetRowId(0), kSampleB);
    EXPECT_TRUE(mMissing->isVisible());
    // An emptied sample is no longer missing either, so this status removes the row just as
    // success does.
    mMissing->OnSampleChanged(kSampleB, Norvane::WrapperLib::kSampleEmpty, "");
    EXPECT_EQ(mMissing->GetRowCount(), 0u);
    EXPECT_FALSE(mMissing->isVisible()) << "the last removal closes it";
    EXPECT_EQ(mMissing->getHeight(), empty);
}

TEST_F(MissingSampleTest, LocateLoadsTheChosenFileIntoItsManager)
{
    mMissing->AddSamplesManager(mManager.get());
    const std::string found = (mSamples / "kick.wav").string();
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // manager looks for it.
    std::ofstream(found) << "RIFF";
    mMissing->OnSampleChanged(kSampleA, Norvane::WrapperLib::kSampleFileMissing, "/old/kick.wav");
    RunDispatchLoopFor(20);

    PeerMouse mouse(*mWindow);
    mouse.Click(*mMissing->GetLocateButton(0), {20, 20});
    // The click only posts a request; the chooser appears when the message loop gets to it, which
    // the wait below allows for.
    EXPECT_TRUE(mPresenter.mChoosers.empty()) << "the chooser opens after the click";
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return !mPresenter.mChoosers.empty(); }, 2000));
    const FileChooserRequest& request = mPresenter.mChoosers.back();
    EXPECT_EQ(request.mTitle, "Locate Sample");
    EXPECT_EQ(request.mFilter, "*.wav;*.aif");
    // The chooser starts from the missing file's old path, even though that file is gone.
    EXPECT_EQ(request.mStart, "/old/kick.wav");
    EXPECT_EQ(request.mMode, FileChooserRequest::Mode::kOpen);
    ASSERT_TRUE(mPresenter.AnswerChooser(found));
    // The chosen path is written to sample A's path parameter, 300. The row stays until the
    // manager reports success.
    EXPECT_EQ(mHost.Text(kPathA), found) << "LoadSampleFile(chosen path, id, true)";

    // The controller applies the parameter; the manager checks and notifies.
    mManager->OnParamChanged(kSampleA);
    EXPECT_EQ(mMissing->GetRowCount(), 0u);
    EXPECT_FALSE(mMissing->isVisible());

    // A cancelled chooser changes nothing.
    mMissing->OnSampleChanged(kSampleB, Norvane::WrapperLib::kSampleFileMissing, "/old/snare.wav");
    // Posts the same kind of message directly, without a click. JUCE takes over the message, so it
    // is not deleted here.
    mMissing->postMessage(new LocateMessage(kSampleB, "/old/snare.wav"));
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return mPresenter.PendingChoosers() == 1; }, 2000));
    mPresenter.AnswerChooser(std::nullopt);
    // Neither the path parameter nor the row is touched, so the user can try again.
    EXPECT_EQ(mHost.Text(kPathB), "");
    EXPECT_EQ(mMissing->GetRowCount(), 1u);
}

TEST_F(MissingSampleTest, ARemovedManagerTakesItsRowsAndIsNeverCalled)
{
    SamplesHost otherHost;
    // Its ids, 211 and 311, do not overlap with the first manager's, which is how the popup tells
    // whose row is whose. The host is declared before the manager that points to it and so
    // outlives it.
    SamplesManager other(&otherHost, {kIndexer}, {kSampleB + 10}, {kPathB + 10}, mSamples.string());
    mMissing->AddSamplesManager(mManager.get());
    mMissing->AddSamplesManager(&other);
    mMissing->OnSampleChanged(kSampleA, Norvane::WrapperLib::kSampleFileMissing, "/old/a.wav");
    mMissing->OnSampleChanged(kSampleB + 10, Norvane::WrapperLib::kSampleFileMissing, "/old/b.wav");
    ASSERT_EQ(mMissing->GetRowCount(), 2u);

    // The chooser of the other manager is open while that manager goes.
    mMissing->postMessage(new LocateMessage(kSampleB + 10, "/old/b.wav"));
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return mPresenter.PendingChoosers() == 1; }, 2000));
    EXPECT_EQ(mPresenter.mChoosers.back().mFilter, "*.wav") << "the manager's default";
    // With no extensions the filter lets every file through instead of matching nothing.
    EXPECT_EQ(SampleMissingPopup::ChooserFilter({}), "*") << "no extensions";
    // Row 211 goes with its manager, and the listener is taken off as well. The chooser opened for
    // that row is still waiting for its answer.
    mMissing->RemoveSamplesManager(&other);
    EXPECT_TRUE(other.mListeners.empty());
    ASSERT_EQ(mMissing->GetRowCount(), 1u) << "its rows went with it";
    EXPECT_EQ(mMissing->GetRowId(0), kSampleA);
    // The late answer carries an id that no watched manager owns any more, so it must be dropped
    // without using the old pointer.
    mPresenter.AnswerChooser((mSamples / "b.wav").string());
    EXPECT_EQ(otherHost.Text(kPathB + 10), "") << "a removed manager is never called";
}

TEST_F(MissingSampleTest, AChooserAnswerAfterThePopupWentDoesNothing)
{
    mMissing->AddSamplesManager(mManager.get());
    mMissing->OnSampleChanged(kSampleA, Norvane::WrapperLib::kSampleFileMissing, "/old/a.wav");
    mMissing->postMessage(new LocateMessage(kSampleA, "/old/a.wav"));
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return mPresenter.PendingChoosers() == 1; }, 2000));
    // The same order as in PopupTest::TearDown, done here so that the popup is gone while its
    // chooser is still open.
    mWindow.reset();
    mBuilder->mView.DetachOpenGLContext();
    mBuilder.reset();
    // Keeps this fixture's TearDown from calling into the destroyed popup.
    mMissing = nullptr;
    // The popup takes itself off the manager when destroyed; otherwise the next notification would
    // reach a dead listener.
    EXPECT_TRUE(mManager->mListeners.empty()) << "the popup left its manager";
    mPresenter.AnswerChooser((mSamples / "a.wav").string());
    EXPECT_EQ(mHost.Text(kPathA), "");
    // The base TearDown returns early when the builder is null, so the framework has to be stopped
    // here.
    StopGuiFramework();
}

TEST(MissingSampleSkin, CreationErrors)
{
    XmlFromString wrongTitle("<sample-missing-popup title=\"Missing\"/>");
    UIBuilderContext context;
    // Create is expected to throw, so the delete is not reached; it only frees the popup if
    // creation succeeds by mistake.
    EXPECT_EQ(ThrownMessage([&] { delete SampleMissingPopup::Create(wrongTitle.Root(), "Missing", context); }),
              "sample-missing-popup must have title=\"SampleMissingPopup\".");
    XmlFromString noStyle("<sample-missing-popup title=\"SampleMissingPopup\"/>");
    // The title is right this time, so creation gets past the first check and stops at the
    // constant, which the empty context does not define.
    EXPECT_EQ(ThrownMessage([&] { delete SampleMissingPopup::Create(noStyle.Root(), "SampleMissingPopup", context); }),
              "sample-missing-popup needs the skin constant BROWSER_GLOB_COLOR_1");
}

} // namespace
