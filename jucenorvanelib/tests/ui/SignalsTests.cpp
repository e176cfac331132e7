// Named signals and slots: registration, lookup with creation on demand, the
// connector's checks, the ten signatures, and connections when either end is
// destroyed.
#include "UITestKit.h"

#include "DeclarativeUI/Signals.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// An object with both tables, as a component has them. Slots count their calls
// in a tally that outlives the object.
class Endpoint : public Signals, public Slots {
  public:
    explicit Endpoint(std::map<std::string, int>& tally) : mTally(tally)
    {
        RegisterSignal<void()>("Void", &mVoid);
        RegisterSignal("Int", &mInt);
        RegisterSignal("Double", &mDouble);
        // The name is found, but there is no signal behind it, so connecting fails at the cast and
        // not at the lookup. The type is spelled out because it cannot be deduced from nullptr.
        RegisterSignal<void()>("Null", nullptr);
        RegisterSignal("Same", &mSame);
        RegisterSlot<void()>("VoidSlot", [this] { Count("VoidSlot"); });
        RegisterSlot<void(int)>("IntSlot", [this](int value) { Count("IntSlot " + std::to_string(value)); });
        RegisterSlot("DoubleSlot", this, &Endpoint::OnDouble);
        // The same name is registered as a signal and as a slot; the two tables are separate, so
        // neither displaces the other.
        RegisterSlot<void()>("Same", [this] { Count("Same"); });
        // A slot that is registered but holds no function. Connecting to it has to be refused,
        // since calling an empty std::function throws.
        RegisterSlot<void()>("Empty", std::function<void()>());
    }
    // EndLife has to run here, in the body of the derived destructor, while the signals below
    // still exist. By the time the base destructors run, those members are gone.
    ~Endpoint() override { EndLife(); }

    // The lookup calls this for a name it does not find in the table. "Lazy" registers its signal
    // and returns true. "Liar" returns true without registering anything, which makes the lookup's
    // second check fail. Other names return false and are reported as missing.
    bool CreateSignal(const std::string& name) override
    {
        if (name == "Lazy")
            RegisterSignal("Lazy", &mLazy);
        return name == "Lazy" || name == "Liar";
    }
    // Works like CreateSignal, for the slot table.
    bool CreateSlot(const std::string& name) override
    {
        if (name == "LazySlot")
            RegisterSlot<void()>("LazySlot", [this] { Count("LazySlot"); });
        return name == "LazySlot" || name == "Liar";
    }

    void OnDouble(double value) { Count("DoubleSlot"); }
    // The first count of a name creates its entry at 0, so a slot that was never called has no
    // entry in the tally.
    void Count(const std::string& what) { ++mTally[what]; }
    // Ends the life of an object that still exists. The destructor calls EndLife again afterwards,
    // so a second call must do no harm.
    void EndLifeNow() { EndLife(); }

    Signal<void()> mVoid;
    Signal<void(int)> mInt;
    Signal<void(double)> mDouble;
    Signal<void()> mSame;
    Signal<void()> mLazy;
    std::map<std::string, int>& mTally;
};

TEST(SignalsTest, ConnectorChecksAndRecords)
{
    // One attempt on the shared pair of endpoints. An empty mLogged means that the step must log
    // nothing at all.
    struct Step {
        bool mConnect; // else disconnect
        const char* mSignal;
        const char* mSlot;
        bool mResult;
        std::vector<std::string> mLogged;
    };
    // The order matters, because the steps share their connections. The second Int to IntSlot
    // fails since the first still stands, and the later one succeeds since a disconnect came in
    // between. Null with Missing reports the slot only, because the signal's name is registered.
    const std::vector<Step> steps = {
        {true, "Int", "IntSlot", true, {}},
        {true, "Int", "IntSlot", false, {"[SignalConnector::Connect] connection already exists Int"}},
        {true,
         "Int",
         "DoubleSlot",
         false,
         {"The signal type e_void_int is not compatible with the slot type e_void_double"}},
        {true,
         "Double",
         "IntSlot",
         false,
         {"The signal type e_void_double is not compatible with the slot type e_void_int"}},
        {true,
         "Null",
         "VoidSlot",
         false,
         {"[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed "}},
        {true, "Void", "Empty", false, {"[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed "}},
        {true,
         "Missing",
         "VoidSlot",
         false,
         {"this signal has not been created: Missing", "The signal Missing does not exist in this component"}},
        {true,
         "Void",
         "Missing",
         false,
         {"this slot has not been created: Missing", "The slot Missing does not exist in this component"}},
        {true, "Liar", "VoidSlot", false, {"SHOULD NEVER HAPPENED - this signal is not registered: Liar"}},
        {true, "Void", "Liar", false, {"SHOULD NEVER HAPPENED - this slot is not registered: Liar"}},
        {true, "Lazy", "LazySlot", true, {}},
        {true, "Same", "Same", true, {}},
        {false, "Void", "VoidSlot", false, {"[SignalConnector::Disconnect] connection does not exist Void"}},
        {false, "Null", "Missing", false, {"The slot Missing does not exist in this component"}},
        {false, "Int", "IntSlot", true, {}},
        {true, "Int", "IntSlot", true, {}},
        {true, "Void", "VoidSlot", true, {}},
        {true, "Void", "Same", true, {}},
    };
    std::map<std::string, int> tally;
    Endpoint source(tally);
    Endpoint destination(tally);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.mConnect ? "connect " : "disconnect ") + step.mSignal + " -> " + step.mSlot);
        LogCapture log;
        // The connector lives for one step only, while the connections and their records stay with
        // the endpoints.
        SignalConnector connector(&source, &destination);
        EXPECT_EQ(step.mConnect ? connector.Connect(step.mSignal, step.mSlot)
                                : connector.Disconnect(step.mSignal, step.mSlot),
                  step.mResult);
        // Each text must occur exactly once, so a message logged twice fails as well.
        for (const std::string& text : step.mLogged)
            EXPECT_EQ(log.Count(text), 1u) << log.All();
        if (step.mLogged.empty()) {
            EXPECT_EQ(log.Lines().size(), 0u) << log.All();
        }
    }

    // Int was connected, refused, disconnected and connected again, and still delivers just once.
    source.mInt(3);
    source.mVoid();
    source.mLazy();
    source.mSame();
    // Same is counted twice: once through Void, which has two slots, and once through the signal
    // named Same.
    EXPECT_EQ(tally, (std::map<std::string, int>{{"IntSlot 3", 1}, {"VoidSlot", 1}, {"Same", 2}, {"LazySlot", 1}}));

    // A record gives the slot, the destination, the signal and the source, in that order. Records
    // are kept by the source alone, so the destination's own set stays empty.
    const std::set<SignalConnection> expected = {
        {"IntSlot", &destination, "Int", &source}, {"LazySlot", &destination, "Lazy", &source},
        {"Same", &destination, "Same", &source},   {"VoidSlot", &destination, "Void", &source},
        {"Same", &destination, "Void", &source},
    };
    EXPECT_EQ(source.GetConnections(), expected);
    EXPECT_TRUE(destination.GetConnections().empty());
}

TEST(SignalsTest, RecordsNameTheirOperation)
{
    std::map<std::string, int> tally;
    Endpoint a(tally);
    Endpoint b(tally);
    LogCapture log;
    // The unknown name is logged twice on its way out, first by the lookup and then by the
    // connector's check, each with its own function in front.
    EXPECT_FALSE(SignalConnector(&a, &b).Connect("Nope", "VoidSlot"));
    EXPECT_EQ(log.Count("[ Norvane::JuceNorvaneLib::DeclarativeUI::Signals::GetSignal ] this signal has not been "
                        "created: Nope"),
              1u)
        << log.All();
    EXPECT_EQ(log.Count("[ Norvane::JuceNorvaneLib::DeclarativeUI::SignalConnector::CheckConnection ] The signal Nope"),
              1u);
    EXPECT_EQ(log.Count("SignalsTests.cpp"), 0u) << "the location is the framework's source";
}

TEST(SignalsTest, ASecondRegistrationKeepsTheFirst)
{
    std::map<std::string, int> tally;
    LogCapture log;
    Endpoint source(tally);
    Endpoint destination(tally);
    Signal<void(int)> second;
    // The second registration is logged and then ignored: "Int" goes on meaning mInt, and
    // "IntSlot" the slot set up in the constructor.
    source.RegisterSignal("Int", &second);
    destination.RegisterSlot<void(int)>("IntSlot", [&](int) { ++tally["second slot"]; });
    EXPECT_EQ(log.Count("[RegisterSignal] signal is registered for the second time : Int"), 1u) << log.All();
    EXPECT_EQ(log.Count("[RegisterSlot] slot is registered for the second time : IntSlot"), 1u);

    ASSERT_TRUE(SignalConnector(&source, &destination).Connect("Int", "IntSlot"));
    // This signal never entered the table, so firing it reaches nothing. Only the 2 sent through
    // mInt is counted, and by the first slot.
    second(1);
    source.mInt(2);
    EXPECT_EQ(tally, (std::map<std::string, int>{{"IntSlot 2", 1}}));
}

TEST(SignalsTest, DisconnectConnectionOnlyFromItsSource)
{
    std::map<std::string, int> tally;
    Endpoint source(tally);
    Endpoint other(tally);
    Endpoint destination(tally);
    ASSERT_TRUE(SignalConnector(&source, &destination).Connect("Void", "VoidSlot"));
    // The record is copied, because disconnecting removes the original from the source's set.
    const SignalConnection record = *source.GetConnections().begin();
    // The object asked is not the source of the record, so it must refuse and leave the connection
    // in place.
    EXPECT_FALSE(other.DisconnectConnection(record));
    // A record with a null at either end matches no connection.
    EXPECT_FALSE(source.DisconnectConnection({"VoidSlot", nullptr, "Void", &source}));
    EXPECT_FALSE(source.DisconnectConnection({"VoidSlot", &destination, "Void", nullptr}));
    EXPECT_EQ(source.GetConnections().size(), 1u);
    EXPECT_TRUE(source.DisconnectConnection(record));
    EXPECT_TRUE(source.GetConnections().empty());
    // The connection is already gone, so a second attempt returns false.
    EXPECT_FALSE(source.DisconnectConnection(record));
    source.mVoid();
    EXPECT_TRUE(tally.empty());
}

// Every signature reaches a slot of the same signature with its arguments.
class AllSignatures : public Signals, public Slots {
  public:
    AllSignatures()
    {
        // The digit is also the numeric type of the signature, and the test below relies on that
        // when it converts the code with std::stoi.
        Add("0", &m0);
        Add("1", &m1);
        Add("2", &m2);
        Add("3", &m3);
        Add("4", &m4);
        Add("5", &m5);
        Add("6", &m6);
        Add("7", &m7);
        Add("8", &m8);
        Add("9", &m9);
    }
    ~AllSignatures() override { EndLife(); }

    // Registers signal "S" plus code and slot "T" plus code with one signature, deduced from the
    // signal. Wrapping the generic lambda in std::function<Sig> gives the slot exactly that type.
    template <typename Sig> void Add(const std::string& code, Signal<Sig>* signal)
    {
        RegisterSignal("S" + code, signal);
        RegisterSlot<Sig>("T" + code, std::function<Sig>([this](auto... args) {
                              // Writes each argument followed by a comma, so (1, -2) becomes
                              // "1,-2," and a call without arguments gives an empty string.
                              std::ostringstream text;
                              ((text << args << ","), ...);
                              mReceived = text.str();
                          }));
    }

    Signal<void()> m0;
    Signal<void(int)> m1;
    Signal<void(int, int)> m2;
    Signal<void(int, float)> m3;
    Signal<void(const std::string&)> m4;
    Signal<void(const std::string&, const std::string&)> m5;
    Signal<void(const std::string&, int)> m6;
    Signal<void(double)> m7;
    Signal<void(double, double)> m8;
    Signal<void(double, int)> m9;
    std::string mReceived;
};

TEST(SignalsTest, EachSignatureDeliversItsArguments)
{
    AllSignatures source;
    AllSignatures destination;
    // Each case holds the code, the type name, a call that fires the signal, and the text the slot
    // should write.
    const std::vector<std::tuple<std::string, std::string, std::function<void()>, std::string>> cases = {
        {"0", "e_void_void", [&] { source.m0(); }, ""},
        {"1", "e_void_int", [&] { source.m1(1); }, "1,"},
        {"2", "e_void_int_int", [&] { source.m2(1, -2); }, "1,-2,"},
        {"3", "e_void_int_float", [&] { source.m3(1, 2.5f); }, "1,2.5,"},
        {"4", "e_void_string", [&] { source.m4("a"); }, "a,"},
        {"5", "e_void_string_string", [&] { source.m5("a", "b"); }, "a,b,"},
        {"6", "e_void_string_int", [&] { source.m6("a", 3); }, "a,3,"},
        {"7", "e_void_double", [&] { source.m7(0.5); }, "0.5,"},
        {"8", "e_void_double_double", [&] { source.m8(0.5, 1.5); }, "0.5,1.5,"},
        {"9", "e_void_double_int", [&] { source.m9(0.25, 4); }, "0.25,4,"},
    };
    for (const auto& [code, name, emit, received] : cases) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(SignalTypeName(std::stoi(code)), name.c_str());
        TypedEntry signal;
        TypedEntry slot;
        SignalConnector connector(&source, &destination);
        // The check fills in both entries but connects nothing, which is why the Connect after it
        // can still succeed.
        ASSERT_TRUE(connector.CheckConnection("S" + code, "T" + code, signal, slot));
        EXPECT_EQ(signal.mType, std::stoi(code));
        ASSERT_TRUE(connector.Connect("S" + code, "T" + code));
        // The marker tells a call without arguments, which writes an empty string, from no call at
        // all.
        destination.mReceived = "<none>";
        emit();
        EXPECT_EQ(destination.mReceived, received);
        ASSERT_TRUE(connector.Disconnect("S" + code, "T" + code));
        destination.mReceived = "<none>";
        emit();
        EXPECT_EQ(destination.mReceived, "<none>");
    }
    // The types run from 0 to 9, so 10 is the first number without a name.
    EXPECT_STREQ(SignalTypeName(10), "unknown");
}

TEST(SignalsTest, DestroyingEitherEndBreaksTheConnection)
{
    std::map<std::string, int> tally;
    // Both orders are needed, since the records lie with the source and a destination that goes
    // first has to remove them there.
    for (const bool destinationFirst : {true, false}) {
        SCOPED_TRACE(destinationFirst ? "destination first" : "source first");
        tally.clear();
        // The signal object outlives the source's table, so the source's end can
        // be observed too.
        Signal<void(int)> external;
        auto source = std::make_unique<Endpoint>(tally);
        auto destination = std::make_unique<Endpoint>(tally);
        auto bystander = std::make_unique<Endpoint>(tally);
        source->RegisterSignal("External", &external);
        // Of these five connections, three end at the destination, one runs from it back to the
        // source, and one links the source to the bystander.
        ASSERT_TRUE(SignalConnector(source.get(), destination.get()).Connect("External", "IntSlot"));
        ASSERT_TRUE(SignalConnector(source.get(), destination.get()).Connect("Void", "VoidSlot"));
        ASSERT_TRUE(SignalConnector(bystander.get(), destination.get()).Connect("Void", "VoidSlot"));
        ASSERT_TRUE(SignalConnector(destination.get(), source.get()).Connect("Void", "Same"));
        ASSERT_TRUE(SignalConnector(source.get(), bystander.get()).Connect("Void", "Same"));
        if (destinationFirst) {
            destination.reset();
            EXPECT_EQ(source->GetConnections().size(), 1u) << "only the connection to the bystander stays";
            EXPECT_TRUE(bystander->GetConnections().empty());
            // Neither this call nor the bystander's reaches anyone, as both led to the
            // destination. Only source to bystander still runs, which gives the single Same.
            external(1);
            source->mVoid();
            bystander->mVoid();
            source.reset();
        } else {
            source.reset();
            external(1);
            // This signal led to the source only, so nothing is called. The bystander's signal
            // still reaches the destination and gives the single VoidSlot.
            destination->mVoid();
            EXPECT_TRUE(destination->GetConnections().empty());
            EXPECT_EQ(bystander->GetConnections().size(), 1u);
            bystander->mVoid();
            destination.reset();
        }
        // Only the connections between living ends ran.
        const std::map<std::string, int> calls =
            destinationFirst ? std::map<std::string, int>{{"Same", 1}} : std::map<std::string, int>{{"VoidSlot", 1}};
        EXPECT_EQ(tally, calls);
        EXPECT_TRUE(bystander->GetConnections().empty());
        // Both partners are gone by now, so firing the signal must touch neither of them.
        bystander->mVoid();
    }
}

TEST(SignalsTest, AnEndedLifeIsNeverCalled)
{
    std::map<std::string, int> tally;
    Endpoint source(tally);
    auto destination = std::make_unique<Endpoint>(tally);
    ASSERT_TRUE(SignalConnector(&source, destination.get()).Connect("Void", "VoidSlot"));
    // The object is still allocated but its life has ended, the state it has while its destructor
    // runs. Its slot must not be called any more.
    destination->EndLifeNow();
    source.mVoid();
    EXPECT_TRUE(tally.empty()) << "a destination being destroyed is not called";
    destination.reset();
    EXPECT_TRUE(source.GetConnections().empty());

    // One object at both ends.
    auto both = std::make_unique<Endpoint>(tally);
    // Source and destination are the same object, so its destruction meets the same connection
    // from both ends and must handle that.
    ASSERT_TRUE(SignalConnector(both.get(), both.get()).Connect("Void", "VoidSlot"));
    both->mVoid();
    EXPECT_EQ(tally["VoidSlot"], 1);
    both.reset();
}

TEST(SignalsTest, RemovingADestinationThroughTheSourcesRecords)
{
    std::map<std::string, int> tally;
    Endpoint root(tally);
    auto toolbar = std::make_unique<Endpoint>(tally);
    Endpoint kept(tally);
    ASSERT_TRUE(SignalConnector(&root, toolbar.get()).Connect("Void", "VoidSlot"));
    ASSERT_TRUE(SignalConnector(&root, toolbar.get()).Connect("Int", "IntSlot"));
    ASSERT_TRUE(SignalConnector(&root, &kept).Connect("Void", "VoidSlot"));
    // Disconnecting removes records from the source's set while this loop runs, so the loop needs
    // GetConnections to hand out a copy and not the live set.
    for (const SignalConnection& record : root.GetConnections()) {
        if (record.mDestination == toolbar.get()) {
            EXPECT_TRUE(root.DisconnectConnection(record));
        }
    }
    toolbar.reset();
    root.mVoid();
    // Only the slot of the kept endpoint is called, so removing the toolbar's two records left its
    // neighbour's connection to the same signal intact.
    EXPECT_EQ(tally, (std::map<std::string, int>{{"VoidSlot", 1}}));
    EXPECT_EQ(root.GetConnections().size(), 1u);
}

} // namespace
