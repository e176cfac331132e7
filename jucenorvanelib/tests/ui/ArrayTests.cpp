// Node arrays: the expansion of "array" elements into items, the writing of an
// item's aliases into the text constants and the walk over the templates.
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Each item as "target:k=v,k=v" (target: the element name, or the group's "id").
std::vector<std::string> Describe(const std::vector<AliasItem>& items)
{
    // The target's "id" is tried first and the element name stands in for it, so a group reads
    // "g1:G=1" while the array itself, which has no "id" in the tables below, reads "array:I=1".
    std::vector<std::string> lines;
    for (const AliasItem& item : items) {
        std::string line = Norvane::XmlTools::AttributeValue(item.mTarget->first_attribute("id"));
        // The name is copied with its explicit size, so nothing here relies on a terminating zero.
        if (line.empty())
            line = std::string(item.mTarget->name(), item.mTarget->name_size());
        line += ":";
        bool first = true;
        // Aliases come out in the order of mAliases, which the tables expect to be sorted by name:
        // src="IDX" with src2="COL" reads "COL=a,IDX=1". An item without aliases ends at the
        // colon, as in "g2:".
        for (const auto& [name, value] : item.mAliases) {
            line += (first ? "" : ",") + name + "=" + value;
            first = false;
        }
        lines.push_back(line);
    }
    return lines;
}

// Each XML text is expanded, put into text by Describe and compared as a whole list, so the number
// and order of the items count as much as their aliases.
TEST(ArrayTest, ExpansionTable)
{
    // One input and the Describe texts expected from it, in the order of expansion.
    struct Case {
        const char* mXml;
        std::vector<std::string> mItems;
    };
    // A numbered alias starts at its own "from" value in an ascending range. In a descending range
    // it starts lower and ends there: 3 to 1 with from2="10" begins at 10 + (1 - 3) = 8, so K runs
    // 8, 9, 10 while IDX runs 3, 2, 1. Several "item" children multiply the range: two of them
    // over 1 to 2 give four entries, both items of one index before the next index. Without "src"
    // a range still repeats its target, only with no alias.
    const std::vector<Case> cases = {
        {R"(<array><components/></array>)", {"array:"}},
        {R"(<array><replace src="IDX" from="5" to="5"/></array>)", {"array:IDX=5"}},
        {R"(<array><replace src="IDX"/></array>)", {"array:IDX=0"}},
        {R"(<array><replace from="1" to="2"/></array>)", {"array:", "array:"}},
        {R"(<array><replace src="L" from="a" to="d"/></array>)", {"array:L=a", "array:L=b", "array:L=c", "array:L=d"}},
        {R"(<array><replace src="L" from="B" to="D"/></array>)", {"array:L=B", "array:L=C", "array:L=D"}},
        {R"(<array><replace src="L" from="c" to="a"/></array>)", {"array:L=c", "array:L=b", "array:L=a"}},
        // Aliases N follow the ascending index, the main alias runs from "from" to "to".
        {R"(<array><replace src="IDX" from="3" to="1" src2="K" from2="10"/></array>)",
         {"array:IDX=3,K=8", "array:IDX=2,K=9", "array:IDX=1,K=10"}},
        {R"(<array><replace src="IDX" from="1" to="4" src2="N" from2="w"/></array>)",
         {"array:IDX=1,N=w", "array:IDX=2,N=x", "array:IDX=3,N=y", "array:IDX=4,N=z"}},
        {R"(<array><replace src="IDX" from="1" to="3" src2="COL" from2="a" src3="R" from3="B"/></array>)",
         {"array:COL=a,IDX=1,R=B", "array:COL=b,IDX=2,R=C", "array:COL=c,IDX=3,R=D"}},
        // A letter range with a number start: that alias counts in numbers.
        {R"(<array><replace src="L" from="a" to="b" src2="K" from2="4"/></array>)", {"array:K=4,L=a", "array:K=5,L=b"}},
        // A descending range may end its letters at z.
        {R"(<array><replace src="I" from="3" to="1" src2="C" from2="y"/></array>)",
         {"array:C=w,I=3", "array:C=x,I=2", "array:C=y,I=1"}},
        {R"(<array><replace src="IDX" from="1" to="2"><item src="NAME" dest="Osc_IDX"/><item src="NAME" dest="Env_IDX"/>
            </replace></array>)",
         {"array:IDX=1,NAME=Osc_1", "array:IDX=1,NAME=Env_1", "array:IDX=2,NAME=Osc_2", "array:IDX=2,NAME=Env_2"}},
        {R"(<array><replace src="IDX" from="1" to="1" src2="COL" from2="a"><item src="T" dest="Tab_IDX_COL" src2="U"
            dest2="T_u"/></replace></array>)",
         {"array:COL=a,IDX=1,T=Tab_1_a,U=Tab_1_a_u"}},
        {R"(<array><replace src="A" from="1" to="2"/><replace src="B" from="7" to="7"/></array>)",
         {"array:A=1", "array:A=2", "array:B=7"}},
        // The array element is the first target, also when groups follow.
        {R"(<array><replace src="I" from="1" to="1"/><group id="g1"><replace src="G" from="1" to="2"/></group>
            <group id="g2"/></array>)",
         {"array:I=1", "g1:G=1", "g1:G=2", "g2:"}},
        {R"(<array><components/><group id="g1"/></array>)", {"array:", "g1:"}},
        // Bounds are expressions over the numeric constants.
        {R"x(<array><replace src="I" from="FIRST" to="FIRST+2*(1+0)"/></array>)x",
         {"array:I=2", "array:I=3", "array:I=4"}},
    };
    // The fraction shows how bounds become whole numbers: FIRST is cut to 2, and FIRST+2*(1+0) =
    // 4.7 is cut to 4, hence the items 2, 3, 4. Rounding would give 3 to 5 instead.
    const NumericConstants numbers{{"FIRST", 2.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mXml);
        // The document must outlive the items, because each mTarget points to a node in it and
        // Describe reads through that pointer.
        XmlFromString xml(c.mXml);
        std::vector<AliasItem> items;
        // A throwing expansion leaves the list empty and its message in "error", so the check on
        // the next line shows the cause before the comparison of the items fails as well.
        const std::string error = ThrownMessage([&] { items = ReplaceNodeGetListOfAliasMap(xml.Root(), numbers); });
        EXPECT_EQ(error, "<no exception>");
        EXPECT_EQ(Describe(items), c.mItems);
    }
}

// Every malformed array must stop with its exact message. The limit counts the finished items and
// not the length of a single range, so inner items and neighbouring ranges add up.
TEST(ArrayTest, ExpansionErrors)
{
    // The counts in the messages follow from the input: 50001 indices with two items each are
    // 100002, and two ranges of 60000 are 120000. The widest case shows that bounds are limited to
    // the 32-bit integer range before counting: from -2147483648 to 2147483647 there are
    // 4294967296 values, a number that itself needs more than 32 bits. For the letters, x over
    // four steps would need x, y, z and one more.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {R"(<array><group/><components/></array>)",
         "Group failed in array: as soon as there is a group, we cant have different children - move it to a group "
         "wihtout replace"},
        {R"(<array><replace src="IDX" from="1" to="4" src2="N" from2="x"/></array>)",
         "Can't use letters in array node because it would go after Z."},
        {R"(<array><replace src="IDX" from="1" to="4" src2="N" from2="X"/></array>)",
         "Can't use letters in array node because it would go after Z."},
        {R"(<array><replace src="I"><item dest="x"/></replace></array>)", "Attribute (src) required not defined"},
        {R"(<array><replace src="I"><item src="x"/></replace></array>)", "Attribute (dest) required not defined"},
        {R"(<array><replace src="I"><item src="x" dest="y" src2="z"/></replace></array>)",
         "Attribute (dest2) required not defined"},
        // "a" with "4" is no letter range: "a" is an expression without such a constant.
        {R"(<array><replace src="I" from="a" to="4"/></array>)", "Unknown character in expression a"},
        {R"(<array><replace src="I" from="(1" to="4"/></array>)", "Mismatching parenthesis in expression(1"},
        // Bounded, so that a typing error cannot exhaust the memory.
        {R"(<array><replace src="I" from="1" to="100001"/></array>)",
         "[XML] Array - too many repetitions: 100001 items (at most 100000)"},
        {R"(<array><replace src="I" from="1" to="50001"><item src="A" dest="1"/><item src="A" dest="2"/></replace>
            </array>)",
         "[XML] Array - too many repetitions: 100002 items (at most 100000)"},
        {R"(<array><replace src="I" from="1" to="60000"/><replace src="J" from="1" to="60000"/></array>)",
         "[XML] Array - too many repetitions: 120000 items (at most 100000)"},
        {R"(<array><replace src="I" from="-99999999999" to="99999999999"/></array>)",
         "[XML] Array - too many repetitions: 4294967296 items (at most 100000)"},
    };
    // One notice per item would flood the output.
    ScopedLogThresholds quiet("gui warning\n");
    for (const auto& [xmlText, message] : cases) {
        SCOPED_TRACE(xmlText);
        XmlFromString xml(xmlText);
        // No constants are passed, which is why the bound "a" cannot be resolved as an expression.
        EXPECT_EQ(ThrownMessage([&] { ReplaceNodeGetListOfAliasMap(xml.Root(), {}); }), message);
    }
    // The whole range of 100 000 items is fine.
    XmlFromString xml(R"(<array><replace src="I" from="1" to="100000"/></array>)");
    // The limit is inclusive: 100000 items pass, while 100001 was refused above.
    EXPECT_EQ(ReplaceNodeGetListOfAliasMap(xml.Root(), {}).size(), 100000u);
}

// Three indices with two items each give six entries, and the log must state that total once for
// the whole array, not once per range or item.
TEST(ArrayTest, TheCountIsLogged)
{
    // The capture has to exist before the expansion runs, since the notices are written during
    // that call.
    LogCapture log;
    XmlFromString xml(R"(<array><replace src="IDX" from="1" to="3"><item src="N" dest="a"/><item src="N" dest="b"/>
        </replace></array>)");
    EXPECT_EQ(ReplaceNodeGetListOfAliasMap(xml.Root(), {}).size(), 6u);
    EXPECT_EQ(log.Count("[XML] Array - Duplicate node 6 times."), 1u) << log.All();
    // One notice for the second item at each of the indices 1, 2 and 3.
    EXPECT_EQ(log.Count("[XML] Array - Duplicate node - Item - Add one duplicate. Src = N Dest = b"), 3u);
}

// For each item the walk first writes the aliases into the context's constants and then calls back
// for the matching children, so whatever the callback resolves sees the values of the current
// item.
TEST(ArrayTest, AliasesAreWrittenIntoTheTextConstants)
{
    UIBuilderContext context;
    // Each alias needs an entry here before the walk, whatever its value; the last part of the
    // test shows the error for a missing one. PRE is no alias but an ordinary constant that the
    // item's "dest" refers to.
    context.mConstants = {{"IDX", "0"}, {"COL", "-"}, {"NAME", ""}, {"PRE", "Osc"}};
    XmlFromString xml(R"(<array><replace src="IDX" from="1" to="3" src2="COL" from2="a">
          <item src="NAME" dest="PRE_IDX"/></replace>
        <components><knob title="Knob_IDX_COL"/><label title="L_IDX"/><knob title="K2_IDX"/></components>
        <other/></array>)");
    // Three titles are collected per item. For the second one IDX is 2 and COL is b, so the knobs
    // give Knob_2_b and K2_2. NAME starts as PRE_IDX, becomes PRE_2 through the alias and Osc_2
    // through the constant.
    std::vector<std::string> titles;
    // The name "components" limits the callback to that child, so it runs once per item and skips
    // "replace" and "other". The label is left out only by the loop inside.
    ReplaceNodeAliases(xml.Root(), context, "components", [&](XmlNode* components) {
        for (XmlNode* child = components->first_node("knob"); child; child = child->next_sibling("knob"))
            titles.push_back(GetMandatoryStringAttribute("title", child, nullptr, context.mConstants, ""));
        titles.push_back(context.mConstants.at("NAME"));
    });
    EXPECT_EQ(titles, (std::vector<std::string>{"Knob_1_a", "K2_1", "Osc_1", "Knob_2_b", "K2_2", "Osc_2", "Knob_3_c",
                                                "K2_3", "Osc_3"}))
        << "an item alias is built from the range's aliases, then resolved against the constants when written";
    EXPECT_EQ(context.mConstants.at("IDX"), "3") << "the last item's values stay";

    int visited = 0;
    // An empty name lifts the filter: "replace", "components" and "other" are three children,
    // visited for each of three items.
    ReplaceNodeAliases(xml.Root(), context, "", [&](XmlNode*) { ++visited; });
    EXPECT_EQ(visited, 3 * 3) << "every child element of the target, replace included";

    UIBuilderContext undeclared;
    // COL and NAME are both undeclared, and the error names COL.
    undeclared.mConstants = {{"IDX", "0"}};
    EXPECT_EQ(ThrownMessage([&] { ReplaceNodeAliases(xml.Root(), undeclared, "components", [](XmlNode*) {}); }),
              "Constants COL has not be defined in constants");
}

// Letter indices count from zero: 0 is a, 2 is c and 25 is the last letter.
TEST(ArrayTest, IndexTexts)
{
    EXPECT_EQ(ArrayIndexToText(12, ArrayIndexKind::kNumber), "12");
    EXPECT_EQ(ArrayIndexToText(-3, ArrayIndexKind::kNumber), "-3");
    EXPECT_EQ(ArrayIndexToText(2, ArrayIndexKind::kLowerCase), "c");
    EXPECT_EQ(ArrayIndexToText(25, ArrayIndexKind::kUpperCase), "Z");
    // One below a is the character before it in ASCII. The function itself does not refuse such an
    // index, so a caller has to check the range, as the expansion does with its "after Z" error.
    EXPECT_EQ(ArrayIndexToText(-1, ArrayIndexKind::kLowerCase), "`") << "letters are not bounded here";
}

} // namespace
