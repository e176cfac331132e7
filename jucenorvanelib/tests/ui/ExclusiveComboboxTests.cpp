// Exclusive combo-box values built from skins over the fake parameter layer:
// the items in use disabled in every combo box of the group, non-exclusive
// items, a shorter combo box, a deleted one, and the element's checks.
#include "SkinTestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "actions/ExclusiveComboboxValue.h"
#include "widgets/Combobox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Both strings go into the XML unescaped, so they must hold no quotes, ampersands or angle
// brackets. Each box is 60 wide, so callers step x by 60 to lay them side by side.
std::string Combo(const std::string& title, const std::string& param, int x)
{
    return "<combobox title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"0\" w=\"60\" h=\"20\" param=\"" +
           param + "\"/>";
}

// The action text lands inside the actions node, after the components it names by title. Plain
// sits in the last 60 of the 300 pixels as a component that exists but is no combo box. The style
// named excl takes effect only for an action that asks for it.
std::string Skin(const std::string& action)
{
    return "<rootnode><predefined-styles><predefined-style title=\"excl\" non-excl-values=\"0,7\"/>"
           "</predefined-styles><components x=\"0\" y=\"0\" w=\"300\" h=\"100\">" +
           Combo("A", "SrcA", 0) + Combo("B", "SrcB", 60) + Combo("C", "SrcC", 120) + Combo("Short", "Short", 180) +
           "<smartcomponent title=\"Plain\" x=\"240\" y=\"0\" w=\"60\" h=\"20\"/></components><actions>" + action +
           "</actions></rootnode>";
}

// Short is listed among the combo boxes, but its parameter is not among the multiple_params. It
// therefore receives the marks of the group while its own value adds none.
const std::string kGroup = R"(<exclusive_combobox title="Excl" non-excl-values="0">
    <multiple_params param="SrcA"/><multiple_params param="SrcB"/><multiple_params param="SrcC"/>
    <combobox title="A"/><combobox title="B"/><combobox title="C"/><combobox title="Short"/></exclusive_combobox>)";

class ExclusiveTest : public ::testing::Test {
  protected:
    // The parameters have to exist before a skin naming them is built. SrcA to SrcC share one
    // eight-item list; Six has six items so that pairing it with SrcA breaks the equal-count rule.
    void SetUp() override
    {
        const std::vector<std::string> items = {"Off", "1", "2", "3", "4", "5", "6", "7"};
        mBuilder.AddDiscrete(1, "SrcA", items, 0.0f);
        mBuilder.AddDiscrete(2, "SrcB", items, 0.0f);
        mBuilder.AddDiscrete(3, "SrcC", items, 0.0f);
        mBuilder.AddDiscrete(4, "Short", {"a", "b", "c", "d"}, 0.0f);
        mBuilder.AddDiscrete(5, "Six", {"a", "b", "c", "d", "e", "f"}, 0.0f);
    }
    ExclusiveComboboxValue& Build(const std::string& action)
    {
        EXPECT_TRUE(mBuilder.BuildUI(mFolder.Write("main_gui.xml", Skin(action)), "", false))
            << mBuilder.GetErrorText();
        // The cast gives null both for a missing action and for one of another type. A reference
        // cannot carry that, so the helper throws with the builder's error text, which ends the
        // test at once.
        auto* built = dynamic_cast<ExclusiveComboboxValue*>(mBuilder.FindAction("Excl"));
        if (!built)
            throw std::runtime_error("no action: " + mBuilder.GetErrorText());
        return *built;
    }
    // A second builder takes the failing skin, so mBuilder keeps no trace of it and several bad
    // elements can be tried in one test. It needs the same parameter entries, or the build would
    // stop at an unknown name instead.
    std::string BuildError(const std::string& action)
    {
        SkinTestBuilder builder;
        for (const auto& [id, parameter] : mBuilder.mParameters)
            builder.mParameters[id] = parameter;
        EXPECT_FALSE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(action)), "", false));
        return builder.GetErrorText();
    }
    // Turns an item index into the normalised value of an eight-item list: item 0 gives 0, item 2
    // gives 2/7, item 7 gives 1. The divisor fits SrcA to SrcC, not Short with its four items.
    void Pick(int32_t id, int32_t item) { mBuilder.SetValue(2, id, static_cast<float>(item) / 7.0f); }
    // The disabled items of a combo box.
    std::vector<int32_t> Disabled(const char* name)
    {
        auto* combobox = dynamic_cast<Combobox*>(mBuilder.FindComponent(name));
        std::vector<int32_t> items;
        // Asks for eight indices whatever the length of the list, so for Short it also goes past
        // the last entry, and those items must read as not disabled.
        for (int32_t i = 0; i < 8; ++i)
            if (combobox->IsItemDisabled(i))
                items.push_back(i);
        return items;
    }

    // Members are destroyed in reverse order, so the builder goes before the folder that holds its
    // skin.
    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
};

TEST_F(ExclusiveTest, ItemsInUseAreDisabledInEveryComboboxOfTheGroup)
{
    ExclusiveComboboxValue& action = Build(kGroup);
    EXPECT_EQ(action.GetComboboxCount(), 4u);
    EXPECT_TRUE(Disabled("A").empty()) << "nothing marked before the parameters report";
    // Item 0 is in non-excl-values, so A adds no mark and the expected set comes from B and C
    // alone: 2 and 5. B and C see their own item marked as well.
    Pick(1, 0);
    Pick(2, 2);
    Pick(3, 5);
    for (const char* name : {"A", "B", "C"})
        EXPECT_EQ(Disabled(name), (std::vector<int32_t>{2, 5})) << name;
    EXPECT_EQ(Disabled("Short"), std::vector<int32_t>{2}) << "item 5 lies beyond its list";

    // Moving from 2 to 3 frees 2.
    Pick(2, 3);
    EXPECT_EQ(Disabled("B"), (std::vector<int32_t>{3, 5}));
    // Marks are not counted: C leaving the item A also uses frees it.
    Pick(1, 5);
    // Before this pick A and C both use 5 and B uses 3. C moving to 6 clears 5 although A is still
    // on it, which leaves 3 and 6.
    Pick(3, 6);
    EXPECT_EQ(Disabled("A"), (std::vector<int32_t>{3, 6}));
}

TEST_F(ExclusiveTest, NonExclusiveItemsFromTheStyleAndADeletedCombobox)
{
    Build(R"(<exclusive_combobox title="Excl" predefined-style="excl"><multiple_params param="SrcA"/>
        <multiple_params param="SrcB"/><combobox title="A"/><combobox title="B"/></exclusive_combobox>)");
    // The style lists 0 and 7 as non-exclusive, so neither A on 7 nor B on 0 marks anything.
    Pick(1, 7);
    Pick(2, 0);
    EXPECT_TRUE(Disabled("A").empty());
    // The action still lists B when the component is deleted. The next pick has to mark item 4 in
    // A without touching the deleted box.
    delete mBuilder.FindComponent("B");
    Pick(1, 4);
    EXPECT_EQ(Disabled("A"), std::vector<int32_t>{4});
}

TEST_F(ExclusiveTest, TheElementIsChecked)
{
    // SrcA has eight items and Six has six. The search looks for a part of the text, so the
    // builder may add its own words around it.
    EXPECT_NE(BuildError(R"(<exclusive_combobox title="Excl"><multiple_params param="SrcA"/>
        <multiple_params param="Six"/></exclusive_combobox>)")
                  .find("[ExclusiveComboboxValue] Not all the parameters have the same number of items"),
              std::string::npos);
    // Plain is in the skin, yet a target that is no combo box is reported in the same words as one
    // that does not exist.
    EXPECT_NE(BuildError(R"(<exclusive_combobox title="Excl" param="SrcA"><combobox title="Plain"/>
        </exclusive_combobox>)")
                  .find("The ExclusiveComboboxValue target component Plain has not been found."),
              std::string::npos);
    // The title A belongs to a real combo box, so only the node name can be the reason for the
    // refusal.
    EXPECT_NE(BuildError(R"(<exclusive_combobox title="Excl" param="SrcA"><slider title="A"/></exclusive_combobox>)")
                  .find("[ExclusiveComboboxValue] Unknown node slider"),
              std::string::npos);
    EXPECT_NE(BuildError(R"(<exclusive_combobox title="Excl" param="SrcA"><combobox/></exclusive_combobox>)")
                  .find("Attribute (title) required not defined"),
              std::string::npos);
}

} // namespace
