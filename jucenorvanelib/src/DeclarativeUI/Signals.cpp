/*
 * Implements the tables of named signals and slots and the connector that joins them. Connect
 * looks both names up, letting the owners create them on demand, compares their type codes, and
 * then recovers the typed objects from their boost::any contents. Each connection is held twice:
 * the source's mConnections has the boost connection, the destination's mInbound has the same key,
 * and each side watches the other's life. Every path that breaks a connection keeps the two maps
 * in step, and touches the other object only while its watch says it is alive.
 */
#include "DeclarativeUI/Signals.h"

#include "CLog.h"

#include <tuple>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// Operation names placed in the log records; a helper reports under the public operation it
// serves, so ConnectAs logs as kConnect.
constexpr const char* kGetSignal = "Norvane::JuceNorvaneLib::DeclarativeUI::Signals::GetSignal";
constexpr const char* kGetSlot = "Norvane::JuceNorvaneLib::DeclarativeUI::Slots::GetSlot";
constexpr const char* kCheckConnection = "Norvane::JuceNorvaneLib::DeclarativeUI::SignalConnector::CheckConnection";
constexpr const char* kConnect = "Norvane::JuceNorvaneLib::DeclarativeUI::SignalConnector::Connect";
constexpr const char* kDisconnect = "Norvane::JuceNorvaneLib::DeclarativeUI::SignalConnector::Disconnect";

// A located record naming the operation it reports for (the typed helpers log
// on behalf of Connect).
#define NV_SIGNALS_LOG(category, level, operation, ...)                                                                \
    NV_LOG((category), (level), ::Norvane::LogTools::SourceFileName(__FILE__), ":", __LINE__, " [ ", (operation),      \
           " ] ", __VA_ARGS__)

// The function connected to a signal: it runs the slot only while the slot's
// table lives.
template <typename Sig> struct GuardedSlot;
// Holds its own copy of the slot function, so the call does not depend on the destination's entry
// table. The life check comes before each call because the function usually captures the
// destination object, which may already be ending.
template <typename... A> struct GuardedSlot<void(A...)> {
    std::function<void(A...)> mSlot;
    LifeWatch mLife;

    void operator()(A... args) const
    {
        if (mLife.IsAlive())
            mSlot(std::forward<A>(args)...);
    }
};

using EntryTable = std::unordered_map<std::string, TypedEntry>;

// The first registration wins, since existing connections were made from its content; replacing it
// would leave the table describing something other than what is connected.
void InsertOnce(EntryTable& entries, const std::string& name, SignalType type, boost::any content,
                const char* secondTime)
{
    if (entries.count(name)) {
        NV_LOG("internal", kLogWarning, secondTime, name);
        return;
    }
    entries.emplace(name, TypedEntry{name, type, std::move(content)});
}

// The texts of a table's lookup: its operation and its two failures.
struct LookupTexts {
    const char* mOperation;
    const char* mNotCreated;
    const char* mNotRegistered;
};

// Looks the name up, asking the table's owner to create it once when absent.
template <typename Create>
bool Lookup(EntryTable& entries, const std::string& name, TypedEntry& out, Create create, const LookupTexts& texts)
{
    // May run the owner's create hook, which is expected to register the name in this same table.
    // The second find is needed because the first iterator is the end iterator and a hook can
    // return true without registering anything. The output entry is a copy, written only on
    // success, so it stays valid if the table later changes.
    auto found = entries.find(name);
    if (found == entries.end()) {
        if (!create(name)) {
            NV_SIGNALS_LOG("internal", kLogWarning, texts.mOperation, texts.mNotCreated, name);
            return false;
        }
        found = entries.find(name);
        if (found == entries.end()) {
            NV_SIGNALS_LOG("internal", kLogError, texts.mOperation, texts.mNotRegistered, name);
            return false;
        }
    }
    out = found->second;
    return true;
}

} // namespace

const char* SignalTypeName(int32_t code)
{
    // Indexed by the type code, so the order must follow SignalType: code 4 gives "e_void_string".
    // Codes such as -1 or 10 are caught by the range check before the array is read.
    static const char* const kNames[kSignalTypeCount] = {
        "e_void_void",          "e_void_int",        "e_void_int_int", "e_void_int_float",     "e_void_string",
        "e_void_string_string", "e_void_string_int", "e_void_double",  "e_void_double_double", "e_void_double_int",
    };
    return code >= 0 && code < kSignalTypeCount ? kNames[code] : "unknown";
}

// Key order of both connection maps: source, signal name, destination, slot name. All four fields
// take part, so one signal may reach several slots, and one slot several signals, without the keys
// colliding.
bool SignalConnection::operator<(const SignalConnection& other) const
{
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    const std::less<const void*> address;
    if (mSource != other.mSource)
        return address(mSource, other.mSource);
    if (mSignalName != other.mSignalName)
        return mSignalName < other.mSignalName;
    if (mDestination != other.mDestination)
        return address(mDestination, other.mDestination);
    return mSlotName < other.mSlotName;
}

bool SignalConnection::operator==(const SignalConnection& other) const
{
    return std::tie(mSource, mSignalName, mDestination, mSlotName) ==
           std::tie(other.mSource, other.mSignalName, other.mDestination, other.mSlotName);
}

// ---------------------------------------------------------------------------
// Signals

Signals::~Signals()
{
    // Life ends before the records are walked, so slot tables that look at this source from now on
    // see it as gone. An object that is both source and destination shares one token through the
    // virtual base; its own connections then fail the check below, and neither base destructor
    // reaches into the other's map.
    EndLife();
    for (auto& [connection, record] : mConnections) {
        record.mConnection.disconnect();
        if (record.mDestinationLife.IsAlive())
            connection.mDestination->mInbound.erase(connection);
    }
}

void Signals::Insert(const std::string& name, SignalType type, boost::any content)
{
    InsertOnce(mEntries, name, type, std::move(content),
               "[RegisterSignal] signal is registered for the second time : ");
}

// Breaks the connections before dropping the entry, so no record is left whose signal name is no
// longer registered.
void Signals::Erase(const std::string& name)
{
    for (auto it = mConnections.begin(); it != mConnections.end();) {
        if (it->first.mSignalName != name) {
            ++it;
            continue;
        }
        it->second.mConnection.disconnect();
        // The key is read from the record, so the destination's side must be erased before the
        // record itself.
        if (it->second.mDestinationLife.IsAlive())
            it->first.mDestination->mInbound.erase(it->first);
        it = mConnections.erase(it);
    }
    mEntries.erase(name);
}

bool Signals::GetSignal(const std::string& name, TypedEntry& out)
{
    return Lookup(
        mEntries, name, out, [this](const std::string& n) { return CreateSignal(n); },
        {kGetSignal, "this signal has not been created: ", "SHOULD NEVER HAPPENED - this signal is not registered: "});
}

std::set<SignalConnection> Signals::GetConnections() const
{
    std::set<SignalConnection> connections;
    // The map and the set sort by the same operator, so each key belongs at the end and the hint
    // spares a search.
    for (const auto& entry : mConnections)
        connections.insert(connections.end(), entry.first);
    return connections;
}

bool Signals::DisconnectConnection(const SignalConnection& connection)
{
    if (!connection.mSource || !connection.mDestination || connection.mSource != this)
        return false;
    // Only a recorded destination is known to be alive; a record that is not in
    // the table may name one that is gone.
    if (!mConnections.count(connection)) {
        NV_SIGNALS_LOG("internal", kLogError, kDisconnect, "[SignalConnector::Disconnect] connection does not exist ",
                       connection.mSignalName);
        return false;
    }
    return SignalConnector(this, connection.mDestination).Disconnect(connection.mSignalName, connection.mSlotName);
}

// Called by a destination that is being destroyed. It leaves that destination's mInbound alone,
// because the caller is iterating over it and passes a reference to one of its keys.
void Signals::Forget(const SignalConnection& connection)
{
    const auto found = mConnections.find(connection);
    if (found == mConnections.end())
        return;
    found->second.mConnection.disconnect();
    mConnections.erase(found);
}

// ---------------------------------------------------------------------------
// Slots

Slots::~Slots()
{
    EndLife();
    // Sources that died earlier are skipped, as their tables no longer exist. The loop only reads
    // mInbound; the map goes with the object.
    for (const auto& [connection, sourceLife] : mInbound)
        if (sourceLife.IsAlive())
            connection.mSource->Forget(connection);
}

void Slots::Insert(const std::string& name, SignalType type, boost::any content)
{
    InsertOnce(mEntries, name, type, std::move(content), "[RegisterSlot] slot is registered for the second time : ");
}

bool Slots::GetSlot(const std::string& name, TypedEntry& out)
{
    return Lookup(
        mEntries, name, out, [this](const std::string& n) { return CreateSlot(n); },
        {kGetSlot, "this slot has not been created: ", "SHOULD NEVER HAPPENED - this slot is not registered: "});
}

// ---------------------------------------------------------------------------
// SignalConnector

bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName, TypedEntry& signal,
                                      TypedEntry& slot)
{
    // The signal is looked up first, so a missing signal returns before the slot's create hook can
    // run. Both lookups may register names as a side effect, even when called from Disconnect.
    if (!mSignals || !mSignals->GetSignal(signalName, signal)) {
        NV_SIGNALS_LOG("description", kLogError, kCheckConnection, "The signal ", signalName,
                       " does not exist in this component");
        return false;
    }
    if (!mSlots || !mSlots->GetSlot(slotName, slot)) {
        NV_SIGNALS_LOG("description", kLogError, kCheckConnection, "The slot ", slotName,
                       " does not exist in this component");
        return false;
    }
    if (signal.mType == slot.mType)
        return true;
    NV_SIGNALS_LOG("description", kLogError, kCheckConnection, "The signal type ", SignalTypeName(signal.mType),
                   " is not compatible with the slot type ", SignalTypeName(slot.mType));
    return false;
}

template <typename Sig> bool SignalConnector::ConnectAs(TypedEntry& signalEntry, TypedEntry& slotEntry)
{
    // The pointer form of any_cast returns null on a type mismatch instead of throwing. The
    // content is itself a pointer, hence the double indirection; a registered null signal fails
    // the same test.
    Signal<Sig>* const* held = boost::any_cast<Signal<Sig>*>(&signalEntry.mContent);
    Signal<Sig>* signal = held ? *held : nullptr;
    if (!signal) {
        NV_SIGNALS_LOG("internal", kLogError, kConnect,
                       "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    // An empty std::function is refused here, since calling it later would throw
    // std::bad_function_call in the middle of an emission.
    const std::function<Sig>* slot = boost::any_cast<std::function<Sig>>(&slotEntry.mContent);
    if (!slot || !*slot) {
        NV_SIGNALS_LOG("internal", kLogError, kConnect,
                       "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    // Fields follow the declaration order of SignalConnection, slot side first. Checking the key
    // before connecting keeps a repeated Connect from running the slot twice per emission.
    const SignalConnection key{slotEntry.mName, mSlots, signalEntry.mName, mSignals};
    if (mSignals->mConnections.count(key)) {
        NV_SIGNALS_LOG("internal", kLogError, kConnect, "[SignalConnector::Connect] connection already exists ",
                       signalEntry.mName);
        return false;
    }
    // at_back makes slots run in the order they were connected.
    boost::signals2::connection connection =
        signal->connect(GuardedSlot<Sig>{*slot, mSlots->GetLifeWatch()}, boost::signals2::at_back);
    // Both records are written together with the same key; the destructors, Erase and Disconnect
    // rely on finding it on both sides.
    mSignals->mConnections.emplace(key, Signals::Record{connection, mSlots->GetLifeWatch()});
    mSlots->mInbound.emplace(key, mSignals->GetLifeWatch());
    return true;
}

bool SignalConnector::Connect(const std::string& signalName, const std::string& slotName)
{
    TypedEntry signal;
    TypedEntry slot;
    if (!CheckConnection(signalName, slotName, signal, slot))
        return false;
    // Turns the runtime code back into a compile-time signature. Each case must name the signature
    // that SignalDetail::Code maps to that code, or the any_cast in ConnectAs fails. A code
    // outside the enum matches no case and reaches the log below.
    switch (signal.mType) {
    case e_void_void:
        return ConnectAs<void()>(signal, slot);
    case e_void_int:
        return ConnectAs<void(int)>(signal, slot);
    case e_void_int_int:
        return ConnectAs<void(int, int)>(signal, slot);
    case e_void_int_float:
        return ConnectAs<void(int, float)>(signal, slot);
    case e_void_string:
        return ConnectAs<void(const std::string&)>(signal, slot);
    case e_void_string_string:
        return ConnectAs<void(const std::string&, const std::string&)>(signal, slot);
    case e_void_string_int:
        return ConnectAs<void(const std::string&, int)>(signal, slot);
    case e_void_double:
        return ConnectAs<void(double)>(signal, slot);
    case e_void_double_double:
        return ConnectAs<void(double, double)>(signal, slot);
    case e_void_double_int:
        return ConnectAs<void(double, int)>(signal, slot);
    }
    NV_SIGNALS_LOG("description", kLogError, kConnect, "This signal type does not exist");
    return false;
}

bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotName)
{
    TypedEntry signal;
    TypedEntry slot;
    if (!CheckConnection(signalName, slotName, signal, slot))
        return false;
    // Disconnect needs no typed signal object, so a range check replaces the switch used by
    // Connect.
    if (signal.mType < 0 || signal.mType >= kSignalTypeCount) {
        NV_SIGNALS_LOG("description", kLogError, kDisconnect, "This signal type does not exist");
        return false;
    }
    const SignalConnection key{slotName, mSlots, signalName, mSignals};
    const auto found = mSignals->mConnections.find(key);
    if (found == mSignals->mConnections.end()) {
        NV_SIGNALS_LOG("internal", kLogError, kDisconnect, "[SignalConnector::Disconnect] connection does not exist ",
                       signalName);
        return false;
    }
    // The key is a local copy, so it can still be used to clear the destination's side after the
    // source's record is erased.
    found->second.mConnection.disconnect();
    mSignals->mConnections.erase(found);
    mSlots->mInbound.erase(key);
    return true;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
