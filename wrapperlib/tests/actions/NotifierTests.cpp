// The vendor-extension notifier against a fake VST2 host callback.
#include "VST3/NKSHostNotifier.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Norvane::NKSHostNotifier;
using Norvane::Vst2HostCallbackWrapper;

// One record per callback. It owns copies of the text and bytes, so a test can read them after the
// sender's buffer is gone.
struct HostCall {
    int opcode;
    int index;
    t_fstPtrInt value;
    std::vector<uint8_t> bytes;
    std::string text;
};

// Both answers start at 1, so a test changes just the one whose refusal it wants to see.
struct FakeHost {
    t_fstPtrInt mCanDoAnswer = 1;
    t_fstPtrInt mVendorAnswer = 1;
    std::vector<HostCall> mCalls;
};

// The callback is a plain function with no user argument, so it reaches the fixture's host through
// this global. It is null outside SetUp and TearDown, and a call made then would dereference null.
FakeHost* gHost = nullptr;

t_fstPtrInt HostCallback(AEffect*, int opcode, int index, t_fstPtrInt value, void* const pointer, float)
{
    HostCall call{opcode, index, value, {}, {}};
    if (opcode == NKSHostNotifier::kHostOpcodeCanDo) {
        call.text = static_cast<const char*>(pointer);
        gHost->mCalls.push_back(call);
        return gHost->mCanDoAnswer;
    }
    // For other opcodes, value is the byte count of the buffer, so it must match what pointer
    // really holds.
    const auto* bytes = static_cast<const uint8_t*>(pointer);
    call.bytes.assign(bytes, bytes + value);
    gHost->mCalls.push_back(call);
    return gHost->mVendorAnswer;
}

class NotifierTest : public ::testing::Test {
  protected:
    void SetUp() override { gHost = &mHost; }
    void TearDown() override { gHost = nullptr; }
    FakeHost mHost;
    // Declaration order matters: the wrapper takes the effect's address and the notifier takes the
    // wrapper's.
    AEffect mEffect{};
    Vst2HostCallbackWrapper mWrapper{&mEffect, &HostCallback};
    NKSHostNotifier mNotifier{&mWrapper, &HostCallback};
};

TEST_F(NotifierTest, KeyStateAndColourCarryTheirCodeAndBytes)
{
    EXPECT_TRUE(mNotifier.NotifyKeyState(60, true));
    // The first notification makes two calls: the capability question, then the message itself.
    ASSERT_EQ(mHost.mCalls.size(), 2u);
    EXPECT_EQ(mHost.mCalls[0].opcode, 37);
    EXPECT_EQ(mHost.mCalls[0].text, "NIMKPIVendorSpecificCallbacks");
    const HostCall& state = mHost.mCalls[1];
    EXPECT_EQ(state.opcode, 35);
    // The index packs a fixed upper half with the message code: 0x4B490000 | 19 is 0x4B490013.
    // Codes 20 and 22 below give 0x4B490014 and 0x4B490016.
    EXPECT_EQ(static_cast<uint32_t>(state.index), 0x4B490000u | 19u);
    EXPECT_EQ(state.value, 2);
    EXPECT_EQ(state.bytes, (std::vector<uint8_t>{0x3C, 0x01}));

    EXPECT_TRUE(mNotifier.NotifyKeyColour(36, 7));
    EXPECT_EQ(static_cast<uint32_t>(mHost.mCalls.back().index), 0x4B490014u);
    EXPECT_EQ(mHost.mCalls.back().bytes, (std::vector<uint8_t>{36, 7}));
    EXPECT_TRUE(mNotifier.NotifyByte22(5));
    EXPECT_EQ(static_cast<uint32_t>(mHost.mCalls.back().index), 0x4B490016u);
    EXPECT_EQ(mHost.mCalls.back().value, 1);
}

TEST_F(NotifierTest, HostsWithoutTheExtensionOrRefusingGetNothing)
{
    mHost.mCanDoAnswer = 0;
    EXPECT_FALSE(mNotifier.SupportsVendorCallbacks());
    EXPECT_FALSE(mNotifier.NotifyKeyState(60, false));
    // The capability question may be recorded here, so the check is for the absence of opcode 35
    // and not for an empty list.
    for (const HostCall& call : mHost.mCalls)
        EXPECT_NE(call.opcode, 35);

    mHost.mCanDoAnswer = 1;
    mHost.mVendorAnswer = 0;
    EXPECT_FALSE(mNotifier.NotifyKeyColour(1, 2));
    // A nonzero answer is not enough: 2 is refused like 0, while the 1 used in the first test is
    // accepted.
    mHost.mVendorAnswer = 2;
    EXPECT_FALSE(mNotifier.NotifyKeyColour(1, 2));

    NKSHostNotifier withoutWrapper(nullptr, &HostCallback);
    EXPECT_FALSE(withoutWrapper.SupportsVendorCallbacks());
    EXPECT_FALSE(withoutWrapper.NotifyKeyState(1, true));
    NKSHostNotifier withoutCallback(&mWrapper, nullptr);
    EXPECT_FALSE(withoutCallback.NotifyKeyState(1, true));
}

// A wrapper whose own query answers with a negative number: not a yes.
class NegativeWrapper : public Norvane::IVst2EffectWrapper {
  public:
    AEffect* GetEffect() override { return nullptr; }
    intptr_t canHostDo(char*) override { return -1; }
};

TEST_F(NotifierTest, OverriddenCapabilityQueryCountsOnlyAboveZero)
{
    NegativeWrapper wrapper;
    NKSHostNotifier notifier(&wrapper, &HostCallback);
    EXPECT_FALSE(notifier.SupportsVendorCallbacks());
    EXPECT_FALSE(notifier.NotifyKeyState(1, true));
    // An empty list shows that the wrapper's own override answered, without the host callback
    // being asked.
    EXPECT_TRUE(mHost.mCalls.empty());
}

TEST_F(NotifierTest, HostRequestsAreAnsweredByPrefixAndCode)
{
    struct Case {
        uint32_t index;
        intptr_t value;
        bool withPointer;
        intptr_t result;
        std::vector<uint8_t> written; // first bytes of the buffer after the call
    };
    // The 0xAA fill makes untouched bytes visible: {1, 0xAA} expects exactly one byte written, and
    // a lone {0xAA} expects the first byte unchanged. An empty list checks the result alone.
    const std::vector<Case> cases = {
        {0x4E49000C, 0, false, 0, {}},
        {0x4E49000C, 0, true, 1, {3, 0, 0, 0}},
        {0x4E49000D, 0, true, 1, {0, 0, 0, 0}},
        {0x4E49001C, 0, true, 1, {1, 0xAA}},
        {0x4E490020, 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E490001, 0, true, 0, {0xAA}},
        {0x4E690016, 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E69000D, 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E690020, 0, false, 1, {}},
        {0x4E690005, 0, true, 0, {0xAA}},
        {0x6E69000D, 8, true, 0, {0xAA}},
        {0x12340001, 0, true, 0, {0xAA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        uint8_t buffer[16];
        std::memset(buffer, 0xAA, sizeof(buffer));
        EXPECT_EQ(mNotifier.HandleVendorSpecific(static_cast<int32_t>(c.index), c.value,
                                                 c.withPointer ? buffer : nullptr),
                  c.result);
        for (size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(buffer[i], c.written[i]) << "byte " << i;
    }
}

// Reported in the log, never on the host's console.
TEST_F(NotifierTest, HostViewAndVersionAreLogged)
{
    int32_t mode = 2;
    uint64_t version = 1234;
    const std::filesystem::path conf = std::filesystem::temp_directory_path() / "notifier_log.conf";
    std::ofstream(conf) << "common notice\n";
    CLog::GetInstance().ParseConfFile(conf.string());
    Norvane::Test::LogCapture log;
    // Capture must be running before the first request, or console output from it would be missed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E69000D, 4, &mode), 1);
    mode = 7;
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E69000D, 4, &mode), 1);
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E690020, 8, &version), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // In order, these come from mode 2, mode 7 and the 8-byte version. Each must appear exactly
    // once.
    for (const char* text :
         {"Set the plugin to compact view", "Set the plugin to not embedded view", "Current host version is: 1234"})
        EXPECT_EQ(log.Count(std::string("| notice | ") + text + "\n"), 1u) << text;
}

} // namespace
