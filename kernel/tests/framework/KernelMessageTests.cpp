#include "TestKernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Norvane::Test {
namespace {

TEST(KernelMessages, PushedFrontMessageRunsBeforeThoseWaiting)
{
    TestKernel kernel;
    kernel.Send({MakeMessage(25, 0, 1), 20, 4, 0xAAAA});
    const uint32_t urgent[4] = {MakeMessage(25, 0, 1), 21, 4, 0xBBBB};
    ASSERT_EQ(kernel.MessageRing().PushFront(urgent, 4), 0);
    EXPECT_EQ(kernel.ProcessMessages(), 0);
    ASSERT_EQ(kernel.callCount, 2);
    EXPECT_EQ(kernel.calls[0].b, 21u);
    EXPECT_EQ(kernel.calls[0].d, 0xBBBBu);
    EXPECT_EQ(kernel.calls[1].b, 20u);
}

TEST(KernelMessages, GateRefusalReturnsMinusTwoAndKeepsTheMessageAtTheHead)
{
    TestKernel kernel;
    kernel.refuseCode = 25;
    kernel.Send({MakeMessage(25, 0, 1), 20, 4, 0xAAAA});
    const int32_t used = kernel.MessageRing().Used();
    EXPECT_EQ(kernel.ProcessMessages(), -2);
    EXPECT_EQ(kernel.MessageRing().Used(), used);
    EXPECT_EQ(kernel.callCount, 0);
    kernel.refuseCode = 0xFFFFFFFF;
    EXPECT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(kernel.callCount, 1);
}

TEST(KernelMessages, UnknownCodeRefusedByHandleMessageEndsTheLoopWithItsError)
{
    TestKernel kernel;
    kernel.Send({MakeMessage(83, 1, 12), MakeMessage(21)});
    EXPECT_EQ(kernel.ProcessMessages(), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::UnknownMessage);
    EXPECT_EQ(MessageCode(kernel.lastHandled), 83u);
    EXPECT_EQ(kernel.MessageRing().Used(), 1); // the loop stopped before message 21

    TestKernel accepting;
    accepting.acceptUnknown = true;
    EXPECT_EQ(accepting.Run({MakeMessage(83, 1, 12), MakeMessage(5)}), 0);
    EXPECT_EQ(accepting.Globals().errorStatus, 0u);
}

// Messages without effect leave the kernel as it was; 34 consumes its payload.
TEST(KernelMessages, MessagesWithoutEffectChangeNothing)
{
    for (uint32_t code : {59u, 67u, 68u, 75u, 81u, 34u}) {
        TestKernel kernel;
        kernel.MakeRunning();
        const uint32_t stateBefore = kernel.Record(0).state;
        if (code == 34)
            kernel.Send({MakeMessage(34, 1, 2, 3), 0x12345678});
        else
            kernel.Send({MakeMessage(code, 1, 2, 3)});
        kernel.Send({MakeMessage(21)});
        EXPECT_EQ(kernel.ProcessMessages(), 0) << code;
        EXPECT_EQ(kernel.Record(0).state, stateBefore) << code;
        EXPECT_EQ(kernel.Globals().errorStatus, 0u) << code;
        EXPECT_EQ(kernel.callCount, 0) << code;
        EXPECT_TRUE(kernel.MessageRing().Empty()) << code;
    }
}

TEST(KernelMessages, ProgramStartWhileTheProgramIsBusyIsRetriedAndTheSixteenthFailureIsAnError)
{
    TestKernel kernel;
    // The first start is taken (the reset marker is set at construction), the
    // second waits for a program that is neither active nor marked.
    kernel.Send({MakeMessage(33, 1), MakeMessage(33, 1)});
    EXPECT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(kernel.ProgramState(), 2u);
    EXPECT_EQ(kernel.StartRetries(), 1);
    for (int attempt = 2; attempt < 16; ++attempt) {
        EXPECT_EQ(kernel.MessageRing().Used(), 0);
        kernel.MessageRing().Commit();
        EXPECT_EQ(kernel.ProcessMessages(), 0);
        EXPECT_EQ(kernel.StartRetries(), attempt);
    }
    EXPECT_EQ(kernel.Globals().errorStatus, 0u);
    kernel.MessageRing().Commit();
    EXPECT_EQ(kernel.ProcessMessages(), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::ProgramStartRetry);
    EXPECT_TRUE(kernel.MessageRing().Empty());
}

// A handler never reads words that were not committed with its message.
TEST(KernelMessages, MessageWhoseDeclaredPayloadIsMissingIsDroppedWithAnError)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"36 without payload", {MakeMessage(36, 1, 0)}},
        {"15 with half its words", {MakeMessage(15, 1), 1, 2, 3, 4, 5}},
        {"25 declaring more bytes", {MakeMessage(25, 0, 1), 20, 400, 1, 2}},
        {"84 declaring three values", {MakeMessage(84, 1, 8, 3), 0x030201, 1}},
        {"71 declaring a long record", {MakeMessage(71, 1, 9, 50), 40u << 8, 1, 2}},
    };
    for (const Case& c : cases) {
        TestKernel kernel;
        kernel.Post(c.words.data(), static_cast<uint32_t>(c.words.size()));
        EXPECT_EQ(kernel.ProcessMessages(), -1) << c.name;
        EXPECT_EQ(kernel.Globals().errorStatus, KernelError::TruncatedMessage) << c.name;
        EXPECT_EQ(kernel.callCount, 0) << c.name;
        EXPECT_TRUE(kernel.MessageRing().Empty()) << c.name;
        EXPECT_EQ(kernel.MessageRing().Free(), static_cast<int32_t>(kernel.MessageRing().Capacity())) << c.name;
    }
}

TEST(KernelMessages, IndexesFromTheRingOutsideTheirArraysAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"36 entry 3", {MakeMessage(36, 1, 3), 0x1000}}, {"82 program 20", {MakeMessage(82, 20), 0x1000}},
        {"98 program 16", {MakeMessage(98, 16), 0xF}},   {"25 slot 24", {MakeMessage(25, 0, 1), 24, 4, 1}},
        {"94 program 9", {MakeMessage(94, 0, 9)}},       {"33 program 5", {MakeMessage(33, 5)}},
    };
    for (const Case& c : cases) {
        TestKernel kernel;
        kernel.Post(c.words.data(), static_cast<uint32_t>(c.words.size()));
        EXPECT_EQ(kernel.ProcessMessages(), -1) << c.name;
        EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange) << c.name;
        EXPECT_EQ(kernel.callCount, 0) << c.name;
        EXPECT_TRUE(kernel.MessageRing().Empty()) << c.name;
    }
}

TEST(KernelMessages, PayloadsAreDecodedAndHandedOn)
{
    TestKernel kernel;
    kernel.MakeRunning();
    const uint32_t controllers = 8128u << 16 | 0u;
    float timed = 0.25f;
    uint32_t timedWord;
    std::memcpy(&timedWord, &timed, 4);
    kernel.Send({MakeMessage(36, 1, 2), controllers});
    kernel.Send({MakeMessage(69), 16256u});
    kernel.Send({MakeMessage(84, 1, 8, 2) | 0x80, 0x0504, 11, 12, 0});
    kernel.Send({MakeMessage(72, 1, 1, 50), (4u + 4u) << 8 | 3u << 24, 0xCAFE, 0xBEEF});
    kernel.Send({MakeMessage(35, 1, 0), 0x00123456u});
    kernel.Send({MakeMessage(12, 3), timedWord});
    kernel.Send({MakeMessage(98, 0), 0x0F0F});
    EXPECT_GE(kernel.ProcessMessages(), 0);
    EXPECT_FLOAT_EQ(kernel.Globals().programControllers[0][2], -0.5f);
    EXPECT_FLOAT_EQ(kernel.Globals().programControllers[1][2], 0.0f);
    EXPECT_FLOAT_EQ(kernel.Globals().globalController, 0.5f);
    ASSERT_GE(kernel.callCount, 2);
    EXPECT_EQ(kernel.calls[0].what, 84u);
    EXPECT_EQ(kernel.calls[0].b, 4u); // indices, two values, terminator
    EXPECT_EQ(kernel.calls[0].c, 0x0504u);
    EXPECT_EQ(kernel.calls[0].d, 11u);
    EXPECT_EQ(kernel.calls[1].what, 72u);
    EXPECT_EQ(kernel.calls[1].b, 8u); // four 16-bit units
    EXPECT_EQ(kernel.calls[1].c, 0xCAFEu);
    EXPECT_EQ(kernel.Record(0).grantedMask, 0x0F0Fu);
    EXPECT_EQ((kernel.Record(0).state >> 16) & 0xF, 8u);
    EXPECT_TRUE(kernel.Record(0).state & ProgramStateBits::kVoiceMaskGiven);
    EXPECT_EQ(kernel.Record(0).costValues[0], 0x3456u << 8);
    EXPECT_EQ(kernel.Record(0).costValues[1], (0x00123456u >> 8) & 0xFFFF00u);
}

TEST(KernelMessages, ConnectionChangeOfAnActiveProgramIsCompletedByAPushedMessage95)
{
    TestKernel kernel;
    ModuleConnection storage[kKernelConnectionCapacity];
    kernel.program.manager.Attach(storage);
    kernel.MakeRunning();
    // Program module of type 47 (slot 8) port 0 into input 1 of the type 15 module (slot 1).
    ConnectionWireRecord record;
    const uint8_t bytes[16] = {0, 1, 47, 0, 0, 3, 1, 1, 15, 0, 1, 0, 0x80, 0x3F, 0, 0};
    std::memcpy(record.bytes, bytes, 16);
    uint32_t words[12] = {MakeMessage(15, 1) | 0x80};
    std::memcpy(words + 1, record.bytes, 16);
    words[5] = 7;
    words[6] = 0x11;
    words[11] = 0x66;
    kernel.Post(words, 12);
    EXPECT_EQ(kernel.ProcessMessages(), 0);
    ASSERT_EQ(kernel.callCount, 2);
    EXPECT_EQ(kernel.calls[0].what, 1500u);
    EXPECT_EQ(kernel.calls[0].a, 0x11u);
    EXPECT_EQ(kernel.calls[0].b, 0x66u);
    EXPECT_EQ(kernel.calls[1].what, 95u);
    ASSERT_EQ(kernel.program.manager.connectionCount, 1);
    EXPECT_EQ(kernel.program.manager.connections[0].SourceSlot(), 8u);
    EXPECT_EQ(kernel.program.manager.connections[0].destinationSlot, 1);
    EXPECT_EQ(kernel.program.manager.connections[0].amount, 16256);

    // 13 then changes its amount; an index past the table is refused.
    EXPECT_EQ(kernel.Run({MakeMessage(13, 1, 0, 0), 8128}), 0);
    EXPECT_EQ(kernel.program.manager.connections[0].amount, 8128);
    EXPECT_EQ(kernel.Run({MakeMessage(13, 1, 0, 1), 100}), 0);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange);
    EXPECT_EQ(kernel.program.manager.connections[0].amount, 8128);
}

} // namespace
} // namespace Norvane::Test
