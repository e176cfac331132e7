// Parameter-bound views: bindings and the current binding, replacing and
// moving ids, the owner's signals and slots, the checks, the role form, and
// the value contract of the parameter layer underneath.
#include "BoundViewFixtures.h"

#include "DeclarativeUI/IViewControlled.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Holds the fake parameter store that the views in these tests bind to, and reads back what they
// wrote to it. The continuous parameters start at 0.1 with a default of 0.25, so an untouched, a
// written and a reset parameter can be told apart. Ids 60003 and 60005 are what 3 and 5 become
// when moved by 60000. Parameter 21 has the 32 bytes the data check asks for, and 22, with 16,
// fails it.
class ViewControlledTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (int32_t id : {3, 5, 7, 9, 11, 60003, 60005})
            mBuilder.AddContinuous(id, "P" + std::to_string(id), 0.1f, 0.25);
        mBuilder.AddDiscrete(20, "Wave", {"Sine", "Saw", "Square"});
        mBuilder.AddData(21, "Curve", 32);
        mBuilder.AddData(22, "Short", 16);
    }

    // Lists the value writes in order, repeats included, and leaves out gestures and learn
    // requests. It covers the whole edit log since its last clearing, so later expectations in a
    // test contain the earlier writes too.
    std::vector<int32_t> WrittenIds() const
    {
        std::vector<int32_t> ids;
        for (const FakeEdit& edit : mBuilder.mEdits)
            if (edit.mKind == FakeEdit::kSetValue)
                ids.push_back(edit.mParamId);
        return ids;
    }

    TestUIBuilder mBuilder;
};

// The active flags and the current binding are separate things. With no current binding (-1),
// writes to all go to the active bindings, here only id 7, and lookups go by id. Once a binding is
// current it answers every lookup, even one that names another id.
TEST_F(ViewControlledTest, TheFirstBindingIsActiveAndACurrentBindingTakesEveryCall)
{
    RecordingView view(&mBuilder, {7, 9}, nullptr);
    ASSERT_EQ(view.GetBindings().size(), 2u);
    EXPECT_TRUE(view.IsParamIdxActive(0));
    EXPECT_FALSE(view.IsParamIdxActive(1));
    // An index past the end is answered with false and raises no error.
    EXPECT_FALSE(view.IsParamIdxActive(2));
    EXPECT_EQ(view.GetCurrentIdx(), -1);

    view.SetAllParamValues(0.5f, true);
    EXPECT_EQ(WrittenIds(), (std::vector<int32_t>{7}));
    // Compared exactly because the value must be the untouched initial one.
    EXPECT_EQ(mBuilder.Find(9)->mValue, 0.1f);

    EXPECT_EQ(view.GetParameterController(9).GetId(), 9);
    EXPECT_EQ(view.GetParameterController(-1).GetId(), 7) << "-1 names the first binding";
    view.SelectParamIdx(0);
    EXPECT_EQ(view.GetParameterController(9).GetId(), 7) << "the current binding, whatever the id";
}

// An index outside the list is clamped for the current binding, 5 to 1 and -3 to 0, and that
// binding is refreshed, but no binding is left active. An index inside the list makes its binding
// the only active one.
TEST_F(ViewControlledTest, SelectingAnIndexOutsideTheList)
{
    struct Case {
        int32_t mIndex;
        int32_t mCurrent;
        std::vector<bool> mActive;
        int32_t mRefreshed;
    };
    for (const Case& c :
         {Case{5, 1, {false, false}, 9}, Case{-3, 0, {false, false}, 7}, Case{1, 1, {false, true}, 9}}) {
        SCOPED_TRACE(c.mIndex);
        RecordingView view(&mBuilder, {7, 9}, nullptr);
        LogCapture log;
        view.SelectParamIdx(c.mIndex);
        EXPECT_EQ(view.GetCurrentIdx(), c.mCurrent);
        EXPECT_EQ(view.IsParamIdxActive(0), c.mActive[0]);
        EXPECT_EQ(view.IsParamIdxActive(1), c.mActive[1]);
        ASSERT_FALSE(view.mUpdates.empty());
        EXPECT_EQ(view.mUpdates.back(), c.mRefreshed);
    }
    RecordingView view(&mBuilder, {7, 9}, nullptr);
    LogCapture log;
    // The signed and the unsigned overload are both called: each returns kNoParamId and logs the
    // same line, hence the counts of 2 below.
    EXPECT_EQ(view.GetParamIdFromIdx(2), kNoParamId);
    EXPECT_EQ(view.GetParamIdFromIdx(2u), kNoParamId);
    EXPECT_EQ(log.Count("Cannot find index 2 on the parameter controller list (size:2)"), 2u) << log.All();
    EXPECT_EQ(log.Count("IViewControlled::GetParamIdFromIdx ]"), 2u) << log.All();
}

// Traced: selecting 2 leaves only binding 2 active. Activating 1 makes {1, 2} active, so the
// current binding moves to 1 and id 9 is refreshed. Deactivating 1 leaves 2 as the first active
// one, and the current binding returns there.
TEST_F(ViewControlledTest, ActivatingABindingMovesTheCurrentOneToTheFirstActive)
{
    RecordingView view(&mBuilder, {7, 9, 11}, nullptr);
    view.SetParamIdxActive(2, 1);
    EXPECT_TRUE(view.mUpdates.empty()) << "no current binding yet";
    view.SelectParamIdx(2);
    view.mUpdates.clear();
    view.SetParamIdxActive(1, 1);
    EXPECT_EQ(view.GetCurrentIdx(), 1);
    EXPECT_EQ(view.mUpdates, (std::vector<int32_t>{9}));
    view.SetParamIdxActive(1, 0);
    EXPECT_EQ(view.GetCurrentIdx(), 2);
}

// The first id of the old list, 7, is looked up in the new one. It is missing from {9, 11}, so the
// miss is logged and index 0 becomes current. In {5, 7} it sits at index 1, which becomes the
// current and only active binding and is refreshed.
TEST_F(ViewControlledTest, ReplacingTheIdsStaysOnTheFirstParameterWhenItIsStillThere)
{
    {
        RecordingView view(&mBuilder, {7, 9}, nullptr);
        LogCapture log;
        view.SetParamIds({9, 11});
        EXPECT_EQ(log.Count("Cannot find param id 7 on the parameter controller list (size:2)"), 1u) << log.All();
        EXPECT_EQ(view.GetCurrentIdx(), 0);
        EXPECT_EQ(view.GetParameterController(-1).GetId(), 9);
        EXPECT_EQ(mBuilder.mLiveControllers, 2) << "the old controllers are gone";
    }
    RecordingView view(&mBuilder, {7, 9}, nullptr);
    view.SetParamIds({5, 7});
    EXPECT_EQ(view.GetCurrentIdx(), 1);
    EXPECT_TRUE(view.IsParamIdxActive(1));
    EXPECT_FALSE(view.IsParamIdxActive(0));
    EXPECT_EQ(view.mUpdates.back(), 7);
}

// A generator that refuses one id, as a controller does for a parameter that does not exist.
class RefusingGenerator : public IParameterControllerGenerator {
  public:
    // Keeps a reference to the builder, which therefore has to outlive the generator and the views
    // made with it.
    RefusingGenerator(TestUIBuilder& builder, int32_t refused) : mBuilder(builder), mRefused(refused) {}
    // The refusal comes before the builder is asked, so the refused id never adds to the builder's
    // count of live controllers.
    IParameterController* CreateParameterController(int32_t id, SmartComponent* owner, IViewControlled* view) override
    {
        if (id == mRefused)
            throw std::out_of_range("no parameter " + std::to_string(id));
        return mBuilder.CreateParameterController(id, owner, view);
    }
    void RebindParameterController(IParameterController* controller, int32_t id) override
    {
        mBuilder.RebindParameterController(controller, id);
    }

  private:
    TestUIBuilder& mBuilder;
    int32_t mRefused;
};

// Replacing and appending either succeed as a whole or change nothing. In {5, 11} a controller for
// 5 is already made when 11 throws; it has to be freed again and the old pair 7 and 9 kept, which
// the live count of 2 shows.
TEST_F(ViewControlledTest, AFailedReplacementKeepsTheBindings)
{
    RefusingGenerator generator(mBuilder, 11);
    RecordingView view(&generator, {7, 9}, nullptr);
    EXPECT_THROW(view.SetParamIds({5, 11}), std::out_of_range);
    ASSERT_EQ(view.GetBindings().size(), 2u);
    EXPECT_EQ(view.GetParameterController(-1).GetId(), 7);
    EXPECT_EQ(mBuilder.mLiveControllers, 2) << "the half-built bindings went";
    EXPECT_THROW(view.BuildBindings({3, 11}), std::out_of_range);
    EXPECT_EQ(view.GetBindings().size(), 2u);
    // BuildBindings appends to the list, where SetParamIds replaces it. The first binding of the
    // appended list becomes active without switching the earlier ones off.
    view.BuildBindings({3});
    EXPECT_EQ(view.GetBindings().size(), 3u);
    EXPECT_TRUE(view.IsParamIdxActive(2)) << "the first of each appended list";

    // An empty list is refused before the existing bindings are touched.
    EXPECT_EQ(ThrownMessage([&] { view.SetParamIds({}); }), "Init failed, no param id defined for component");
    EXPECT_EQ(view.GetBindings().size(), 3u);
    // Without an owner the component's name is empty, so the expected text ends in a blank.
    EXPECT_EQ(ThrownMessage([] { RecordingView bare(nullptr, {7}, nullptr); }),
              "Init failed, ParameterController Generator is null for component ");
}

// The ids are given as {5, 3} so that binding order and id order differ: the refreshes must come
// as 60003, 60005, by ascending id. Both bindings are refreshed although only the first is active.
TEST_F(ViewControlledTest, MovingTheIdsRebindsTheControllersAndRefreshesInAscendingOrder)
{
    RecordingView view(&mBuilder, {5, 3}, nullptr);
    view.OffsetParamIds(60000);
    EXPECT_EQ(view.GetParamIdFromIdx(0), 60005u);
    EXPECT_EQ(view.GetParamIdFromIdx(1), 60003u);
    EXPECT_EQ(view.GetBindings()[0].mController->GetId(), 60005);
    EXPECT_EQ(view.mUpdates, (std::vector<int32_t>{60003, 60005}));

    // The controllers now follow their new parameters.
    view.mUpdates.clear();
    mBuilder.SetValue(2, 60003, 0.7f);
    // A write to the old id 3 must no longer reach the view; only the one to 60003 shows up in the
    // updates.
    mBuilder.SetValue(2, 3, 0.7f);
    EXPECT_EQ(view.mUpdates, (std::vector<int32_t>{60003}));

    view.mUpdates.clear();
    // The function gets the binding's index and returns its offset: index 0 goes back from 60005
    // to 5, index 1 gets 0 and stays at 60003. The binding that did not move is refreshed as well.
    view.OffsetParamIdsBy([](size_t index) { return index == 0 ? -60000 : 0; });
    EXPECT_EQ(view.GetParamIdFromIdx(0), 5u);
    EXPECT_EQ(view.mUpdates, (std::vector<int32_t>{5, 60003}));
    // The empty braces make an empty std::function, which throws when called; the ids must be
    // unchanged afterwards.
    EXPECT_THROW(view.OffsetParamIdsBy({}), std::bad_function_call);
    EXPECT_EQ(view.GetParamIdFromIdx(0), 5u);

    view.SetParamIdForIndex(1, 9);
    EXPECT_EQ(view.GetBindings()[1].mController->GetId(), 9);
    // Indexes -1 and 2 lie outside the two bindings and are ignored, so neither id turns into 11.
    view.SetParamIdForIndex(-1, 11);
    view.SetParamIdForIndex(2, 11);
    EXPECT_EQ(view.GetParamIdFromIdx(0), 5u);
    EXPECT_EQ(view.GetParamIdFromIdx(1), 9u);
}

// Resetting goes past the active flags: id 9 is inactive here and is still set to its default. The
// false flag only keeps the calling view from being refreshed.
TEST_F(ViewControlledTest, ResettingVisitsEveryBindingAndCallsNoViewBackWithoutNotification)
{
    RecordingView view(&mBuilder, {7, 9}, nullptr);
    RecordingView other(&mBuilder, {9}, nullptr);
    view.ResetAllParams(false);
    EXPECT_EQ(WrittenIds(), (std::vector<int32_t>{7, 9}));
    EXPECT_FLOAT_EQ(mBuilder.Find(9)->mValue, 0.25f);
    EXPECT_TRUE(view.mUpdates.empty());
    EXPECT_EQ(other.mUpdates, (std::vector<int32_t>{9})) << "other views still hear of it";
}

// The notify flag concerns the writing view alone. The parameter and the other views get the write
// either way, and the writer skips the update that carries its own origin. With notify on it gets
// exactly one refresh, not a second one from its own write coming back.
TEST_F(ViewControlledTest, AWriteReachesTheSetterWhateverItsNotifyFlag)
{
    RecordingView writer(&mBuilder, {7}, nullptr);
    RecordingView reader(&mBuilder, {7}, nullptr);
    writer.SetParamValue(7, 0.6f, false);
    EXPECT_FLOAT_EQ(mBuilder.Find(7)->mValue, 0.6f);
    EXPECT_TRUE(writer.mUpdates.empty()) << "the writer ignores its own origin";
    EXPECT_EQ(reader.mUpdates, (std::vector<int32_t>{7}));

    writer.SetParamValue(7, 0.7f, true);
    EXPECT_EQ(writer.mUpdates, (std::vector<int32_t>{7})) << "notify adds the one synchronous refresh";
    EXPECT_EQ(reader.mUpdates, (std::vector<int32_t>{7, 7}));
    ASSERT_EQ(mBuilder.mEdits.size(), 2u);
    // The edit's flag carries the notify argument, false for the first write and true for the
    // second.
    EXPECT_FALSE(mBuilder.mEdits[0].mFlag);
    EXPECT_TRUE(mBuilder.mEdits[1].mFlag);
    const auto& controller = dynamic_cast<FakeParameterController&>(*writer.GetBindings()[0].mController);
    EXPECT_GE(controller.GetRegistration(), 10);
    EXPECT_EQ(mBuilder.mEdits[0].mOrigin, controller.GetRegistration());

    // A gesture is recorded around the writes, under the writer's origin.
    mBuilder.mEdits.clear();
    IParameterController& handle = writer.GetParameterController(7);
    handle.BeginEdit();
    // The parameter already holds 0.7, yet the write is recorded: equal values are not filtered
    // out.
    handle.SetValue(0.7f, false);
    handle.EndEdit();
    handle.SelectForLearn(true);
    ASSERT_EQ(mBuilder.mEdits.size(), 4u);
    EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits[2].mKind, FakeEdit::kEndEdit);
    EXPECT_EQ(mBuilder.mEdits[3].mKind, FakeEdit::kSelectForLearn);
    EXPECT_TRUE(mBuilder.mEdits[3].mFlag) << "the unassign flag";
    EXPECT_EQ(mBuilder.mEdits[2].mOrigin, controller.GetRegistration());

    // Only the first three bytes are given and the rest are zero; the length matches the 32 bytes
    // of parameter 21.
    const uint8_t bytes[32] = {1, 2, 3};
    RecordingView data(&mBuilder, {21}, nullptr);
    data.SetAllParamData({bytes, 32}, false);
    EXPECT_EQ(mBuilder.Find(21)->mData[2], 3);
    EXPECT_TRUE(data.mUpdates.empty());

    // A preview reaches the views as a ghost value and stores nothing.
    mBuilder.Preview(7, 0.2f);
    EXPECT_FLOAT_EQ(mBuilder.Find(7)->mValue, 0.7f);
    ASSERT_EQ(reader.mGhosts.size(), 1u);
    EXPECT_EQ(reader.mGhosts[0], (std::pair<int32_t, float>{7, 0.2f}));
}

// With the unit "s-ms", 0.25 reads as "250 ms" and 1.5 as "1.500 s". GetParamValueText gives this
// formatted text, while GetParamValueString gives the bare number.
TEST_F(ViewControlledTest, TextsAndNamesGoThroughTheCurrentController)
{
    mBuilder.AddContinuous(30, "Release", 0.25f, 0.0, "s-ms");
    mBuilder.AddContinuous(31, "Attack", 1.5f, 0.0, "s-ms");
    mBuilder.AddContinuous(32, "Cutoff", 0.5f, 0.0, "");
    RecordingView view(&mBuilder, {30, 31, 32, 20}, nullptr);
    EXPECT_EQ(view.GetParamValueText(30), "250 ms");
    EXPECT_EQ(view.GetParamValueText(31), "1.500 s");
    EXPECT_EQ(view.GetParamValueText(32), "0.500000 ") << "no unit: the text ends with a blank";
    EXPECT_EQ(view.GetParamValueText(20), "Sine");
    EXPECT_EQ(view.GetParamValueString(30), "0.250000");
    EXPECT_EQ(view.GetTooltipText(), "Release: 250 ms");
    view.SetDisplayName("Env");
    // The display name replaces the parameter's own name for an id that is not the first binding
    // too, but the list of active names keeps the parameter's name.
    EXPECT_EQ(view.GetDisplayName(31), "Env");
    EXPECT_EQ(view.GetActiveParamNames(), (std::vector<std::string>{"Release"}));
    // From here the discrete parameter is current, so asking for id 30 returns the text of id 20,
    // and -1 reports its 3 values.
    view.SelectParamIdx(3);
    EXPECT_EQ(view.GetParamValueText(30), "Sine");
    EXPECT_EQ(view.GetParamNbValues(-1), 3);
}

// The messages carry the parameter's name and the owner's, with "None" standing in when there is
// no owner. A data parameter of the wrong size and a parameter that is not data get different
// messages.
TEST_F(ViewControlledTest, ChecksNameTheParameterAndTheOwner)
{
    TestOwner owner("Knob");
    RecordingView owned(&mBuilder, {20, 7, 21, 22}, &owner);
    RecordingView bare(&mBuilder, {7}, nullptr);
    EXPECT_EQ(owned.CheckParamIsDiscrete(20), 3);
    EXPECT_EQ(owned.CheckParamNbDiscreteValues(20, 3), 3);
    EXPECT_EQ(ThrownMessage([&] { owned.CheckParamNbDiscreteValues(20, 4); }),
              "IViewControlled - The parameter Wave(attached to Knob) have 3 discrete values but this not match to "
              "the component nb values (4)");
    EXPECT_EQ(ThrownMessage([&] { bare.CheckParamIsDiscrete(7); }),
              "IViewControlled - The parameter P7(attached to None) should be discrete but isn't, maybe you forgot "
              "to assign an item list for this parameter.");
    EXPECT_NO_THROW(owned.CheckParamIsData(21));
    EXPECT_EQ(ThrownMessage([&] { owned.CheckParamIsData(22); }),
              "IViewControlled - The parameter Short(attached to Knob) should be a data of size 32");
    EXPECT_EQ(ThrownMessage([&] { owned.CheckParamIsData(7); }),
              "IViewControlled - The parameter P7(attached to Knob) should be a data");

    // A binding whose controller the generator did not make.
    class NullGenerator : public IParameterControllerGenerator {
        // Private here, but the call goes through the interface, and C++ checks access by the type
        // the call is made on.
        IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
        {
            return nullptr;
        }
        void RebindParameterController(IParameterController*, int32_t) override {}
    } nullGenerator;
    // Construction accepts a missing controller; the error comes only when the controller is
    // needed.
    RecordingView hollow(&nullGenerator, {7}, nullptr);
    EXPECT_EQ(ThrownMessage([&] { hollow.GetParamValueText(7); }),
              "An IViewControlled does not have its IParameterController param_id 7");
}

// The slots are called by name through the owner, as a skin's connections would do it. The owner
// is declared before the view and outlives it, so the end of the test can check what the view
// leaves behind.
TEST_F(ViewControlledTest, TheOwnerCarriesTheSignalsAndSlotsWhileTheViewLives)
{
    TestOwner owner("Slider");
    auto view = std::make_unique<RecordingView>(&mBuilder, std::vector<uint32_t>{7, 9}, &owner);
    for (const char* name :
         {"ParameterValueChanged", "ParameterValueChangedWithParamId", "DiscreteParameterValueChanged"})
        EXPECT_TRUE(owner.HasSignal(name)) << name;

    ASSERT_TRUE(owner.CallSlot<void(double)>("SetParamValue", 0.8));
    EXPECT_EQ(WrittenIds(), (std::vector<int32_t>{7}));
    // Marks all bindings active without writing or refreshing anything. The effect shows in the
    // next slot call, which writes both 7 and 9.
    ASSERT_TRUE(owner.CallSlot<void()>("Parameter_NotifyAll"));
    EXPECT_EQ(view->mUpdates, (std::vector<int32_t>{7})) << "only the write's own refresh";
    ASSERT_TRUE(owner.CallSlot<void(const std::string&)>("ResetParam", std::string("ignored")));
    // The leading 7 is the earlier SetParamValue write; the reset itself added 7 and 9.
    EXPECT_EQ(WrittenIds(), (std::vector<int32_t>{7, 7, 9}));
    EXPECT_FLOAT_EQ(mBuilder.Find(9)->mValue, 0.25f) << "the first parameter's default on every active binding";
    ASSERT_TRUE(owner.CallSlot<void()>("Parameter_NotifyFirst"));
    EXPECT_TRUE(view->IsParamIdxActive(0));
    EXPECT_FALSE(view->IsParamIdxActive(1));
    ASSERT_TRUE(owner.CallSlot<void(int, int)>("Parameter_NotifyIdx", 1, 1));
    EXPECT_TRUE(view->IsParamIdxActive(1));
    ASSERT_TRUE(owner.CallSlot<void(int)>("SwitchParam", 1));
    EXPECT_EQ(view->GetCurrentIdx(), 1);
    view->mUpdates.clear();
    // The second argument is the new id. Binding 1 is the current one, yet changing binding 0
    // refreshes the view once with the new id 11.
    ASSERT_TRUE(owner.CallSlot<void(int, int)>("SetParamIdForIndex", 0, 11));
    EXPECT_EQ(view->GetParamIdFromIdx(0), 11u);
    EXPECT_EQ(view->mUpdates, (std::vector<int32_t>{11}));

    // The signals are fired by derived views and reach what the skin connected.
    class Receiver : public Slots {
      public:
        double mValue = -1;
    } receiver;
    receiver.RegisterSlot<void(double)>("Take", [&receiver](double v) { receiver.mValue = v; });
    ASSERT_TRUE(SignalConnector(&owner, &receiver).Connect("ParameterValueChanged", "Take"));

    // A second bound part keeps the first registrations.
    LogCapture log;
    // The names are already taken on this owner, so the new view's registrations are logged and
    // the first view's slots stay in force.
    RecordingView second(&mBuilder, std::vector<uint32_t>{3}, &owner);
    EXPECT_GE(log.Count("[RegisterSlot] slot is registered for the second time : SwitchParam"), 1u) << log.All();

    // Destroying the view takes its signals off the owner together with the connection made above,
    // even though a second view is still bound to the same owner.
    view.reset();
    EXPECT_FALSE(owner.HasSignal("ParameterValueChanged")) << "the view took its signals along";
    EXPECT_TRUE(owner.GetConnections().empty());
    const size_t edits = mBuilder.mEdits.size();
    // The slot can still be found, so the call returns true, but it writes nothing: neither the
    // dead view's parameters nor id 3 of the second view.
    ASSERT_TRUE(owner.CallSlot<void(double)>("SetParamValue", 0.3));
    EXPECT_EQ(mBuilder.mEdits.size(), edits) << "a slot of a destroyed view does nothing";
    // The one controller left belongs to the second view.
    EXPECT_EQ(mBuilder.mLiveControllers, 1);
}

TEST_F(ViewControlledTest, AViewWithoutOwnerRegistersNothing)
{
    TestOwner bystander("Other");
    RecordingView view(&mBuilder, {7}, nullptr);
    EXPECT_EQ(view.GetOwnerName(), "");
    EXPECT_FALSE(bystander.HasSignal("ParameterValueChanged"));
}

// The smallest usable view of the role form: it takes over the base's constructors and ignores
// model updates, as the test looks only at the role tables.
struct RoleView : IViewControlledWithParamList {
    using IViewControlledWithParamList::IViewControlledWithParamList;
    void UpdateViewFromModel(int32_t) override {}
};

// Names and ids are paired by position, and roles are numbered by their place in the role list. R2
// comes with 9 and R1 with 7, so role 0 gives 7, role 1 gives 9, and R3, which got no id, gives
// -1.
TEST_F(ViewControlledTest, RolesMapToTheBindingsGivenForThem)
{
    TestOwner owner("Sequencer");
    const std::vector<std::string> roles = {"R1", "R2", "R3"};
    RoleView view(&mBuilder, &owner, NamedParamList{roles, {"R2", "R1"}, {9, 7}});
    EXPECT_EQ(view.GetParamIdByRole(0), 7);
    EXPECT_EQ(view.GetParamIdByRole(1), 9);
    EXPECT_EQ(view.GetParamIdByRole(2), -1);
    EXPECT_NO_THROW(view.RequireParams({0, 1}));
    EXPECT_EQ(ThrownMessage([&] { view.RequireParams({2}); }), "Sequencer: Missing required parameter .");

    // The role tables follow the bindings; a role without binding stays without.
    view.OffsetParamIds(60000);
    // The offset is added to bound roles only: 7 becomes 60007, while -1 stays -1 and is not
    // turned into 59999, which would look like a real id.
    EXPECT_EQ(view.GetParamIdByRole(0), 60007);
    EXPECT_EQ(view.GetParamIdByRole(1), 60009);
    EXPECT_EQ(view.GetParamIdByRole(2), -1);
    EXPECT_THROW(view.RequireParams({2}), Norvane::CException);

    EXPECT_EQ(ThrownMessage([&] {
                  RoleView bad(&mBuilder, &owner, NamedParamList{roles, {"R4"}, {7}});
              }),
              "Sequencer : unsupported parameter R4");
    // This constructor takes the count on its own. It says 2 while one id and one name are given,
    // so construction is refused. There is no owner, and the message starts with the class name
    // instead.
    EXPECT_EQ(ThrownMessage([&] { RoleView bad(&mBuilder, nullptr, 2, roles, {7}, {"R1"}); }),
              "IViewControlledWithParamList : param count and param name incompatible");
    // The two controllers still alive are those of the view built at the start of the test.
    EXPECT_EQ(mBuilder.mLiveControllers, 2) << "a failed construction leaves no controller";
}

} // namespace
