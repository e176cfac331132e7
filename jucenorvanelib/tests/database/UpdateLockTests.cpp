// The "DBUpdate" lock between instances and the status rows.
#include "DatabaseTestSupport.h"

#include "PresetBrowser/StatusTable.h"

#include "platform/Platform.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <thread>

using namespace DbTest;

namespace {

// A database file with its schema for each test. The members depend on their order: mPath is built
// from mFolder, and the connection, declared last, is closed before the other members are
// destroyed.
class UpdateLockTest : public ::testing::Test {
  protected:
    LibrarySearchGuard mSearch;
    fs::path mFolder = TestFolder();
    std::string mPath = (mFolder / "db.db3").string();
    std::unique_ptr<Database> mDatabase;

    void SetUp() override
    {
        mDatabase = std::make_unique<Database>(mPath);
        ApplySchema(*mDatabase, {}, nullptr, nullptr);
    }

    // Puts the lock into a chosen state without going through UpdateLock. A failed ASSERT only
    // leaves this helper, not the test that called it.
    void SetLock(const std::string& value, int64_t timestamp)
    {
        ASSERT_EQ(mDatabase->ExecuteBound("INSERT OR REPLACE INTO Status VALUES ('DBUpdate', ?, ?)",
                                          {value, std::to_string(timestamp)}),
                  0);
    }
    std::string LockValue() { return Value(*mDatabase, "SELECT value FROM Status WHERE name = 'DBUpdate'"); }
};

} // namespace

TEST_F(UpdateLockTest, OfManyInstancesTryingAtOnceExactlyOneTakesTheLock)
{
    constexpr int kInstances = 8;
    std::vector<std::unique_ptr<Database>> connections;
    std::vector<std::string> owners;
    for (int i = 0; i < kInstances; ++i) {
        // One connection for each instance, all to the same file, so the instances can only agree
        // through the database.
        connections.push_back(std::make_unique<Database>(mPath, false));
        owners.push_back(UpdateLock::MakeOwnerToken());
    }
    // From the second round on, the threads compete for a lock that was held and released before.
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> takers{0};
        std::atomic<int> winner{-1};
        // Holds the threads back until all eight have arrived, so that their attempts really
        // overlap.
        std::barrier start(kInstances);
        std::vector<std::thread> threads;
        for (int i = 0; i < kInstances; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                std::string oldValue;
                int64_t oldTimestamp = 0;
                bool taken = false;
                UpdateLock::TryTake(*connections[i], owners[i], oldValue, oldTimestamp, taken);
                if (taken) {
                    ++takers;
                    winner = i;
                }
            });
        // The threads use the counters and the barrier by reference, so they must have ended
        // before the results are read and the round's variables go away.
        for (auto& thread : threads)
            thread.join();
        // An ASSERT, because without a taker winner would still be -1 and the lines below would
        // index the vectors with it.
        ASSERT_EQ(takers, 1) << "round " << round;
        EXPECT_EQ(LockValue(), UpdateLock::HeldValue(owners[winner]));
        bool wasOwner = false;
        EXPECT_EQ(UpdateLock::Release(*connections[winner], owners[winner], wasOwner), 0);
        EXPECT_TRUE(wasOwner);
    }
}

// The age of the stamp decides whether a held lock is stale. The stamps also lie in the future,
// since the clocks of two instances can differ.
TEST_F(UpdateLockTest, FreeAndStaleLocksAreTakenRecentOnesAreLeft)
{
    const int64_t now = Database::CurrentUnixTime();
    struct Case {
        const char* name;
        bool row;
        std::string value;
        std::string timestamp;
        bool taken;
    };
    // The values enclose the limits without fixing them: a lock held for 115 s is respected and
    // one of 200 s is taken, and a stamp may lie 60 s ahead but not 300 s. A stamp that cannot be
    // read as a number does not protect the lock. The value "1" names no process, so here only the
    // stamp counts.
    const Case cases[] = {
        {"no row", false, "", "", true},
        {"free", true, "0", std::to_string(now), true},
        {"held 60 s ago", true, "1", std::to_string(now - 60), false},
        {"held 115 s ago", true, "1", std::to_string(now - 115), false},
        {"held 200 s ago", true, "1", std::to_string(now - 200), true},
        {"stamped 60 s ahead", true, "1", std::to_string(now + 60), false},
        {"stamped 300 s ahead", true, "1", std::to_string(now + 300), true},
        {"stamp is no number", true, "1", "soon", true},
    };
    const std::string owner = UpdateLock::MakeOwnerToken();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDatabase->Execute("DELETE FROM Status");
        if (c.row) {
            ASSERT_EQ(mDatabase->ExecuteBound("INSERT INTO Status VALUES ('DBUpdate', ?, ?)", {c.value, c.timestamp}),
                      0);
        }
        std::string oldValue;
        int64_t oldTimestamp = -1;
        // Starts as the opposite of the expected result, so a call that leaves it untouched fails
        // the check.
        bool taken = !c.taken;
        EXPECT_EQ(UpdateLock::TryTake(*mDatabase, owner, oldValue, oldTimestamp, taken), 0);
        EXPECT_EQ(taken, c.taken);
        // The earlier value is reported whether or not the lock was taken, and is empty when there
        // was no row.
        EXPECT_EQ(oldValue, c.value);
        EXPECT_EQ(LockValue(), c.taken ? UpdateLock::HeldValue(owner) : c.value);
        if (!c.taken) {
            EXPECT_EQ(Value(*mDatabase, "SELECT timestamp FROM Status WHERE name = 'DBUpdate'"), c.timestamp)
                << "a held lock is not re-stamped by the instance that waits";
        }
    }
}

// A lock stamped just now whose owner process is gone is taken at once; an
// owner that runs, or that this machine cannot look up, keeps it.
TEST_F(UpdateLockTest, ALockOfAProcessThatIsGoneIsTakenAtOnce)
{
    namespace P = Norvane::Platform;
    // The child does nothing but wait for a signal. It provides a real process id that is certain
    // to have belonged to a process that has ended.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        // Should pause return, _exit ends the child without running the exit handlers and
        // destructors copied from the test program.
        _exit(0);
    }
    // Has to be read while the child is alive; after its end the look-up gives -1, as checked
    // below.
    const int64_t childStart = P::ProcessStartTime(child);
    ASSERT_GE(childStart, 0);
    kill(child, SIGKILL);
    // Until it is waited for, a killed child remains as a zombie that still occupies its process
    // id.
    waitpid(child, nullptr, 0);
    ASSERT_EQ(P::ProcessStartTime(child), -1);

    const int64_t self = P::CurrentProcessId();
    const int64_t selfStart = P::ProcessStartTime(self);
    const std::string boot = P::BootId();
    const std::string ns = P::ProcessNamespaceId();
    // Builds a held value by hand. For process 123 with start time 456 it reads
    // "1:123-1-00ff;start=456;boot=...;ns=...".
    auto token = [](int64_t pid, int64_t start, const std::string& bootId, const std::string& space) {
        return "1:" + std::to_string(pid) + "-1-00ff;start=" + std::to_string(start) + ";boot=" + bootId +
               ";ns=" + space;
    };
    struct Case {
        const char* name;
        std::string value;
        bool taken;
    };
    // A process id alone proves little, since it can be given out again: in the second case the id
    // runs, but its start time differs by 1, so the owner is gone. The boot and namespace cases
    // use the ended child, yet keep the lock, because an id from elsewhere says nothing about the
    // processes here. Values without a start time are left to the age rule.
    const Case cases[] = {
        {"killed during its update", token(child, childStart, boot, ns), true},
        {"its id now names a later process", token(self, selfStart + 1, boot, ns), true},
        {"running", token(self, selfStart, boot, ns), false},
        {"of another boot", token(child, childStart, boot + "x", ns), false},
        {"of another process namespace", token(child, childStart, boot, ns + "x"), false},
        {"an older token without start time", "1:" + std::to_string(child) + "-1-00ff", false},
        {"the plain held value", "1", false},
    };
    const std::string owner = UpdateLock::MakeOwnerToken();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fresh stamp rules out age as a reason, so a lock taken here was taken because of its
        // owner.
        SetLock(c.value, Database::CurrentUnixTime());
        EXPECT_EQ(UpdateLock::IsOwnerGone(c.value), c.taken);
        std::string oldValue;
        int64_t oldTimestamp = 0;
        bool taken = !c.taken;
        EXPECT_EQ(UpdateLock::TryTake(*mDatabase, owner, oldValue, oldTimestamp, taken), 0);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(LockValue(), c.taken ? UpdateLock::HeldValue(owner) : c.value);
    }
    // This process's own tokens name it.
    const auto parsed = UpdateLock::ParseOwner(UpdateLock::HeldValue(owner));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->mProcessId, self);
    EXPECT_EQ(parsed->mStartTime, selfStart);
    EXPECT_FALSE(UpdateLock::IsOwnerGone(UpdateLock::HeldValue(owner)));
}

TEST_F(UpdateLockTest, OnlyTheOwnerStampsAndReleases)
{
    const std::string owner = UpdateLock::MakeOwnerToken();
    const std::string other = UpdateLock::MakeOwnerToken();
    // Both tokens come from the same process, so the token must hold more than the process to tell
    // two instances apart.
    ASSERT_NE(owner, other);
    std::string oldValue;
    int64_t oldTimestamp = 0;
    bool taken = false;
    ASSERT_EQ(UpdateLock::TryTake(*mDatabase, owner, oldValue, oldTimestamp, taken), 0);
    ASSERT_TRUE(taken);
    // A counter other than 0, to show which call to Release resets it.
    WriteStatus(*mDatabase, kStatusUpdateCounter, "4");

    // Starts as true, so the false below must have been written by Restamp.
    bool flag = true;
    EXPECT_EQ(UpdateLock::Restamp(*mDatabase, other, flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(UpdateLock::Release(*mDatabase, other, flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(LockValue(), UpdateLock::HeldValue(owner));
    EXPECT_EQ(Value(*mDatabase, "SELECT value FROM Status WHERE name = 'UpdateCounter'"), "4");

    // An old stamp makes the new one visible even if the whole test runs within one second.
    mDatabase->Execute("UPDATE Status SET timestamp = '5' WHERE name = 'DBUpdate'");
    EXPECT_EQ(UpdateLock::Restamp(*mDatabase, owner, flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_GT(std::stoll(Value(*mDatabase, "SELECT timestamp FROM Status WHERE name = 'DBUpdate'")), 5);

    EXPECT_EQ(UpdateLock::Release(*mDatabase, owner, flag), 0);
    EXPECT_TRUE(flag);
    // Releasing keeps the row and sets it to "0", the value that counts as free. The counter goes
    // back to "0" with it.
    EXPECT_EQ(LockValue(), "0");
    EXPECT_EQ(Value(*mDatabase, "SELECT value FROM Status WHERE name = 'UpdateCounter'"), "0");
}

TEST_F(UpdateLockTest, UpdateCounter)
{
    std::string value;
    uint64_t timestamp = 1;
    // A missing row is no error: the call succeeds and resets both outputs, here the timestamp
    // from 1 to 0.
    EXPECT_EQ(ReadStatus(*mDatabase, kStatusUpdateCounter, value, timestamp), 0);
    EXPECT_EQ(value, "");
    EXPECT_EQ(timestamp, 0u);
    // Counting starts at "0" when there is no row, goes up by one from a number, and starts over
    // at "0" from text such as "x".
    const std::pair<std::string, std::string> steps[] = {{"", "0"}, {"0", "1"}, {"41", "42"}, {"x", "0"}};
    for (const auto& [before, after] : steps) {
        // The first step needs the row to be missing, so nothing is written before it.
        if (!before.empty())
            WriteStatus(*mDatabase, kStatusUpdateCounter, before);
        EXPECT_EQ(IncrementUpdateCounter(*mDatabase), 0);
        ReadStatus(*mDatabase, kStatusUpdateCounter, value, timestamp);
        EXPECT_EQ(value, after) << "from '" << before << "'";
        EXPECT_GT(timestamp, 0u);
    }
}

TEST_F(UpdateLockTest, WithoutSQLiteTheLockIsNeverTaken)
{
    // Has to be set before the Database below is created; the connection of the fixture was
    // already opened in SetUp.
    Database::SetSystemLibraryName("");
    Database database((mFolder / "other.db3").string());
    std::string oldValue;
    int64_t oldTimestamp = 0;
    bool taken = true;
    // The error code separates this from a lock held by another instance, where TryTake returns 0
    // and only reports that nothing was taken.
    EXPECT_EQ(UpdateLock::TryTake(database, "me", oldValue, oldTimestamp, taken), Database::kNotUsable);
    EXPECT_FALSE(taken);
    EXPECT_EQ(UpdateLock::Release(database, "me", taken), Database::kNotUsable);
}
