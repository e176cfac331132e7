// The "norvanewrapperlibmsg" messages between the edit controller and the
// processor component: blob layout, validation, the scratch list and the
// controller link.
#include "BridgeTestSupport.h"

#include "Params/ParamDescriptor.h"
#include "VST3/NorvaneWrapperLibMsg.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>

using namespace BridgeTests;
using Steinberg::IPtr;
using Steinberg::owned;
using Vst::HostAttributeList;
using Vst::HostMessage;

namespace {

// Copies the named binary attribute out of the message, so the result stays valid after the
// message is released. A message without an attribute list and one without that attribute both
// give an empty vector, which a zero-length blob would give too.
std::vector<uint8_t> Blob(Vst::IMessage* message, const char* attribute)
{
    const void* data = nullptr;
    Steinberg::uint32 size = 0;
    if (!message->getAttributes() || message->getAttributes()->getBinary(attribute, data, size) != kResultOk)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return {bytes, bytes + size};
}

// Builds a message by hand instead of through the WL setters, so that tests can pair any id with
// any bytes, including sizes that disagree.
IPtr<HostMessage> MessageWithBlob(const char* id, const char* attribute, const std::vector<uint8_t>& bytes)
{
    // A new HostMessage already holds one reference; owned takes that one over, where a plain IPtr
    // assignment would add a second and leak the message.
    IPtr<HostMessage> message = owned(new HostMessage);
    message->setMessageID(id);
    message->getAttributes()->setBinary(attribute, bytes.data(), static_cast<Steinberg::uint32>(bytes.size()));
    return message;
}

} // namespace

TEST(WrapperLibMessages, SetInternalParamBlobLayout)
{
    IPtr<HostAttributeList> scratch = owned(new HostAttributeList);

    // A float value: 12 bytes, id then size then the IEEE-754 bytes, little-endian.
    IPtr<HostMessage> message = owned(new HostMessage);
    const float value = 0.75f; // 0x3F400000
    ASSERT_TRUE(WL::SetInternalParamOnMessage(60005, &value, sizeof(value), message, scratch));
    EXPECT_STREQ(message->getMessageID(), "norvanewrapperlibmsg");
    // 60005 is 0xEA65, hence 65 EA 00 00; the size 4 follows, then 0x3F400000 from its lowest byte
    // up.
    const std::vector<uint8_t> expected = {0x65, 0xEA, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x3F};
    EXPECT_EQ(Blob(message, "setInternalParam"), expected);

    uint32_t id = 0;
    const void* payload = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(WL::GetInternalParamFromMessage(message, id, payload, size));
    EXPECT_EQ(id, 60005u);
    EXPECT_EQ(size, 4u);
    float read = 0.0f;
    // The payload arrives as untyped bytes behind the 8-byte header, so it is copied into a float
    // rather than read through a cast pointer.
    std::memcpy(&read, payload, sizeof(read));
    EXPECT_EQ(read, 0.75f);

    // A 24-byte internal data value: 32 bytes, the id with bit 31.
    std::vector<uint8_t> data(24);
    // Bytes 1 to 24 all differ and none is zero, so a shifted, cut or zero-filled payload would
    // fail the comparison below.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    IPtr<HostMessage> dataMessage = owned(new HostMessage);
    ASSERT_TRUE(WL::SetInternalParamOnMessage(0x80000004, data.data(), data.size(), dataMessage, scratch));
    const std::vector<uint8_t> blob = Blob(dataMessage, "setInternalParam");
    ASSERT_EQ(blob.size(), 32u);
    // The header alone: 0x80000004 becomes 04 00 00 80, and the size 24 becomes 18 00 00 00.
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 8),
              (std::vector<uint8_t>{0x04, 0x00, 0x00, 0x80, 0x18, 0x00, 0x00, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 8, blob.end()), data);

    // The scratch list is reused: a second send carries only the second value.
    const float second = -2.0f;
    IPtr<HostMessage> again = owned(new HostMessage);
    ASSERT_TRUE(WL::SetInternalParamOnMessage(7, &second, sizeof(second), again, scratch));
    ASSERT_TRUE(WL::GetInternalParamFromMessage(again, id, payload, size));
    EXPECT_EQ(id, 7u);
    ASSERT_EQ(size, 4u);
    std::memcpy(&read, payload, sizeof(read));
    EXPECT_EQ(read, -2.0f);
    EXPECT_EQ(Blob(message, "setInternalParam"), expected) << "the first message keeps its own copy";
}

// One message that must be refused: its blob goes under "setInternalParam", and mLog is the error
// text expected for it.
struct RefusedMessage {
    const char* mName;
    const char* mId; // null: no id
    std::vector<uint8_t> mBlob;
    const char* mLog;
};

TEST(WrapperLibMessages, IncoherentOrForeignMessagesAreRefusedBeforeUse)
{
    LogCapture log;
    // In the first case 12 bytes less the 8-byte header leave 4, while the size field claims 8.
    // The last two blobs declare zero payload bytes and carry none, so their sizes agree and only
    // the message id can cause the refusal.
    const std::vector<RefusedMessage> cases = {
        {"size field says 8, payload 4",
         "norvanewrapperlibmsg",
         {0x65, 0xEA, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4},
         "incoherent data sizes \n[LOG] ## size = 4\n[LOG] ## uintdata[1] = 8\n[LOG] ## paramid = 60005"},
        {"shorter than the header", "norvanewrapperlibmsg", {1, 2, 3}, "incoherent data sizes "},
        {"one more character in the id",
         "norvanewrapperlibmsgx",
         {1, 0, 0, 0, 0, 0, 0, 0},
         "the msg id received is not correct"},
        {"no id", nullptr, {1, 0, 0, 0, 0, 0, 0, 0}, "this message has no id"},
    };
    for (const RefusedMessage& c : cases) {
        SCOPED_TRACE(c.mName);
        // The first two cases expect text with the same beginning, so a record left from one must
        // not count for the next.
        log.Clear();
        IPtr<HostMessage> message = MessageWithBlob(c.mId ? c.mId : "", "setInternalParam", c.mBlob);
        if (!c.mId)
            message->setMessageID(nullptr);
        // 99 and 77 occur in no case: finding them unchanged afterwards shows that a refusal
        // leaves the caller's id and size alone.
        uint32_t id = 99;
        const void* payload = nullptr;
        uint64_t size = 77;
        EXPECT_FALSE(WL::GetInternalParamFromMessage(message, id, payload, size));
        EXPECT_EQ(id, 99u);
        EXPECT_EQ(size, 77u);
        EXPECT_TRUE(log.Has("message", "error", c.mLog)) << c.mLog;
    }

    // A message that carries only the controller link: no value, at info level,
    // and the link is read next.
    log.Clear();
    IPtr<HostMessage> link = owned(new HostMessage);
    // Only a number with eight different bytes, never dereferenced here; a swapped or truncated
    // copy would read back differently.
    const uint64_t address = 0x1122334455667788ull;
    ASSERT_TRUE(WL::SetControllerLinkOnMessage(address, link));
    uint32_t id = 0;
    const void* payload = nullptr;
    uint64_t size = 0;
    EXPECT_FALSE(WL::GetInternalParamFromMessage(link, id, payload, size));
    EXPECT_TRUE(log.Has("internal", "info",
                        "get binary of vst3 message to processor failed, maybe no attribute of this type "));
    uint64_t read = 0;
    ASSERT_TRUE(WL::GetControllerLinkFromMessage(link, read));
    EXPECT_EQ(read, address);
    // The link blob is the bare 8-byte address, without the id and size header of a value.
    EXPECT_EQ(Blob(link, "ContToProc").size(), 8u);
}

TEST(WrapperLibMessages, ControllerLinkTakesEightBytesAndNeverReadsPastAShortBlob)
{
    LogCapture log;
    std::vector<uint8_t> longer = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint64_t address = 0;
    ASSERT_TRUE(
        WL::GetControllerLinkFromMessage(MessageWithBlob("norvanewrapperlibmsg", "ContToProc", longer), address));
    // The first eight bytes are read lowest first, giving 0x0807060504030201; the trailing 9 and
    // 10 are ignored.
    EXPECT_EQ(address, 0x0807060504030201ull);

    // A recognisable value, to show that the refused 4-byte blob does not overwrite even part of
    // the address.
    address = 42;
    EXPECT_FALSE(
        WL::GetControllerLinkFromMessage(MessageWithBlob("norvanewrapperlibmsg", "ContToProc", {1, 2, 3, 4}), address));
    EXPECT_EQ(address, 42u);
    EXPECT_TRUE(log.Has("message", "error", "incoherent data sizes "));

    // The attribute is looked up by name, so eight bytes under another name are no link. An absent
    // link is logged at info level, a short one as an error.
    IPtr<HostMessage> none = MessageWithBlob("norvanewrapperlibmsg", "setInternalParam", {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(WL::GetControllerLinkFromMessage(none, address));
    EXPECT_TRUE(log.Has("internal", "info",
                        "get binary of ControllerToProcessor message failed, maybe no attribute of this type "));

    // The processor class stays in the controller's process.
    EXPECT_EQ(WL::kProcessorClassFlags & 1u, 0u);
}

TEST(WrapperLibMessages, ReceivedSizesMustFitTheDeclaredValue)
{
    WL::ParamDescriptor floatParam;
    WL::ParamDescriptor record;
    record.mData.SetData(nullptr, 24);
    // Copied after SetData, so it declares the same 24 bytes and differs from record only by the
    // flag.
    WL::ParamDescriptor variable = record;
    variable.SetFlag(WL::kFlagVariableSize, true);

    struct Case {
        const WL::ParamDescriptor* mDesc;
        uint64_t mSize;
        bool mCoherent;
    };
    // A float takes exactly 4 bytes. For the 24-byte record the declared size is an upper limit:
    // 16 passes, 25 does not. The variable-size flag lifts that limit, so 4000 passes.
    const Case cases[] = {
        {&floatParam, 4, true}, {&floatParam, 0, false}, {&floatParam, 3, false}, {&floatParam, 8, false},
        {&record, 24, true},    {&record, 16, true},     {&record, 25, false},    {&variable, 4000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WL::IsCoherentValueSize(*c.mDesc, c.mSize), c.mCoherent)
            << "float " << c.mDesc->mData.IsFloat() << " size " << c.mSize;

    // An address goes only into a buffer that holds its 8 bytes.
    uint8_t buffer[8] = {};
    int target = 0;
    EXPECT_FALSE(WL::StoreAddressInBuffer(buffer, 4, &target));
    EXPECT_EQ(buffer[0], 0);
    // What gets stored is the pointer value itself, not the int it points to, as the comparison
    // below shows.
    ASSERT_TRUE(WL::StoreAddressInBuffer(buffer, sizeof(buffer), &target));
    uint64_t stored = 0;
    std::memcpy(&stored, buffer, sizeof(stored));
    EXPECT_EQ(stored, reinterpret_cast<uintptr_t>(&target));
}

TEST(WrapperLibMessages, SendReachesThePeerOrSaysWhyNot)
{
    IPtr<HostAttributeList> scratch = owned(new HostAttributeList);
    ControllerPeer peer;
    const float value = 0.25f;
    // Passing null as the first argument does not prevent delivery: the peer gets one message with
    // the id, bit 31 included, and the value intact.
    EXPECT_EQ(WL::SendInternalParam(nullptr, &peer, scratch, 0x80000005, &value, sizeof(value)), WL::SendResult::kSent);
    ASSERT_EQ(peer.mReceived.size(), 1u);
    EXPECT_EQ(peer.mReceived[0].mId, 0x80000005u);
    EXPECT_EQ(peer.mReceived[0].Float(), 0.25f);

    // The value is valid here and only the peer is absent, which has its own result, distinct from
    // a message that could not be built.
    EXPECT_EQ(WL::SendInternalParam(nullptr, nullptr, scratch, 1, &value, sizeof(value)), WL::SendResult::kNoPeer);
    // The peer is present, but a null value with a size of 4 gives nothing to copy, so the failure
    // is reported as kNotBuilt.
    EXPECT_EQ(WL::SendInternalParam(nullptr, &peer, scratch, 1, nullptr, 4), WL::SendResult::kNotBuilt);
}
