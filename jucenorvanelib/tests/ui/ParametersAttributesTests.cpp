// Widget parameter attributes: one reference, families of parameters by index,
// parameter children and arrays, flags on the element or its style, what is
// applied to a view, and the order a bound widget's creator follows.
#include "BoundViewFixtures.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParametersAttributes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Turns the text of one widget element into a ParametersAttributes value and checks the ids, names
// and flags it holds, then what ApplyToViewControlled does with them on a recording view. Read
// parses the text and keeps the document in mXml, so a test can hand the same root on to
// ApplyToViewControlled afterwards. The reads in a test share the context of one builder: a
// constant, style or strictness flag set for one read is still there for the next. The last test
// skips Read and lets CreateParamBoundWidget go from element to bound widget.
class ParametersAttributesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mBuilder.AddContinuous(101, "Osc_1_Level", 0.1f);
        mBuilder.AddContinuous(102, "Osc_2_Level", 0.2f);
        mBuilder.AddContinuous(103, "Osc_3_Level", 0.3f);
        // The id made with true is what lets the name Hidden read back as internal without an
        // internal attribute on the element.
        mBuilder.AddContinuous(GlobalParamId(0, 7, true), "Hidden");
        mBuilder.AddContinuous(200, "Macro 1");
        // A family needs this constant to exist as a string before it is read. The reading
        // overwrites the value: after a range of 1 to 3 it holds "3".
        mBuilder.GetContext().mConstants["PARAM_IDX"] = "0";
    }

    // The attributes of the first element of the text.
    ParametersAttributes Read(const std::string& element)
    {
        // The earlier document goes away here, so a root taken before this call must not be used
        // after it.
        mXml = std::make_unique<XmlFromString>(element);
        return ParametersAttributes(mXml->Root(), "Knob", mBuilder.GetContext());
    }
    std::string ReadError(const std::string& element)
    {
        return ThrownMessage([&] { Read(element); });
    }
    void AddStyle(const std::string& style)
    {
        mStyles = std::make_unique<XmlFromString>("<predefined-styles>" + style + "</predefined-styles>");
        mBuilder.BuildPredefinedStylesNode(mStyles->Root());
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<XmlFromString> mStyles;
};

TEST_F(ParametersAttributesTest, AFamilyByIndexGivesTheIdsInOrder)
{
    const ParametersAttributes read =
        Read(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="1" param-idx-max="3"/>)");
    EXPECT_EQ(read.mParamIds, (std::vector<int32_t>{101, 102, 103}));
    EXPECT_EQ(read.mParamNames, (std::vector<std::string>{"Osc_1_Level", "Osc_2_Level", "Osc_3_Level"}));
    // Without param the two single fields point at different ends of the range: the name is the
    // last one built, the id the first one found.
    EXPECT_EQ(read.mParamName, "Osc_3_Level");
    EXPECT_EQ(read.mParamId, 101) << "the first of the list without param";
    // Reading a family writes to the shared context: the index stays at its last value and the
    // bounds become numbers that later reads see too.
    const UIBuilderContext& context = mBuilder.GetContext();
    EXPECT_EQ(context.mConstants.at("PARAM_IDX"), "3");
    EXPECT_EQ(context.mNumericConstants.at("PARAM_MIN"), 1);
    EXPECT_EQ(context.mNumericConstants.at("PARAM_MAX"), 3);
    // Positions count from 0 in the list of names, and -1 answers a name outside it, also on an
    // empty value.
    EXPECT_EQ(read.GetParamIndex("Osc_2_Level"), 1);
    EXPECT_EQ(read.GetParamIndex("Osc_4_Level"), -1);
    EXPECT_EQ(ParametersAttributes().GetParamIndex("Osc_1_Level"), -1);
}

TEST_F(ParametersAttributesTest, ABackwardRangeNamesNothing)
{
    // From 3 up to 1 there is no index to visit, so the family adds no id and, without param,
    // nothing is left to bind.
    EXPECT_EQ(ReadError(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="3" param-idx-max="1"/>)"),
              "No parameter passed to component: Knob");
    const ParametersAttributes read =
        Read(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="3" param-idx-max="1" param="Osc_2_Level"/>)");
    EXPECT_TRUE(read.mParamIds.empty());
    EXPECT_EQ(read.mParamId, 102);
}

TEST_F(ParametersAttributesTest, TheDefaultOfAFamilyStaysCurrentOnTheView)
{
    const ParametersAttributes read =
        Read(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="1" param-idx-max="3" param="Osc_2_Level"/>)");
    EXPECT_EQ(read.mParamId, 102);
    EXPECT_EQ(read.mParamName, "Osc_2_Level");
    // The view starts with one binding for 102. Applying the list replaces it by 101, 102 and 103
    // and keeps 102 current, which is index 1.
    RecordingView view(&mBuilder, read.mParamId, nullptr);
    ApplyToViewControlled(mXml->Root(), "Knob", mBuilder.GetContext(), read, view, true);
    ASSERT_EQ(view.GetBindings().size(), 3u);
    EXPECT_EQ(view.GetCurrentIdx(), 1);
    EXPECT_EQ(view.GetParameterController(-1).GetId(), 102);

    RecordingView kept(&mBuilder, read.mParamId, nullptr);
    ApplyToViewControlled(mXml->Root(), "Knob", mBuilder.GetContext(), read, kept, false);
    EXPECT_EQ(kept.GetBindings().size(), 1u) << "the list is applied only when asked";
}

TEST_F(ParametersAttributesTest, OneReferenceByNameOrDecimalId)
{
    struct Case {
        std::string mValue;
        int32_t mId;
    };
    // A known name gives its id; other text is read as a leading decimal number, so 12abc gives
    // 12. Text without digits, empty text and a number too large for 32 bits give -1. 123 passes
    // although no such parameter was added, because unknown ones are not refused yet.
    for (const Case& c : {Case{"Osc_1_Level", 101}, Case{"123", 123}, Case{"12abc", 12}, Case{" 42", 42},
                          Case{"abc", -1}, Case{"99999999999", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.mValue);
        EXPECT_EQ(Read("<knob param=\"" + c.mValue + "\"/>").mParamId, c.mId);
    }
    mBuilder.GetContext().mConstants["OSC"] = "Osc_3";
    EXPECT_EQ(Read(R"(<knob param="OSC_Level"/>)").mParamId, 103) << "constants are substituted";

    // From here on a number is no way round the lookup: 123 is refused like abc, while a
    // registered name still works.
    mBuilder.GetContext().mThrowOnUnknownParam = true;
    EXPECT_EQ(ReadError(R"(<knob param="abc"/>)"), "Param id not found abc");
    EXPECT_EQ(ReadError(R"(<knob param="123"/>)"), "Param id not found 123");
    EXPECT_EQ(Read(R"(<knob param="Osc_1_Level"/>)").mParamId, 101);

    XmlFromString element(R"(<knob/>)");
    EXPECT_EQ(ThrownMessage([&] { GetParamIdFromNode(element.Root(), "Knob", nullptr, mBuilder.GetContext()); }),
              "No parameter attribute for node Knob");
    // The lookup goes through this std::function, and calling an empty one throws
    // std::bad_function_call. It comes last because the context cannot resolve names afterwards.
    mBuilder.GetContext().mGetParamId = nullptr;
    EXPECT_THROW(Read(R"(<knob param="abc"/>)"), std::bad_function_call);
}

// Parameter 55 was not added, so the element's integer decides: 0 is false, 2 is true, and text
// that is no number reads as false. For Hidden and Osc_1_Level the resolver's answer wins, even
// over internal="1".
TEST_F(ParametersAttributesTest, InternalFlagAsAnIntegerOrFromTheResolver)
{
    struct Case {
        std::string mElement;
        bool mInternal;
    };
    // The resolver corrects the flag for the names it knows.
    for (const Case& c :
         {Case{R"(<knob param="55" internal="0"/>)", false}, Case{R"(<knob param="55" internal="2"/>)", true},
          Case{R"(<knob param="55" internal="yes"/>)", false}, Case{R"(<knob param="Hidden"/>)", true},
          Case{R"(<knob param="Osc_1_Level" internal="1"/>)", false}}) {
        SCOPED_TRACE(c.mElement);
        EXPECT_EQ(Read(c.mElement).mInternal, c.mInternal);
    }
    // The strict resolver names the kind of parameter it was asked for.
    mBuilder.mStrictNames = true;
    EXPECT_EQ(ReadError(R"(<knob param="Nothing" internal="1"/>)"),
              "Internal Parameter (name:Nothing,idx:-1) not defined for component Knob");
    EXPECT_EQ(ReadError(R"(<knob param="Nothing"/>)"),
              "Vst Parameter (name:Nothing,idx:-1) not defined for component Knob");
}

TEST_F(ParametersAttributesTest, TooltipFlagOnTheElementOrItsStyle)
{
    AddStyle(R"(<predefined-style title="quiet" param-tooltip="0" param-tooltip-name="Level"/>)");
    mBuilder.GetContext().mConstants["SHOW"] = "1";
    EXPECT_TRUE(Read(R"(<knob param="Osc_1_Level"/>)").mParamTooltip);
    EXPECT_FALSE(Read(R"(<knob param="Osc_1_Level" predefined-style="quiet"/>)").mParamTooltip);
    EXPECT_FALSE(Read(R"(<slider param="Osc_2_Level" predefined-style="quiet"/>)").mParamTooltip)
        << "every user of the style";
    // An attribute on the element beats the one in its style, and it passes through the constants
    // first: SHOW becomes 1.
    EXPECT_TRUE(Read(R"(<knob param="Osc_1_Level" predefined-style="quiet" param-tooltip="SHOW"/>)").mParamTooltip);

    const ParametersAttributes read = Read(R"(<knob param="Osc_1_Level" predefined-style="quiet"/>)");
    RecordingView view(&mBuilder, read.mParamId, nullptr);
    ApplyToViewControlled(mXml->Root(), "Knob", mBuilder.GetContext(), read, view, true);
    EXPECT_EQ(view.GetDisplayName(-1), "Level") << "the display name from the style";
}

TEST_F(ParametersAttributesTest, ParameterChildrenAndArrays)
{
    mBuilder.GetContext().mConstants["N"] = "0";
    // Ids come in document order: 101 and 102 from the plain children, then 102 and 103 from the
    // array as N runs from 2 to 3. The element called other adds nothing.
    const ParametersAttributes read = Read(R"(<knob>
        <multiple_params param="Osc_1_Level" title="First"/>
        <other/>
        <multiple_params param="Osc_2_Level"/>
        <array><replace src="N" from="2" to="3"/><params><multiple_params param="Osc_N_Level" title="T_N"/></params></array>
      </knob>)");
    EXPECT_EQ(read.mParamIds, (std::vector<int32_t>{101, 102, 102, 103}));
    EXPECT_EQ(read.mParamNames, (std::vector<std::string>{"First", "T_2", "T_3"}))
        << "a child without title adds no name";
    // The index counts titles, not ids: T_2 is second among three names, while its id is third
    // among four.
    EXPECT_EQ(read.GetParamIndex("T_2"), 1);
    EXPECT_EQ(read.mParamId, 101);

    EXPECT_EQ(ReadError(R"(<knob><multiple_params title="x"/></knob>)"), "Attribute (param) required not defined");
}

TEST_F(ParametersAttributesTest, FamilyErrors)
{
    EXPECT_EQ(ReadError(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-max="3"/>)"),
              "Attribute (param-idx-min) required not defined");
    EXPECT_EQ(ReadError(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="1"/>)"),
              "Attribute (param-idx-max) required not defined");
    // Both bounds count, so 0 to 70000 makes 70001 names.
    EXPECT_EQ(ReadError(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="0" param-idx-max="70000"/>)"),
              "Too many parameters in multi-param of component Knob: 70001 (at most 65536)");
    // The constant stays erased for the rest of the test, so this case comes after the others.
    mBuilder.GetContext().mConstants.erase("PARAM_IDX");
    EXPECT_EQ(ReadError(R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="1" param-idx-max="3"/>)"),
              "PARAM_IDX need to be defined as string when using multi-param");
}

TEST_F(ParametersAttributesTest, TheMacroParameterBelongsToTheView)
{
    const ParametersAttributes read = Read(R"(<knob param="Osc_1_Level" macro-param-id="Macro 1"/>)");
    RecordingView view(&mBuilder, read.mParamId, nullptr);
    ApplyToViewControlled(mXml->Root(), "Knob", mBuilder.GetContext(), read, view, true);
    ASSERT_NE(view.GetMacroController(), nullptr);
    EXPECT_EQ(view.GetMacroController()->GetId(), 200);
    // Two controllers are alive afterwards: the view's own for 101 and one for Macro 1. One left
    // over from the first call would make it three.
    ApplyToViewControlled(mXml->Root(), "Knob", mBuilder.GetContext(), read, view, true);
    EXPECT_EQ(mBuilder.mLiveControllers, 2) << "a second macro controller replaces the first";
}

// A widget as the creators make them: the component that carries its own view.
class BoundWidget : public TestOwner, public RecordingView {
  public:
    // TestOwner comes first among the bases, so the component part is already built when this is
    // handed to RecordingView as the owner.
    BoundWidget(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
        : TestOwner(name), RecordingView(generator, paramId, this)
    {
    }
};

TEST_F(ParametersAttributesTest, TheCreatorOrderBindsTheListAndTheMidiLearnStates)
{
    // 102 is the one parameter of the three made assignable, so binding 1 must answer differently
    // from binding 0.
    mBuilder.Find(102)->mMidiAssignable = true;
    XmlFromString element(
        R"(<knob multi-param="Osc_PARAM_IDX_Level" param-idx-min="1" param-idx-max="3" param="Osc_2_Level"/>)");
    std::vector<int32_t> madeWith;
    const std::unique_ptr<BoundWidget> widget =
        CreateParamBoundWidget<BoundWidget>(element.Root(), "Knob", mBuilder, [&](const ParametersAttributes& read) {
            // Records how often the factory runs and with which id: once, with the default 102,
            // not once per member of the family.
            madeWith.push_back(read.mParamId);
            return std::make_unique<BoundWidget>("Knob", &mBuilder, read.mParamId);
        });
    EXPECT_EQ(madeWith, (std::vector<int32_t>{102}));
    ASSERT_EQ(widget->GetBindings().size(), 3u);
    EXPECT_EQ(widget->GetCurrentIdx(), 1);
    const MidiAssignable& learn = widget->GetBindings()[1].mMidiAssignable;
    // The casts pick the base whose pointer the binding holds; with several bases the addresses of
    // the parts can differ.
    EXPECT_EQ(learn.GetManager(), static_cast<const Norvane::WrapperLib::IMidiAssignmentTable*>(&mBuilder.mMidi));
    EXPECT_EQ(learn.GetOwner(), static_cast<SmartComponent*>(widget.get()));
    EXPECT_TRUE(learn.IsMidiAssignable());
    EXPECT_FALSE(widget->GetBindings()[0].mMidiAssignable.IsMidiAssignable());
    EXPECT_EQ(mBuilder.GetMidiAssignmentTable(), &mBuilder.mMidi);
}

} // namespace
