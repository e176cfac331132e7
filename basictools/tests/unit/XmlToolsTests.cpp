/*
 * Checks the XML helpers that look up child nodes and read attributes, above all the exact text of
 * the exceptions they throw. Small documents are parsed by XmlDocument, ThrownText turns a call's
 * outcome into a string, and Located builds the expected ending for errors raised inside the
 * header. Errors raised on behalf of a caller carry the file and line passed in instead.
 */
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <string>

using namespace Norvane;
using namespace Norvane::XmlTools;

namespace {

// The exception text of `fn`, or "no exception".
template <typename Fn> std::string ThrownText(Fn&& fn)
{
    try {
        // Only CException becomes text; an exception of another type leaves this function and
        // fails the running test.
        fn();
    } catch (const CException& e) {
        return e.what();
    }
    return "no exception";
}

// The line is where the header itself throws, so adding or removing lines above that point in
// xml_tools.h changes the numbers the tests must pass here.
std::string Located(const std::string& message, int line)
{
    return message + "(" + HeaderPath() + "::Line " + std::to_string(line) + ")";
}

class XmlDocument {
  public:
    // rapidxml parses in place: it writes into the buffer, and the nodes point into it. The text
    // is therefore a member that lives as long as the document, and nodes or attributes taken from
    // Root() must not outlive this object.
    explicit XmlDocument(std::string text) : mText(std::move(text)) { mDocument.parse<0>(mText.data()); }
    Node* Root() { return mDocument.first_node(); }

  private:
    std::string mText;
    rapidxml::xml_document<char> mDocument;
};

} // namespace

TEST(XmlTools, HeaderPathNamesTheHeader)
{
    const std::string path = HeaderPath();
    EXPECT_EQ(path.substr(path.size() - std::string("xml_tools.h").size()), "xml_tools.h");
}

TEST(XmlTools, RequireAttribute)
{
    XmlDocument doc("<param name=\"gain\"/>");
    const Attribute* present = doc.Root()->first_attribute("name");
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(ThrownText([&] { RequireAttribute(present, "any.cpp", 1, "", ""); }), "no exception");
    // With an attribute present, the name and context are not compared with it: "other" passes
    // although the attribute is called "name". They only serve the message.
    EXPECT_EQ(ThrownText([&] { RequireAttribute(present, "any.cpp", 1, "other", "ctx"); }), "no exception");

    EXPECT_EQ(ThrownText([] { RequireAttribute(nullptr, "/src/Loader.cpp", 88, "id", ""); }),
              "Attribute (id) required not defined(/src/Loader.cpp::Line 88)");
    EXPECT_EQ(ThrownText([] { RequireAttribute(nullptr, "/src/Loader.cpp", 88, "id", "processor"); }),
              "processor: Attribute (id) required not defined(/src/Loader.cpp::Line 88)");
}

TEST(XmlTools, ParseBoolAcceptsExactlyZeroAndOne)
{
    EXPECT_FALSE(ParseBool("0", "node", "attr"));
    EXPECT_TRUE(ParseBool("1", "node", "attr"));
    // The text must match exactly, so "01" and "-0" are refused although they would read as
    // numbers 1 and 0, and surrounding spaces are not trimmed.
    for (const char* bad : {"", "true", " 1", "1 ", "01", "10", "2", "-0"})
        EXPECT_EQ(
            ThrownText([&] { ParseBool(bad, "param", "hidden"); }),
            Located(std::string("Invalid argument for attribute hidden in node param: required 0 or 1 instead of : ") +
                        bad,
                    139))
            << "'" << bad << "'";
}

TEST(XmlTools, GetBoolAttribute)
{
    XmlDocument doc("<param on=\"1\" off=\"0\" bad=\"yes\" empty=\"\"/>");
    Node* node = doc.Root();
    EXPECT_TRUE(GetBoolAttribute(node->first_attribute("on"), "param"));
    EXPECT_FALSE(GetBoolAttribute(node->first_attribute("off"), "param"));
    EXPECT_EQ(ThrownText([&] { GetBoolAttribute(node->first_attribute("bad"), "param"); }),
              Located("Invalid argument for attribute bad in node param: required 0 or 1 instead of : yes", 139));
    EXPECT_EQ(ThrownText([&] { GetBoolAttribute(node->first_attribute("empty"), "param"); }),
              Located("Invalid argument for attribute empty in node param: required 0 or 1 instead of : ", 139));
    // A null attribute has its own message, raised at another place in the header, and names only
    // the node because there is no attribute to ask for a name.
    EXPECT_EQ(ThrownText([&] { GetBoolAttribute(nullptr, "param"); }), Located("Attribute empty for node param", 145));

    // An attribute record without name or value text reads both as empty.
    Attribute bare;
    // The empty name leaves two spaces in a row in the expected message.
    EXPECT_EQ(ThrownText([&] { GetBoolAttribute(&bare, "param"); }),
              Located("Invalid argument for attribute  in node param: required 0 or 1 instead of : ", 139));
}

TEST(XmlTools, ThrowMissingNode)
{
    EXPECT_EQ(ThrownText([] { ThrowMissingNode("/src/Content.cpp", 12, "vst", ""); }),
              "Node (vst) required not defined (/src/Content.cpp::Line 12)");
    EXPECT_EQ(ThrownText([] { ThrowMissingNode("/src/Content.cpp", 12, "vst", "rootnode"); }),
              "rootnode: Node (vst) required not defined (/src/Content.cpp::Line 12)");
}

TEST(XmlTools, FindChildNode)
{
    // Two children share the name "b", so the id shows that the first in document order is
    // returned.
    XmlDocument doc("<root><a/><b id=\"1\"/><b id=\"2\"/></root>");
    EXPECT_EQ(FindChildNode(nullptr, "a"), nullptr);
    EXPECT_EQ(FindChildNode(doc.Root(), "missing"), nullptr);
    Node* b = FindChildNode(doc.Root(), "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(AttributeValue(b->first_attribute("id")), "1");
    ASSERT_NE(FindChildNode(doc.Root(), ""), nullptr);
    EXPECT_EQ(std::string(FindChildNode(doc.Root(), "")->name()), "a");
}
