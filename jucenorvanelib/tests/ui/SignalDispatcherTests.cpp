// The signal dispatcher built from skins: the calls each kind forwards to its
// targets, the index checks that log and do nothing, the AND of several
// inputs that passes on changes only, and the checks of the element.
#include "SkinTestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "actions/SignalDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Two labels, two recording actions ("Rec" and "Rec2"), then the dispatcher "D".
std::string Skin(const std::string& dispatcher)
{
    // The dispatcher's text is inserted as it is, so a test can pass a malformed element or one
    // without targets.
    return R"(<rootnode><components x="0" y="0" w="200" h="100">
        <label title="L0" x="0" y="0" w="50" h="20"/><label title="L1" x="0" y="20" w="50" h="20"/>
        </components><actions><recording_action title="Rec"/><recording_action title="Rec2"/>)" +
           dispatcher + "</actions></rootnode>";
}

// Calls the named slot of the table with the arguments.
template <typename Sig, typename... A> void Call(Slots& slots, const std::string& name, A... args)
{
    // The table holds a std::function in a boost::any, and the cast matches only the exact
    // signature: a slot taking const std::string& must be asked for with just that type. The
    // pointer form of the cast gives null on a mismatch instead of throwing. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    TypedEntry entry;
    ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
    const auto* function = boost::any_cast<std::function<Sig>>(&entry.mContent);
    ASSERT_NE(function, nullptr) << name << " has another signature";
    (*function)(args...);
}

// The log capture is a member, so it covers the build of the skin as well as the calls made by the
// test.
class DispatcherTest : public ::testing::Test {
  protected:
    SignalDispatcher& Build(const std::string& dispatcher)
    {
        const std::string skin = mFolder.Write("main_gui.xml", Skin(dispatcher));
        EXPECT_TRUE(mBuilder.BuildUI(skin, "", false)) << mBuilder.GetErrorText();
        auto* built = dynamic_cast<SignalDispatcher*>(mBuilder.FindAction("D"));
        // Build returns a reference and so cannot use ASSERT, which needs a void function.
        // Throwing ends the test before a null pointer is used.
        if (!built)
            throw std::runtime_error("no dispatcher: " + mBuilder.GetErrorText());
        return *built;
    }
    // The recording actions belong to the builder. Take appends its integer to mTaken, and Hit
    // raises mHits.
    RecordingAction& Rec(const char* name = "Rec") { return *mBuilder.Action(name); }

    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
    LogCapture mLog;
};

TEST_F(DispatcherTest, AndSendsOnlyChanges)
{
    // Two generated slots, And_0 and And_1, feed the single target. The state vector has three
    // entries for them, all 0 after the build.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="And" nb-generated-slots="2">
                                     <target title="Rec" slot="Take"/></signal_dispatcher>)");
    EXPECT_EQ(d.GetLogicStates(), (std::vector<int>{0, 0, 0}));
    Call<void(int)>(d, "And_0", 1);
    // The result is 1 AND 0, which is 0 and equals the starting output, so the target is not
    // called.
    Call<void(int)>(d, "And_1", 0);
    EXPECT_TRUE(Rec().mTaken.empty()) << "the output starts at 0";
    Call<void(int)>(d, "And_1", 1);
    EXPECT_EQ(Rec().mTaken, std::vector<int>{1});
    // Any change among true values, here from 1 to 5, leaves the output at 1.
    Call<void(int)>(d, "And_1", 5);
    EXPECT_EQ(Rec().mTaken, std::vector<int>{1}) << "still true";
    Call<void(int)>(d, "And_0", 0);
    EXPECT_EQ(Rec().mTaken, (std::vector<int>{1, 0}));
    // And_1 still holds 5, so a true value here would send another 1. Nothing is sent, which shows
    // that a negative input counts as false.
    Call<void(int)>(d, "And_0", -3);
    EXPECT_EQ(Rec().mTaken, (std::vector<int>{1, 0}));
}

TEST_F(DispatcherTest, OrSendsOnlyChanges)
{
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="Or" nb-generated-slots="2">
                                     <target title="Rec" slot="Take"/></signal_dispatcher>)");
    Call<void(int)>(d, "Or_0", 1);
    Call<void(int)>(d, "Or_1", 1);
    // Or_1 still holds 1, so the output does not change. Of the first three calls only the very
    // first reaches the target.
    Call<void(int)>(d, "Or_0", 0);
    EXPECT_EQ(Rec().mTaken, std::vector<int>{1});
    // With both inputs at 0 the output falls, and the 0 is sent once.
    Call<void(int)>(d, "Or_1", 0);
    EXPECT_EQ(Rec().mTaken, (std::vector<int>{1, 0}));
}

TEST_F(DispatcherTest, ReindexMapsTheIndexAndLogsOutOfRange)
{
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="ReindexVoid" arguments="3,_,0">
                                     <target title="Rec" slot="Take"/></signal_dispatcher>)");
    // The index picks from "3,_,0": 0 sends 3, 1 sends nothing and 2 sends 0.
    for (int index : {0, 1, 2})
        Call<void(int)>(d, "ReindexVoid", index);
    EXPECT_EQ(Rec().mTaken, (std::vector<int>{3, 0})) << "\"_\" calls nothing";
    // Three arguments allow the indices 0 to 2, so 3 is the first one refused.
    Call<void(int)>(d, "ReindexVoid", 3);
    EXPECT_TRUE(mLog.Contains("Index 3 out of range for SignalDispatcher D in Reindex mode."));
    // The negative index is turned into an unsigned 64-bit number, so -1 is reported as
    // 18446744073709551615, which is out of range like any index that is too large.
    Call<void(int)>(d, "ReindexVoid", -1);
    EXPECT_TRUE(mLog.Contains("Index 18446744073709551615 out of range for SignalDispatcher D in Reindex mode."));
    EXPECT_EQ(Rec().mTaken.size(), 2u);
}

TEST_F(DispatcherTest, ReindexWithTheIndexFirstNamesItsMode)
{
    // The target without a title is a placeholder, so the element is valid although no slot is
    // connected to it.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="ReindexInt1" arguments=",4,7">
                                     <target/></signal_dispatcher>)");
    EXPECT_EQ(d.GetArguments(), (std::vector<std::string>{"4", "7"})) << "a leading comma gives no empty argument";
    // The first parameter is the index and the second the value. Index 1 is in range for the two
    // arguments 4 and 7, and index 2 is not. Were the order reversed, the message would name 9.
    Call<void(int, int)>(d, "ReindexInt1", 1, 9);
    Call<void(int, int)>(d, "ReindexInt1", 2, 9);
    EXPECT_TRUE(mLog.Contains("Index 2 out of range for SignalDispatcher D in Reindex_IdxFirst mode."));
}

TEST_F(DispatcherTest, TransfertCallsTheTargetAtTheIndex)
{
    // Here the value comes first and the index second. The targets are Rec at 0, the placeholder
    // at 1 and Rec2 at 2.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="TransfertIntToChildren">
                   <target title="Rec" slot="Take"/><target/><target title="Rec2" slot="Take"/></signal_dispatcher>)");
    // Value 5 goes to index 2, which is Rec2. The next call sends 6 to the placeholder, where it
    // is dropped without reaching a neighbour.
    Call<void(int, int)>(d, "TransfertIntToChildren", 5, 2);
    Call<void(int, int)>(d, "TransfertIntToChildren", 6, 1);
    EXPECT_TRUE(Rec().mTaken.empty());
    EXPECT_EQ(Rec("Rec2").mTaken, std::vector<int>{5}) << "the placeholder keeps the index of the next target";
    // Index 3 is one past the last of the three targets, and the placeholder counts among them.
    Call<void(int, int)>(d, "TransfertIntToChildren", 7, 3);
    EXPECT_TRUE(mLog.Contains("The SignalDispatcher D doesnt have children index 3"));
}

TEST_F(DispatcherTest, StringsReachComponentsThroughTheirSlots)
{
    // The targets are components this time, not actions: a target title is looked up among both.
    // Each target gets the same string.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="SignalAllString">
                   <target title="L0" slot="SetText"/><target title="L1" slot="SetText"/></signal_dispatcher>)");
    Call<void(const std::string&)>(d, "SignalAllString", std::string("Cutoff"));
    EXPECT_EQ(mBuilder.FindComponent("L0")->GetText(), "Cutoff");
    EXPECT_EQ(mBuilder.FindComponent("L1")->GetText(), "Cutoff");
}

TEST_F(DispatcherTest, AddIdxSlotsAddTheirIndex)
{
    // Four slots are generated, Void_AddIdx_0 to Void_AddIdx_3. Each takes no argument and adds
    // its own number, so the target needs a slot taking one int.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="Void_AddIdx" nb-generated-slots="4">
                                     <target title="Rec" slot="Take"/></signal_dispatcher>)");
    Call<void()>(d, "Void_AddIdx_2");
    Call<void()>(d, "Void_AddIdx_0");
    EXPECT_EQ(Rec().mTaken, (std::vector<int>{2, 0}));
    TypedEntry entry;
    // The number 4 is one past the last generated slot, and asking for it must not create one.
    EXPECT_FALSE(d.GetSlot("Void_AddIdx_4", entry));
}

TEST_F(DispatcherTest, AddIdxWithoutATargetLogsAndDoesNothing)
{
    // An AddIdx element without a target still builds. The lack of a target shows only when a slot
    // is called, and the message then names that slot.
    SignalDispatcher& d =
        Build(R"(<signal_dispatcher title="D" slot_transfered="Double_AddIdx" nb-generated-slots="1"/>)");
    Call<void(double)>(d, "Double_AddIdx_0", 0.5);
    EXPECT_TRUE(mLog.Contains("The SignalDispatcher D has no target for slot Double_AddIdx_0"));
}

TEST_F(DispatcherTest, DropCallsWithoutTheArgument)
{
    // The incoming string is thrown away, so the target's slot must take no arguments at all.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="DropString">
                                     <target title="Rec" slot="Hit"/></signal_dispatcher>)");
    Call<void(const std::string&)>(d, "DropString", std::string("x"));
    EXPECT_EQ(Rec().mHits, 1);
}

TEST(SignalDispatcherTest, ElementChecksEndTheBuild)
{
    // Wraps attributes and targets in an element titled D, since most of the messages name the
    // dispatcher.
    const auto dispatcher = [](const std::string& attributes, const std::string& targets) {
        return "<signal_dispatcher title=\"D\" " + attributes + ">" + targets + "</signal_dispatcher>";
    };
    // Take accepts an int and Hit accepts nothing. Each case picks the one whose signature passes
    // or fails the check it is after: SignalAllVoid with Take stops at the signature, SignalAllInt
    // with Take gets as far as the useless arguments.
    const std::string rec = R"(<target title="Rec" slot="Take"/>)";
    const std::string hit = R"(<target title="Rec" slot="Hit"/>)";
    // The texts are compared to the letter, so a changed message in the dispatcher needs the same
    // change here. An empty attribute still counts as given: arguments="" is refused for DropInt.
    // "2," ends in an empty argument, which is neither an integer nor "_".
    const struct {
        std::string mDispatcher;
        const char* mError;
    } cases[] = {
        {dispatcher(R"(slot_transfered="SignalAllInt" arguments="1")", rec),
         "SignalDispatcher D: \"arguments\" are useless for slot SignalAllInt"},
        {dispatcher(R"(slot_transfered="DropInt" arguments="")", hit),
         "SignalDispatcher D: \"arguments\" are useless for slot DropInt"},
        {dispatcher(R"(slot_transfered="ReindexVoid")", rec),
         "SignalDispatcher D: must have an \"arguments\" attribute for slot ReindexVoid"},
        {dispatcher(R"(slot_transfered="ReindexInt1" arguments="2,x")", ""),
         "SignalDispatcher D: bad argument \"x\"  for ReindexInt1. Expected integer or \"_\"."},
        {dispatcher(R"(slot_transfered="ReindexInt1" arguments="2,")", ""),
         "SignalDispatcher D: bad argument \"\"  for ReindexInt1. Expected integer or \"_\"."},
        {dispatcher(R"(slot_transfered="ReindexVoid" arguments="1")", rec + rec),
         "The SignalDispatcher D cannot have more than one child for slot ReindexVoid"},
        {dispatcher(R"(slot_transfered="Void_AddIdx")", rec + rec),
         "The SignalDispatcher D cannot have more than one child for slot Void_AddIdx"},
        {dispatcher(R"(slot_transfered="Or")", rec),
         "SignalDispatcher D: slot Or requires a 'nb-generated-slots' attribute"},
        {dispatcher(R"(slot_transfered="And" nb-generated-slots="2")", rec + rec),
         "The SignalDispatcher D must have exaclty one child for slot And"},
        {dispatcher(R"(slot_transfered="DropInt")", hit + hit),
         "The SignalDispatcher D must have exactly one child for slot DropInt"},
        {dispatcher(R"(slot_transfered="DropInt" nb-generated-slots="2")", hit),
         "SignalDispatcher D: slot DropInt doesn't use 'nb-generated-slots' attribute."},
        {dispatcher(R"(slot_transfered="SignalAllVoid")", rec),
         "The SignalDispatcher D should connect to a slot void(void) for component Rec"},
        {dispatcher(R"(slot_transfered="DropInt")", rec),
         "The SignalDispatcher D should connect to a slot void() for component Rec"},
        {dispatcher(R"(slot_transfered="SignalAllVoid")", R"(<target title="Rec" slot="Nope"/>)"),
         "The SignalDispatcher D cannot connect to unknown slot Nope for component Rec"},
        {dispatcher(R"(slot_transfered="Juggle")", ""), "The SignalDispatcher D cannot handle slot Juggle"},
        {dispatcher(R"(slot_transfered="SignalAllVoid")", "<source/>"), "[SIGNAL DISPATCHER] Unknown node source"},
        {dispatcher(R"(slot_transfered="SignalAllVoid")", R"(<target slot="Hit"/>)"),
         "SignalDispatcher : a child with no title can't have any attributes"},
        {dispatcher(R"(slot_transfered="SignalAllVoid")", R"(<target title="Ghost" slot="Hit"/>)"),
         "The SignalDispatcher target component Ghost has not been found."},
        {dispatcher(R"(slot_transfered="SignalAllVoid")", R"(<target title="Rec"/>)"),
         "Attribute (slot) required not defined"},
        {dispatcher("", ""), "Attribute (slot_transfered) required not defined"},
    };
    SkinFolder folder;
    for (const auto& c : cases) {
        // A new builder for each case keeps the error text of the previous build out of the
        // comparison. The skin file is written anew under the same name.
        SkinTestBuilder builder;
        EXPECT_FALSE(builder.BuildUI(folder.Write("main_gui.xml", Skin(c.mDispatcher)), "", false)) << c.mError;
        // The error text may hold more than the message, so it is searched rather than compared.
        EXPECT_NE(builder.GetErrorText().find(c.mError), std::string::npos)
            << c.mError << " <> " << builder.GetErrorText();
    }
}

TEST(SignalDispatcherTest, ArgumentsSplitAtEveryComma)
{
    // One leading comma is dropped, then the rest is split at each comma and empty parts are kept.
    // So ",1" gives one part, "1,,2" three, and "1," ends with an empty one. "," loses its only
    // comma and becomes the empty text, which still yields a single empty part.
    const struct {
        const char* mText;
        std::vector<std::string> mParts;
    } cases[] = {
        {"1,2", {"1", "2"}}, {",1", {"1"}}, {"1,,2", {"1", "", "2"}}, {"1,", {"1", ""}}, {"", {""}}, {",", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignalDispatcher::SplitArguments(c.mText), c.mParts) << c.mText;
}

} // namespace
