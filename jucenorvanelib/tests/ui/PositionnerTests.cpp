// The positioner: the four sides with offsets and adapted sizes, following
// moves and visibility but not resizes, the last item of a filled list, the
// deletion of either component, and the element's checks.
#include "SkinTestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "actions/Positionner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Places a reference of 80 by 40 at (100, 100) and a component of 30 by 20 at the origin of the
// same parent, so the coordinates expected in the tests can be worked out from these bounds. A
// positionner is obtained either through Make, which ties it to these two components, or through
// Skin, which describes components with the same titles and bounds in XML.
class PositionnerTest : public ::testing::Test {
  protected:
    // Besides the call gtest makes before each test, EitherDeletionSilencesIt calls this once per
    // round to get a fresh pair. It therefore overwrites both pointers whatever they held, and
    // earlier components that still exist stay among the children of mParent.
    void SetUp() override
    {
        mParent.setBounds(0, 0, 400, 400);
        mReference = new SmartComponent("Ref");
        mComponent = new SmartComponent("Comp");
        mParent.AddChildComponent(mReference);
        mParent.AddChildComponent(mComponent);
        mParent.addAndMakeVisible(mReference);
        mParent.addAndMakeVisible(mComponent);
        mReference->setBounds(100, 100, 80, 40);
        mComponent->setBounds(0, 0, 30, 20);
    }
    // The offset is a fraction of the component's own extent along the chosen direction, not a
    // number of pixels.
    std::unique_ptr<Positionner> Make(int32_t direction, float offset = 0.0f, bool adaptSize = false,
                                      bool adaptVisibility = true)
    {
        PositionnerParams params;
        params.mDirection = direction;
        params.mOffset = offset;
        params.mAdaptSize = adaptSize;
        params.mAdaptVisibility = adaptVisibility;
        return std::make_unique<Positionner>("pos", mComponent, mReference, params);
    }
    // A new builder per call keeps the returned text to the errors of this one skin. EXPECT is
    // used because the ASSERT macros need a function that returns void.
    std::string BuildError(const std::string& action)
    {
        SkinTestBuilder builder;
        EXPECT_FALSE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(action)), "", false));
        return builder.GetErrorText();
    }
    // The actions find their components by title, so Ref, Comp and List must keep these names;
    // List is the one element that the replacelast direction accepts.
    static std::string Skin(const std::string& action)
    {
        return R"(<rootnode><components x="0" y="0" w="400" h="300">
            <smartcomponent title="Ref" x="100" y="100" w="80" h="40"/>
            <smartcomponent title="Comp" x="0" y="0" w="30" h="20"/>
            <smartfilledcomponent title="List" x="10" y="200" w="300" h="60" item-h="20" table="Types"/>
            )" +
               std::string(kMessagePopupElement) + "</components><actions>" + action + "</actions></rootnode>";
    }

    SmartComponent mParent{"Parent"};
    // Raw pointers that a test may delete by hand; after that, SetUp must run before the deleted
    // one is used again.
    SmartComponent* mReference = nullptr;
    SmartComponent* mComponent = nullptr;
    SkinFolder mFolder;
};

TEST_F(PositionnerTest, FourSidesWithOffsetsAndAdaptedSizes)
{
    struct Case {
        int32_t mDirection;
        float mOffset;
        bool mAdaptSize;
        juce::Rectangle<int> mBounds;
    };
    // The reference ends at (100, 100), 80 by 40. Top with offset 0.5 gives y = 100 - 20 + 0.5 *
    // 20 = 90; bottom with -1 gives 140 - 20 = 120; right with 0.25 gives 180 + 7.5, rounded to
    // 188. Without adapted size the other axis keeps its 0; with it, the component takes the
    // reference's position and extent on that axis.
    const std::vector<Case> cases = {
        {PositionnerParams::kTop, 0.0f, false, {0, 80, 30, 20}},
        {PositionnerParams::kTop, 0.5f, false, {0, 90, 30, 20}},
        {PositionnerParams::kTop, 0.0f, true, {100, 80, 80, 20}},
        {PositionnerParams::kBottom, -1.0f, false, {0, 120, 30, 20}},
        {PositionnerParams::kBottom, 0.0f, true, {100, 140, 80, 20}},
        {PositionnerParams::kLeft, 0.0f, false, {70, 0, 30, 20}},
        {PositionnerParams::kRight, 0.0f, true, {180, 100, 30, 40}},
        {PositionnerParams::kRight, 0.25f, false, {188, 0, 30, 20}},
    };
    for (const Case& c : cases) {
        mComponent->setBounds(0, 0, 30, 20);
        // Starting away from (100, 100) makes the later call a real move, since JUCE reports no
        // move when the bounds stay the same. The positionner of the previous case is already
        // destroyed here, so it can't disturb the reset.
        mReference->setTopLeftPosition(90, 90);
        const std::unique_ptr<Positionner> positionner = Make(c.mDirection, c.mOffset, c.mAdaptSize);
        EXPECT_EQ(mComponent->getBounds(), juce::Rectangle<int>(0, 0, 30, 20)) << "nothing at construction";
        mReference->setTopLeftPosition(100, 100);
        EXPECT_EQ(mComponent->getBounds(), c.mBounds) << c.mDirection << " " << c.mOffset << " " << c.mAdaptSize;
    }
}

TEST_F(PositionnerTest, FollowsMovesAndVisibilityButNotResizes)
{
    std::unique_ptr<Positionner> positionner = Make(PositionnerParams::kBottom);
    // A resize alone leaves the component at the origin, but the next move uses the new height:
    // 110 + 60 = 170.
    mReference->setSize(80, 60);
    EXPECT_EQ(mComponent->getPosition(), juce::Point<int>(0, 0));
    mReference->setTopLeftPosition(100, 110);
    EXPECT_EQ(mComponent->getY(), 170);

    mReference->setVisible(false);
    EXPECT_FALSE(mComponent->isVisible());
    mReference->setTopLeftPosition(100, 20);
    EXPECT_EQ(mComponent->getY(), 170) << "hidden: not placed";
    // Showing the reference places the component as well, catching up with the move made while
    // hidden: 20 + 60 = 80.
    mReference->setVisible(true);
    EXPECT_TRUE(mComponent->isVisible());
    EXPECT_EQ(mComponent->getY(), 80);

    // The new positionner is constructed before the assignment destroys the old one; nothing moves
    // in between, so the two don't compete.
    positionner = Make(PositionnerParams::kTop, 0.0f, false, false);
    mComponent->setVisible(false);
    mReference->setTopLeftPosition(100, 200);
    EXPECT_FALSE(mComponent->isVisible()) << "its own visibility without adapt_visibility";
    EXPECT_EQ(mComponent->getY(), 80) << "a hidden component is not moved";
}

TEST_F(PositionnerTest, EitherDeletionSilencesIt)
{
    for (const bool deleteReference : {true, false}) {
        SetUp();
        const std::unique_ptr<Positionner> positionner = Make(PositionnerParams::kTop);
        SmartComponent* kept = deleteReference ? mComponent : mReference;
        // The positionner is still alive and attached to both components here. It has to drop both
        // pointers and also take itself off the survivor's listeners, or later moves would reach
        // it with half of its pair gone.
        delete (deleteReference ? mReference : mComponent);
        EXPECT_FALSE(kept->HasListener(positionner.get())) << deleteReference;
        EXPECT_EQ(positionner->GetComponent(), nullptr);
        EXPECT_EQ(positionner->GetReference(), nullptr);
        // The slot can still be fetched and called after the deletion and must then do nothing.
        // The any_cast has to name the exact stored type, otherwise boost throws bad_any_cast.
        TypedEntry slot;
        ASSERT_TRUE(positionner->GetSlot("reposition", slot));
        boost::any_cast<std::function<void()>>(slot.mContent)();
        kept->setTopLeftPosition(5, 5);
        EXPECT_EQ(kept->getPosition(), juce::Point<int>(5, 5));
    }
}

TEST_F(PositionnerTest, ReplaceLastCoversTheLastItemOfAList)
{
    SkinTestBuilder builder;
    ASSERT_TRUE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(R"(<positionner title="Pos" comp="Comp"
        reference_comp="List" direction="replacelast" adapt_visibility="0"/>)")),
                                "", false))
        << builder.GetErrorText();
    auto& list = *dynamic_cast<SmartFilledComponent*>(builder.FindComponent("List"));
    list.SetItems({"Bass", "Keys", "Lead", "Pad", "Pluck"}, true, false);
    SmartComponent& component = *builder.FindComponent("Comp");
    TypedEntry slot;
    ASSERT_TRUE(builder.FindAction("Pos") &&
                dynamic_cast<Slots*>(builder.FindAction("Pos"))->GetSlot("reposition", slot));
    // Calling the slot by hand places the component without having to move the list first.
    boost::any_cast<std::function<void()>>(slot.mContent)();
    ASSERT_EQ(list.GetUsedCount(), 5u);
    // Item bounds are relative to the list, so its position is added to compare them in the
    // parent's coordinates. Index 4 is the last of the five items.
    EXPECT_EQ(component.getBounds(), list.GetItemBounds(4) + list.getPosition());
    EXPECT_FALSE(component.getBounds().isEmpty());
    // In JUCE a higher child index is drawn further in front, so the component covers the item
    // instead of lying under it.
    EXPECT_GT(component.getParentComponent()->getIndexOfChildComponent(&component),
              component.getParentComponent()->getIndexOfChildComponent(&list))
        << "in front of the list";
}

TEST_F(PositionnerTest, TheElementIsChecked)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<positionner title="Pos" reference_comp="Ref" direction="top"/>)", "Attribute (comp) required not defined"},
        {R"(<positionner title="Pos" comp="Comp" direction="top"/>)",
         "Attribute (reference_comp) required not defined"},
        {R"(<positionner title="Pos" comp="Comp" reference_comp="Ref"/>)",
         "Attribute (direction) required not defined"},
        {R"(<positionner title="Pos" comp="Nope" reference_comp="Ref" direction="top"/>)",
         "Component Nope not found for Positionner Pos"},
        {R"(<positionner title="Pos" comp="Comp" reference_comp="Ref" direction="Top"/>)",
         "Direction Top unknown for Positionner Pos"},
        {R"(<positionner title="Pos" comp="Comp" reference_comp="Ref" direction="replacelast"/>)",
         "Direction replacelast enabled only for smartfilledcomponent, but Ref is not a smartfilledcomponentPos"},
        {R"(<positionner title="Pos" comp="Comp" reference_comp="Ref" direction="top" adapt_size="2"/>)",
         "Invalid argument for attribute"},
    };
    // Messages are searched as substrings, so the builder may put other text around them.
    // Direction names are case sensitive: "Top" is refused where "top" is accepted.
    for (const auto& [action, message] : cases) {
        const std::string error = BuildError(action);
        EXPECT_NE(error.find(message), std::string::npos) << message << "\ngot: " << error;
    }
}

} // namespace
