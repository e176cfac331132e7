// Discrete converters: the table and type read from the element, the signal
// fired for an index, and the parameter form with its setting slots.
#include "UITestKit.h"

#include "actions/DiscreteParamConverter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// These are parameter ids, not item counts: kFour is id 1 and belongs to the parameter with four
// items.
constexpr int32_t kFour = 1;
constexpr int32_t kFive = 2;
constexpr int32_t kOne = 3;
constexpr int32_t kLevel = 4;

// Receives every output signal and keeps what came, as "<signal>:<values>".
class Receiver : public Slots {
  public:
    // The slots capture this, so they write into the very object that registered them. Each
    // signature has to fit the signal it is connected to: one text, one number, or both.
    Receiver()
    {
        RegisterSlot<void(const std::string&)>("Text", [this](const std::string& s) { mGot.push_back("text:" + s); });
        RegisterSlot<void(int)>("Number", [this](int v) { mGot.push_back("int:" + std::to_string(v)); });
        RegisterSlot<void(const std::string&, int)>(
            "Both", [this](const std::string& s, int v) { mGot.push_back(s + ":" + std::to_string(v)); });
    }
    // Called in the destructor body, while mGot, which the slots write to, still exists; members
    // are destroyed only after the body has ended.
    ~Receiver() override { EndLife(); }
    std::vector<std::string> mGot;
};

// Offers parameters with four, five and one items and a continuous one, builds converters from XML
// text, and records what they fire through one receiver.
class ConverterTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddDiscrete(kFour, "Four", {"a", "b", "c", "d"});
        mBuilder.AddDiscrete(kFive, "Five", {"1", "2", "3", "4", "5"});
        mBuilder.AddDiscrete(kOne, "One", {"only"});
        mBuilder.AddContinuous(kLevel, "Level");
        mBuilder.GetContext().mConstants["RED"] = "ffff0000";
    }

    // Create reads the element against the builder's context, and the unique_ptr takes ownership
    // of the result. Each call replaces mXml, so the document of an earlier converter is gone
    // after the next Make.
    template <typename Converter> std::unique_ptr<Converter> Make(const std::string& element)
    {
        mXml = std::make_unique<XmlFromString>(element);
        return std::unique_ptr<Converter>(Converter::Create(mXml->Root(), "converter", mBuilder.GetContext()));
    }
    // The converter is a temporary here: if no exception comes, it is destroyed at once and the
    // returned text says so.
    template <typename Converter> std::string MakeError(const std::string& element)
    {
        return ThrownMessage([&] { Make<Converter>(element); });
    }
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on, already marked
    // as failed.
    void Connect(DiscreteSignalConverter& converter, const std::string& slot)
    {
        ASSERT_TRUE(converter.ConnectOutput(&mReceiver, slot));
    }
    // Writes through a separate view of the same parameter, so the converter under test sees a
    // change that it did not make itself.
    void SetFrom(int32_t id, float value)
    {
        RecordingView writer(&mBuilder, id, nullptr);
        writer.SetAllParamValues(value, false);
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    // Declared last and so destroyed first of the three members. The converters connected to it
    // are locals of the test bodies and are gone before that.
    Receiver mReceiver;
};

// The type attribute decides which child attributes are read and which signal is fired. Colours
// travel as text, so they use the same slot as strings.
TEST_F(ConverterTest, AnIndexBecomesTheEntryOfItsType)
{
    struct Case {
        std::string mElement;
        std::string mSignal;
        std::string mSlot;
        std::vector<std::string> mGot;
    };
    const std::vector<Case> cases = {
        {R"(<c type="string"><child string="low"/><child string="high"/></c>)", "StringChanged", "Text", {"text:high"}},
        {R"(<c type="color"><child color="RED"/><child color="ff00ff00"/></c>)",
         "ColorChanged",
         "Text",
         {"text:ff00ff00"}},
        {R"(<c type="int"><child int="10"/><child int="-20"/></c>)", "IntChanged", "Number", {"int:-20"}},
        {R"(<c type="string_int"><child string="x" int="1"/><child string="y" int="2"/></c>)",
         "StringIntChanged",
         "Both",
         {"y:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSignal);
        mReceiver.mGot.clear();
        auto converter = Make<DiscreteSignalConverter>(c.mElement);
        EXPECT_EQ(converter->GetSignalName(), c.mSignal);
        Connect(*converter, c.mSlot);
        // The tables have two entries, so -1 and 2 lie just outside either end. Only index 1 may
        // leave a trace, the second child.
        converter->Convert(-1);
        converter->Convert(2);
        converter->Convert(1);
        EXPECT_EQ(mReceiver.mGot, c.mGot) << "indices outside the table fire nothing";
    }
    auto colours = Make<DiscreteSignalConverter>(R"(<c type="color"><child color="RED"/></c>)");
    EXPECT_EQ(colours->GetTable().front().mColour, "ffff0000") << "constants resolved, kept as text";
}

// Errors appear while the converter is created, before any index is converted. Numbers and colours
// are parsed at that point, so a bad entry is found even if it would never be selected.
TEST_F(ConverterTest, MalformedConverterElements)
{
    using S = DiscreteSignalConverter;
    EXPECT_EQ(MakeError<S>(R"(<discrete_signal_converter/>)"), "Attribute (type) required not defined");
    EXPECT_EQ(MakeError<S>(R"(<discrete_signal_converter type="float"/>)"),
              "[discrete_signal_converter] Unknown type float");
    EXPECT_EQ(MakeError<S>(R"(<discrete_signal_converter type="int"><item int="1"/></discrete_signal_converter>)"),
              "[discrete_signal_converter] Unknown node item");
    EXPECT_EQ(MakeError<S>(R"(<c type="string_int"><child string="x"/></c>)"), "Attribute (int) required not defined");
    // The expected text is that of the exception std::stoi throws; the standard leaves its wording
    // to the library in use.
    EXPECT_EQ(MakeError<S>(R"(<c type="int"><child int="ten"/></c>)"), "stoi");
    // Colours are stored as text but must parse as hexadecimal, which zz does not.
    EXPECT_EQ(MakeError<S>(R"(<c type="color"><child color="zz"/></c>)"), "stoul");
    // One child against four items would also be a count mismatch, but the missing attribute is
    // reported first because the children are read before they are counted.
    EXPECT_EQ(MakeError<DiscreteParamConverter>(
                  R"(<discrete_param_converter param="Four" type="int"><child/></discrete_param_converter>)"),
              "Attribute (int) required not defined");
}

// An int converter without children gets the indices as its table, 0 to 3 for four items. A table
// that is given must have one entry per item, and the parameter must be discrete.
TEST_F(ConverterTest, TheParameterFormChecksItsItemsAndFillsAnEmptyIntTable)
{
    auto ints = Make<DiscreteParamConverter>(R"(<c param="Four" type="int"/>)");
    EXPECT_EQ(ints->GetTable().size(), 4u);
    EXPECT_EQ(ints->GetTable()[3].mValue, 3);
    Connect(*ints, "Number");
    // 0.6 on four items falls on index 2, and the filled table maps 2 to itself.
    SetFrom(kFour, 0.6f);
    EXPECT_EQ(mReceiver.mGot, (std::vector<std::string>{"int:2"}));

    EXPECT_EQ(MakeError<DiscreteParamConverter>(
                  R"(<c param="Four" type="string"><child string="a"/><child string="b"/><child string="c"/></c>)"),
              "IViewControlled - The parameter Four(attached to None) have 4 discrete values but this not match to "
              "the component nb values (3)");
    EXPECT_EQ(MakeError<DiscreteParamConverter>(R"(<c param="Level" type="int"/>)"),
              "IViewControlled - The parameter Level(attached to None) should be discrete but isn't, maybe you "
              "forgot to assign an item list for this parameter.");
    // Only the converter still held in ints has a controller; the two failed creations must have
    // released theirs.
    EXPECT_EQ(mBuilder.mLiveControllers, 1);
}

// Follows one converter through its ways of writing the parameter and firing the output, first
// with signalling on and then with it off.
TEST_F(ConverterTest, TheSettingSlotsAndTheConvertedValue)
{
    auto converter = Make<DiscreteParamConverter>(
        R"(<c param="Five" type="string"><child string="v0"/><child string="v1"/><child string="v2"/><child string="v3"/><child string="v4"/></c>)");
    Connect(*converter, "Text");
    // Writes the stored value directly, so the explicit call on the next line is what brings the
    // converter up to date.
    mBuilder.Find(kFive)->mValue = 1.0f;
    converter->ConvertAndSignalParam();
    EXPECT_EQ(mReceiver.mGot, (std::vector<std::string>{"text:v4"})) << "1.0 on five items is index 4";

    mReceiver.mGot.clear();
    TypedEntry slot;
    // The index is part of the slot name. Five items offer indices 0 to 4, which is why
    // SetParamValue_5 is not found further down.
    ASSERT_TRUE(converter->GetSlot("SetParamValue_2", slot));
    // The cast needs exactly this function type; any other content would throw bad_any_cast.
    boost::any_cast<std::function<void()>>(slot.mContent)();
    // Index 2 of five items is 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(mBuilder.Find(kFive)->mValue, 0.5f);
    EXPECT_EQ(mReceiver.mGot, (std::vector<std::string>{"text:v2"})) << "its own set fires the output";
    EXPECT_FALSE(converter->GetSlot("SetParamValue_5", slot));

    // Indices out of range are clamped: 7 becomes 4 and gives 1.0, -2 becomes 0, and 3 gives 3 / 4
    // = 0.75.
    for (const auto& [index, value] : std::vector<std::pair<int, float>>{{7, 1.0f}, {-2, 0.0f}, {3, 0.75f}}) {
        converter->SetParamValue(index);
        EXPECT_FLOAT_EQ(mBuilder.Find(kFive)->mValue, value) << index;
    }

    // Without signal_on_param_changed parameter changes fire nothing; the slot still does.
    converter->SetSignalOnParamChanged(false);
    mReceiver.mGot.clear();
    SetFrom(kFive, 0.1f);
    // The parameter still moves to index 1, but silently; the explicit slot below then reports v1.
    converter->SetParamValue(1);
    EXPECT_TRUE(mReceiver.mGot.empty());
    ASSERT_TRUE(converter->GetSlot("ConvertAndSignalParam", slot));
    boost::any_cast<std::function<void()>>(slot.mContent)();
    EXPECT_EQ(mReceiver.mGot, (std::vector<std::string>{"text:v1"}));
    // With signalling off, the initial notification is left out too, so the count stays at 1.
    converter->InitAfterAllGUILoaded();
    EXPECT_EQ(mReceiver.mGot.size(), 1u);
}

// Covers the flag arriving through a style whose value is a constant, OFF resolving to 0, and the
// first notification of a converter that keeps signalling.
TEST_F(ConverterTest, ASingleItemAndTheFlagFromTheStyleOrAConstant)
{
    auto style = std::make_unique<XmlFromString>(
        R"(<predefined-styles><predefined-style title="mute" signal_on_param_changed="OFF"/></predefined-styles>)");
    mBuilder.GetContext().mConstants["OFF"] = "0";
    mBuilder.BuildPredefinedStylesNode(style->Root());
    auto single = Make<DiscreteParamConverter>(R"(<c param="One" type="int" predefined-style="mute"/>)");
    EXPECT_FALSE(single->SignalsOnParamChanged());
    // Starts away from zero so that the write below is visible.
    mBuilder.Find(kOne)->mValue = 0.7f;
    // With one item the last index is 0, so index / last would divide by zero; the result must be
    // 0.0 for whatever index is asked.
    single->SetParamValue(3);
    EXPECT_EQ(mBuilder.Find(kOne)->mValue, 0.0f);

    auto loud = Make<DiscreteParamConverter>(R"(<c param="Four" type="int"/>)");
    Connect(*loud, "Number");
    mBuilder.Find(kFour)->mValue = 0.3f;
    // 0.3 on four items is index 1. The value was stored directly, so this call is what delivers
    // it to the receiver.
    loud->InitAfterAllGUILoaded();
    EXPECT_EQ(mReceiver.mGot, (std::vector<std::string>{"int:1"})) << "receivers start with the current state";
}

} // namespace
