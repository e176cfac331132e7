/*
 * Checks that content behind a path is read once per process, however many loaders ask for it and
 * from however many threads. Load calls the virtual ReadContent, which the test loaders override
 * to count, delay, fail or throw. It returns 0 to the caller that did the read, 1 or 2 to callers
 * who found it done by another, and 3 after a failure. The state of a path outlives its loader, so
 * every test uses paths of its own.
 */
#include "MultiThreadLoader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using Norvane::MultiThreadLoader;

namespace {

// The counter is held by reference so that several loaders can share it, and is atomic because
// they may run on different threads. It must outlive them all.
class CountingLoader : public MultiThreadLoader {
  public:
    enum class Mode { Succeed, Fail, ThrowStd, ThrowOther };
    explicit CountingLoader(std::atomic<int>& reads, Mode mode = Mode::Succeed, int sleepMs = 0)
        : mReads(reads), mMode(mode), mSleepMs(sleepMs)
    {
    }

  protected:
    int32_t ReadContent(const std::string&) override
    {
        // Counted before anything can fail, so failed and throwing reads are included.
        ++mReads;
        // Keeps the read open long enough for other threads to call Load while it is running.
        if (mSleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(mSleepMs));
        switch (mMode) {
        case Mode::Fail:
            return 3;
        case Mode::ThrowStd:
            throw std::runtime_error("broken element");
        case Mode::ThrowOther:
            // Not derived from std::exception, so only a catch-all handler can stop it.
            throw 42;
        default:
            return 0;
        }
    }

  private:
    std::atomic<int>& mReads;
    Mode mMode;
    int mSleepMs;
};

} // namespace

TEST(MultiThreadLoader, SecondLoadOfAPathDoesNotRead)
{
    std::atomic<int> reads{0};
    CountingLoader first(reads);
    EXPECT_EQ(first.Load("mtl/seq.xml", "host"), 0);
    EXPECT_EQ(first.GetPath(), "mtl/seq.xml");
    CountingLoader second(reads);
    EXPECT_EQ(second.Load("mtl/seq.xml", "host"), 1);
    EXPECT_EQ(reads, 1);
    // The second loader did no reading, so it does not take over the path either.
    EXPECT_TRUE(second.GetPath().empty());
    EXPECT_EQ(MultiThreadLoader::GetLoadState("mtl/seq.xml"), MultiThreadLoader::kInitialized);
}

// A failed read is not retried, and later callers learn that it failed.
TEST(MultiThreadLoader, FailedReadStaysFailed)
{
    struct Case {
        const char* mPath;
        CountingLoader::Mode mMode;
        const char* mLogged;
    };
    const Case cases[] = {
        {"mtl/fail.xml", CountingLoader::Mode::Fail, nullptr},
        {"mtl/throw.xml", CountingLoader::Mode::ThrowStd, "[XML] Error on parse file mtl/throw.xml : broken element"},
        {"mtl/other.xml", CountingLoader::Mode::ThrowOther, "[XML] Error on parse file mtl/other.xml"},
    };
    for (const Case& c : cases) {
        PvTest::LogCapture log;
        std::atomic<int> reads{0};
        CountingLoader failing(reads, c.mMode);
        // Exceptions must not escape from Load; they end as the same result 3 as a reported
        // failure.
        EXPECT_EQ(failing.Load(c.mPath, ""), 3) << c.mPath;
        if (c.mLogged) {
            EXPECT_TRUE(log.Contains(c.mLogged)) << log.All();
        }
        // This loader would succeed if it were allowed to read, so getting 3 proves that the
        // remembered failure was used.
        CountingLoader later(reads);
        EXPECT_EQ(later.Load(c.mPath, ""), 3) << c.mPath;
        EXPECT_EQ(reads, 1) << c.mPath;
        EXPECT_EQ(MultiThreadLoader::GetLoadState(c.mPath), MultiThreadLoader::kFailed);
    }
}

TEST(MultiThreadLoader, ConcurrentLoadsReadOnce)
{
    for (const auto mode : {CountingLoader::Mode::Succeed, CountingLoader::Mode::Fail}) {
        // Each mode needs a fresh path, as the first round leaves its path loaded.
        const std::string path = mode == CountingLoader::Mode::Succeed ? "mtl/race-ok.xml" : "mtl/race-fail.xml";
        std::atomic<int> reads{0};
        constexpr int kThreads = 6;
        int32_t results[kThreads] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                CountingLoader loader(reads, mode, 30);
                // Each thread writes only its own element, and the results are read after the
                // joins, so no lock is needed.
                results[i] = loader.Load(path, "");
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(reads, 1);
        int reader = 0;
        for (int32_t r : results) {
            if (mode == CountingLoader::Mode::Succeed) {
                EXPECT_TRUE(r == 0 || r == 1 || r == 2) << r;
            } else {
                // In the failing case the reader and the waiting threads get the same answer.
                EXPECT_EQ(r, 3);
            }
            // Counts the callers that were told they did the read; on success there must be
            // exactly one among the six.
            reader += r == 0;
        }
        if (mode == CountingLoader::Mode::Succeed) {
            EXPECT_EQ(reader, 1);
        }
    }
}

// Reads are serialized across all loaders, even for unrelated paths, so ReadContent overrides
// never run at the same time.
TEST(MultiThreadLoader, DifferentPathsNeverOverlap)
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    class Probe : public MultiThreadLoader {
      public:
        Probe(std::atomic<int>& in, std::atomic<int>& ov) : mIn(in), mOverlaps(ov) {}

      protected:
        int32_t ReadContent(const std::string&) override
        {
            // The atomic increment returns the new value, so anything above 1 means another read
            // is in progress.
            if (++mIn > 1)
                ++mOverlaps;
            // Widens the window in which an overlap would show.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --mIn;
            return 0;
        }
        std::atomic<int>& mIn;
        std::atomic<int>& mOverlaps;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            Probe probe(inside, overlaps);
            EXPECT_EQ(probe.Load("mtl/path" + std::to_string(i) + ".xml", ""), 0);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
}

// The text has the layout of ctime: 24 characters and a newline, with the hour at 11, the colons
// at 13 and 16 and the year at 20.
TEST(FormatTime, FixedWidthLocalText)
{
    const std::string epoch = Norvane::FormatTime(0);
    ASSERT_EQ(epoch.size(), 25u) << epoch;
    EXPECT_EQ(epoch.back(), '\n');
    // Local time west of UTC still falls on the last day of 1969.
    EXPECT_TRUE(epoch.find("1970") != std::string::npos || epoch.find("1969") != std::string::npos) << epoch;
    EXPECT_EQ(epoch[3], ' ');
    EXPECT_EQ(epoch[13], ':');
    EXPECT_EQ(epoch[16], ':');

    // 2001-09-09 01:46:40 UTC; the day field is blank-padded for days below 10.
    const std::string t = Norvane::FormatTime(1000000000);
    ASSERT_EQ(t.size(), 25u);
    EXPECT_EQ(t.substr(20, 4), "2001");

    // Times before the epoch or too far ahead, here in the thirty-third century, give an empty
    // string.
    EXPECT_EQ(Norvane::FormatTime(-1), "");
    EXPECT_EQ(Norvane::FormatTime(40000000000LL), "");
}
