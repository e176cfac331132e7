// Algorithm files and the selector: the parse rules (ids, lines joined
// without their breaks, the matrix bits, ids outside the matrix), the list
// order (factory first, byte order, exact extension), the build failure
// without a factory algorithm, failed loads that leave the data parameter
// alone, previous and next in list and parameter mode, the algorithm-number
// parameter, and the menu through the scripted presenter.
#include "OperonSkinFixture.h"

#include "AlgorithmSelector.h"
#include "ScriptedPresenter.h"

#include "widgets/Button.h"

#include <filesystem>

namespace {

using namespace Norvane::Test;
using Norvane::Operon::AlgorithmEntry;
using Norvane::Operon::AlgorithmFileResult;
using Norvane::Operon::AlgorithmMatrix;
using Norvane::Operon::AlgorithmSelector;
using Norvane::Operon::ReadAlgorithmFile;
using Status = AlgorithmFileResult::Status;

constexpr int32_t kNumber = 1;
constexpr int32_t kData = 2;

std::string Algorithm(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<rootnode>\n" + body + "\n</rootnode>\n";
}

// Carriers 1 and 3, 2 on 1, 4 on 3, 5 on 4, 6 on 5, 6 on itself.
const char* const kWorkedExample = R"(<dest id="0"><src id="1"/><src id="3"/></dest>
<dest id="1"><src id="2"/></dest>
<dest id="3"><src id="4"/></dest>
<dest id="4"><src id="5"/></dest>
<dest id="5"><src id="6"/></dest>
<dest id="6"><src id="6"/></dest>)";

// Each case goes through a real file, and the message is compared by fragment. The two paths
// checked after the loop need no file text, since neither is a regular file.
TEST(AlgorithmFile, ParseRules)
{
    SkinFolder folder;
    struct Case {
        const char* mName;
        std::string mText;
        Status mStatus;
        // A link is bit dest * 6 + src - 1, lowest bit first: source 3 into destination 0 is bit
        // 2, written {0x04}. Rows that fail expect {}.
        AlgorithmMatrix mMatrix;
        // Text the message must contain; an empty string skips the comparison and does not demand
        // an empty message.
        const char* mMessage;
    };
    // The worked example by hand: 1 and 3 into 0 are bits 0 and 2, 2 into 1 is bit 7, together
    // 0x85. 4 into 3 is bit 21, 0x20 in byte 2; 5 into 4 is bit 28, 0x10 in byte 3; 6 into 5 is
    // bit 35, 0x08 in byte 4; 6 into itself is bit 41, 0x02 in byte 5.
    const Case cases[] = {
        {"worked example", Algorithm(kWorkedExample), Status::kOk, {0x85, 0x00, 0x20, 0x10, 0x08, 0x02}, ""},
        {"leading space", Algorithm(R"(<dest id=" 0"><src id=" 3"/></dest>)"), Status::kOk, {0x04}, ""},
        {"sign", Algorithm(R"(<dest id="+0"><src id="+3"/></dest>)"), Status::kOk, {0x04}, ""},
        {"letters after the digits", Algorithm(R"(<dest id="0x"><src id="3abc"/></dest>)"), Status::kOk, {0x04}, ""},
        {"letters only", Algorithm(R"(<dest id="0"><src id="abc"/></dest>)"), Status::kError, {}, "stoi"},
        {"missing id", Algorithm(R"(<dest id="0"><src/></dest>)"), Status::kMissingId, {}, ""},
        {"break after an attribute value",
         "<rootnode><dest id=\"0\">\n<src id=\"2\"/></dest></rootnode>",
         Status::kOk,
         {0x02},
         ""},
        // The break is removed, not replaced: "dest" and "id" become one name,
        // an element that is no "dest".
        {"break inside a tag", "<rootnode><dest\nid=\"0\"><src id=\"1\"/></dest></rootnode>", Status::kOk, {}, ""},
        {"space before the break",
         "<rootnode><dest \nid=\"0\"><src id=\"1\"/></dest></rootnode>",
         Status::kOk,
         {0x01},
         ""},
        {"other elements ignored",
         Algorithm(R"(<note/><dest id="0" x="1"><src id="2"/><src id="2"/></dest>)"),
         Status::kOk,
         {0x02},
         ""},
        {"dest outside the matrix",
         Algorithm(R"(<dest id="7"><src id="1"/></dest>)"),
         Status::kError,
         {},
         "dest id 7 outside 0..6"},
        {"src outside the matrix",
         Algorithm(R"(<dest id="1"><src id="0"/></dest>)"),
         Status::kError,
         {},
         "src id 0 outside 1..6"},
        {"negative dest",
         Algorithm(R"(<dest id="-1"><src id="1"/></dest>)"),
         Status::kError,
         {},
         "dest id -1 outside 0..6"},
        {"beyond 32 bits", Algorithm(R"(<dest id="0"><src id="99999999999"/></dest>)"), Status::kError, {}, "stoi"},
        {"bad XML", "<rootnode><dest id=\"0\"></rootnode>", Status::kError, {}, ""},
        {"no rootnode", "<other/>", Status::kNoRoot, {}, ""},
        {"empty", "", Status::kNoRoot, {}, ""},
        {"too large", Algorithm(std::string(70000, ' ')), Status::kError, {}, "more than 65536"},
    };
    // Gives every case its own file name, so a case cannot read text left by the one before it.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const AlgorithmFileResult result =
            ReadAlgorithmFile(folder.Write("case" + std::to_string(n++) + ".alg", c.mText));
        EXPECT_EQ(result.mStatus, c.mStatus);
        EXPECT_EQ(result.mMatrix, c.mMatrix);
        if (*c.mMessage) {
            EXPECT_NE(result.mMessage.find(c.mMessage), std::string::npos) << result.mMessage;
        }
        // The words for malformed XML are not pinned down; it is enough that the reader hands some
        // text on, since the selector appends it to its log line.
        if (std::string(c.mName) == "bad XML") {
            EXPECT_FALSE(result.mMessage.empty());
        }
    }
    EXPECT_EQ(ReadAlgorithmFile(folder.Path("missing.alg")).mStatus, Status::kNotAFile);
    EXPECT_EQ(ReadAlgorithmFile(folder.Root()).mStatus, Status::kNotAFile);
}

class AlgorithmSelectorTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParameters(3);
    }
    void AddParameters(int algorithms)
    {
        std::vector<std::string> items;
        for (int i = 0; i < algorithms; ++i)
            items.push_back("A" + std::to_string(i + 1));
        mBuilder->AddDiscrete(kNumber, "AlgNum", items);
        // Seven destinations times six sources make 42 bits, which fill 5 bytes and 2 bits of the
        // sixth.
        mBuilder->AddData(kData, "AlgData", 6);
    }
    // Factory files named after the list, each with its number's carrier.
    std::string Factory(const std::vector<std::string>& names, const std::string& root = "res/")
    {
        // The carrier follows the position in the list, not the name: for 1, 10, 2 the file 10
        // gets carrier 2. From the seventh name on the carriers repeat.
        for (size_t i = 0; i < names.size(); ++i)
            mFolder.Write(root + "algorithms/Factory/" + names[i] + ".alg", Carrier(static_cast<int>(i % 6) + 1));
        return mFolder.Path(root);
    }
    // A link into destination 0 lands in bit op - 1 of the first byte, so ops 1 to 6 give 0x01,
    // 0x02, 0x04, 0x08, 0x10 and 0x20.
    static std::string Carrier(int op)
    {
        return Algorithm("<dest id=\"0\"><src id=\"" + std::to_string(op) + "\"/></dest>");
    }
    // The number parameter comes first, the data parameter second. The button titles start with
    // the selector's title, which Click relies on. Leaving out the list button puts the selector
    // into parameter mode.
    static std::string SelectorSkin(bool listButton = true)
    {
        return R"(<algorithm-selector title="Sel" x="10" y="10" w="320" h="52">)" + Params({"AlgNum", "AlgData"}) +
               R"(<button title="Sel Previous Button" x="0" y="0" w="40" h="52"/>)" +
               (listButton ? R"(<button title="Sel List Button" x="40" y="0" w="240" h="52"/>)" : "") +
               R"(<button title="Sel Next Button" x="280" y="0" w="40" h="52"/></algorithm-selector>)";
    }
    AlgorithmSelector* Selector() { return Component<AlgorithmSelector>("Sel"); }
    // Calls the selector's handler directly with the button as its source, so no listener is
    // involved. A missing button ends this helper but not the test that called it.
    void Click(const std::string& button)
    {
        auto* b = Component<Norvane::JuceNorvaneLib::Button>("Sel " + button + " Button");
        ASSERT_NE(b, nullptr);
        Selector()->onSmartComponentClicked(b, MakeMouseEvent(*b, {5, 5}));
    }
    uint8_t CarrierByte() { return mBuilder->Find(kData)->mData.at(0); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const AlgorithmEntry& entry : Selector()->GetEntries())
            names.push_back(entry.mName + (entry.mUser ? " (user)" : ""));
        return names;
    }
};

TEST_F(AlgorithmSelectorTest, TheListIsFactoryFirstInByteOrderWithTheExactExtension)
{
    // The folder has to be in place before Build, which already reads the factory list.
    ScopedResourcesFolder resources(Factory({"1", "10", "2"}));
    ASSERT_TRUE(Build(SelectorSkin())) << mBuilder->GetErrorText();
    AlgorithmSelector* selector = Selector();
    // Building lists the files but loads none: the index is -1 and the name empty until a load
    // succeeds.
    EXPECT_EQ(selector->GetCurrentIndex(), -1);
    EXPECT_EQ(selector->GetCurrentName(), "");
    EXPECT_EQ(selector->GetFactoryFolder(), mFolder.Path("res/algorithms/Factory"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "10", "2"}));

    // Three things that must stay out of the list: an extension in capitals, another extension,
    // and a folder whose name ends in .alg.
    mFolder.Write("res/algorithms/Factory/Upper.ALG", Carrier(1));
    mFolder.Write("res/algorithms/Factory/notes.txt", "");
    std::filesystem::create_directories(mFolder.Path("res/algorithms/Factory/folder.alg"));
    // Written in reverse order and with a name the factory also has, so the result shows that each
    // folder is sorted by itself and that equal names do not replace each other.
    mFolder.Write("user/2.alg", Carrier(5));
    mFolder.Write("user/0.alg", Carrier(6));
    selector->SetAlgorithmFolders(mFolder.Path("res/algorithms/Factory"), mFolder.Path("user"));
    ASSERT_TRUE(selector->ReloadAlgorithmList());
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "10", "2", "0 (user)", "2 (user)"}));

    // The value index picks the position: index 1 is the file named 10.
    mBuilder->SetValue(0, kNumber, 0.4f);
    // Of three items, 0.4 gives index 1. Had the names been sorted as numbers, that position would
    // hold 2 and not 10.
    EXPECT_EQ(selector->GetCurrentName(), "10");
    EXPECT_EQ(selector->GetCurrentIndex(), 1);
    EXPECT_EQ(CarrierByte(), 0x02);
    EXPECT_EQ(Component<Norvane::JuceNorvaneLib::Button>("Sel List Button")->GetText(), "10");
    // The user's "2" is read from the user folder.
    selector->LoadAlgorithm(selector->GetEntries()[4], 4);
    // Carrier 5 is bit 4, 0x10; the factory's 2 has carrier 3 and would have given 0x04.
    EXPECT_EQ(CarrierByte(), 0x10);
}

TEST_F(AlgorithmSelectorTest, WithoutAFactoryAlgorithmTheScreenFailsToBuild)
{
    struct Case {
        const char* mName;
        std::function<std::string()> mMakeRoot;
    };
    // The comma operator writes the file first and then yields the root path. The second case
    // shows that a user algorithm does not make up for a missing factory one.
    const Case cases[] = {
        {"no algorithm folder", [this] { return mFolder.Write("a/readme.txt", ""), mFolder.Path("a/"); }},
        {"no factory folder",
         [this] { return mFolder.Write("b/algorithms/User/1.alg", Carrier(1)), mFolder.Path("b/"); }},
        {"no factory file",
         [this] { return mFolder.Write("c/algorithms/Factory/1.txt", Carrier(1)), mFolder.Path("c/"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Reset();
        AddParameters(3);
        ScopedResourcesFolder resources(c.mMakeRoot());
        EXPECT_FALSE(Build(SelectorSkin()));
        EXPECT_NE(mBuilder->GetErrorText().find("Failed to load algorithm"), std::string::npos)
            << mBuilder->GetErrorText();
    }
    Reset();
    AddParameters(3);
    EXPECT_FALSE(Build(R"(<algorithm-selector title="Sel" x="0" y="0" w="300" h="52" param="AlgNum"/>)"));
    EXPECT_NE(mBuilder->GetErrorText().find("needs the algorithm number and data parameters"), std::string::npos)
        << mBuilder->GetErrorText();
}

TEST_F(AlgorithmSelectorTest, AFailedLoadLeavesTheDataParameterAlone)
{
    ScopedResourcesFolder resources(Factory({"1", "2", "3", "4", "5"}));
    ASSERT_TRUE(Build(SelectorSkin())) << mBuilder->GetErrorText();
    AlgorithmSelector* selector = Selector();
    // One good load from the list as built. The count of exactly one also shows that Build itself
    // wrote no data.
    selector->LoadAlgorithm(selector->GetEntries()[1], 1);
    ASSERT_EQ(DataWrites(), 1u);
    const std::string factory = mFolder.Path("res/algorithms/Factory/");
    mFolder.Write("res/algorithms/Factory/2.alg", "<rootnode><dest id=\"0\"></rootnode>");
    mFolder.Write("res/algorithms/Factory/3.alg", Algorithm(R"(<dest id="9"><src id="1"/></dest>)"));
    mFolder.Write("res/algorithms/Factory/4.alg", Algorithm(R"(<dest><src id="1"/></dest>)"));
    mFolder.Write("res/algorithms/Factory/5.alg", "<other/>");
    struct Case {
        AlgorithmEntry mEntry;
        // True where the load ends in a parse error, which resets name and index. A missing id, a
        // missing root and the user entry leave the previous algorithm showing.
        bool mClearsName;
        // The error record; empty: nothing logged.
        std::string mLog;
    };
    const std::string parse =
        "[ Norvane::Operon::AlgorithmSelector::LoadAlgorithm ] [XML] Error on parse algorithm file ";
    // For 2 the record is checked up to the separator, as the parser's own words are not fixed.
    // The last row asks for 1 as a user entry although this test sets no user folder; the factory
    // file of that name must not be loaded in its place.
    const Case cases[] = {
        {{"missing", false}, true, parse + factory + "missing.alg\n"},
        {{"2", false}, true, parse + factory + "2.alg : "},
        {{"3", false}, true, parse + factory + "3.alg : dest id 9 outside 0..6"},
        {{"4", false}, false, ""},
        {{"5", false}, false, " Error on opening XML file : algorithm = " + factory + "5.alg"},
        {{"1", true}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mEntry.mName);
        // Puts name, index and byte back to those of file 1, since the case before may have
        // cleared the name. It comes before the count and the log capture, so this good load
        // enters neither.
        selector->LoadAlgorithm(selector->GetEntries()[0], 0);
        const size_t writes = DataWrites();
        LogCapture log;
        // Index 3 differs from the loaded 0, so a failed load that took over the index would show.
        selector->LoadAlgorithm(c.mEntry, 3);
        if (c.mLog.empty()) {
            EXPECT_EQ(log.Count("AlgorithmSelector::LoadAlgorithm"), 0u) << log.All();
        } else {
            EXPECT_TRUE(log.Contains(c.mLog)) << log.All();
        }
        EXPECT_EQ(DataWrites(), writes);
        EXPECT_EQ(CarrierByte(), 0x01);
        EXPECT_EQ(selector->GetCurrentName(), c.mClearsName ? "" : "1");
        EXPECT_EQ(selector->GetCurrentIndex(), c.mClearsName ? -1 : 0);
    }
}

TEST_F(AlgorithmSelectorTest, PreviousAndNextWrapInListMode)
{
    ScopedResourcesFolder resources(Factory({"a", "b", "c"}));
    ASSERT_TRUE(Build(SelectorSkin())) << mBuilder->GetErrorText();
    AlgorithmSelector* selector = Selector();
    // Click bypasses the listeners, so their registration on the three buttons is checked here.
    for (const char* button : {"Previous", "List", "Next"})
        EXPECT_TRUE(mBuilder->FindComponent(std::string("Sel ") + button + " Button")->HasListener(selector));
    // From -1 the next position is 0. Previous then wraps from 0 to 2, file c with carrier 3 and
    // byte 0x04, and Next wraps from 2 back to 0.
    Click("Next");
    EXPECT_EQ(selector->GetCurrentIndex(), 0);
    EXPECT_EQ(CarrierByte(), 0x01);
    Click("Previous");
    EXPECT_EQ(selector->GetCurrentIndex(), 2);
    EXPECT_EQ(CarrierByte(), 0x04);
    Click("Next");
    EXPECT_EQ(selector->GetCurrentIndex(), 0);
    // A file added outside the program is seen at the next click.
    mFolder.Write("res/algorithms/Factory/d.alg", Carrier(6));
    // With d read in, the list has four entries and going back from 0 reaches position 3. A stale
    // list of three would have ended at c.
    Click("Previous");
    EXPECT_EQ(selector->GetCurrentName(), "d");
    EXPECT_EQ(CarrierByte(), 0x20);
    // List mode never writes the number parameter.
    for (const FakeEdit& edit : mBuilder->mEdits)
        EXPECT_NE(edit.mParamId, kNumber);
}

TEST_F(AlgorithmSelectorTest, ParameterModeStepsTheNumberParameter)
{
    ScopedResourcesFolder resources(Factory({"a", "b", "c"}));
    ASSERT_TRUE(Build(SelectorSkin(false))) << mBuilder->GetErrorText();
    // (a + 1) mod b / b and (a + b - 1) mod b / b, each loading its algorithm.
    const struct {
        const char* mButton;
        float mValue;
        uint8_t mCarrier;
    } steps[] = {{"Next", 1.0f / 3.0f, 0x02},
                 {"Next", 2.0f / 3.0f, 0x04},
                 {"Next", 0.0f, 0x01},
                 {"Previous", 2.0f / 3.0f, 0x04},
                 {"Previous", 1.0f / 3.0f, 0x02}};
    // With b = 3 and a start at index 0, Next gives 1/3, 2/3 and then 3 mod 3, that is 0; Previous
    // gives (0 + 2) mod 3 / 3 = 2/3. The steps build on each other, so their order matters.
    for (const auto& step : steps) {
        Click(step.mButton);
        EXPECT_FLOAT_EQ(Value(kNumber), step.mValue) << step.mButton;
        EXPECT_EQ(CarrierByte(), step.mCarrier) << step.mButton;
        EXPECT_TRUE(mBuilder->mEdits.back().mKind == FakeEdit::kSetData || mBuilder->mEdits.back().mFlag);
    }
}

TEST_F(AlgorithmSelectorTest, AMenuChoiceLoadsItsEntryAndSaveAsOrDismissalLoadNothing)
{
    ScopedResourcesFolder resources(Factory({"a", "b", "c"}));
    ASSERT_TRUE(Build(SelectorSkin())) << mBuilder->GetErrorText();
    ScriptedPresenter presenter;
    AlgorithmSelector* selector = Selector();

    Click("List");
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    const juce::PopupMenu& menu = presenter.mMenus.back();
    std::vector<std::string> texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.push_back(it.getItem().isSeparator ? "---" : it.getItem().text.toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "---", "Save As"}));
    // Answers count from 1 because 0 stands for a dismissed menu, so 2 is b and 3 is c.
    ASSERT_TRUE(presenter.AnswerMenu(2));
    EXPECT_EQ(selector->GetCurrentName(), "b");
    EXPECT_EQ(CarrierByte(), 0x02);

    const size_t writes = DataWrites();
    // 0 dismisses the menu; 4 is Save As, the number right after the three entries, as the
    // separator takes none.
    for (int answer : {0, 4}) {
        presenter.QueueMenuAnswer(answer);
        Click("List");
        EXPECT_EQ(DataWrites(), writes) << answer;
        EXPECT_EQ(selector->GetCurrentName(), "b");
    }
    // An entry removed while the menu is open loads nothing.
    Click("List");
    // The menu was built with c at position 3, so the answer still names it while its file is
    // gone; the unchanged count shows that no neighbour was loaded instead.
    std::filesystem::remove(mFolder.Path("res/algorithms/Factory/c.alg"));
    ASSERT_TRUE(presenter.AnswerMenu(3));
    EXPECT_EQ(DataWrites(), writes);
}

} // namespace
