// The parameter copier over the fake parameter layer: which groups a copy
// takes and the signals it fires, where a paste writes for each position and
// mode, default values with reset, data parameters and their size limit,
// and the element's checks.
#include "LogCapture.h"
#include "UITestKit.h"

#include "actions/ParamCopier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kGroups = 4;
constexpr int32_t kPerGroup = 5;
// Group g holds the ids from 100 + 5 * g on, so the four groups fill 100 to 119 without gaps. The
// selectors use 10 to 13.
constexpr int32_t kFirst = 100;
constexpr int32_t kPosition = 20;

// Sig must be named by the caller, because any_cast needs the exact function type stored in the
// slot. A failed ASSERT leaves this helper but not the test that called it.
template <typename Sig, typename... A> void CallSlot(Slots& slots, const std::string& name, A... args)
{
    TypedEntry entry;
    ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.mContent)(args...);
}

class CopierTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Each parameter gets a value of its own, 0.1 * g + 0.01 * j, so a pasted value tells
        // which group it came from. The highest is 0.34, so the default of 0.5 can't be mistaken
        // for one of them.
        for (int32_t g = 0; g < kGroups; ++g) {
            mBuilder.AddContinuous(10 + g, "Sel" + std::to_string(g), 0.0f);
            for (int32_t j = 0; j < kPerGroup; ++j)
                mBuilder.AddContinuous(ParamOf(g, j), "G" + std::to_string(g) + "P" + std::to_string(j),
                                       0.1f * static_cast<float>(g) + 0.01f * static_cast<float>(j), 0.5);
        }
        // Item 0 names no group and items 1 to 4 stand for one group each, so a position is one
        // higher than the group index.
        mBuilder.AddDiscrete(kPosition, "Pos", {"None", "1", "2", "3", "4"}, 0.0f);
    }
    static int32_t ParamOf(int32_t group, int32_t j) { return kFirst + group * kPerGroup + j; }
    float Value(int32_t group, int32_t j) { return mBuilder.Find(ParamOf(group, j))->mValue; }

    // The order of the children matters: the selectors, the first and the last parameter of the
    // first group, then the position. From G0P0 at 100 to G0P4 at 104 the copier derives five
    // parameters per group.
    std::string Element(const std::string& options, int32_t selectors = kGroups, const std::string& last = "G0P4")
    {
        std::string text = "<param_copier selectors_count=\"" + std::to_string(selectors) + "\" " + options + ">";
        for (int32_t g = 0; g < selectors; ++g)
            text += "<multiple_params param=\"Sel" + std::to_string(g % kGroups) + "\"/>";
        return text + "<multiple_params param=\"G0P0\"/><multiple_params param=\"" + last +
               "\"/><multiple_params param=\"Pos\"/></param_copier>";
    }
    ParamCopier& Make(const std::string& options = "")
    {
        mXml = std::make_unique<XmlFromString>(Element(options));
        mCopier.reset(ParamCopier::Create(mXml->Root(), "copier", mBuilder.GetContext()));
        // The four signals write into one list, so the tests can check their order relative to
        // each other.
        Connect<void(int)>("CopySignal", [this](int g) { mSignals.push_back("copy" + std::to_string(g)); });
        Connect<void(int)>("PasteSignal", [this](int g) { mSignals.push_back("paste" + std::to_string(g)); });
        Connect<void()>("CopySignalVoid", [this] { mSignals.push_back("copied"); });
        Connect<void()>("PasteSignalVoid", [this] { mSignals.push_back("pasted"); });
        return *mCopier;
    }
    template <typename Sig, typename F> void Connect(const std::string& name, F f)
    {
        TypedEntry entry;
        ASSERT_TRUE(mCopier->GetSignal(name, entry)) << name;
        mConnections.emplace_back(boost::any_cast<Signal<Sig>*>(entry.mContent)->connect(f));
    }
    std::string MakeError(const std::string& element)
    {
        return ThrownMessage([&] {
            XmlFromString xml(element);
            std::unique_ptr<ParamCopier> copier(ParamCopier::Create(xml.Root(), "copier", mBuilder.GetContext()));
        });
    }
    // Sets the fake values directly, without a notification, so Copy must read the selectors when
    // it is called.
    void SelectGroups(std::initializer_list<std::pair<int32_t, float>> selection)
    {
        for (const auto& [group, value] : selection)
            mBuilder.Find(10 + group)->mValue = value;
    }
    // Uses the middle of the item's fifth of the range: item 2 gives 2.5 / 5 = 0.5.
    void SetPosition(int32_t item) { mBuilder.Find(kPosition)->mValue = (static_cast<float>(item) + 0.5f) / 5.0f; }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<ParamCopier> mCopier;
    std::vector<boost::signals2::scoped_connection> mConnections;
    std::vector<std::string> mSignals;
};

TEST_F(CopierTest, CopyTakesTheGroupsSelectedAtExactlyOne)
{
    ParamCopier& copier = Make();
    EXPECT_EQ(copier.GetParamsPerSelector(), kPerGroup);
    EXPECT_EQ(copier.GetBindingIds().size(), 4u + 20u + 1u);
    // The bindings hold the four selectors, then the groups one after another, then the position.
    // Index 4 + 10 + 1 = 15 is therefore the second parameter of group 2, id 111.
    EXPECT_EQ(copier.GetBindingIds()[4 + 5 * 2 + 1], ParamOf(2, 1));
    EXPECT_EQ(copier.GetBindingIds().back(), kPosition);

    // Group 2 at 0.5 must be left out of the copy.
    SelectGroups({{1, 1.0f}, {2, 0.5f}, {3, 1.0f}});
    CallSlot<void()>(copier, "Copy");
    EXPECT_EQ(copier.GetClipboardCount(), 10);
    // CopySignal fires once per parameter, five times for each group, and the void signal follows
    // once at the end.
    std::vector<std::string> expected(5, "copy1");
    expected.insert(expected.end(), 5, "copy3");
    expected.push_back("copied");
    EXPECT_EQ(mSignals, expected);
}

TEST_F(CopierTest, PasteWritesWhereThePositionSays)
{
    struct Case {
        const char* mOptions;
        int32_t mPosition;
        // The source group each target group holds afterwards; -1: untouched.
        std::vector<int32_t> mSources;
    };
    // Groups 1 and 3 are copied in each row. By default the first lands at position - 1: position
    // 2 fills groups 1 and 2, and position 0 would start at -1, so group 1 is dropped and group 3
    // lands in group 0. With not-empty at 1 the position is the index itself, so from 3 the second
    // group falls past the end and is dropped. The value 2 acts like the default.
    const std::vector<Case> cases = {
        {"", 0, {3, -1, -1, -1}},
        {"", 2, {-1, 1, 3, -1}},
        {"not-empty=\"1\"", 2, {-1, -1, 1, 3}},
        {"not-empty=\"1\"", 3, {-1, -1, -1, 1}},
        {"not-empty=\"2\"", 2, {-1, 1, 3, -1}},
        // Every selected group, 0.5 included, receives the first copied group.
        {"paste-in-selected=\"1\"", 0, {-1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Runs once more for each row, to put back the values that the previous paste has
        // overwritten.
        SetUp();
        mSignals.clear();
        ParamCopier& copier = Make(c.mOptions);
        SelectGroups({{0, 0.0f}, {1, 1.0f}, {2, 0.5f}, {3, 1.0f}});
        ASSERT_TRUE(copier.Copy());
        SetPosition(c.mPosition);
        mSignals.clear();
        CallSlot<void()>(copier, "Paste");
        std::vector<std::string> expected;
        for (int32_t g = 0; g < kGroups; ++g) {
            const int32_t source = c.mSources[static_cast<size_t>(g)];
            const int32_t from = source < 0 ? g : source;
            for (int32_t j = 0; j < kPerGroup; ++j)
                EXPECT_FLOAT_EQ(Value(g, j), 0.1f * static_cast<float>(from) + 0.01f * static_cast<float>(j))
                    << c.mOptions << " at " << c.mPosition << ": group " << g;
            // PasteSignal fires once per written group, where the copy signals once per parameter.
            if (source >= 0)
                expected.push_back("paste" + std::to_string(g));
        }
        expected.push_back("pasted");
        EXPECT_EQ(mSignals, expected) << c.mOptions << " at " << c.mPosition;
    }
}

TEST_F(CopierTest, ResetCopiesTheDefaultsAndAnEmptyClipboardPastesNothing)
{
    ParamCopier& copier = Make("reset=\"1\"");
    CallSlot<void()>(copier, "Paste");
    // Even the void signal stays silent when the clipboard is empty.
    EXPECT_TRUE(mSignals.empty()) << "nothing copied yet";
    SelectGroups({{2, 1.0f}});
    ASSERT_TRUE(copier.Copy());
    SetPosition(1);
    copier.Paste();
    // With reset, the clipboard receives the default of each parameter in the selected group
    // instead of its current value. Position 1 is group 0.
    for (int32_t j = 0; j < kPerGroup; ++j) {
        EXPECT_FLOAT_EQ(Value(0, j), 0.5f);
        EXPECT_FLOAT_EQ(Value(2, j), 0.2f + 0.01f * static_cast<float>(j)) << "the source keeps its values";
    }
}

TEST_F(CopierTest, DataParametersAreCopiedAsBytesUpToTheLimit)
{
    for (int32_t g = 0; g < kGroups; ++g)
        for (int32_t j = 0; j < kPerGroup; ++j) {
            FakeParameter& data =
                mBuilder.AddData(ParamOf(g, j), "G" + std::to_string(g) + "P" + std::to_string(j), 16);
            // Both the length and the byte tell the source: G1P2 is 9 bytes of 12. After the paste
            // group 3 must have this length too, although it started with 11 bytes.
            data.mData.assign(static_cast<size_t>(8 + g), static_cast<uint8_t>(g * 10 + j));
        }
    ParamCopier& copier = Make("is_data=\"1\" not-empty=\"1\"");
    SelectGroups({{1, 1.0f}});
    ASSERT_TRUE(copier.Copy());
    SetPosition(3);
    copier.Paste();
    EXPECT_EQ(mBuilder.Find(ParamOf(3, 2))->mData, std::vector<uint8_t>(9, 12));
    EXPECT_EQ(mBuilder.Find(ParamOf(2, 2))->mData, std::vector<uint8_t>(10, 22));

    // Exactly the limit passes; one byte more stops the copy with a record.
    mBuilder.Find(ParamOf(1, 3))->mData.assign(ParamCopier::kMaxDataSize, 1);
    EXPECT_TRUE(copier.Copy());
    mBuilder.Find(ParamOf(1, 3))->mData.assign(ParamCopier::kMaxDataSize + 1, 1);
    mSignals.clear();
    LogCapture log;
    // The fourth parameter of group 1 is too big, so the three before it have been stored and
    // signalled. The count is 3 and not the 5 of the copy before, so a new copy starts from an
    // empty clipboard.
    EXPECT_FALSE(copier.Copy());
    EXPECT_TRUE(log.Contains("[Param Copier] : param data is bigger than max allowed : 1281")) << log.All();
    EXPECT_EQ(copier.GetClipboardCount(), 3) << "what was copied before stays";
    EXPECT_EQ(mSignals, std::vector<std::string>(3, "copy1")) << "no void signal after a failure";

    // A value parameter in data mode stops the copy too.
    mBuilder.AddContinuous(ParamOf(1, 0), "G1P0");
    // The wrong kind now comes first in the group, so nothing is stored before the stop.
    EXPECT_FALSE(copier.Copy());
    EXPECT_EQ(copier.GetClipboardCount(), 0);
}

TEST_F(CopierTest, TheElementIsChecked)
{
    // Three selectors with the two bounds and the position make 6 children, while a declared count
    // of 4 needs 7.
    EXPECT_NE(
        MakeError(Element("", 3).replace(Element("", 3).find("selectors_count=\"3\""), 19, "selectors_count=\"4\""))
            .find("[ParamCopier] invalid number of parameters :6"),
        std::string::npos);
    // For -1 the sum would fit, as -1 + 3 equals the 2 children given, so a negative count has to
    // be refused in its own right.
    EXPECT_NE(MakeError("<param_copier selectors_count=\"-1\"><multiple_params param=\"G0P0\"/>"
                        "<multiple_params param=\"Pos\"/></param_copier>")
                  .find("[ParamCopier] invalid number of parameters :2"),
              std::string::npos);
    // The last parameter of the first group before its first one.
    mBuilder.AddContinuous(99, "Before");
    EXPECT_NE(MakeError(Element("", kGroups, "Before")).find("[ParamCopier] the last parameter"), std::string::npos);
    // A clipboard of 4 x 2000 entries.
    mBuilder.AddContinuous(kFirst + 1999, "Far");
    // Far has the id 2099, so a group would span 2099 - 100 + 1 = 2000 parameters, and four groups
    // 8000.
    EXPECT_NE(MakeError(Element("", kGroups, "Far")).find("[ParamCopier] clipboard too big: 8000 parameters"),
              std::string::npos);
}

} // namespace
