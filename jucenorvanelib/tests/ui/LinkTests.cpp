// Parameters that follow each other: the linked component parameter
// dispatcher (a master and its followers) and the linked views (same value or
// non-decreasing order, switched by a slot or a control parameter).
#include "UITestKit.h"

#include "actions/LinkedComponentParamDispatcher.h"
#include "actions/ViewLinked.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Looks the slot up by name and calls it through the std::function type it is stored as. Sig has
// to match that type exactly: boost::any_cast throws for void(int) where void(int, int) is stored.
// ASSERT_TRUE leaves only this helper, so the test body carries on after a missing slot.
template <typename Sig, typename... A> void CallSlot(Slots& slots, const std::string& name, A... args)
{
    TypedEntry entry;
    ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.mContent)(args...);
}

// Tests put start values into mBuilder with Values, build a link with Make, change one parameter
// with Move or a slot, then read the others back with Value and count edits with Writes. The links
// are locals of the test bodies, so they are destroyed before the builder and preset manager they
// were given.
class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Ids 1 to 3 are the continuous members of most links, 20 to 22 are discrete with 12 items
        // each, and 30 is the control parameter that switches a link.
        for (int32_t i = 1; i <= 3; ++i)
            mBuilder.AddContinuous(i, "Osc" + std::to_string(i) + "_Level");
        for (int32_t i = 0; i < 3; ++i)
            mBuilder.AddDiscrete(20 + i, "Note" + std::to_string(i), std::vector<std::string>(12, "n"));
        mBuilder.AddContinuous(30, "Link");
    }

    // Assigns the model values directly rather than through a view, so a test can set up values
    // that an active link would otherwise pull together. The ids must already have been added, as
    // the result of Find is used unchecked.
    void Values(std::initializer_list<std::pair<int32_t, float>> values)
    {
        for (const auto& [id, value] : values)
            mBuilder.Find(id)->mValue = value;
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    // Another view writes the parameter, as a widget does.
    void Move(int32_t id, float value)
    {
        // The writer lives only for this one change, so it is no longer registered when the next
        // one comes.
        RecordingView writer(&mBuilder, id, nullptr);
        writer.SetAllParamValues(value, false);
    }
    size_t Writes() const
    {
        // Other kinds of edit are left out. The count runs from the last mEdits.clear(), and it
        // includes the write made by Move itself.
        size_t count = 0;
        for (const FakeEdit& edit : mBuilder.mEdits)
            count += edit.mKind == FakeEdit::kSetValue;
        return count;
    }
    template <typename T> std::unique_ptr<T> Make(const std::string& element)
    {
        // Each call replaces the previous document while objects made earlier may still be alive,
        // so they cannot go back to their element after Create.
        mXml = std::make_unique<XmlFromString>(element);
        // The dispatcher's Create takes no preset manager. With if constexpr only the matching
        // call is instantiated for each T.
        if constexpr (std::is_same_v<T, LinkedComponentParamDispatcher>)
            return std::unique_ptr<T>(T::Create(mXml->Root(), "lcpd", mBuilder.GetContext()));
        else
            return std::unique_ptr<T>(T::Create(mXml->Root(), "link", &mPresets, mBuilder.GetContext()));
    }
    template <typename T> std::string MakeError(const std::string& element)
    {
        return ThrownMessage([&] { Make<T>(element); });
    }

    TestUIBuilder mBuilder;
    FakePresetManager mPresets;
    std::unique_ptr<XmlFromString> mXml;
};

// ---------------------------------------------------------------------------
// Linked component parameter dispatcher

using Lcpd = LinkedComponentParamDispatcher;

TEST_F(LinkTest, RelativeFollowersKeepTheirOffsetUntilABoundTakesIt)
{
    auto lcpd = Make<Lcpd>(R"(<linkedcompparamdispatcher param_prefix="Osc" params_count="3" param_suffix="_Level"/>)");
    ASSERT_EQ(lcpd->GetBindings().size(), 3u);
    // Set before the statuses, so the master's reference starts at 0.5.
    Values({{1, 0.5f}, {2, 0.2f}, {3, 0.95f}});
    // The first argument is a zero-based position in the list, not a parameter id: position 0 is
    // id 1. Status 3 makes the master, 1 a follower, and 0 takes the member out, as the checks
    // below show.
    CallSlot<void(int, int)>(*lcpd, "LinkedComponentParamDispatcherStatus", 0, 3);
    CallSlot<void(int, int)>(*lcpd, "LinkedComponentParamDispatcherStatus", 1, 1);
    CallSlot<void(int, int)>(*lcpd, "LinkedComponentParamDispatcherStatus", 2, 1);
    EXPECT_EQ(lcpd->GetMasterParamId(), 1);

    // This slot takes a parameter id. The master went up by 0.1, so id 2 goes from 0.2 to 0.3,
    // while id 3 would reach 1.05 and stops at 1.0.
    CallSlot<void(int, float)>(*lcpd, "lcpdParamChanged", 1, 0.6f);
    EXPECT_NEAR(Value(2), 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(Value(3), 1.0f);
    // The step of -0.1 is applied to the followers' present values: id 3 goes from 1.0 to 0.9, not
    // back to its first 0.95.
    CallSlot<void(int, float)>(*lcpd, "lcpdParamChanged", 1, 0.5f);
    EXPECT_NEAR(Value(2), 0.2f, 1e-6);
    EXPECT_NEAR(Value(3), 0.9f, 1e-6) << "the clamped follower lost its offset";

    // Changes of another member are no master's: not even the reference moves.
    CallSlot<void(int, float)>(*lcpd, "lcpdParamChanged", 2, 0.9f);
    EXPECT_FLOAT_EQ(lcpd->GetLastMasterValue(), 0.5f);
    // A follower made master leaves the followers.
    CallSlot<void(int, int)>(*lcpd, "LinkedComponentParamDispatcherStatus", 1, 3);
    // Position 1 is id 2, which leaves the follower set {2, 3} when it becomes master. Status 0
    // for position 2 then removes id 3 as well.
    EXPECT_EQ(lcpd->GetLinkedParamIds(), (std::set<int32_t>{3}));
    CallSlot<void(int, int)>(*lcpd, "LinkedComponentParamDispatcherStatus", 2, 0);
    EXPECT_TRUE(lcpd->GetLinkedParamIds().empty());

    LogCapture log;
    // A position past the end is logged once and otherwise ignored: nothing is thrown and the
    // follower set stays as it was.
    lcpd->SetStatus(7, 1);
    EXPECT_TRUE(lcpd->GetLinkedParamIds().empty());
    EXPECT_EQ(log.Count("Cannot find index 7 on the parameter controller list (size:3)"), 1u);
}

TEST_F(LinkTest, AbsoluteAndSignalModes)
{
    auto absolute = Make<Lcpd>(
        R"(<linkedcompparamdispatcher param_prefix="Osc" params_count="3" param_suffix="_Level" absolute_link="1"/>)");
    Values({{1, 0.5f}, {2, 0.2f}, {3, 0.7f}});
    absolute->SetStatus(0, 3);
    absolute->SetStatus(1, 1);
    absolute->SetStatus(2, 1);
    // Put back after linking, so that id 3 stands at the target whatever the status calls did to
    // it.
    Values({{3, 0.7f}});
    mBuilder.mEdits.clear();
    absolute->ParamChanged(1, 0.7f);
    EXPECT_FLOAT_EQ(Value(2), 0.7f);
    // ParamChanged only reports the master's value and does not write it, so the single write is
    // that of id 2.
    EXPECT_EQ(Writes(), 1u) << "a member already at the target is not written";

    auto signal = Make<Lcpd>(
        R"(<linkedcompparamdispatcher param_prefix="Osc" params_count="3" param_suffix="_Level" update-mode="signal"/>)");
    class Receiver : public Slots {
      public:
        // Ends the life before mGot is destroyed. The receiver is declared after signal and so
        // goes first, while the connection still exists on the signal's side.
        ~Receiver() override { EndLife(); }
        std::vector<std::pair<int, float>> mGot;
    } receiver;
    receiver.RegisterSlot<void(int, float)>("Apply",
                                            [&receiver](int id, float v) { receiver.mGot.emplace_back(id, v); });
    ASSERT_TRUE(SignalConnector(signal.get(), &receiver).Connect("lcpd_updateparam", "Apply"));
    Values({{1, 0.5f}, {2, 0.2f}, {3, 0.5f}});
    // Id 3 is linked before id 2, so the ascending order checked below cannot come from the order
    // of linking.
    signal->SetStatus(2, 1);
    signal->SetStatus(0, 3);
    signal->SetStatus(1, 1);
    mBuilder.mEdits.clear();
    signal->ParamChanged(1, 0.6f);
    ASSERT_EQ(receiver.mGot.size(), 2u);
    EXPECT_EQ(receiver.mGot[0].first, 2) << "ascending ids";
    EXPECT_NEAR(receiver.mGot[0].second, 0.3f, 1e-6);
    EXPECT_EQ(receiver.mGot[1].first, 3);
    // In signal mode the new values go only to the connected slot; the model is left for the
    // receiver to change, so id 2 keeps its 0.2.
    EXPECT_EQ(Writes(), 0u);
    EXPECT_FLOAT_EQ(Value(2), 0.2f);
}

TEST_F(LinkTest, DispatcherElementErrors)
{
    EXPECT_EQ(MakeError<Lcpd>(R"(<linkedcompparamdispatcher params_count="3"/>)"),
              "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix");
    EXPECT_EQ(MakeError<Lcpd>(R"(<linkedcompparamdispatcher param_prefix="Osc"/>)"),
              "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count");
    // Osc1 to Osc3 exist and are found first; the fourth name fails when part of the list has
    // already been handled.
    EXPECT_EQ(
        MakeError<Lcpd>(R"(<linkedcompparamdispatcher param_prefix="Osc" params_count="4" param_suffix="_Level"/>)"),
        "Param id not found Osc4_Level");
    // A creation that throws halfway must still release the controllers it had made by then.
    EXPECT_EQ(mBuilder.mLiveControllers, 0);
}

// ---------------------------------------------------------------------------
// Linked views

const std::string kThree =
    R"(<multiple_params param="Osc1_Level"/><multiple_params param="Osc2_Level"/><multiple_params param="Osc3_Level"/>)";

std::string LinkElement(const std::string& attributes, const std::string& children = kThree)
{
    return "<view_linked " + attributes + ">" + children + "</view_linked>";
}

TEST_F(LinkTest, IncreasingKeepsTheOrder)
{
    auto link = Make<ViewLinked>(LinkElement(R"(mode="increasing")"));
    EXPECT_EQ(link->GetMode(), ViewLinked::kIncreasing);
    Values({{1, 0.2f}, {2, 0.5f}, {3, 0.8f}});
    // Only members that break the order are pulled to the moved value. At 0.9 id 3 is raised from
    // 0.8 and id 1 stays; at 0.1 id 1 is lowered from 0.2 and id 3 keeps its 0.9.
    Move(2, 0.9f);
    EXPECT_FLOAT_EQ(Value(1), 0.2f);
    EXPECT_FLOAT_EQ(Value(3), 0.9f);
    Move(2, 0.1f);
    EXPECT_FLOAT_EQ(Value(1), 0.1f);
    EXPECT_FLOAT_EQ(Value(3), 0.9f);
}

TEST_F(LinkTest, NotifiedGivesEveryActiveBindingTheSameValue)
{
    auto link = Make<ViewLinked>(LinkElement(R"(mode="notified")"));
    Values({{1, 0.2f}, {2, 0.5f}, {3, 0.8f}});
    // Switches off the binding at position 2, which is id 3.
    CallSlot<void(int, int)>(*link, "Parameter_NotifyIdx", 2, 0);
    Move(1, 0.4f);
    EXPECT_FLOAT_EQ(Value(2), 0.4f);
    EXPECT_FLOAT_EQ(Value(3), 0.8f) << "an inactive binding keeps its value";
    mBuilder.mEdits.clear();
    Move(3, 0.6f);
    EXPECT_EQ(Writes(), 1u) << "and its own changes propagate nothing";
    EXPECT_FLOAT_EQ(Value(1), 0.4f);
}

TEST_F(LinkTest, DiscreteIncreasingSetsItemOverCount)
{
    auto link = Make<ViewLinked>(LinkElement(R"(mode="discrete-increasing")", R"(<multiple_params param="Note0"/>
        <multiple_params param="Note1"/><multiple_params param="Note2"/>)"));
    Values({{20, 0.0f}, {21, 0.0f}, {22, 0.0f}});
    // 5.5/12 lies in the middle of item 5, so the follower gets that item's own value, 5/12 or
    // about 0.417, and not a copy of 0.458. Dividing by 11 would give about 0.455.
    Move(21, 5.5f / 12.0f);
    EXPECT_FLOAT_EQ(Value(22), 5.0f / 12.0f) << "l / 12, not l / 11";
    EXPECT_FLOAT_EQ(Value(20), 0.0f);
    // The default children are the continuous Osc parameters, which this mode refuses.
    EXPECT_EQ(MakeError<ViewLinked>(LinkElement(R"(mode="discrete-increasing")")),
              "Trying to use the discrete inscreasing mode with non discrete parameters");
}

TEST_F(LinkTest, StartingUnlinkedAndSwitchingOnResynchronises)
{
    auto link = Make<ViewLinked>(LinkElement(R"(start-as-unlinked="1")"));
    EXPECT_FALSE(link->IsLinkActive());
    Values({{1, 0.3f}, {2, 0.1f}, {3, 0.7f}});
    Move(2, 0.2f);
    EXPECT_FLOAT_EQ(Value(1), 0.3f);
    // Switching on does not wait for a change: id 1 is first in the list, so its 0.3 replaces the
    // 0.2 of id 2 and the 0.7 of id 3 at once.
    CallSlot<void(int)>(*link, "ToggleLinkedViewActive", 1);
    EXPECT_FLOAT_EQ(Value(2), 0.3f) << "list order: the first imposes its value";
    EXPECT_FLOAT_EQ(Value(3), 0.3f);

    auto lowest = Make<ViewLinked>(LinkElement(R"(start-as-unlinked="1" link-affinity="min")"));
    // The first link is active by now and holds the same parameters; left alive, it would spread
    // values too and blur what the second one does.
    link.reset();
    EXPECT_FALSE(lowest->IsAffinityInListOrder());
    Values({{1, 0.3f}, {2, 0.1f}, {3, 0.7f}});
    // With the min affinity the lowest value wins wherever it stands in the list, here the 0.1 of
    // id 2.
    lowest->SetActive(1);
    EXPECT_FLOAT_EQ(Value(1), 0.1f);
    EXPECT_FLOAT_EQ(Value(3), 0.1f);

    // A style may supply the start state.
    auto styles = std::make_unique<XmlFromString>(
        R"(<predefined-styles><predefined-style title="apart" start-as-unlinked="1"/></predefined-styles>)");
    // Has to come before the element is built, since the start state is read through the style's
    // title.
    mBuilder.BuildPredefinedStylesNode(styles->Root());
    EXPECT_FALSE(Make<ViewLinked>(LinkElement(R"(predefined-style="apart")"))->IsLinkActive());
}

TEST_F(LinkTest, NothingIsLinkedWhileAPresetLoads)
{
    auto link = Make<ViewLinked>(LinkElement(""));
    Values({{1, 0.2f}, {2, 0.5f}, {3, 0.8f}});
    mPresets.mLoading = true;
    mBuilder.mEdits.clear();
    Move(1, 0.9f);
    Move(2, 0.4f);
    // The two writes are the moves themselves, so neither reached another parameter.
    EXPECT_EQ(Writes(), 2u);
    mPresets.mLoading = false;
    EXPECT_FLOAT_EQ(Value(3), 0.8f) << "nothing re-synchronised afterwards";
    // The link was never switched off, so the first change after loading spreads again, without a
    // new activation.
    Move(3, 0.6f);
    EXPECT_FLOAT_EQ(Value(1), 0.6f);
}

TEST_F(LinkTest, AControlParameterSwitchesTheLink)
{
    auto link = Make<ViewLinkedControlled>(
        R"(<view_linked_controlled param="Link"><multiple_params param="Osc1_Level"/><multiple_params param="Osc2_Level"/></view_linked_controlled>)");
    EXPECT_EQ(link->GetControlParamId(), 30);
    // The control parameter is kept apart from the linked ones, so its own 0 or 1 is not spread to
    // them.
    EXPECT_EQ(link->GetLinkedParamIds(), (std::vector<int32_t>{1, 2}));
    Values({{1, 0.2f}, {2, 0.5f}});
    Move(30, 0.0f);
    EXPECT_FALSE(link->IsLinkActive());
    Move(1, 0.3f);
    EXPECT_FLOAT_EQ(Value(2), 0.5f);
    // Switching on through the parameter re-synchronises as the slot does: id 1 comes first and
    // gives its 0.3 to id 2.
    Move(30, 1.0f);
    EXPECT_TRUE(link->IsLinkActive());
    EXPECT_FLOAT_EQ(Value(2), 0.3f);

    EXPECT_EQ(MakeError<ViewLinkedControlled>(
                  R"(<view_linked_controlled><multiple_params param="Osc1_Level"/></view_linked_controlled>)"),
              "ViewLinkedControlled requires a paramId");
}

TEST_F(LinkTest, TheBuilderHandsItsPresetManagerToTheLinks)
{
    TestUIBuilder withPresets(0, &mPresets);
    ASSERT_EQ(withPresets.GetControllerPresetManager(), &mPresets);
    EXPECT_EQ(mBuilder.GetControllerPresetManager(), nullptr);
    for (int32_t i = 1; i <= 2; ++i)
        withPresets.AddContinuous(i, "P" + std::to_string(i), 0.2f);
    // Built directly with the manager the builder returns. Without it the move to 0.6 below would
    // carry parameter 2 along, so the unchanged 0.2 shows that the loading flag was seen.
    ViewLinked link("link", withPresets.GetControllerPresetManager(), &withPresets, {1, 2}, ViewLinked::kNotified);
    mPresets.mLoading = true;
    RecordingView(&withPresets, 1, nullptr).SetAllParamValues(0.6f, false);
    EXPECT_FLOAT_EQ(withPresets.Find(2)->mValue, 0.2f);
}

TEST_F(LinkTest, LinkElementErrors)
{
    // Mode names are case sensitive: "notified" is accepted above, "Notified" is not.
    EXPECT_EQ(MakeError<ViewLinked>(LinkElement(R"(mode="Notified")")), "Unknown mode Notified for ViewLinked");
    EXPECT_EQ(MakeError<ViewLinked>(LinkElement(R"(link-affinity="max")")), "Unknown affinity max for ViewLinked");
    EXPECT_EQ(MakeError<ViewLinked>(LinkElement(R"(start-as-unlinked="yes")")),
              "Invalid argument for attribute start-as-unlinked in node view_linked: required 0 or 1 instead of : yes");
    EXPECT_EQ(mBuilder.mLiveControllers, 0);
}

// Counts the calls back and how deep they nest.
class CountingLink : public ViewLinked {
  public:
    using ViewLinked::ViewLinked;
    // The depth is raised around the base call, because a write made inside it comes back here
    // before it returns. The change itself runs at depth 1 and the calls caused by its writes at
    // depth 2.
    void UpdateViewFromModel(int32_t paramId) override
    {
        ++mCalls;
        ++mDepth;
        mMaxDepth = std::max(mMaxDepth, mDepth);
        ViewLinked::UpdateViewFromModel(paramId);
        --mDepth;
    }
    int mCalls = 0;
    int mDepth = 0;
    int mMaxDepth = 0;
};

TEST_F(LinkTest, OneChangeOfSixtyFourMakesAtMostSixtyThreeWritesWithoutRecursion)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 64; ++i) {
        // The start values rise from 0 to 63/128, about 0.49. Moving the first to 0.99 therefore
        // breaks both the equality and the order with each of the other 63, so both modes must
        // write them all.
        mBuilder.AddContinuous(100 + i, "P" + std::to_string(i), static_cast<float>(i) / 128.0f);
        ids.push_back(static_cast<uint32_t>(100 + i));
    }
    for (int32_t mode : {ViewLinked::kNotified, ViewLinked::kIncreasing}) {
        SCOPED_TRACE(mode);
        CountingLink link("wide", &mPresets, &mBuilder, ids, mode);
        mBuilder.mEdits.clear();
        Move(100, 0.99f);
        EXPECT_EQ(Writes(), 1u + 63u) << "the move itself, then one write per other parameter";
        // One call for the move and one for each of the 63 writes. If those nested calls
        // propagated again, the count and the depth would both grow.
        EXPECT_EQ(link.mCalls, 1 + 63);
        EXPECT_EQ(link.mMaxDepth, 2) << "each write's call back returns at once";
        for (int32_t i = 0; i < 64; ++i)
            EXPECT_FLOAT_EQ(Value(100 + i), 0.99f) << i;
        // Restores the rising values for the next mode. The link is still alive here, so they are
        // assigned directly and not moved.
        for (int32_t i = 0; i < 64; ++i)
            mBuilder.Find(100 + i)->mValue = static_cast<float>(i) / 128.0f;
    }
}

} // namespace
