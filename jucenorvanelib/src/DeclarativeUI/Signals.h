#pragma once
// Named signals and slots. A class takes Signals and/or Slots as bases and
// registers its signal objects and slot functions under names; the skin (and
// code) then connects a named signal of one object to a named slot of another
// with a SignalConnector, which checks that both exist and share a signature.
//
// The ten signatures, by code:
//   0 e_void_void            ()            5 e_void_string_string (string, string)
//   1 e_void_int             (int)         6 e_void_string_int    (string, int)
//   2 e_void_int_int         (int, int)    7 e_void_double        (double)
//   3 e_void_int_float       (int, float)  8 e_void_double_double (double, double)
//   4 e_void_string          (string)      9 e_void_double_int    (double, int)
// Strings are passed as const std::string&.
//
// Lifetime: both tables carry the object's LifeToken. A connection is recorded
// in the source's table and known to the destination's; when either end is
// destroyed the connection is broken and its record leaves the source's table,
// and a slot function only runs while its destination lives. Objects built on
// these tables call EndLife() first in their destructor, so nothing reaches
// them while their members go.
//
// Threads: message thread only; each signal object carries boost.signals2's
// own mutex.
#include "DeclarativeUI/LifeToken.h"

#include <boost/any.hpp>
#include <boost/signals2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

enum SignalType : int32_t {
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_float = 3,
    e_void_string = 4,
    e_void_string_string = 5,
    e_void_string_int = 6,
    e_void_double = 7,
    e_void_double_double = 8,
    e_void_double_int = 9,
};
inline constexpr int32_t kSignalTypeCount = 10;

// "e_void_void" ... "e_void_double_int"; "unknown" outside 0-9.
const char* SignalTypeName(int32_t code);

namespace SignalDetail {

template <typename Sig> struct Extended;
template <typename... A> struct Extended<void(A...)> {
    using type = void(const boost::signals2::connection&, A...);
};

template <typename Sig> struct Code;
template <> struct Code<void()> : std::integral_constant<SignalType, e_void_void> {
};
template <> struct Code<void(int)> : std::integral_constant<SignalType, e_void_int> {
};
template <> struct Code<void(int, int)> : std::integral_constant<SignalType, e_void_int_int> {
};
template <> struct Code<void(int, float)> : std::integral_constant<SignalType, e_void_int_float> {
};
template <> struct Code<void(const std::string&)> : std::integral_constant<SignalType, e_void_string> {
};
template <>
struct Code<void(const std::string&, const std::string&)> : std::integral_constant<SignalType, e_void_string_string> {
};
template <> struct Code<void(const std::string&, int)> : std::integral_constant<SignalType, e_void_string_int> {
};
template <> struct Code<void(double)> : std::integral_constant<SignalType, e_void_double> {
};
template <> struct Code<void(double, double)> : std::integral_constant<SignalType, e_void_double_double> {
};
template <> struct Code<void(double, int)> : std::integral_constant<SignalType, e_void_double_int> {
};

} // namespace SignalDetail

// The signal object of a signature (Sig is one of the ten above).
template <typename Sig>
using Signal =
    boost::signals2::signal<Sig, boost::signals2::optional_last_value<void>, int, std::less<int>, std::function<Sig>,
                            std::function<typename SignalDetail::Extended<Sig>::type>, boost::signals2::mutex>;

// One registered name. In a Signals table the content is a pointer to the
// Signal of mType (not owned); in a Slots table a copy of the std::function.
struct TypedEntry {
    std::string mName;
    SignalType mType = e_void_void;
    boost::any mContent;
};

class Signals;
class Slots;

// One connection, as recorded in its source's table.
struct SignalConnection {
    std::string mSlotName;
    Slots* mDestination = nullptr;
    std::string mSignalName;
    Signals* mSource = nullptr;

    bool operator<(const SignalConnection& other) const;
    bool operator==(const SignalConnection& other) const;
};

class Signals : public virtual LifeTokenOwner {
  public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    virtual ~Signals();

    // Asked by GetSignal for a name not registered yet: true when the object has
    // now registered it.
    virtual bool CreateSignal(const std::string& name) { return false; }

    // A second registration of a name keeps the first and logs a warning.
    template <typename Sig> void RegisterSignal(const std::string& name, Signal<Sig>* signal)
    {
        Insert(name, SignalDetail::Code<Sig>::value, boost::any(signal));
    }

    // Forgets the name when it was registered for that very signal object (an
    // object leaving the table before the table goes), and breaks the
    // connections made from it.
    template <typename Sig> void UnregisterSignal(const std::string& name, Signal<Sig>* signal)
    {
        const auto found = mEntries.find(name);
        if (found == mEntries.end())
            return;
        Signal<Sig>* const* held = boost::any_cast<Signal<Sig>*>(&found->second.mContent);
        if (held && *held == signal)
            Erase(name);
    }

    bool GetSignal(const std::string& name, TypedEntry& out);

    std::set<SignalConnection> GetConnections() const;
    // Breaks a connection recorded in this table; false for any other record.
    bool DisconnectConnection(const SignalConnection& connection);

  private:
    friend class SignalConnector;
    friend class Slots;

    struct Record {
        boost::signals2::connection mConnection;
        LifeWatch mDestinationLife;
    };

    void Insert(const std::string& name, SignalType type, boost::any content);
    void Erase(const std::string& name);
    // The destination of a recorded connection is going away.
    void Forget(const SignalConnection& connection);

    std::unordered_map<std::string, TypedEntry> mEntries;
    std::map<SignalConnection, Record> mConnections;
};

class Slots : public virtual LifeTokenOwner {
  public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    virtual ~Slots();

    // Asked by GetSlot for a name not registered yet.
    virtual bool CreateSlot(const std::string& name) { return false; }

    // A second registration of a name keeps the first and logs a warning.
    template <typename Sig> void RegisterSlot(const std::string& name, std::function<Sig> slot)
    {
        Insert(name, SignalDetail::Code<Sig>::value, boost::any(std::move(slot)));
    }
    // A member function of the registering object.
    template <typename C, typename... A> void RegisterSlot(const std::string& name, C* object, void (C::*method)(A...))
    {
        RegisterSlot<void(A...)>(name, std::function<void(A...)>([object, method](A... args) {
                                     (object->*method)(std::forward<A>(args)...);
                                 }));
    }

    bool GetSlot(const std::string& name, TypedEntry& out);
    // Registered already (nothing is made on demand).
    bool HasSlot(const std::string& name) const { return mEntries.count(name) != 0; }

  private:
    friend class SignalConnector;
    friend class Signals;

    void Insert(const std::string& name, SignalType type, boost::any content);

    std::unordered_map<std::string, TypedEntry> mEntries;
    // The connections that reach this table, with the life of their source.
    std::map<SignalConnection, LifeWatch> mInbound;
};

// Checks, makes or breaks one connection between a named signal of the source
// and a named slot of the destination. Built on the stack for each use.
class SignalConnector {
  public:
    SignalConnector(Signals* source, Slots* destination) : mSignals(source), mSlots(destination) {}
    virtual ~SignalConnector() = default;

    // True when both names exist and their codes agree.
    bool CheckConnection(const std::string& signalName, const std::string& slotName, TypedEntry& signal,
                         TypedEntry& slot);
    bool Connect(const std::string& signalName, const std::string& slotName);
    bool Disconnect(const std::string& signalName, const std::string& slotName);

  private:
    template <typename Sig> bool ConnectAs(TypedEntry& signal, TypedEntry& slot);

    Signals* mSignals;
    Slots* mSlots;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
