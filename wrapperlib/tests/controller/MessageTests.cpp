/*
 * Checks how an internal parameter travels in a VST 3 message, as one binary attribute that holds
 * a 4-byte id, a 4-byte payload size and then the payload. Blobs written by
 * SetInternalParamOnMessage are read back through GetInternalParamFromMessage, while malformed
 * ones are built by hand to get past the writer. The writer also takes a scratch attribute list
 * that is shared between messages, so the last test makes sure one message does not disturb
 * another.
 */
#include "ControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace Norvane::WrapperLib;
using CtrlTest::LogCapture;

namespace {

// The new object starts with one reference, and owned takes it over without adding another, so the
// message is freed with its last IPtr.
Steinberg::IPtr<Steinberg::Vst::HostMessage> NewMessage()
{
    return Steinberg::owned(new Steinberg::Vst::HostMessage());
}

// Sets the right message id but stores the bytes as they are, with no check, so that only the blob
// can be the reason for a refusal.
void SetBlob(Steinberg::Vst::IMessage* message, const std::vector<uint8_t>& blob)
{
    message->setMessageID(kNorvaneMessageId);
    message->getAttributes()->setBinary(kSetInternalParamAttribute, blob.data(),
                                        static_cast<Steinberg::uint32>(blob.size()));
}

// The announced size is separate from the payload, so the two can be made to contradict each
// other.
std::vector<uint8_t> Blob(uint32_t id, uint32_t announced, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> blob(8);
    std::memcpy(blob.data(), &id, 4);
    std::memcpy(blob.data() + 4, &announced, 4);
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}

} // namespace

TEST(ControllerMessages, WrittenBlobsReadBack)
{
    auto scratch = Steinberg::owned(new Steinberg::Vst::HostAttributeList());
    // Covers a small payload, an id with the top bit set and an empty payload, which still has to
    // carry its head.
    struct Case {
        uint32_t id;
        std::vector<uint8_t> payload;
    } cases[] = {{60005, {0, 0, 0x80, 0x3F}}, {0x80000004u, std::vector<uint8_t>(24, 7)}, {5, {}}};
    for (const auto& c : cases) {
        auto message = NewMessage();
        ASSERT_TRUE(SetInternalParamOnMessage(c.id, c.payload.data(), c.payload.size(), message, scratch));
        EXPECT_STREQ(message->getMessageID(), "norvanewrapperlibmsg");
        const void* blob = nullptr;
        Steinberg::uint32 size = 0;
        ASSERT_EQ(message->getAttributes()->getBinary("setInternalParam", blob, size), Steinberg::kResultOk);
        // The head adds 8 bytes: a payload of 24 gives 32, an empty one gives 8.
        EXPECT_EQ(size, c.payload.size() + 8);
        uint32_t head[2];
        std::memcpy(head, blob, 8);
        EXPECT_EQ(head[0], c.id);
        EXPECT_EQ(head[1], c.payload.size());

        uint32_t id = 0;
        const void* payload = nullptr;
        // Starts at 99, so a reader that left the size untouched for the empty payload would be
        // caught.
        uint64_t n = 99;
        ASSERT_TRUE(GetInternalParamFromMessage(message, id, payload, n));
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(n, c.payload.size());
        const auto* bytes = static_cast<const uint8_t*>(payload);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.payload);
    }
}

TEST(ControllerMessages, MalformedMessagesAreRefused)
{
    LogCapture log;
    uint32_t id = 0;
    const void* payload = nullptr;
    uint64_t n = 0;

    auto noId = NewMessage();
    EXPECT_FALSE(GetInternalParamFromMessage(noId, id, payload, n));
    EXPECT_TRUE(log.Contains("this message has no id"));

    auto otherId = NewMessage();
    // One character too many: a matching beginning is not enough.
    otherId->setMessageID("norvanewrapperlibmsgx");
    EXPECT_FALSE(GetInternalParamFromMessage(otherId, id, payload, n));
    EXPECT_TRUE(log.Contains("the msg id received is not correct"));

    auto incoherent = NewMessage();
    // Announces 8 bytes but carries 4. The log names both sizes and the id, 3.
    SetBlob(incoherent, Blob(3, 8, {1, 2, 3, 4}));
    EXPECT_FALSE(GetInternalParamFromMessage(incoherent, id, payload, n));
    EXPECT_TRUE(
        log.Contains("incoherent data sizes \n[LOG] ## size = 4\n[LOG] ## uintdata[1] = 8\n[LOG] ## paramid = 3"));

    auto shortBlob = NewMessage();
    // Three bytes cannot even hold the 8-byte head.
    SetBlob(shortBlob, {1, 2, 3});
    EXPECT_FALSE(GetInternalParamFromMessage(shortBlob, id, payload, n));

    auto linkOnly = NewMessage();
    linkOnly->setMessageID(kNorvaneMessageId);
    const uint64_t link = 0;
    linkOnly->getAttributes()->setBinary("ContToProc", &link, 8);
    // Clears the earlier refusals, so the text found below can only come from this message.
    log.Clear();
    EXPECT_FALSE(GetInternalParamFromMessage(linkOnly, id, payload, n));
    EXPECT_TRUE(log.Contains("get binary of vst3 message to processor failed, maybe no attribute of this type "));
}

TEST(ControllerMessages, ScratchListCarriesOnlyTheLastValue)
{
    auto scratch = Steinberg::owned(new Steinberg::Vst::HostAttributeList());
    const float first = 0.25f;
    const float second = 0.75f;
    auto m1 = NewMessage();
    auto m2 = NewMessage();
    ASSERT_TRUE(SetInternalParamOnMessage(1, &first, 4, m1, scratch));
    ASSERT_TRUE(SetInternalParamOnMessage(1, &second, 4, m2, scratch));
    uint32_t id = 0;
    const void* payload = nullptr;
    uint64_t n = 0;
    // Read after the second write through the same scratch list: the first message must still hold
    // 0.25 and not the newer 0.75.
    ASSERT_TRUE(GetInternalParamFromMessage(m1, id, payload, n));
    EXPECT_EQ(*static_cast<const float*>(payload), first);
    ASSERT_TRUE(GetInternalParamFromMessage(m2, id, payload, n));
    EXPECT_EQ(*static_cast<const float*>(payload), second);
}
