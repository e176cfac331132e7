// Lifetime tokens: watches, early expiry, copies, guarded callables and
// watched pointers.
#include "DeclarativeUI/LifeToken.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Norvane::JuceNorvaneLib;

// Ends its own life in its destructor; EndNow takes the same step early, so a test can end the
// life while the object's memory is still valid. The second test does both on one object, so
// EndLife has to accept being called twice.
class Target : public LifeTokenOwner {
  public:
    ~Target() { EndLife(); }
    void EndNow() { EndLife(); }
};

TEST(LifeTokenTest, AWatchFollowsItsToken)
{
    LifeWatch none;
    EXPECT_FALSE(none.IsAlive());

    auto token = std::make_unique<LifeToken>();
    const LifeWatch watch = token->Watch();
    const LifeWatch copy = watch;
    EXPECT_TRUE(watch.IsAlive());
    EXPECT_TRUE(watch.Watches(*token));
    EXPECT_FALSE(watch.Watches(LifeToken()));

    // A copied object has a life of its own; assignment keeps the target's.
    LifeToken copied(*token);
    EXPECT_FALSE(watch.Watches(copied));
    LifeToken assigned;
    // Taken before the assignment, so it still matches afterwards only if assigned keeps its own
    // identity.
    const LifeWatch assignedWatch = assigned.Watch();
    assigned = *token;
    EXPECT_TRUE(assignedWatch.Watches(assigned));

    token.reset();
    EXPECT_FALSE(watch.IsAlive());
    // Goes through the conversion to bool, so that is checked along with the shared expiry.
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copied.Watch().IsAlive());

    LifeToken early;
    const LifeWatch earlyWatch = early.Watch();
    early.Expire();
    EXPECT_TRUE(early.IsExpired());
    EXPECT_FALSE(earlyWatch.IsAlive());
    EXPECT_FALSE(early.Watch().IsAlive()) << "an expired token hands out dead watches";
}

TEST(LifeTokenTest, GuardedCallablesAndWatchedPointers)
{
    auto target = std::make_unique<Target>();
    Target* raw = target.get();
    int calls = 0;
    // The lambda adds its argument, so calls tells which invocations got through: 2 after
    // callback(2), still 2 after callback(5) and callback(1).
    std::function<void(int)> callback = target->GetLifeToken().Guard([&calls](int n) { calls += n; });
    WatchedPointer<Target> pointer(raw);
    WatchedPointer<Target> empty(nullptr);

    callback(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(pointer.Get(), raw);
    EXPECT_EQ(empty.Get(), nullptr);

    target->EndNow();
    callback(5);
    EXPECT_EQ(calls, 2) << "an ended life is not called";
    EXPECT_EQ(pointer.Get(), nullptr);
    EXPECT_TRUE(pointer.PointsTo(raw)) << "the address stays for removal";

    pointer.Reset();
    EXPECT_FALSE(pointer.PointsTo(raw));
    // From here the callback outlives the object, so its check may not touch the Target itself.
    target.reset();
    callback(1);
    EXPECT_EQ(calls, 2);

    WatchedPointer<Target> outlived;
    {
        Target local;
        // The pointer is declared outside the block, so it is still there to be asked once local
        // is destroyed.
        outlived = WatchedPointer<Target>(&local, local.GetLifeToken());
        EXPECT_TRUE(outlived.IsAlive());
    }
    EXPECT_FALSE(outlived.IsAlive());
}

} // namespace
