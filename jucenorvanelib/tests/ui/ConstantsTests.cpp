// Skin constants: resolution of texts, the "constants" element with its naming
// and conflict rules, the browser's counts, and constants chosen by a parameter.
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetVocabulary.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Reads "<constants>" + children + "</constants>" with a resetting read.
struct ConstantsRead {
    // Runs the read during construction and keeps both outcomes. The document is built in the
    // initialiser list because the body already needs its root node.
    explicit ConstantsRead(const std::string& children, TestUIBuilder& builder)
        : mXml("<constants>" + children + "</constants>")
    {
        // If the read throws, the assignment to mResult is skipped and it stays false. mError is
        // therefore what separates a read that threw from one that returned false.
        mError = ThrownMessage([&] { mResult = builder.BuildConstantsAndMacrosNode(mXml.Root(), true); });
    }
    XmlFromString mXml;
    bool mResult = false;
    std::string mError;
};

// One row of the table below. The rows use designated initialisers, which must follow the
// declaration order of these fields, and a field left out keeps its default: no exception, a true
// result and nothing further to check.
struct ConstantsCase {
    const char* mName = "";
    // Children of a constants element, or empty to resolve against mDirect.
    std::string mConstants = {};
    // Used as the table only when mConstants is empty; otherwise the table the builder has read
    // replaces it.
    TextConstants mDirect = {};
    // Must stay the same text as kReads, which the test body compares with to decide whether the
    // read went through.
    std::string mError = "<no exception>";
    // Pairs of an input text and what ResolveConstant must make of it with the final table.
    std::vector<std::pair<std::string, std::string>> mResolved = {};
    std::vector<std::pair<std::string, double>> mNumbers = {};
    // Names that must not be in the text table after the read, for instance one refused by a
    // conflict or one placed after the element that stopped the read.
    std::vector<std::string> mAbsentTexts = {};
    bool mResult = true;
    // When set, this text must be logged exactly once during the case; when empty, the log is not
    // looked at.
    std::string mLogged = {};
};

// What ThrownMessage gives back when the callable did not throw, so comparing with it asserts a
// successful read.
const std::string kReads = "<no exception>";

// Each row either reads a constants element into a new builder or supplies a text table directly,
// then checks the error, the resolved texts, the numbers and the log. Text and numeric constants
// live in separate tables, each with its own conflict check: S can be a text and a number at once,
// while D defined twice as a number conflicts with itself.
TEST(ConstantsTest, ResolutionNamingAndConflictRules)
{
    // A text equal to a name returns that value as it stands; other texts get one replacement pass
    // over the names, and a result that is itself a name is looked up once more. With K=A, A=7 and
    // M empty, KM passes A unchanged, becomes AM through K, then A through M, and the final lookup
    // gives 7. With Q=R and R=7, the value QR turns into RR and then 77, so S holds 77, while Q
    // keeps R because R was not yet defined when Q was read.
    const std::vector<ConstantsCase> cases = {
        {.mName = "names and occurrences",
         .mConstants = R"(<string name="COL" value="ff102030"/><string name="W" value="100"/>)",
         .mResolved = {{"COL", "ff102030"}, {"x_W_W", "x_100_100"}, {"none", "none"}}},
        {.mName = "a name inside an existing one",
         .mConstants = R"(<string name="COL" value="ff102030"/><string name="COLOR" value="1"/>)",
         .mError = "Conflict in constant names (one is a substring of the other): COLOR vs COL ",
         .mResolved = {{"COL", "ff102030"}},
         .mAbsentTexts = {"COLOR"}},
        // One pass in name order: B comes after A, before Z.
        {.mName = "single pass, later name",
         .mDirect = {{"A", "[B]"}, {"B", "7"}},
         .mResolved = {{"A+", "[7]+"}, {"A", "[B]"}}},
        {.mName = "single pass, earlier name", .mDirect = {{"Z", "[B]"}, {"B", "7"}}, .mResolved = {{"Z+", "[B]+"}}},
        // K, A, M in this order (K before A existed); K itself is a letter of the
        // block macro, so the table is given directly.
        {.mName = "exact hit and a result that is a name",
         .mDirect = {{"K", "A"}, {"A", "7"}, {"M", ""}},
         .mResolved = {{"K", "A"}, {"KM", "7"}, {"M", ""}}},
        {.mName = "a value resolved against the constants read so far",
         .mConstants = R"(<string name="Q" value="R"/><string name="R" value="7"/><string name="S" value="QR"/>)",
         .mResolved = {{"Q", "R"}, {"S", "77"}, {"QS", "777"}}},
        {.mName = "the search resumes after an inserted value", .mDirect = {{"A", "AA"}}, .mResolved = {{"xA", "xAA"}}},
        {.mName = "a numeric name against the built-in PW",
         .mConstants = R"(<double name="PWIDTH" value="1"/>)",
         .mError = "Conflict in constant names (one is a substring of the other): PWIDTH vs PW "},
        {.mName = "a name beginning with a digit",
         .mConstants = R"(<double name="2X" value="1"/>)",
         .mError = "Constants can't begin with a '-' or a number: 2X"},
        {.mName = "an empty name",
         .mConstants = R"(<string name="" value="1"/>)",
         .mError = "Constants can't begin with a '-' or a number: "},
        {.mName = "a name beginning with '-'",
         .mConstants = R"(<string name="-A" value="1"/>)",
         .mError = "Constants can't begin with a '-' or a number: -A"},
        {.mName = "no name", .mConstants = R"(<string value="1"/>)", .mError = "Attribute (name) required not defined"},
        {.mName = "no value",
         .mConstants = R"(<double name="D"/>)",
         .mError = "Attribute (value) required not defined"},
        {.mName = "IDX as text",
         .mConstants = R"(<string name="IDX" value="1"/>)",
         .mError = "Constant IDX conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {.mName = "B as text",
         .mConstants = R"(<string name="B" value="1"/>)",
         .mError = "Constant B conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {.mName = "BLOCK as text",
         .mConstants = R"(<string name="BLOCK" value="1"/>)",
         .mError = "Constant BLOCK conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {.mName = "a text containing the macro",
         .mConstants = R"(<string name="MY_BLOCK_IDX_2" value="1"/>)",
         .mError = "Constant MY_BLOCK_IDX_2 conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {.mName = "IDX and BLOCK as numbers",
         .mConstants = R"(<double name="IDX" value="3"/><double name="BLOCK" value="4"/>)",
         .mNumbers = {{"IDX", 3}, {"BLOCK", 4}}},
        // The built-ins PXB and PYB contain B: the numeric table refuses it by the
        // conflict rule, not by the macro rule.
        {.mName = "B as a number",
         .mConstants = R"(<double name="B" value="1"/>)",
         .mError = "Conflict in constant names (one is a substring of the other): B vs PXB "},
        {.mName = "a text and a number of one name",
         .mConstants = R"(<string name="S" value="t"/><double name="S" value="2"/>)",
         .mResolved = {{"S", "t"}},
         .mNumbers = {{"S", 2}}},
        {.mName = "ignore-if-exists keeps the first value",
         .mConstants = R"(<string name="S" value="1"/><string name="S" value="2" ignore-if-exists="1"/>
            <double name="D" value="1"/><double name="D" value="2" ignore-if-exists="1"/>)",
         .mResolved = {{"S", "1"}},
         .mNumbers = {{"D", 1}}},
        {.mName = "a redefinition without ignore-if-exists",
         .mConstants = R"(<double name="D" value="1"/><double name="D" value="2"/>)",
         .mError = "Conflict in constant names (one is a substring of the other): D vs D ",
         .mNumbers = {{"D", 1}}},
        {.mName = "ignore-if-exists other than 1",
         .mConstants = R"(<string name="S" value="1"/><string name="S" value="2" ignore-if-exists="true"/>)",
         .mError = "Conflict in constant names (one is a substring of the other): S vs S "},
        {.mName = "a double is read as atof reads it",
         .mConstants = R"(<double name="HALF" value="PW/2"/><double name="N" value="12.5kg"/>)",
         .mNumbers = {{"HALF", 0}, {"N", 12.5}}},
        {.mName = "a text value has the constants so far resolved",
         .mConstants = R"(<string name="COL" value="ff"/><string name="BG" value="COL_dark"/>)",
         .mResolved = {{"BG", "ff_dark"}}},
        {.mName = "another element stops the read",
         .mConstants = R"(<string name="S" value="x"/><int name="N" value="1"/><string name="T" value="y"/>)",
         .mResolved = {{"S", "x"}},
         .mAbsentTexts = {"N", "T"},
         .mResult = false,
         .mLogged = "[XML] Constants Node not existing int title = N"},
    };
    for (const ConstantsCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new builder for each case, so constants from one row can't conflict with those of the
        // next.
        TestUIBuilder builder;
        // Must exist before the read, or the message about an unknown element would be missed.
        LogCapture log;
        TextConstants constants = c.mDirect;
        if (!c.mConstants.empty()) {
            ConstantsRead read(c.mConstants, builder);
            EXPECT_EQ(read.mError, c.mError);
            // After a throw mResult only holds its default, so the return value is compared only
            // for reads that completed.
            if (read.mError == kReads) {
                EXPECT_EQ(read.mResult, c.mResult);
            }
            // Copied after failed reads as well, which lets a case check that constants read
            // before the error are kept, such as COL when COLOR is refused.
            constants = builder.GetContext().mConstants;
        }
        for (const auto& [text, resolved] : c.mResolved)
            EXPECT_EQ(ResolveConstant(text, constants), resolved) << text;
        for (const auto& [name, value] : c.mNumbers) {
            // Checked first because at() throws on a missing name. A failed ASSERT leaves the
            // whole test, so the remaining cases don't run.
            ASSERT_TRUE(builder.GetContext().mNumericConstants.count(name)) << name;
            EXPECT_EQ(builder.GetContext().mNumericConstants.at(name), value) << name;
        }
        for (const std::string& name : c.mAbsentTexts)
            EXPECT_FALSE(constants.count(name)) << name;
        if (!c.mLogged.empty()) {
            EXPECT_EQ(log.Count(c.mLogged), 1u) << log.All();
        }
    }
}

// The flag passed to the read decides whether the seven geometry names go back to zero. Constants
// defined by a skin survive either way, which is why reading the same document twice runs into its
// own names.
TEST(ConstantsTest, AResettingReadZeroesTheParentGeometryAndKeepsTheRest)
{
    TestUIBuilder builder;
    // A reference into the builder's context, so the later checks see what each read changed
    // without fetching the table again.
    auto& numbers = builder.GetContext().mNumericConstants;
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"}) {
        ASSERT_TRUE(numbers.count(name)) << name;
        // Any value other than zero would do: it makes a reset visible, and a read that leaves the
        // geometry alone can be told from one that clears it.
        numbers[name] = 5;
    }
    XmlFromString skin(R"(<constants><double name="GAP" value="4"/><string name="T" value="t"/></constants>)");
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(skin.Root(), false));
    EXPECT_EQ(numbers.at("PW"), 5) << "an included file's constants keep the parent geometry";
    // A null node defines nothing and still counts as success, so only the effect of the reset
    // remains to be seen.
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(nullptr, true));
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        EXPECT_EQ(numbers.at(name), 0) << name;
    EXPECT_EQ(numbers.at("GAP"), 4);
    EXPECT_EQ(builder.GetContext().mConstants.at("T"), "t");

    // The same document again meets its own constants, unless they say ignore-if-exists.
    EXPECT_EQ(ThrownMessage([&] { builder.BuildConstantsAndMacrosNode(skin.Root(), true); }),
              "Conflict in constant names (one is a substring of the other): GAP vs GAP ");
}

// The duration is logged even when there is no element to read. Only the shape of the record is
// checked, since the time itself differs from run to run.
TEST(ConstantsTest, ReadingLogsItsDuration)
{
    TestUIBuilder builder;
    LogCapture log;
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(nullptr, true));
    const std::vector<std::string> records = log.Messages("BuildConstants  : ");
    // Fatal, because the next lines index the first record and an empty list has none.
    ASSERT_EQ(records.size(), 1u) << log.All();
    EXPECT_EQ(records[0].substr(records[0].size() - 3), " ms");
    EXPECT_NE(records[0].find('.'), std::string::npos) << "six decimals, as %f writes them";
}

// The total starts at 1 for product 0, and each distinct key then adds its own number of
// variations.
TEST(CountVariationsTest, ProductTableAndDuplicates)
{
    // Product 0 counts once; 6, 16, 17 and 28 are offered with their variations,
    // 29 has a list but is not offered as variations, 1 has no entry.
    EXPECT_EQ(CountVariations({}), 1);
    // 1 for product 0, 1 for key 1 without an entry, 3 for key 6 and 2 for key 17, which makes 7.
    EXPECT_EQ(CountVariations({"1", "6", "17"}), 1 + 1 + 3 + 2);
    // 1 for product 0, 2 each for 16 and 28, and 1 for 29, which makes 6. The second 29 and the
    // explicit 0 add nothing.
    EXPECT_EQ(CountVariations({"16", "28", "29", "29", "0"}), 1 + 2 + 2 + 1);
    // Keys must be numeric text. A word raises invalid_argument, and a number too large for a
    // 32-bit integer raises out_of_range, so neither is quietly skipped.
    EXPECT_THROW(CountVariations({"piano"}), std::invalid_argument);
    EXPECT_THROW(CountVariations({"99999999999"}), std::out_of_range);
}

// Gives each test a preset manager that owns a real browser controller with three configured
// instrument keys, backed by a database file in a folder of its own.
class BrowserCountsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the running test, so tests of this fixture don't share a
        // database.
        const std::filesystem::path folder =
            std::filesystem::path(PV_TEST_BINARY_DIR) / "uitests" / (std::string(info->name()) + "_presets");
        // Removes what an earlier run left, so the controller starts without an old database; the
        // folder must then be created again before the file can be opened in it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SPresetBrowserControllerOptions options;
        // Replaces the update steps with an empty function, so none of them run in this test.
        options.mUpdateSteps = [](PresetBrowserController&) {};
        auto browser = std::make_unique<PresetBrowserController>((folder / "db.db3").string(), nullptr,
                                                                 std::vector<std::string>(), options);
        browser->SetConfiguredInstrumentKeys({"1", "6", "17"});
        // The raw pointer has to be taken before the move, since the unique_ptr is null
        // afterwards. The manager is the owner from then on.
        mBrowser = browser.get();
        mManager.SetPresetBrowserController(std::move(browser));
    }

    IPresetManager mManager;
    // Not owned; it lets a test change the keys after the controller has been handed to the
    // manager.
    PresetBrowserController* mBrowser = nullptr;
};

// The counts are written by the first resetting read of a builder for slot 0 whose manager has a
// browser. Each of these conditions is checked in turn, together with the rule that later reads
// leave the counts alone.
TEST_F(BrowserCountsTest, DefinedOnceForSlotZeroOnly)
{
    TestUIBuilder builder(0, &mManager);
    const auto& numbers = builder.GetContext().mNumericConstants;
    EXPECT_FALSE(numbers.count("INSTRUMENTS_NB")) << "defined by the first resetting read";
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(nullptr, true));
    // Three keys give 4, one more than the configured keys, in line with product 0 being counted
    // in the variations.
    EXPECT_EQ(numbers.at("INSTRUMENTS_NB"), 4);
    EXPECT_EQ(numbers.at("VARIATIONS_NB"), CountVariations({"1", "6", "17"}));

    // The longer key list would give other counts, so unchanged numbers after the second read show
    // that the first definition holds.
    mBrowser->SetConfiguredInstrumentKeys({"1", "2", "6", "17", "28"});
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(nullptr, true));
    EXPECT_EQ(numbers.at("INSTRUMENTS_NB"), 4) << "never overwritten";
    EXPECT_EQ(numbers.at("VARIATIONS_NB"), 7);

    // Skins read them like any numeric constant; a name inside them conflicts.
    XmlFromString skin(R"(<constants><double name="NB" value="1"/></constants>)");
    // NB is part of both count names; the message names INSTRUMENTS_NB, which comes first in name
    // order.
    EXPECT_EQ(ThrownMessage([&] { builder.BuildConstantsAndMacrosNode(skin.Root(), true); }),
              "Conflict in constant names (one is a substring of the other): NB vs INSTRUMENTS_NB ");

    // Other slots read successfully but get neither name, even though they share the manager that
    // has a browser.
    for (int32_t slot : {1, 2}) {
        TestUIBuilder instrument(slot, &mManager);
        ASSERT_TRUE(instrument.BuildConstantsAndMacrosNode(nullptr, true));
        EXPECT_FALSE(instrument.GetContext().mNumericConstants.count("INSTRUMENTS_NB")) << slot;
        EXPECT_FALSE(instrument.GetContext().mNumericConstants.count("VARIATIONS_NB")) << slot;
    }
    // Without a browser controller the read must still succeed and simply leave the counts
    // undefined.
    IPresetManager withoutBrowser;
    TestUIBuilder bare(0, &withoutBrowser);
    ASSERT_TRUE(bare.BuildConstantsAndMacrosNode(nullptr, true));
    EXPECT_FALSE(bare.GetContext().mNumericConstants.count("INSTRUMENTS_NB"));
}

// Supplies three discrete parameters, so constants can be chosen by a parameter's current value
// instead of a fixed text.
class ParameterConstantsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A normalised value picks an item: 0.5 on these four selects index 2, Blue. For Size, 1.0
        // selects the last of two items.
        mBuilder.mParameters[5] = {"Theme", 0.5f, 0.0, {"Dark", "Light", "Blue", "Red"}};
        mBuilder.mParameters[7] = {"Size", 1.0f, 0.0, {"90%", "100%"}};
        mBuilder.mParameters[9] = {"Skin", 0.0f, 0.0, {"vintage", "modern"}};
    }

    // Returns the thrown message, or kReads when the read went through; the boolean result of the
    // read is not passed on. The document stays in mXml until the next call replaces it.
    std::string Read(const std::string& children, bool reset = true)
    {
        mXml = std::make_unique<XmlFromString>("<constants>" + children + "</constants>");
        return ThrownMessage([&] { mBuilder.BuildConstantsAndMacrosNode(mXml->Root(), reset); });
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

// The children are matched to the parameter's items by position, whatever their tags are called:
// at index 2 the text macro takes 333 from the third child.
TEST_F(ParameterConstantsTest, AMacroTakesTheValueAtTheParameterIndex)
{
    // Goes with the false passed for reset below. A resetting read would set PW to 0, and PW+20
    // would give 20 instead of 120.
    mBuilder.GetContext().mNumericConstants["PW"] = 100;
    EXPECT_EQ(
        Read(R"(<string name="THEME_COL" param="Theme"><a val="111"/><b val="222"/><c val="333"/><d val="4"/></string>
                      <double name="THEME_W" param="Theme"><v val="1"/><v val="2"/><v val="PW+20"/><v val="4"/></double>)",
             false),
        kReads);
    EXPECT_EQ(mBuilder.GetContext().mConstants.at("THEME_COL"), "333");
    EXPECT_EQ(mBuilder.GetContext().mNumericConstants.at("THEME_W"), 120) << "a double's val is an expression";
    // One controller is created per macro element, both times for parameter 5.
    EXPECT_EQ(mBuilder.mCreatedIds, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(mBuilder.mLiveControllers, 0) << "the macro's controllers are deleted";

    // Read once: the constant does not follow the parameter.
    mBuilder.mParameters[5].mValue = 0.0f;
    EXPECT_EQ(mBuilder.GetContext().mConstants.at("THEME_COL"), "333");
}

// A macro needs one child per discrete value, and each child needs its val. In the second case
// index 2 is the selected one, yet the missing val at index 1 is still an error.
TEST_F(ParameterConstantsTest, MacroErrors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<string name="T" param="Theme"><v val="1"/><v val="2"/><v val="3"/></string>)",
         "Number of values node of constant T doesn't match with nb of discrete values of param Theme : 3 vs 4 "},
        {R"(<double name="D" param="Theme"><v val="1"/><v/><v val="3"/><v val="4"/></double>)",
         "Attribute (val) required not defined"},
    };
    for (const auto& [children, message] : cases) {
        SCOPED_TRACE(children);
        EXPECT_EQ(Read(children), message);
        // The controller made for the macro must be released when the read ends in an exception
        // too.
        EXPECT_EQ(mBuilder.mLiveControllers, 0);
    }
}

// These two names set the context's current skin and size instead of entering the text table. The
// skin can come from a value or a parameter, while the size accepts only a parameter, whose
// controller the builder keeps.
TEST_F(ParameterConstantsTest, SkinAndSizeAreNeverTextConstants)
{
    LogCapture log;
    // COL is defined first on purpose: an ordinary text constant would resolve COL_dark to
    // ff_dark, but the skin name is taken unresolved.
    EXPECT_EQ(Read(R"(<string name="COL" value="ff"/><string name="__SKIN__" value="COL_dark"/>)"), kReads);
    EXPECT_EQ(mBuilder.GetContext().mCurrentSkin, "COL_dark") << "the raw text";
    EXPECT_EQ(log.Count("[XML] Set Current skin to COL_dark"), 1u);
    EXPECT_FALSE(mBuilder.GetContext().mConstants.count("__SKIN__"));

    // Taken from the parameter's value text; a later one takes effect again.
    mBuilder.mParameters[9].mValue = 0.75f;
    // ignore-if-exists has no effect here, because the name never enters the text table and so
    // never counts as existing. The value 0.75 on two items selects the second, modern.
    EXPECT_EQ(Read(R"(<string name="__SKIN__" param="Skin" ignore-if-exists="1"/>)"), kReads);
    EXPECT_EQ(mBuilder.GetContext().mCurrentSkin, "modern");

    // -1 stands for no size parameter chosen yet.
    EXPECT_EQ(mBuilder.GetContext().mSizeParamId, -1);
    EXPECT_EQ(Read(R"(<string name="__SIZE__" param="Size"/>)"), kReads);
    EXPECT_EQ(mBuilder.GetContext().mSizeParamId, 7);
    EXPECT_EQ(mBuilder.GetContext().mCurrentSize, "100%");
    ASSERT_NE(mBuilder.GetSizeParamController(), nullptr);
    EXPECT_EQ(mBuilder.GetSizeParamController()->GetId(), 7);
    EXPECT_FALSE(mBuilder.GetContext().mConstants.count("__SIZE__"));
    EXPECT_EQ(mBuilder.mLiveControllers, 1) << "the builder keeps the size parameter's controller";

    // A later skin naming another size parameter moves the kept controller to it.
    mBuilder.mParameters[11] = {"Zoom", 0.0f, 0.0, {"small", "large"}};
    EXPECT_EQ(Read(R"(<string name="__SIZE__" param="Zoom"/>)"), kReads);
    EXPECT_EQ(mBuilder.GetContext().mSizeParamId, 11);
    EXPECT_EQ(mBuilder.GetContext().mCurrentSize, "small");
    EXPECT_EQ(mBuilder.GetSizeParamController()->GetId(), 11);
    // Still one: the change to Zoom must not leave a second controller behind.
    EXPECT_EQ(mBuilder.mLiveControllers, 1);

    // A fixed value is refused even though 100% is one of the Size items, because the size has to
    // be tied to a parameter.
    EXPECT_EQ(Read(R"(<string name="__SIZE__" value="100%"/>)"), "No parameter passed to component: __SIZE__");
}

} // namespace
