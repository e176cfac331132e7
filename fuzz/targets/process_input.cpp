// What a host feeds to process: blocks of any length with events and
// parameter changes of any kind, offset and value, and the transport. The
// input is read as a series of blocks; every field is taken as it comes, so
// offsets past the block, unknown parameter ids, values outside 0..1, NaN and
// notes outside the keyboard all reach the processor.
#include "PluginFuzz.h"
#include "bridge/HostBlock.h"

#include <cstring>

using Norvane::Fuzz::Plugin;
namespace Vst = Steinberg::Vst;

namespace {

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool AtEnd() const { return mPos >= mSize; }
    template <typename T> T Take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), mSize - std::min(mPos, mSize));
        std::memcpy(&value, mData + mPos, n);
        mPos += sizeof(T);
        return value;
    }

  private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

constexpr int kMaxBlocks = 16;
constexpr int kMaxEntries = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plugin& plugin = Plugin::Get();
    static BridgeTests::HostBlock* const block = new BridgeTests::HostBlock();
    // Parameter ids: half of them near the plug-in's own (slot 0 and the
    // first instrument slot), the rest as they come.
    Steinberg::Vst::IEditController* controller = plugin.mController;
    const Steinberg::int32 known = controller->getParameterCount();
    Reader in(data, size);
    for (int b = 0; b < kMaxBlocks && !in.AtEnd(); ++b) {
        block->mChanges.Clear();
        block->mEvents.Clear();
        const int32_t frames = static_cast<int32_t>(in.Take<uint16_t>() % (Norvane::Processor::kMaxBlockFrames + 1));
        const int events = in.Take<uint8_t>() % kMaxEntries;
        for (int e = 0; e < events && !in.AtEnd(); ++e) {
            const uint8_t kind = in.Take<uint8_t>();
            const auto offset = in.Take<int32_t>();
            const auto pitch = in.Take<int16_t>();
            const auto value = in.Take<float>();
            const auto channel = in.Take<int16_t>();
            switch (kind % 3) {
            case 0:
                block->mEvents.Add(BridgeTests::EventList::NoteOn(pitch, value, offset, channel));
                break;
            case 1:
                block->mEvents.Add(BridgeTests::EventList::NoteOff(pitch, value, offset, channel));
                break;
            default:
                block->mEvents.Add(BridgeTests::EventList::PolyPressure(pitch, value, offset, channel));
                break;
            }
        }
        const int changes = in.Take<uint8_t>() % kMaxEntries;
        for (int c = 0; c < changes && !in.AtEnd(); ++c) {
            auto id = in.Take<uint32_t>();
            if ((id & 1u) && known > 0) {
                Vst::ParameterInfo info{};
                if (controller->getParameterInfo(static_cast<Steinberg::int32>((id >> 1) % known), info) ==
                    Steinberg::kResultOk)
                    id = info.id;
            }
            const auto offset = in.Take<int32_t>();
            const auto value = in.Take<double>();
            block->mChanges.Add(id, offset, value);
        }
        block->mContext.tempo = in.Take<double>();
        block->mContext.projectTimeSamples = in.Take<int64_t>();
        block->mContext.state = in.Take<uint32_t>();
        plugin.mProcessor->process(block->Prepare(frames));
    }
    // Back to a quiet start for the next input.
    block->mChanges.Clear();
    block->mEvents.Clear();
    for (int16_t pitch = 0; pitch < 128; ++pitch)
        block->mEvents.Add(BridgeTests::EventList::NoteOff(pitch));
    block->mContext.tempo = 120.0;
    block->mContext.state = Vst::ProcessContext::kTempoValid;
    plugin.mProcessor->process(block->Prepare(64));
    return 0;
}
