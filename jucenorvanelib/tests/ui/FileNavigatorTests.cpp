// The file navigator on a temporary folder, built from a skin with its
// selector and buttons: stepping with wrap-around and after the current file
// has gone, files only in mode 0 and folders only in mode 1, the default
// paths, the scripted chooser with the folder kept in the data parameter, and
// the 256-byte block's cut at a character boundary.
#include "FixturePictures.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "platform/Platform.h"
#include "widgets/FileNavigator.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

constexpr int32_t kFolderParam = 3;

class FileNavigatorTest : public ::testing::Test {
  protected:
    // The entries are chosen for the edge cases: README has no extension, notes.txt matches no
    // audio pattern and z.wav is a folder with a file's name. mMedia keeps its trailing slash so
    // that names can simply be appended.
    void SetUp() override
    {
        StartGuiFramework();
        mMedia = mFolder.Path("media/");
        fs::create_directories(mMedia);
        for (const char* file : {"a.wav", "b.wav", "c.wav", "e.wav", "notes.txt", "README"})
            std::ofstream(mMedia + file) << "x";
        for (const char* folder : {"kits", "loops", "z.wav"})
            fs::create_directories(mMedia + folder);
        mBuilder.AddData(kFolderParam, "Sample_Folder", FileNavigator::kFolderDataSize);
    }

    // The attributes are pasted into the opening tag of the navigator. The titles of the three
    // children tie them to their roles, so they must stay as they are.
    FileNavigator& Build(const std::string& attributes)
    {
        const std::string skin = mFolder.Write("nav_gui.xml", R"(<rootnode><components x="0" y="0" w="300" h="40">
            <file_navigator title="Nav" x="0" y="0" w="300" h="40" )" +
                                                                  attributes + R"(>
              <label title="file_selector" x="30" y="0" w="240" h="40"/>
              <button title="previous_file" x="0" y="0" w="30" h="40" text="&lt;"/>
              <button title="next_file" x="270" y="0" w="30" h="40" text="&gt;"/>
            </file_navigator></components></rootnode>)");
        EXPECT_TRUE(mBuilder.BuildUI(skin, "", true)) << mBuilder.GetErrorText();
        auto* navigator = dynamic_cast<FileNavigator*>(mBuilder.FindComponent("Nav"));
        EXPECT_NE(navigator, nullptr);
        TypedEntry entry;
        EXPECT_TRUE(navigator->GetSignal("FileChanged", entry));
        // The cast must name the signal's exact type, or boost::any_cast gives null or throws.
        // Only file names are recorded, which keeps the temporary folder's path out of the
        // expected lists.
        mConnection =
            boost::any_cast<Signal<void(const std::string&)>*>(entry.mContent)
                ->connect([this](const std::string& path) { mChanged.push_back(fs::path(path).filename().string()); });
        return *navigator;
    }
    // Names of the current path after each step.
    std::vector<std::string> Steps(FileNavigator& navigator, const std::vector<int>& steps)
    {
        std::vector<std::string> names;
        for (int step : steps) {
            // The result of the step is ignored; what counts is the path the navigator holds
            // afterwards.
            navigator.SelectNextFile(step);
            names.push_back(fs::path(navigator.GetCurrentPath()).filename().string());
        }
        return names;
    }
    std::string SelectorText() { return mBuilder.FindComponent("file_selector")->GetText(); }

    SkinFolder mFolder;
    std::string mMedia;
    SkinTestBuilder mBuilder;
    std::vector<std::string> mChanged;
    // Declared last and so destroyed first: the slot, which writes to mChanged through this, is
    // cut off before the list and the builder go.
    boost::signals2::scoped_connection mConnection;
};

TEST_F(FileNavigatorTest, FilesStepAndWrap)
{
    FileNavigator& navigator = Build(R"(wildcard="*.wav;*.aif")");
    // Capitals sort first, so the list is README, a.wav, b.wav, c.wav, e.wav. From c.wav, two
    // steps forward reach e.wav and wrap to README; three back wrap to e.wav, then c.wav and
    // b.wav.
    ASSERT_TRUE(navigator.SetCurrentFile(mMedia + "c.wav"));
    EXPECT_EQ(SelectorText(), "c.wav");
    EXPECT_EQ(Steps(navigator, {1, 1, -1, -1, -1}),
              (std::vector<std::string>{"e.wav", "README", "e.wav", "c.wav", "b.wav"}))
        << "z.wav is a folder, notes.txt does not match, a name without extension always does";
    // Setting the file by hand is signalled too, so c.wav comes before the five steps.
    EXPECT_EQ(mChanged, (std::vector<std::string>{"c.wav", "e.wav", "README", "e.wav", "c.wav", "b.wav"}));

    // The button's click steps too.
    auto* next = mBuilder.FindComponent("next_file");
    // The handler tells the buttons apart by the component it is given. The current file is b.wav
    // here, so next leads to c.wav.
    navigator.onSmartComponentClicked(next, MakeMouseEvent(*next, {5, 5}));
    EXPECT_EQ(fs::path(navigator.GetCurrentPath()).filename(), "c.wav");

    // The current file gone: next gives the first, previous the next-to-last.
    fs::remove(mMedia + "c.wav");
    EXPECT_EQ(Steps(navigator, {1}), std::vector<std::string>{"README"});
    // The step above left README as the current file, so b.wav is selected again before it is
    // deleted.
    ASSERT_TRUE(navigator.SetCurrentFile(mMedia + "b.wav"));
    fs::remove(mMedia + "b.wav");
    EXPECT_EQ(Steps(navigator, {-1}), std::vector<std::string>{"a.wav"}) << "README, a.wav, e.wav remain";

    EXPECT_FALSE(navigator.SetCurrentFile(mMedia + "kits")) << "mode 0 takes no folder";
    EXPECT_FALSE(navigator.SetCurrentFile(mMedia + "gone.wav"));
    EXPECT_FALSE(navigator.SetCurrentFile(""));
    // A refused path also drops the current file: a.wav was selected before these calls, and now
    // the selector shows the placeholder text.
    EXPECT_EQ(SelectorText(), FileNavigator::kNoFileText);
    EXPECT_FALSE(navigator.SelectNextFile(1)) << "nothing to step from";
}

TEST_F(FileNavigatorTest, TheDefaultWildcardStepsThroughNamesWithoutExtension)
{
    FileNavigator& navigator = Build("");
    ASSERT_TRUE(navigator.SetCurrentFile(mMedia + "a.wav"));
    // The default pattern does not match a.wav, though SetCurrentFile accepts it. The first step
    // starts from a file outside the list and gives its first entry, README; being the only entry,
    // README then wraps to itself.
    EXPECT_EQ(Steps(navigator, {1, 1}), (std::vector<std::string>{"README", "README"}));
}

TEST_F(FileNavigatorTest, FoldersStepAndWrap)
{
    FileNavigator& navigator = Build(R"(mode="1")");
    EXPECT_FALSE(navigator.SetCurrentFile(mMedia + "a.wav")) << "mode 1 takes no file";
    ASSERT_TRUE(navigator.SetCurrentFile(mMedia + "kits"));
    // The list is kits, loops, z.wav. The third step wraps from the last folder to the first, and
    // the step back wraps the other way.
    EXPECT_EQ(Steps(navigator, {1, 1, 1, -1}), (std::vector<std::string>{"loops", "z.wav", "kits", "z.wav"}));
}

TEST_F(FileNavigatorTest, TheFirstExistingDefaultPathIsTheStart)
{
    const std::string data = Norvane::Platform::ProgramDataFolder();
    // Must exist before the build, which picks the start by what is on disk. The first default
    // path is missing, so the second wins, and the third is not reached although it exists too.
    fs::create_directories(data + "/Kits");
    FileNavigator& navigator = Build("default-path=\"" + mMedia + "missing\" default-path=\"__PROGRAM_DATA__/Kits\" " +
                                     "default-path=\"" + mMedia + "kits\"");
    EXPECT_EQ(navigator.GetSettings().mStartLocation, data + "/Kits");
    EXPECT_EQ(FileNavigator::FirstExistingPath({mMedia + "nothing", mMedia + "loops", mMedia + "kits"}),
              mMedia + "loops");
    // With no existing candidate the result is an empty string, not the last one tried.
    EXPECT_EQ(FileNavigator::FirstExistingPath({mMedia + "nothing"}), "");
}

TEST_F(FileNavigatorTest, TheChooserKeepsTheFolderInTheParameter)
{
    ScriptedPresenter presenter;
    FileNavigator& navigator = Build(
        R"(param="Sample_Folder" wildcard="*.wav" navigator-title="Pick a sample" default-path=")" + mMedia + "kits\"");
    // The answer has to be queued before the click, because the chooser is opened and answered
    // within the click handler.
    presenter.QueueChooserAnswer(mMedia + "b.wav");
    auto* selector = mBuilder.FindComponent("file_selector");
    navigator.onSmartComponentClicked(selector, MakeMouseEvent(*selector, {5, 5}));

    ASSERT_EQ(presenter.mChoosers.size(), 1u);
    const FileChooserRequest& request = presenter.mChoosers.front();
    EXPECT_EQ(request.mMode, FileChooserRequest::Mode::kOpen);
    EXPECT_EQ(request.mTitle, "Pick a sample");
    // The folder parameter has not been written yet, so the default path still decides where the
    // chooser starts.
    EXPECT_EQ(request.mStart, mMedia + "kits");
    EXPECT_EQ(request.mFilter, "*.wav");
    EXPECT_EQ(navigator.GetCurrentPath(), mMedia + "b.wav");
    EXPECT_EQ(SelectorText(), "b.wav");
    const std::vector<uint8_t>& data = mBuilder.Find(kFolderParam)->mData;
    ASSERT_EQ(data.size(), FileNavigator::kFolderDataSize);
    // Reads up to the first zero byte. The folder of the chosen file is stored without a trailing
    // slash, so the one at the end of mMedia is cut from the expected text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data())), mMedia.substr(0, mMedia.size() - 1));

    // The parameter moves the next chooser's start.
    const std::string loops = mMedia + "loops";
    // Packs the folder into the same fixed-size block the navigator writes, then sends it as a
    // change from outside.
    std::vector<uint8_t> block = FileNavigator::FolderDataBlock(loops);
    mBuilder.SetData(2, kFolderParam, block.data(), block.size());
    EXPECT_EQ(navigator.GetSettings().mStartLocation, loops);

    // Cancelled: nothing changes.
    presenter.QueueChooserAnswer(std::nullopt);
    // True means that the chooser was shown, not that a file was picked: it is returned for a
    // cancelled chooser as well.
    EXPECT_TRUE(navigator.ChooseFile());
    EXPECT_EQ(presenter.mChoosers.back().mStart, loops);
    EXPECT_EQ(navigator.GetCurrentPath(), mMedia + "b.wav");
}

TEST_F(FileNavigatorTest, WithoutParameterNothingIsWritten)
{
    ScriptedPresenter presenter;
    FileNavigator& navigator = Build(R"(mode="1")");
    presenter.QueueChooserAnswer(mMedia + "loops");
    EXPECT_TRUE(navigator.ChooseFile());
    EXPECT_EQ(presenter.mChoosers.back().mMode, FileChooserRequest::Mode::kFolder);
    EXPECT_EQ(navigator.GetCurrentPath(), mMedia + "loops");
    // The data parameter exists in the builder, but this element names none, so choosing a folder
    // must leave it alone.
    EXPECT_TRUE(mBuilder.mEdits.empty());
}

TEST_F(FileNavigatorTest, AnotherModeDisablesTheWidget)
{
    ScriptedPresenter presenter;
    // The skin still builds with an unknown mode; the widget is just switched off. No answer is
    // queued, since no chooser may open.
    FileNavigator& disabled = Build(R"(mode="2")");
    EXPECT_FALSE(disabled.isEnabled());
    EXPECT_FALSE(disabled.ChooseFile());
    EXPECT_TRUE(presenter.mChoosers.empty());
    EXPECT_FALSE(disabled.SetCurrentFile(mMedia + "a.wav"));
}

TEST(FileNavigatorBlock, TheFolderAlwaysEndsWithAZeroByte)
{
    const std::string e = "\xC3\xA9"; // a two-byte character
    struct Case {
        std::string mFolder;
        // Number of bytes, not characters, expected to survive the cut.
        size_t mKept;
    };
    // At most 255 bytes fit before the closing zero. 254 letters plus the two-byte character make
    // 256, and a cut at 255 would split it, so 254 stay. With 253 letters the character ends
    // exactly at 255 and only the b is lost.
    const Case cases[] = {
        {"/short", 6},
        {std::string(255, 'a'), 255},
        {std::string(256, 'a'), 255},
        {std::string(254, 'a') + e, 254},
        {std::string(253, 'a') + e + "b", 255},
        {std::string(300, 'a'), 255},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = FileNavigator::FolderDataBlock(c.mFolder);
        // Stops the test on a wrong size, so the checks below do not read outside the block.
        ASSERT_EQ(block.size(), 256u);
        EXPECT_EQ(block.back(), 0);
        // Reading it as a C string also checks the zero right after a short folder: "/short" must
        // end after 6 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), c.mFolder.substr(0, c.mKept))
            << c.mFolder.size();
    }
}

} // namespace
