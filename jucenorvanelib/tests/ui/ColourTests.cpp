// Named colours: the colour-text grammar, the attribute readers, the fixed
// table of named colours and the per-skin style colours.
#include "UITestKit.h"

#include "LookAndFeel/AColour.h"
#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The text ThrownMessage is expected to give when the call throws nothing, so one string in a
// table row can hold either outcome.
const std::string kNoException = "<no exception>";

std::string Hex(juce::Colour colour)
{
    // The flag keeps the alpha pair, so a transparent white reads "00FFFFFF" and a wrong alpha
    // fails a comparison just as a wrong red does.
    return colour.toDisplayString(true).toStdString();
}

// A fresh table for every test: the one of the previous test is deleted.
class ColourTest : public ::testing::Test {
  protected:
    // The stop ahead of the test covers a table left by tests outside this fixture in the same
    // program.
    void SetUp() override { StopGuiFramework(); }
    void TearDown() override { StopGuiFramework(); }
    // Fetched anew at each use: a reference kept over StopGuiFramework would point to a deleted
    // table.
    AColour& Colours() { return AColour::GetInstance(); }
};

TEST_F(ColourTest, ColourTextGrammar)
{
    struct Case {
        const char* mText;
        std::string mColour; // AARRGGBB, or empty when it throws
        std::string mError = kNoException;
    };
    // Six digits get the alpha FF, eight carry it in their first pair: "2a2f39" reads as FF2A2F39,
    // "0x80FF0000" as 80FF0000.
    const std::vector<Case> cases = {
        {"0xFF2A2F39", "FF2A2F39"},
        {"ff2a2f39", "FF2A2F39"},
        {"2a2f39", "FF2A2F39"},
        {"0X2A2F39", "FF2A2F39"},
        {"FF0000", "FFFF0000"},
        {"0x80FF0000", "80FF0000"},
        {"red", "FFFF0000"},
        {"white", "FFFFFFFF"},
        {"black", "FF000000"},
        {"  Red ", "FFFF0000"}, // JUCE's names are trimmed and read without case
        {"2a2f39 and more", "", "Attribute color malformed 2a2f39 and more"},
        {"#2a2f39", "", "Attribute color malformed #2a2f39"},
        {"fff", "", "Attribute color malformed fff"},
        {"White", "", "Attribute color malformed White"},
        {"12345", "", "Attribute color malformed 12345"},
        {"", "", "Attribute color malformed "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        juce::Colour parsed;
        // On a throw, parsed keeps its default colour, which is why the colour is compared just
        // for the rows that name one.
        EXPECT_EQ(ThrownMessage([&] { parsed = AColour::ParseColour(c.mText); }), c.mError);
        if (!c.mColour.empty()) {
            EXPECT_EQ(Hex(parsed), c.mColour);
        }
    }

    // Six or eight characters that are not hexadecimal: the number conversion's own error.
    for (const char* text : {"zzzzzz", "-x1234", "#2a2f3"})
        EXPECT_THROW(AColour::ParseColour(text), std::invalid_argument) << text;
    // Only the leading hexadecimal run counts.
    EXPECT_EQ(Hex(AColour::ParseColour("12g456")), "FF000012");
    // The same digits with a different treatment of alpha: HexToRgb drops the 80 and returns an
    // opaque colour, HexToArgb keeps it.
    EXPECT_EQ(Hex(AColour::HexToRgb("0x80FF0000")), "FFFF0000");
    EXPECT_EQ(Hex(AColour::HexToArgb("80FF0000")), "80FF0000");
}

TEST_F(ColourTest, AttributeReadersResolveConstantsAndLookAtTheStyle)
{
    // The attribute bg stands in both elements, so the result shows which one wins; fg is on the
    // node alone and border on the style alone.
    XmlFromString xml(R"(<root><node bg="BG" fg="0x11223344"/><style bg="red" border="BORDER"/></root>)");
    const XmlNode* node = xml.Find("node");
    const XmlNode* style = xml.Find("style");
    // An attribute whose text is a key here is parsed as the mapped text: bg="BG" becomes
    // 0x80FF0000, while fg="0x11223344" matches no key and is parsed as it stands.
    const TextConstants constants = {{"BG", "0x80FF0000"}, {"BORDER", "2a2f39"}};

    EXPECT_EQ(Hex(AColour::ParseColourAttribute(node->first_attribute("bg"), constants)), "80FF0000");
    UIBuilderContext context;
    context.mConstants = constants;
    EXPECT_EQ(Hex(AColour::GetColourAttribute(node->first_attribute("bg"), context)), "80FF0000");
    EXPECT_EQ(ThrownMessage([&] { AColour::ParseColourAttribute(nullptr, constants); }),
              "Attribute color empty - should be tested before calling function");

    EXPECT_EQ(Hex(AColour::GetMandatoryColourAttribute("fg", node, style, constants, "")), "11223344");
    EXPECT_EQ(Hex(AColour::GetMandatoryColourAttribute("border", node, style, constants, "")), "FF2A2F39");
    // The last argument names the element in the message, followed by a colon; an empty one leaves
    // the message without a prefix.
    EXPECT_EQ(ThrownMessage([&] { AColour::GetMandatoryColourAttribute("text", node, style, constants, "label"); }),
              "label: Attribute (text) required not defined");
    // A null style is accepted: the search then ends at the node, with the same message as for a
    // style that lacks the attribute.
    EXPECT_EQ(ThrownMessage([&] { AColour::GetMandatoryColourAttribute("text", node, nullptr, constants, ""); }),
              "Attribute (text) required not defined");

    // Transparent white occurs nowhere in the XML, so this result can come from the fallback
    // alone.
    const juce::Colour fallback(0x00FFFFFF);
    EXPECT_EQ(Hex(AColour::GetOptionalColourAttribute("text", node, style, fallback, constants)), "00FFFFFF");
    EXPECT_EQ(Hex(AColour::GetOptionalColourAttribute("bg", node, style, fallback, constants)), "80FF0000")
        << "the element's own attribute comes before the style's";
}

TEST_F(ColourTest, NamedColoursAreAFixedTable)
{
    EXPECT_EQ(Colours().GetNamedColours().size(), 19u);
    EXPECT_EQ(Hex(Colours().GetColour("window-bg")), "FF2B2B2B");
    EXPECT_EQ(Hex(Colours().GetColour("sc-hover")), "00FFFFFF");
    EXPECT_EQ(Hex(Colours().GetColour("popupmenu-bg")), "FF2A2F39");
    EXPECT_EQ(Hex(Colours().GetColour("flintel-blue")), "FF008FF7");

    LogCapture log;
    // Reading an unknown name does not throw: it gives opaque red and a log record, and a repeated
    // call logs again.
    EXPECT_EQ(Hex(Colours().GetColour("no-such-colour")), "FFFF0000");
    EXPECT_EQ(Hex(Colours().GetColour("no-such-colour")), "FFFF0000");
    EXPECT_EQ(log.Count("Colour no-such-colour not found."), 2u) << "one record per call";

    // Writing is stricter than reading: an unknown name throws, and the size checked next shows
    // that no entry was added.
    EXPECT_EQ(ThrownMessage([&] { Colours().SetColour("no-such-colour", juce::Colours::blue); }),
              "Colour no-such-colour not defined.");
    EXPECT_EQ(Colours().GetNamedColours().size(), 19u);
    Colours().SetColour("window-bg", juce::Colour(0xFF102030));
    EXPECT_EQ(Hex(Colours().GetColour("window-bg")), "FF102030");
}

TEST_F(ColourTest, SkinStyles)
{
    XmlFromString xml(R"(<lookandfeel>
        <skin name="Dark"><style name="knob" color="red"/><style name="label" color="LABEL"/></skin>
        <skin name="Dark"><style name="label" color="0xFF0000FF"/><style name="led" color="00ff00"/></skin>
        <skin name="Empty"/>
        <skin name="Mixed"><comment-like/><style name="a" color="red"/><other name="b" color="blue"/></skin>
        <skin name="Nameless"><style name="ok" color="red"/><style color="blue"/></skin>
        <skin name="Colourless"><style name="x"/></skin>
    </lookandfeel>)");
    UIBuilderContext context;
    context.mConstants = {{"LABEL", "ff123456"}};
    // Holds the skins in document order, so the indices below follow the XML: 0 and 1 are both
    // Dark, 5 is Colourless. The nodes belong to xml, which must outlive their use.
    std::vector<XmlNode*> skins;
    for (XmlNode* skin = xml.Root()->first_node("skin"); skin; skin = skin->next_sibling("skin"))
        skins.push_back(skin);

    Colours().LoadSkinFromXml(skins[0], context);
    EXPECT_EQ(Hex(Colours().GetSkinColour("Dark", "knob")), "FFFF0000");
    EXPECT_EQ(Hex(Colours().GetSkinColour("Dark", "label")), "FF123456");
    // The two misses differ: an unknown style in a loaded skin throws with this message, an
    // unknown skin throws std::out_of_range.
    EXPECT_EQ(ThrownMessage([&] { Colours().GetSkinColour("Dark", "slider"); }), "This font style doesn't exist");
    EXPECT_THROW(Colours().GetSkinColour("Light", "knob"), std::out_of_range);

    // A second node of the same skin adds to it and overwrites within it.
    Colours().LoadSkinFromXml(skins[1], context);
    EXPECT_EQ(Hex(Colours().GetSkinColour("Dark", "knob")), "FFFF0000");
    EXPECT_EQ(Hex(Colours().GetSkinColour("Dark", "label")), "FF0000FF");
    EXPECT_EQ(Hex(Colours().GetSkinColour("Dark", "led")), "FF00FF00");

    // No style child: not even an empty entry.
    Colours().LoadSkinFromXml(skins[2], context);
    EXPECT_THROW(Colours().GetSkinColour("Empty", "knob"), std::out_of_range);

    // From the first "style" on, every element is a style, whatever its name.
    Colours().LoadSkinFromXml(skins[3], context);
    // The element before the first style was passed over, but the one named "other" after it was
    // loaded: b is blue, FF0000FF.
    EXPECT_EQ(Hex(Colours().GetSkinColour("Mixed", "b")), "FF0000FF");
    EXPECT_THROW(Colours().GetSkinColour("Mixed", ""), Norvane::CException);

    EXPECT_EQ(ThrownMessage([&] { Colours().LoadSkinFromXml(skins[4], context); }),
              "Attribute (name) required not defined");
    // Loading goes through the styles in order without rolling back: "ok" was stored before the
    // style without a name threw.
    EXPECT_EQ(Hex(Colours().GetSkinColour("Nameless", "ok")), "FFFF0000") << "styles before the error stay";
    EXPECT_EQ(ThrownMessage([&] { Colours().LoadSkinFromXml(skins[5], context); }),
              "Attribute color empty - should be tested before calling function");
}

} // namespace
