#pragma once
// Lifetime tokens: how the interface keeps pointers it does not own.
//
// An object that others point to without owning it (a listener, a dispatcher
// target, a table of slots, the target of a timer or of an asynchronous
// completion) owns a LifeToken. Whoever keeps such a pointer keeps a LifeWatch
// taken from that token beside it, and checks the watch before each call. The
// watch reads dead once the object is destroyed or has ended its life early
// with Expire(), so a call to a destroyed object is skipped instead of made.
//
// The check itself is free of data races, but it only says the object was alive
// when it was made: the pair serves the message thread, where nothing can
// destroy the object between the check and the call.
#include <memory>
#include <type_traits>
#include <utility>

namespace Norvane::JuceNorvaneLib {

class LifeWatch;

class LifeToken {
  public:
    LifeToken() : mLife(std::make_shared<char>(0)) {}
    ~LifeToken() = default;
    // A copied or moved-to object is another object: it gets a life of its own,
    // and an assigned-to object keeps the one it has.
    LifeToken(const LifeToken&) : LifeToken() {}
    LifeToken& operator=(const LifeToken&) { return *this; }

    LifeWatch Watch() const;

    // Ends the life before destruction (first thing in a destructor, before the
    // members that a call would use are gone). Cannot be undone.
    void Expire() { mLife.reset(); }
    bool IsExpired() const { return !mLife; }

    // A callable that runs f with its arguments while this token lives and does
    // nothing afterwards: the form for timers and asynchronous completions.
    template <typename F> auto Guard(F f) const;

  private:
    friend class LifeWatch;
    std::shared_ptr<const void> mLife;
};

class LifeWatch {
  public:
    // Watches nothing: never alive.
    LifeWatch() = default;

    bool IsAlive() const { return !mLife.expired(); }
    explicit operator bool() const { return IsAlive(); }
    // True when this watch was taken from that token and the token still lives.
    bool Watches(const LifeToken& token) const
    {
        return token.mLife && !mLife.owner_before(token.mLife) && !token.mLife.owner_before(mLife);
    }
    void Reset() { mLife.reset(); }

  private:
    friend class LifeToken;
    explicit LifeWatch(std::weak_ptr<const void> life) : mLife(std::move(life)) {}
    std::weak_ptr<const void> mLife;
};

inline LifeWatch LifeToken::Watch() const
{
    return LifeWatch(mLife);
}

template <typename F> auto LifeToken::Guard(F f) const
{
    return [watch = Watch(), f = std::move(f)](auto&&... args) mutable {
        if (watch.IsAlive())
            f(std::forward<decltype(args)>(args)...);
    };
}

// Base of the objects that carry a token for the others to watch. A class that
// takes it through several bases (as a virtual base) still has one token.
class LifeTokenOwner {
  public:
    const LifeToken& GetLifeToken() const { return mLifeToken; }
    LifeWatch GetLifeWatch() const { return mLifeToken.Watch(); }

  protected:
    LifeTokenOwner() = default;
    LifeTokenOwner(const LifeTokenOwner&) = default;
    LifeTokenOwner& operator=(const LifeTokenOwner&) = default;
    ~LifeTokenOwner() = default;

    // For the most derived destructor's first line: later calls through any
    // watch of this object are skipped while its members are destroyed.
    void EndLife() { mLifeToken.Expire(); }

  private:
    LifeToken mLifeToken;
};

// A pointer kept with the watch of its target's token: Get() gives null once
// the target is gone.
template <typename T> class WatchedPointer {
  public:
    WatchedPointer() = default;
    WatchedPointer(T* target, const LifeToken& token) : mTarget(target), mWatch(target ? token.Watch() : LifeWatch()) {}
    // For targets that carry their own token. The check waits for the call, so
    // a class may hold a pointer to its own type.
    template <typename U = T>
        requires std::is_base_of_v<LifeTokenOwner, U>
    explicit WatchedPointer(T* target)
        : mTarget(target), mWatch(target ? target->GetLifeWatch() : LifeWatch())
    {
    }

    T* Get() const { return mWatch.IsAlive() ? mTarget : nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    // Compares the addresses, alive or not (to find an entry to remove).
    bool PointsTo(const T* target) const { return mTarget == target; }
    void Reset() { *this = WatchedPointer(); }

  private:
    T* mTarget = nullptr;
    LifeWatch mWatch;
};

} // namespace Norvane::JuceNorvaneLib
