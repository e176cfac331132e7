/*
 * Checks the order and the accounting of the word ring behind the kernel's messages. Append turns
 * free words into pending ones, Commit makes those visible to the reader as used, and reading
 * frees them again. PushFront needs no commit: its words are placed ahead of the read position and
 * can be read at once. The last test runs the two-thread variant with a producer that appends and
 * a consumer that both reads and pushes back.
 */
#include "KernelRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Norvane {
namespace {

void ExpectInvariant(const KernelRing& ring)
{
    // Each word is free, used or pending, so the three counts add up to the capacity.
    EXPECT_EQ(ring.Free() + ring.Used() + ring.Pending(), static_cast<int32_t>(ring.Capacity()));
}

TEST(KernelRing, AppendOfExactlyTheFreeCountFillsItAndOneMoreWordChangesNothing)
{
    KernelRing ring(32);
    std::vector<uint32_t> words(32);
    for (uint32_t i = 0; i < 32; ++i)
        words[i] = i;
    EXPECT_EQ(ring.Append(words.data(), 0), 0);
    EXPECT_EQ(ring.Append(words.data(), 32), 0);
    EXPECT_EQ(ring.Free(), 0);
    EXPECT_EQ(ring.Used(), 0); // invisible until committed
    ExpectInvariant(ring);
    const uint32_t extra = 99;
    // A failed append or push-front is all or nothing: counts and indexes stay as they were.
    EXPECT_EQ(ring.Append(&extra, 1), -1);
    EXPECT_EQ(ring.PushFront(&extra, 1), -1);
    EXPECT_EQ(ring.Free(), 0);
    EXPECT_EQ(ring.Pending(), 32);
    // 32 words bring the index of a 32-word ring back to 0, where it also stands when empty. Only
    // the counts tell full from empty.
    EXPECT_EQ(ring.WriteIndex(), 0);
    ring.Commit();
    EXPECT_EQ(ring.Used(), 32);
    ExpectInvariant(ring);
}

TEST(KernelRing, FullMessageRingOfTheTineKernelTakesExactly131072Words)
{
    KernelRing ring(131072);
    std::vector<uint32_t> words(131072, 7);
    EXPECT_EQ(ring.Append(words.data(), 131072), 0);
    EXPECT_EQ(ring.Free(), 0);
    EXPECT_EQ(ring.AppendWord(1), -1);
}

TEST(KernelRing, WrapAroundKeepsTheOrderOfAppendsReadsAndPushFronts)
{
    KernelRing ring(16);
    uint32_t out[16];
    // Move the indexes near the end.
    const uint32_t first[12] = {};
    ring.Append(first, 12);
    ring.Commit();
    ring.Read(out, 12);
    EXPECT_EQ(ring.ReadIndex(), 12);

    const uint32_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Starting at index 12, four words fill 12 to 15 and six wrap to 0 to 5, so the write index
    // ends at 6.
    ASSERT_EQ(ring.Append(words, 10), 0);
    ring.Commit();
    EXPECT_EQ(ring.WriteIndex(), 6);
    EXPECT_EQ(ring.ReadWord(), 1u);
    ring.Read(out, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], static_cast<uint32_t>(i + 2));
    ExpectInvariant(ring);

    // A push-front that crosses word 0 backwards, ahead of a waiting message.
    const uint32_t later[2] = {50, 51};
    ring.Append(later, 2);
    ring.Commit();
    const uint32_t urgent[8] = {40, 41, 42, 43, 44, 45, 46, 47};
    // The read index is 6, so eight words in front of it start at 14, run through 15 and go on
    // from 0 to 5.
    ASSERT_EQ(ring.PushFront(urgent, 8), 0);
    EXPECT_EQ(ring.Used(), 10);
    ring.Read(out, 10);
    const uint32_t expected[10] = {40, 41, 42, 43, 44, 45, 46, 47, 50, 51};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]);
    EXPECT_TRUE(ring.Empty());
    ExpectInvariant(ring);
}

TEST(KernelRing, ReadWordOfAnEmptyRingConsumesNothing)
{
    KernelRing ring(8);
    // The returned 0 could also be a stored word; check Used() first to tell them apart.
    EXPECT_EQ(ring.ReadWord(), 0u);
    EXPECT_EQ(ring.Free(), 8);
    EXPECT_EQ(ring.Used(), 0);
}

// One producer thread appends numbered messages of three words while the
// consumer reads them and pushes some back to the front; every message
// arrives once, whole and in order.
TEST(SpscKernelRing, ProducerAndConsumerThreadsKeepEveryMessageWholeAndInOrder)
{
    SpscKernelRing ring(1024);
    constexpr uint32_t kMessages = 200000;
    std::thread producer([&] {
        // The counter advances only after a successful append, so a full ring means a retry of the
        // same message, not a lost one.
        for (uint32_t i = 0; i < kMessages;) {
            // The second and third words are computed from the first, so a mix of two messages
            // cannot pass the check.
            const uint32_t message[3] = {i, i * 3u, ~i};
            if (ring.Append(message, 3) == 0) {
                ring.Commit();
                ++i;
            } else {
                std::this_thread::yield();
            }
        }
    });
    uint32_t expected = 0;
    bool ordered = true;
    while (expected < kMessages) {
        if (ring.Used() < 3) {
            std::this_thread::yield();
            continue;
        }
        uint32_t message[3];
        ring.Read(message, 3);
        // The push-front may fail when the producer has already filled the space just freed. The
        // message is then checked from the local copy alone.
        if (expected % 7 == 0 && message[0] == expected && ring.PushFront(message, 3) == 0) {
            uint32_t again[3];
            ring.Read(again, 3);
            ordered = ordered && again[0] == message[0] && again[1] == message[1] && again[2] == message[2];
        }
        ordered = ordered && message[0] == expected && message[1] == expected * 3u && message[2] == ~expected;
        // Counts messages read, not matches, so the loop ends even after an order error.
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(ring.Free(), 1024);
    EXPECT_EQ(ring.Used(), 0);
}

} // namespace
} // namespace Norvane
