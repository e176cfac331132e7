// The file drop target over real entries of a temporary folder: which drags
// it wants by kind, count and filter, the filter errors of the skin, the
// look while a drag hovers and the order of the drop signals.
#include "FixturePictures.h"
#include "NamedSignalFixtures.h"
#include "UITestKit.h"

#include "widgets/FileDropTarget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

class FileDropTargetTest : public ::testing::Test {
  protected:
    // The names carry the cases: WAV in capitals shows that matching ignores case, and wave shows
    // that a pattern for wav must not stop early. The contents are only filler.
    void SetUp() override
    {
        mFile = mTree.WriteBytes("kick.WAV", "RIFF");
        mOther = mTree.WriteBytes("kick.wave", "RIFF");
        mAiff = mTree.WriteBytes("snare.aif", "FORM");
        mFolder = mTree.Path("drums");
        std::filesystem::create_directories(mFolder);
        mPipe = mTree.Path("pipe.wav");
        // mkfifo returns 0 on success. Where a pipe cannot be made, the pipe checks are left out
        // instead of failing. Its name ends in .wav, so only its kind can get it refused.
        mHasPipe = ::mkfifo(mPipe.c_str(), 0600) == 0;
        // The path is never created, which makes it neither a file nor a folder.
        mMissing = mTree.Path("missing.wav");
    }

    std::unique_ptr<FileDropTarget> Make(const std::string& attributes)
    {
        XmlFromString xml("<filedroptarget " + attributes + "/>");
        std::unique_ptr<FileDropTarget> target(FileDropTarget::Create(xml.Root(), "Drop", mBuilder));
        // No skin build runs here, so the step that normally follows the loading of the children
        // is called by hand. The parsed element is gone once this returns; the target belongs to
        // the caller.
        target->UpdateAfterChildrenLoading();
        return target;
    }
    // Covers errors thrown while the element is read as well as those from the update step, since
    // Make runs both.
    std::string MakeError(const std::string& attributes)
    {
        return ThrownMessage([&] { Make(attributes); });
    }

    PictureTree mTree;
    TestUIBuilder mBuilder;
    std::string mFile, mOther, mAiff, mFolder, mPipe, mMissing;
    bool mHasPipe = false;
};

TEST_F(FileDropTargetTest, AcceptanceTable)
{
    struct Case {
        const char* mAttributes;
        std::vector<std::string> mPaths;
        bool mAccepted;
    };
    const std::vector<Case> cases = {
        {"", {mFile}, true},
        {"", {}, true},
        {"", {mFolder}, false},
        {"", {mMissing}, false},
        {"", {mFile, mAiff}, false},
        {R"(accept-multiple="1")", {mFile, mAiff}, true},
        {R"(accept-multiple="1")", {mFile, mFolder}, false},
        {R"(accept-file="0" accept-folder="1")", {mFolder}, true},
        {R"(accept-file="0" accept-folder="1")", {mFile}, false},
        {R"(accept-file="0")", {mFile}, false},
        {R"(accept-folder="1")", {mFile}, true},
        {R"(accept-folder="1")", {mFolder}, true},
        {R"(accept-folder="1")", {mMissing}, true},
        {R"(wildcard="*.wav")", {mFile}, true},
        {R"(wildcard="*.wav")", {mOther}, false},
        {R"(wildcard="*.wav")", {mAiff}, false},
        {R"(wildcard="*.wav;*.aif" accept-multiple="1")", {mFile, mAiff}, true},
        {R"(wildcard="*.wav;*.aif")", {mOther}, false},
        {R"(wildcard="kick.???")", {mFile}, false},
        {R"(wildcard="*kick.???")", {mFile}, true},
        {R"(wildcard="*kick.???")", {mOther}, false},
        {R"x(regex=".*/snare\.(aif|aiff)")x", {mAiff}, true},
        {R"(regex="snare")", {mAiff}, false},
        {R"(regex=".*\.WAVE")", {mOther}, true},
    };
    for (const Case& c : cases) {
        // Each row gets a new target, so no setting carries over from the row before.
        std::unique_ptr<FileDropTarget> target = Make(c.mAttributes);
        juce::StringArray paths;
        for (const std::string& path : c.mPaths)
            paths.add(path);
        EXPECT_EQ(target->isInterestedInFileDrag(paths), c.mAccepted)
            << c.mAttributes << " with " << paths.joinIntoString(" + ");
    }
    if (mHasPipe) {
        // Allowing both kinds is the setting that lets a missing path through, so the refusal
        // shows that an existing entry of another kind is still turned away.
        EXPECT_FALSE(Make(R"(accept-folder="1")")->isInterestedInFileDrag({mPipe.c_str()})) << "a pipe is never taken";
        EXPECT_FALSE(Make(R"(wildcard="*.wav")")->isInterestedInFileDrag({mPipe.c_str()}));
    }
    // An empty drag is taken by default, as the table shows, but not when both kinds are switched
    // off.
    const std::unique_ptr<FileDropTarget> none = Make(R"(accept-file="0" accept-folder="0")");
    EXPECT_FALSE(none->isInterestedInFileDrag({}));
}

TEST_F(FileDropTargetTest, WildcardsBecomeAlternativesWithTheirSpecialCharactersEscaped)
{
    // A star becomes ".*", a question mark "." and a semicolon "|", while the other special
    // characters gain a backslash. In the second pattern the C++ literal ends in a single
    // backslash, which comes out doubled.
    EXPECT_EQ(FileDropTargetAttributes::WildcardToRegex("*.wav;*.aif"), R"(.*\.wav|.*\.aif)");
    EXPECT_EQ(FileDropTargetAttributes::WildcardToRegex("a?(1)[2]+$^/\\"), R"(a.\(1\)\[2\]\+\$\^\/\\)");
    // Parentheses of a file name are no group.
    const std::string named = mTree.WriteBytes("loop (2).wav", "RIFF");
    EXPECT_TRUE(Make(R"(wildcard="*loop (2).wav")")->isInterestedInFileDrag({named.c_str()}));
    EXPECT_FALSE(Make(R"(wildcard="*loop 2.wav")")->isInterestedInFileDrag({named.c_str()}));
}

TEST_F(FileDropTargetTest, FilterErrors)
{
    EXPECT_EQ(MakeError(R"(wildcard="*.wav" regex=".*")"), "filedroptarget: pattern and regex are mutually exclusive.");
    // The group is never closed. Searching backwards from position 0 makes this a test of the
    // prefix only; the text after it comes from the regex library, so just its presence is
    // checked.
    const std::string bad = MakeError(R"(regex="(wav")");
    EXPECT_EQ(bad.rfind("Bad regex in filedroptarget: \"(wav\" : ", 0), 0u) << bad;
    EXPECT_GT(bad.size(), std::string("Bad regex in filedroptarget: \"(wav\" : ").size()) << "the error's own text";
    EXPECT_EQ(MakeError(R"(accept-file="yes")").find("Invalid argument for attribute"), 0u);
    // The wildcard is valid here, so the colour is what fails.
    EXPECT_EQ(MakeError(R"(wildcard="*.wav" fg-color-drag="zz")"), "Attribute color malformed zz");
}

TEST_F(FileDropTargetTest, TheDragLookAndTheDropSignals)
{
    std::unique_ptr<FileDropTarget> target =
        Make(R"(accept-multiple="1" fg-color-drag="801abc9c" drag-text="Drop samples here")");
    target->mForegroundColour = juce::Colour(0x20ffffff);
    target->SetText("Samples");
    // Make has already run this step, but before the colour and text above were set. It runs again
    // so that the target knows the look it must return to.
    target->UpdateAfterChildrenLoading();

    // The three drop signals write to one list, so their order relative to each other is checked
    // too. The texts have their own list.
    std::vector<std::string> heard;
    std::vector<std::string> texts;
    const auto one = WatchSignal<void(const std::string&)>(
        *target, "FileDropped", [&](const std::string& path) { heard.push_back("one " + path); });
    const auto done = WatchSignal<void()>(*target, "FileDroppedVoid", [&] { heard.push_back("done"); });
    const auto all = WatchSignal<void(const std::string&)>(
        *target, "MultipleFilesDropped", [&](const std::string& paths) { heard.push_back("all " + paths); });
    const auto text = WatchSignal<void(const std::string&)>(*target, "TextChanged",
                                                            [&](const std::string& t) { texts.push_back(t); });
    ASSERT_TRUE(one.connected() && done.connected() && all.connected());

    // These files need not exist: enter and drop are called directly, without asking
    // isInterestedInFileDrag first.
    const juce::StringArray paths{"/a/1.wav", "/b/2.wav", "/c/3.wav"};
    target->fileDragEnter(paths, 5, 5);
    EXPECT_EQ(target->mForegroundColour, juce::Colour(0x801abc9c));
    EXPECT_EQ(target->GetText(), "Drop samples here");
    // Leaving without a drop brings back colour and text and sends none of the drop signals.
    target->fileDragExit(paths);
    EXPECT_EQ(target->mForegroundColour, juce::Colour(0x20ffffff));
    EXPECT_EQ(target->GetText(), "Samples");
    EXPECT_TRUE(heard.empty());

    target->fileDragEnter(paths, 5, 5);
    // No exit comes between enter and drop, so the drop itself has to restore the look. Then each
    // path is sent on its own, followed by the signal without arguments and last by all paths
    // joined with semicolons.
    target->filesDropped(paths, 5, 5);
    EXPECT_EQ(target->GetText(), "Samples") << "put back before the signals";
    EXPECT_EQ(heard, (std::vector<std::string>{"one /a/1.wav", "one /b/2.wav", "one /c/3.wav", "done",
                                               "all /a/1.wav;/b/2.wav;/c/3.wav"}));
    EXPECT_TRUE(text.connected());
    // Two hovers, each switching the text and putting it back, give four changes.
    EXPECT_EQ(texts, (std::vector<std::string>{"Drop samples here", "Samples", "Drop samples here", "Samples"}));
}

TEST_F(FileDropTargetTest, ASlotThatDeletesTheTargetEndsTheDrop)
{
    std::unique_ptr<FileDropTarget> target = Make(R"(accept-multiple="1")");
    int dropped = 0;
    // The slot destroys the target while it is still inside filesDropped. The target must notice
    // this after the signal returns and send nothing for the second path, hence a count of 1.
    const auto one = WatchSignal<void(const std::string&)>(*target, "FileDropped", [&](const std::string&) {
        ++dropped;
        target.reset();
    });
    // Taken before the call because the slot empties the smart pointer. It dangles once the call
    // returns and is not used again.
    FileDropTarget* raw = target.get();
    raw->filesDropped({"/a.wav", "/b.wav"}, 0, 0);
    EXPECT_EQ(dropped, 1);
}

} // namespace
