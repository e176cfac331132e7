// Predefined styles: recording, style arrays, removal with an included file,
// and the table never naming a released document.
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The text the tests expect from ThrownMessage when the call it wraps ends without throwing.
const std::string kReads = "<no exception>";

// Looks a style up by its final title, with constants already replaced, and returns one attribute
// as text. A title missing from the table gives a marker of its own, so a removed style can't be
// mistaken for a style that lacks the attribute.
std::string StyleAttribute(UIBuilder& builder, const std::string& title, const std::string& attribute)
{
    const auto& styles = builder.GetContext().mPredefinedStyles;
    const auto found = styles.find(title);
    if (found == styles.end())
        return "<no style>";
    // The table entry leads back to an XML node, so the value is whatever that node holds,
    // resolved or raw.
    return Norvane::XmlTools::AttributeValue(found->second->first_attribute(attribute.c_str()));
}

TEST(StylesTest, AStyleOfAnIncludedDocumentLivesWhileTheDocumentIsBuilt)
{
    TestUIBuilder builder;
    UIBuilder::SkinDocument skin(builder);
    // The slider asks for inc_KIND, which this document does not define. With KIND set to knob the
    // name resolves to inc_knob, a style that the included document brings in.
    skin.Parse(R"(<rootnode><constants><string name="KIND" value="knob"/></constants>
        <predefined-styles><predefined-style title="base" w="10"/></predefined-styles>
        <components><slider title="s" predefined-style="inc_KIND"/></components></rootnode>)");
    // Constants go in before the styles, because a style's title is resolved when it is recorded.
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(skin.Root()->first_node("constants"), true));
    ASSERT_TRUE(builder.BuildPredefinedStylesNode(skin.Root()->first_node("predefined-styles")));

    {
        // The inner scope destroys the included document before the last check, so that check
        // covers the end of its lifetime as well as the explicit removal.
        UIBuilder::SkinDocument included(builder);
        included.Parse(R"(<rootnode><predefined-styles><predefined-style title="inc_KIND" h="5"/>
            </predefined-styles><components/></rootnode>)");
        XmlNode* styles = included.Root()->first_node("predefined-styles");
        ASSERT_TRUE(builder.BuildPredefinedStylesNode(styles));
        EXPECT_EQ(StyleAttribute(builder, "inc_knob", "h"), "5") << "titles have the constants resolved";

        const XmlNode* slider = skin.Root()->first_node("components")->first_node("slider");
        const UIBuilderContext& context = builder.GetContext();
        // The reference comes from the main document and the style from the included one; they
        // meet in the builder's shared table.
        const XmlNode* style = GetPredefinedStyle(slider->first_attribute("predefined-style"),
                                                  context.mPredefinedStyles, context.mConstants);
        ASSERT_NE(style, nullptr);
        // The slider has no h of its own, so the 5 comes from the style.
        EXPECT_EQ(GetStringAttribute("h", slider, style, "", context.mConstants), "5");

        // Removal takes the same node that was built and runs while its document still exists.
        ASSERT_TRUE(builder.RemovePredefinedStylesNode(styles));
        EXPECT_EQ(StyleAttribute(builder, "inc_knob", "h"), "<no style>");
        // The lookup resolves the name, but the error quotes it as written in the skin: inc_KIND,
        // not inc_knob.
        EXPECT_EQ(ThrownMessage([&] {
                      GetPredefinedStyle(slider->first_attribute("predefined-style"), context.mPredefinedStyles,
                                         context.mConstants);
                  }),
                  "Style inc_KIND not existing");
    }
    EXPECT_EQ(StyleAttribute(builder, "base", "w"), "10") << "the main document's styles stay";
}

TEST(StylesTest, AStyleArrayMakesOneStylePerItem)
{
    TestUIBuilder builder;
    UIBuilder::SkinDocument skin(builder);
    // Both ends of the range count, so from 1 to 3 makes three styles. N is replaced inside longer
    // text as well: x="N0" becomes 10, 20 and 30.
    skin.Parse(R"(<rootnode><constants><string name="N" value="0"/></constants><predefined-styles>
        <array><replace src="N" from="1" to="3"/>
          <predefined-styles><predefined-style title="knob_N" x="N0" label="Knob N"/></predefined-styles></array>
        </predefined-styles></rootnode>)");
    ASSERT_TRUE(builder.BuildConstantsAndMacrosNode(skin.Root()->first_node("constants"), true));
    XmlNode* styles = skin.Root()->first_node("predefined-styles");
    ASSERT_TRUE(builder.BuildPredefinedStylesNode(styles));
    EXPECT_EQ(builder.GetContext().mPredefinedStyles.size(), 3u);
    // For item 2 the title is knob_2, x is 20 and the label is Knob 2.
    for (const char* n : {"1", "2", "3"}) {
        const std::string title = std::string("knob_") + n;
        EXPECT_EQ(StyleAttribute(builder, title, "x"), std::string(n) + "0") << "copies carry resolved values";
        EXPECT_EQ(StyleAttribute(builder, title, "label"), std::string("Knob ") + n);
    }
    // N was declared as 0; expanding the array overwrites it and does not put the old value back.
    EXPECT_EQ(builder.GetContext().mConstants.at("N"), "3") << "the last item's value stays";

    // The node holds one style element inside the array but stands for three table entries, and
    // removal has to clear them all.
    ASSERT_TRUE(builder.RemovePredefinedStylesNode(styles));
    EXPECT_TRUE(builder.GetContext().mPredefinedStyles.empty());
}

TEST(StylesTest, Errors)
{
    // Pairs of the children placed inside a predefined-styles element and the exact message
    // expected. The spacing inside the messages is part of the comparison.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<predefined-style title="knob"/><predefined-style title="knob"/>)",
         "Style    knob already found    in predefined styles"},
        {R"(<predefined-style title="knob"/><style title="x"/>)", "predefined-styles    - Node not existing    style"},
        {R"(<predefined-style w="1"/>)", "Attribute (title) required not defined"},
        {R"(<array><replace src="N" from="1" to="2"/><predefined-style title="x"/></array>)",
         "Node (predefined-styles) required not defined "},
        {R"(<array><replace src="UNDECLARED" from="1" to="2"/><predefined-styles/></array>)",
         "Constants UNDECLARED has not be defined in constants"},
    };
    for (const auto& [children, message] : cases) {
        SCOPED_TRACE(children);
        // A new builder per case keeps styles recorded before a throw, such as the first knob, out
        // of the next case.
        TestUIBuilder builder;
        // With N declared, the array that lacks its inner predefined-styles fails for that reason
        // and not for an unknown constant.
        builder.GetContext().mConstants["N"] = "0";
        XmlFromString xml("<predefined-styles>" + children + "</predefined-styles>");
        EXPECT_EQ(ThrownMessage([&] { builder.BuildPredefinedStylesNode(xml.Root()); }), message);
    }
    TestUIBuilder builder;
    XmlFromString xml(R"(<predefined-styles><other/></predefined-styles>)");
    // Removal checks child names too and reports an unknown one with the same wording as building.
    EXPECT_EQ(ThrownMessage([&] { builder.RemovePredefinedStylesNode(xml.Root()); }),
              "predefined-styles    - Node not existing    other");
    // A null node counts as success in both directions, so a skin may leave the section out.
    EXPECT_TRUE(builder.BuildPredefinedStylesNode(nullptr));
    EXPECT_TRUE(builder.RemovePredefinedStylesNode(nullptr));
}

TEST(StylesTest, ReleasingADocumentTakesItsStylesAlong)
{
    TestUIBuilder builder;
    builder.GetContext().mConstants["N"] = "0";
    // Declared outside the block so that it outlives the released document and shows that the
    // other styles are untouched.
    UIBuilder::SkinDocument kept(builder);
    kept.Parse(R"(<rootnode><predefined-styles><predefined-style title="kept"/></predefined-styles></rootnode>)");
    ASSERT_TRUE(builder.BuildPredefinedStylesNode(kept.Root()->first_node("predefined-styles")));
    {
        UIBuilder::SkinDocument released(builder);
        released.Parse(R"(<rootnode><predefined-styles><predefined-style title="plain"/>
            <array><replace src="N" from="1" to="2"/><predefined-styles>
              <predefined-style title="copy_N"/>
            </predefined-styles></array></predefined-styles></rootnode>)");
        ASSERT_TRUE(builder.BuildPredefinedStylesNode(released.Root()->first_node("predefined-styles")));
        EXPECT_EQ(builder.GetContext().mPredefinedStyles.size(), 4u) << "kept, plain, copy_1, copy_2";
        // The copy's own title attribute holds the resolved text, not copy_N.
        EXPECT_EQ(StyleAttribute(builder, "copy_2", "title"), "copy_2");
    }
    // No removal call was made: the end of the block alone takes out plain and the two array
    // copies, leaving one entry of four.
    ASSERT_EQ(builder.GetContext().mPredefinedStyles.size(), 1u);
    EXPECT_EQ(builder.GetContext().mPredefinedStyles.count("kept"), 1u);

    // A document parsed again is a new document: its old styles go first.
    kept.Parse(R"(<rootnode><predefined-styles><predefined-style title="kept"/></predefined-styles></rootnode>)");
    // Parsing alone empties the table, before anything is built again.
    EXPECT_TRUE(builder.GetContext().mPredefinedStyles.empty());
    // The same title builds without the duplicate error because the old entry is gone.
    EXPECT_EQ(ThrownMessage([&] { builder.BuildPredefinedStylesNode(kept.Root()->first_node("predefined-styles")); }),
              kReads);
}

TEST(StylesTest, ASkinInMemoryIsReadUnderTheDepthLimit)
{
    TestUIBuilder builder;
    UIBuilder::SkinDocument skin(builder);
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    // 300 nested elements exceed the limit, and text handed straight to Parse gets the same error
    // text as the XML tools define.
    EXPECT_EQ(ThrownMessage([&] { skin.Parse(deep); }), Norvane::XmlTools::TooDeepText());
}

TEST(StylesTest, TheSharedElementRecordsOneStyle)
{
    TestUIBuilder builder;
    builder.GetContext().mConstants["C"] = "red";
    XmlFromString xml(R"(<predefined-style title="button_C" color="C"/>)");
    // Takes the style element itself, not the section around it. The title is resolved to
    // button_red, while color stays C although that constant is red.
    builder.AddPredefinedStyle(xml.Root());
    EXPECT_EQ(StyleAttribute(builder, "button_red", "color"), "C") << "the style keeps its raw attributes";
}

} // namespace
