// The sample loader with a real samples manager over a host double and a
// samples folder under the test's data root: the outcome of each load (the
// manager's result codes and a missing or foreign file), the name signals,
// the state of a sample stored with a preset, the manager's later reports,
// the pointer's "Load" and the chooser opened by a click.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "NamedSignalFixtures.h"
#include "ScriptedPresenter.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "FakeSamplesHost.h"
#include "widgets/SampleLoader.h"

#include "CLog.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
using Norvane::WrapperLib::SamplesManager;

// Each id fills a one-element vector of the manager, which therefore handles a single sample. The
// host's text for kPath is where the stored path is read back.
constexpr uint32_t kIndexer = 100, kSample = 200, kPath = 300;
const juce::Colour kGreen(SampleLoader::kLoadedColour);
const juce::Colour kRed(SampleLoader::kErrorColour);

// Members are destroyed in reverse order, so the connections and the loader go before the manager,
// and the manager before the host it points to.
class SampleLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mFolder = mTree.Path("samples");
        std::filesystem::create_directories(mFolder);
        mKick = mTree.WriteBytes("samples/kick.wav", "RIFF");
        mManager =
            std::make_unique<SamplesManager>(&mHost, std::vector<uint32_t>{kIndexer}, std::vector<uint32_t>{kSample},
                                             std::vector<uint32_t>{kPath}, mFolder);
        // These extensions decide which files are accepted, and the chooser's filter is made from
        // them too.
        mManager->SetExtensions({".wav", ".aif"});
        mManager->OnPresetChanged();
        mBuilder.AddData(kSample, "Sample", 512);
        // SampleLoader::Create takes the manager from this context, whereas Make hands it to the
        // constructor directly.
        mBuilder.GetContext().mSamplesManager = mManager.get();
    }
    // The loader is registered among the manager's listeners and has to leave them while the
    // manager still exists.
    void TearDown() override { mLoader.reset(); }

    // Replaces the current loader, so a reference from an earlier call dangles afterwards. The new
    // loader is constructed before the old one is destroyed, and for that moment both exist.
    SampleLoader& Make(int32_t id = kSample)
    {
        mLoader = std::make_unique<SampleLoader>("Loader", id, mManager.get());
        mLoader->setBounds(0, 0, 120, 30);
        mLoader->UpdateAfterChildrenLoading();
        mConnections.clear();
        // The signals are watched only after UpdateAfterChildrenLoading, so anything sent while
        // the loader is set up does not reach mHeard.
        mConnections.push_back(WatchSignal<void(const std::string&)>(
            *mLoader, "SampleNameLoaded", [this](const std::string& name) { mHeard.push_back("name " + name); }));
        mConnections.push_back(WatchSignal<void(const std::string&)>(
            *mLoader, "SampleNameLoadedNoExt", [this](const std::string& name) { mHeard.push_back("stem " + name); }));
        mConnections.push_back(WatchSignal<void()>(*mLoader, "SampleLoaded", [this] { mHeard.push_back("loaded"); }));
        return *mLoader;
    }

    PictureTree mTree;
    std::string mFolder;
    std::string mKick;
    FakeSamplesHost mHost;
    std::unique_ptr<SamplesManager> mManager;
    TestUIBuilder mBuilder;
    std::unique_ptr<SampleLoader> mLoader;
    std::vector<boost::signals2::scoped_connection> mConnections;
    std::vector<std::string> mHeard;
};

TEST_F(SampleLoaderTest, EachLoadShowsItsOutcome)
{
    // One slash, 255 letters and the 4 characters of ".wav" make 260, a length that is already
    // refused.
    const std::string longPath = "/" + std::string(259 - 4, 'a') + ".wav";
    ASSERT_EQ(longPath.size(), 260u);
    // This file exists, so its case fails on the extension and not because the file is missing.
    const std::string text = mTree.WriteBytes("samples/notes.txt", "text");
    struct Case {
        const char* mLabel;
        int32_t mId;
        std::string mPath;
        const char* mShown;
        juce::Colour mColour;
        // Null means that the load must log nothing under the loader's tag.
        const char* mLogged;
    };
    const std::vector<Case> cases = {
        {"stored", kSample, mKick, "Loaded", kGreen, nullptr},
        {"unknown parameter", 999, mKick, "Error", kRed, "Internal error"},
        {"260 characters", kSample, longPath, "Error", kRed, "Path too long"},
        {"missing file", kSample, mFolder + "/gone.wav", "Error", kRed, "File not found on filesystem"},
        {"foreign type", kSample, text, "Error", kRed, "Invalid filename format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        // A new loader for each case keeps the text and colour of the previous case out. The host
        // and the manager are shared, so a path stored by one case is still there for the next.
        SampleLoader& loader = Make(c.mId);
        mHeard.clear();
        // The capture starts after Make, so an error logged while the loader picks up an already
        // stored path is not counted for this case.
        LogCapture log;
        ASSERT_TRUE(CallSlot<void(const std::string&)>(loader, "FileSelected", c.mPath));
        // For kick.wav the expected signals are "name kick.wav", "stem kick" and "loaded", in that
        // order.
        const std::string name = std::filesystem::path(c.mPath).filename().string();
        EXPECT_EQ(mHeard,
                  (std::vector<std::string>{"name " + name, "stem " + name.substr(0, name.rfind('.')), "loaded"}))
            << "the name signals come whatever the outcome";
        EXPECT_EQ(loader.GetText(), c.mShown);
        EXPECT_EQ(loader.mBgColour, c.mColour);
        const std::vector<std::string> errors = log.Messages("[SAMPLE LOADER]");
        if (c.mLogged)
            EXPECT_EQ(errors,
                      (std::vector<std::string>{std::string("[SAMPLE LOADER] Error loading sample: ") + c.mLogged}));
        else
            EXPECT_TRUE(errors.empty());
    }
    EXPECT_EQ(mHost.Text(kPath), text) << "the processor path of the last stored load";
}

TEST_F(SampleLoaderTest, APresetSampleShowsOnceBuiltAndTheManagersReportsFollow)
{
    SampleLoader& empty = Make();
    EXPECT_EQ(empty.GetText(), "") << "an empty parameter shows nothing";
    EXPECT_EQ(empty.mBgColour, NoColour);
    // The refresh reports on the empty parameter as well: the text stays empty, but the background
    // changes from NoColour to green.
    mManager->RefreshAllSamples();
    EXPECT_EQ(empty.GetText(), "") << "an empty sample is no error";
    EXPECT_EQ(empty.mBgColour, kGreen);

    // The sample is stored through the manager before the loader exists, as with a preset. The
    // loader built next has to show it without its FileSelected slot being called.
    ASSERT_EQ(mManager->LoadSampleFile(mKick, kSample, true), Norvane::WrapperLib::kSampleSuccess);
    SampleLoader& stored = Make();
    EXPECT_EQ(stored.GetText(), "Loaded");
    EXPECT_EQ(stored.mBgColour, kGreen);

    // Removing the file changes nothing on screen by itself. The refresh makes the manager check
    // again and report the failure to the loader.
    std::filesystem::remove(mKick);
    LogCapture log;
    mManager->RefreshAllSamples();
    EXPECT_EQ(stored.GetText(), "Error");
    EXPECT_EQ(stored.mBgColour, kRed);
    EXPECT_TRUE(log.Contains("[SAMPLE LOADER] Error loading sample: File not found on filesystem"));
    // The report carries id 201 while the loader has 200, so its success must not replace the
    // error.
    stored.OnSampleChanged(kSample + 1, Norvane::WrapperLib::kSampleSuccess, mKick);
    EXPECT_EQ(stored.GetText(), "Error") << "another parameter's report";

    SampleLoader& rebuilt = Make();
    EXPECT_EQ(rebuilt.GetText(), "Error") << "a preset whose file went missing";
    // Three loaders have been made by now. A single listener shows that the replaced ones took
    // themselves out of the list.
    EXPECT_EQ(mManager->mListeners.size(), 1u);
    mLoader.reset();
    EXPECT_TRUE(mManager->mListeners.empty()) << "the loader leaves the manager's listeners";
}

TEST_F(SampleLoaderTest, TheCreatorNeedsTheSamplesManager)
{
    XmlFromString xml(R"(<sampleloader param="Sample" x="0" y="0" w="100" h="24"/>)");
    // Create returns a plain pointer that the caller owns, and "Sample" resolves to the id given
    // to AddData.
    std::unique_ptr<SampleLoader> made(SampleLoader::Create(xml.Root(), "Loader", mBuilder));
    EXPECT_EQ(made->GetParamId(), static_cast<int32_t>(kSample));
    made.reset();
    // Only the pointer in the context is cleared; the manager itself lives on in the fixture.
    mBuilder.GetContext().mSamplesManager = nullptr;
    // The delete frees the loader should Create return one instead of throwing.
    EXPECT_EQ(ThrownMessage([&] { delete SampleLoader::Create(xml.Root(), "Loader", mBuilder); }),
              "[SAMPLE LOADER] Unable to find samples manager");
}

TEST_F(SampleLoaderTest, ThePointerReadsLoadAndAClickOpensTheSampleChooser)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    SmartComponent ground("ground");
    ground.setBounds(0, 0, 200, 60);
    ground.mBgColour = juce::Colour(0xff161b21);
    SampleLoader& loader = Make();
    loader.mTextColour = juce::Colour(0xff10161c);
    loader.setTopLeftPosition(40, 15);
    ground.addAndMakeVisible(loader);
    TestWindow window("sample loader", ground);
    // Lets the messages of the new window be handled before the mouse is moved over it.
    RunDispatchLoopFor(20);
    PeerMouse mouse(window);

    // The point is the centre of the 120 by 30 loader, in the loader's own coordinates.
    mouse.MoveTo(loader, {60, 15});
    EXPECT_EQ(loader.GetText(), "Load") << "nothing loaded yet";
    mouse.Leave();
    EXPECT_EQ(loader.GetText(), "");

    ScriptedPresenter presenter;
    // The answer has to be queued before the click, because the chooser takes it while the click
    // is handled.
    presenter.QueueChooserAnswer(mKick);
    mouse.Click(loader, {60, 15});
    ASSERT_EQ(presenter.mChoosers.size(), 1u);
    EXPECT_EQ(presenter.mChoosers[0].mTitle, "Load Sample");
    EXPECT_EQ(presenter.mChoosers[0].mFilter, "*.wav;*.aif");
    EXPECT_EQ(presenter.mChoosers[0].mStart, "") << "nothing to start from";
    // The file is loaded by now, but "Load" hides the result until the pointer leaves.
    EXPECT_EQ(loader.GetText(), "Load") << "still under the pointer";
    mouse.Leave();
    EXPECT_EQ(loader.GetText(), "Loaded");
    RunDispatchLoopFor(20);
    const juce::Image snapshot = ground.createComponentSnapshot(ground.getLocalBounds());
    WriteSnapshot(snapshot, "sample_loader_loaded");
    // Pixel (44, 18) of the ground is (4, 3) inside the loader placed at (40, 15), so it shows the
    // background near the corner.
    EXPECT_TRUE(Near(snapshot.getPixelAt(44, 18), kGreen, 8));

    // Cancelling the chooser keeps the sample; the next one starts at it.
    presenter.QueueChooserAnswer(std::nullopt);
    mouse.Click(loader, {60, 15});
    ASSERT_EQ(presenter.mChoosers.size(), 2u);
    // Both paths are made canonical, so two spellings of the same file compare equal.
    EXPECT_EQ(std::filesystem::weakly_canonical(presenter.mChoosers[1].mStart),
              std::filesystem::weakly_canonical(mKick));
    mouse.Leave();
    EXPECT_EQ(loader.GetText(), "Loaded");

    // An answer that comes after the loader is gone changes nothing.
    mouse.Click(loader, {60, 15});
    // Nothing was queued for this click, so the chooser stays open without an answer.
    ASSERT_EQ(presenter.PendingChoosers(), 1u);
    ground.removeAllChildren();
    mLoader.reset();
    // The chooser still accepts its answer, and the callback then runs with the loader already
    // destroyed, so it must not reach into it.
    EXPECT_TRUE(presenter.AnswerChooser(mKick));
}

} // namespace
