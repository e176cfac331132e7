// The skin attribute readers: element before style, text constants in texts,
// expressions in numbers, the upper bound, and the two fixed-name constants.
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

class ReaderTest : public ::testing::Test {
  protected:
    // The knob "k" has an empty w, although its style gives one, and expressions in x and y. Its
    // style names a second style, to show that this link is not followed. The knob "wrong" asks
    // for COL, a constant whose value is not the title of any style.
    ReaderTest()
        : mXml(R"(<skin><predefined-style title="knob_style" w="30" h="20" label="Style COL" predefined-style="other"/>
                   <predefined-style title="other" depth="9"/>
                   <knob title="k" predefined-style="knob_style" w="" x="PW/2" y="-(10+5)*2" label="Knob COL"/>
                   <knob title="named" predefined-style="STYLE_NAME"/>
                   <knob title="wrong" predefined-style="COL"/></skin>)")
    {
        mConstants = {{"COL", "ff102030"}, {"STYLE_NAME", "knob_style"}};
        mNumbers = {{"PW", 800}};
        // The styles are pointers into the tree of mXml and are valid only as long as it lives.
        mStyles["knob_style"] = mXml.Root()->first_node("predefined-style");
        mStyles["other"] = mStyles["knob_style"]->next_sibling("predefined-style");
    }

    // Returns null for an unknown title, so the tests must ask only for knobs in the document
    // above.
    XmlNode* Knob(const std::string& title)
    {
        for (XmlNode* knob = mXml.Root()->first_node("knob"); knob; knob = knob->next_sibling("knob"))
            if (Norvane::XmlTools::AttributeValue(knob->first_attribute("title")) == title)
                return knob;
        return nullptr;
    }
    XmlNode* StyleOf(const XmlNode* element)
    {
        return GetPredefinedStyle(element->first_attribute("predefined-style"), mStyles, mConstants);
    }

    XmlFromString mXml;
    TextConstants mConstants;
    NumericConstants mNumbers;
    PredefinedStyles mStyles;
};

TEST_F(ReaderTest, ElementFirstThenItsStyle)
{
    XmlNode* knob = Knob("k");
    XmlNode* style = StyleOf(knob);
    ASSERT_EQ(style, mStyles["knob_style"]);
    // The style has w="30", but the attribute exists on the element, and that decides, not its
    // content.
    EXPECT_EQ(GetStringAttribute("w", knob, style, "none", mConstants), "") << "an empty value on the element counts";
    EXPECT_EQ(GetStringAttribute("h", knob, style, "none", mConstants), "20");
    EXPECT_EQ(GetStringAttribute("title", knob, style, "none", mConstants), "k");
    EXPECT_EQ(GetStringAttribute("title", Knob("named"), StyleOf(Knob("named")), "none", mConstants), "named");
    // The root element has no title of its own, so the search goes on to the style.
    EXPECT_EQ(Norvane::XmlTools::AttributeValue(FindAttribute("title", mXml.Root(), style)), "knob_style")
        << "the style's own attributes, its title included, show through";
    // The depth is on the style "other", which knob_style names. Only one style is searched.
    EXPECT_EQ(FindAttribute("depth", knob, style), nullptr) << "styles do not chain";
    EXPECT_EQ(FindAttribute("h", knob, nullptr), nullptr);
    // The constant is replaced inside the text, not only when it is the whole value.
    EXPECT_EQ(GetStringAttribute("label", knob, style, "", mConstants), "Knob ff102030");
    EXPECT_EQ(GetMandatoryStringAttribute("label", mXml.Root(), style, mConstants, "ctx"), "Style ff102030");
    EXPECT_EQ(GetStringAttribute("missing", knob, style, "COL default", mConstants), "COL default")
        << "a default comes back verbatim";
}

TEST_F(ReaderTest, StylesByTitleOrByConstant)
{
    EXPECT_EQ(StyleOf(Knob("named")), mStyles["knob_style"]) << "through the constant STYLE_NAME";
    EXPECT_EQ(GetPredefinedStyle(nullptr, mStyles, mConstants), nullptr);
    // COL is first turned into ff102030, and no style has that title. The message still quotes
    // what the skin says.
    EXPECT_EQ(ThrownMessage([&] { StyleOf(Knob("wrong")); }), "Style COL not existing") << "the raw value is quoted";
}

TEST_F(ReaderTest, NumbersAreExpressionsUpToTheMaximum)
{
    XmlNode* knob = Knob("k");
    XmlNode* style = StyleOf(knob);
    // PW is 800, so PW/2 gives 400.
    EXPECT_EQ(GetMandatoryDoubleAttribute("x", knob, style, mNumbers, "knob k", kNoMaximum), 400);
    // The minus applies to the bracket: -(15) * 2 = -30.
    EXPECT_EQ(GetDoubleAttribute("y", knob, style, 0, mNumbers, kNoMaximum), -30);
    EXPECT_EQ(GetDoubleAttribute("h", knob, style, 0, mNumbers, 20), 20) << "a value equal to the maximum passes";
    EXPECT_EQ(GetDoubleAttribute("missing", knob, style, 5000, mNumbers, 20), 5000)
        << "a default is neither evaluated nor bounded";

    // The reads are stored as functions and run in the loop below. The name before the colon comes
    // from the context given to the mandatory readers, and an empty context leaves it out. The
    // empty w counts as present, so it fails as an expression and does not fall back to the
    // default. In "Knob COL" the space is dropped and COL is not replaced, because numbers use
    // only the numeric constants.
    const std::vector<std::pair<std::function<void()>, std::string>> errors = {
        {[&] { GetMandatoryDoubleAttribute("x", knob, style, mNumbers, "knob k", 399.5); },
         "knob k: attribute x too big: 400.000000 (max 399.500000)"},
        {[&] { GetDoubleAttribute("h", knob, style, 0, mNumbers, 19); },
         "attribute h too big: 20.000000 (max 19.000000)"},
        {[&] { GetMandatoryDoubleAttribute("missing", knob, style, mNumbers, "knob k", kNoMaximum); },
         "knob k: Attribute (missing) required not defined"},
        {[&] { GetMandatoryStringAttribute("missing", knob, style, mConstants, ""); },
         "Attribute (missing) required not defined"},
        {[&] { GetDoubleAttribute("w", knob, style, 0, mNumbers, kNoMaximum); }, "Unexpected end of expression "},
        {[&] { GetDoubleAttribute("label", knob, style, 0, mNumbers, kNoMaximum); },
         "Unknown character in expression KnobCOL"},
        {[&] { FindAttribute("x", nullptr, style); }, "Node null when accessing to attribute x"},
        {[&] { GetStringAttribute("x", nullptr, nullptr, "", mConstants); }, "Node null when accessing to attribute x"},
    };
    for (const auto& [read, message] : errors)
        EXPECT_EQ(ThrownMessage(read), message);
    // No maximum is still a finite bound, the largest 32-bit signed integer, printed with six
    // decimals.
    EXPECT_EQ(FormatFixed(kNoMaximum), "2147483647.000000");
}

TEST(ConstantAliasTest, ExactNamesOnly)
{
    UIBuilderContext context;
    context.mConstants = {{"COLOR_BG", "ff000000"}};
    context.mNumericConstants = {{"FONT_SIZE", 13.25}};
    EXPECT_EQ(GetConstStringAlias(context, "COLOR_BG"), "ff000000");
    // 13.25 has an exact float value, so the comparison can be exact too.
    EXPECT_EQ(GetConstFloatAlias(context, "FONT_SIZE"), 13.25f);
    // COLOR is the beginning of an existing name, which must not be enough for a match.
    EXPECT_EQ(ThrownMessage([&] { GetConstStringAlias(context, "COLOR"); }), "Color constant is missing : COLOR");
    EXPECT_EQ(ThrownMessage([&] { GetConstFloatAlias(context, "FONT"); }), "Font size constant is missing : FONT");
    try {
        GetConstStringAlias(context, "X");
    } catch (const std::exception& e) {
        // The full text of the exception also names the function that threw; the messages compared
        // above are without it.
        EXPECT_NE(std::string(e.what()).find("Norvane::JuceNorvaneLib::GetConstStringAlias"), std::string::npos);
    }
}

} // namespace
