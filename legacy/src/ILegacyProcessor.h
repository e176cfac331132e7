#pragma once
// The adapter of the older, block-of-N instruments onto the current processor
// interface. An instrument written in that shape renders one engine block per
// call, takes notes and transport as plain calls and keeps its whole patch in
// one fixed-size state block; the adapter answers the processor interface for
// it, fixes the block at N frames and the channels at In inputs and Out
// outputs, and forwards the instrument's own work to the operations 28 to 38
// below.
//
// Instances: <2,2,44> (modular, mono and semi-modular synthesizers) and
// <0,2,32> (poly synthesizer).
//
// Threads: the adapter takes no lock. ProcessMidiEvent, ProcessBlock,
// BeginBlock, EndParameterChanges and the three output collectors run on the
// host's audio thread; Initialize, Setup, SetState, GetState, Reset and the
// parameter-information calls on the message thread. The plug-in keeps the two
// apart: its hold around set-up and state loads keeps blocks out of the slots,
// and its slot lock makes a block skip an engine that is being changed. So one
// adapter is only ever called from one thread at a time, and the outgoing MIDI
// queue below needs no lock of its own.
//
// Nothing on the block path allocates: the outgoing MIDI list, the texts, the
// silent input and the information record are members.
#include "VST3/NKSHostNotifier.h"

#include <Processor/IProcessor.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace Norvane::Legacy {

using Processor::NorvaneMIDIPacket;
using Processor::ParamDataPacket;
using Processor::ParameterPacket;
using Processor::ProcessData_V3;
using Processor::ProcessHeader;
using Processor::ProcessorInfo;

inline constexpr size_t kLegacyTextSize = 256;
inline constexpr int32_t kLegacyMidiOutCapacity = 128;

// The same slot under the two names the instruments use: the first name is
// the virtual operation an instrument overrides, the second calls it.
//   28 UpdateTooltip         PublishParameterText
//   29 ProcessAudio          RenderBlock
//   30 StopSound             AllNotesOff
//   31 LoadDefaults          LoadDefaultParameters
//   32 GetStateBlock         GetParameterBlock
//   33 ApplyState            ApplyAllParameters
//   34 PlayNote              NoteEvent
//   35 PolyPressure
//   36 TransportStart        (product hook)
//   37 TransportStop         (product hook)
//   38 FormatParameterText
template <uint32_t In, uint32_t Out, uint32_t N>
class ILegacyProcessor : public Processor::IProcessor_V3, public NKSHostNotifier, public Processor::IProcessorRest {
  public:
    static constexpr uint32_t kInputs = In;
    static constexpr uint32_t kOutputs = Out;
    static constexpr uint32_t kBlockSize = N;
    static_assert(Out > 0, "an instrument writes at least one output");
    static_assert(N > 0 && N <= Processor::kMaxEngineBlockSize, "the host refuses this block size");

    ILegacyProcessor() : NKSHostNotifier(nullptr, nullptr)
    {
        mInfo = ProcessorInfo{};
        mInfo.mOutputNumber = Out;
        mInfo.mInputNumber = In;
        mInfo.mFeedbackNumber = 0;
        mInfo.mBlockSize = N;
        mInfo.mInterfaceVersion = Processor::kInterfaceVersion;
        mHandler = nullptr;
    }
    ~ILegacyProcessor() override = default;

    // ----- processor interface, slots 0 to 27 -----

    // 1. The level-1 entry, which this adapter does not serve.
    bool Process(ProcessData_V3*) override { return false; }
    // 3. Stores the handler, publishes the parameter count and resets the
    //    instrument to its default patch.
    bool Initialize(Processor::IProcessorHandler* handler, bool /*legacyInfo*/) override
    {
        mHandler = handler;
        mInfo.mParameterNumber = GetParameterCount();
        return Reset();
    }
    // 4.
    bool Terminate() override { return true; }
    // 5. Default patch, then the chunk's bytes over its start (at most the
    //    block's size), then the engine follows. Null data with a size says
    //    nothing of a patch: false, and the instrument is left alone.
    bool SetState(const void* data, uint64_t size) override
    {
        if (!data && size != 0)
            return false;
        StopSound();
        LoadDefaults();
        void* block = nullptr;
        uint64_t blockSize = 0;
        GetStateBlock(&block, &blockSize);
        if (block && data && size != 0)
            std::memcpy(block, data, static_cast<size_t>(size < blockSize ? size : blockSize));
        ApplyState();
        return true;
    }
    // 6. *size 0 asks for the size. Any other size than the block's answers
    //    false with the needed size; a null buffer answers false.
    bool GetState(void* buffer, uint64_t* size) override
    {
        if (!size)
            return false;
        void* block = nullptr;
        uint64_t blockSize = 0;
        GetStateBlock(&block, &blockSize);
        if (*size == 0) {
            *size = blockSize;
            return true;
        }
        if (*size != blockSize) {
            *size = blockSize;
            return false;
        }
        if (!buffer || (!block && blockSize != 0))
            return false;
        if (blockSize != 0)
            std::memcpy(buffer, block, static_cast<size_t>(blockSize));
        return true;
    }
    // 12. The instruments enumerate their own parameters.
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info) override = 0;
    // 15.
    uint32_t GetParameterCount() override = 0;
    // 17. Only status, data1 and data2 are read. A note on with velocity 0 is
    //     a note off; a note off's release velocity is dropped. The channel
    //     nibble goes to the note as its third argument. Everything but notes
    //     and poly pressure (clock, controllers, channel pressure...) is
    //     ignored.
    bool ProcessMidiEvent(const NorvaneMIDIPacket* packet) override
    {
        if (!packet)
            return false;
        const uint8_t status = packet->mStatus;
        const uint8_t kind = status & 0xF0;
        const int32_t channel = status & 0x0F;
        if (kind == 0x90 || kind == 0x80) {
            const int32_t velocity = kind == 0x90 ? (packet->mData2 & 0x7F) : 0;
            PlayNote(packet->mData1 & 0x7F, velocity, channel);
        } else if (kind == 0xA0) {
            PolyPressure(packet->mData1 & 0x7F, packet->mData2);
        }
        return true;
    }
    // 18.
    bool Reset() override
    {
        StopSound();
        LoadDefaults();
        return true;
    }
    // 19.
    bool Release() override { return true; }
    // 21, 22.
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    // 23, 24. Nothing to hand out unless the instrument says otherwise.
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override
    {
        if (list)
            *list = nullptr;
        if (count)
            *count = 0;
        return true;
    }
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override
    {
        if (list)
            *list = nullptr;
        if (count)
            *count = 0;
        return true;
    }
    // 25. The key reports queued since the last call; false when there are
    //     none. The packets stay valid until the next key report.
    bool GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count) override
    {
        if (!list || !count || mMidiOutCount == 0)
            return false;
        *list = mMidiOut.data();
        *count = mMidiOutCount;
        mMidiOutCount = 0;
        return true;
    }
    // 26. The engine block, whatever the rate.
    uint32_t GetBlockSize(float /*sampleRate*/) override { return N; }
    // 27. One engine block of exactly N frames. Any other count renders
    //     nothing and clears the given count of every output, so that the
    //     engine never writes past the caller's buffers; null outputs refuse
    //     the block; a missing input reads as silence.
    bool ProcessBlock(ProcessData_V3* data) override
    {
        if (!data || !data->mOutputs)
            return false;
        bool outputsOk = true;
        for (uint32_t ch = 0; ch < Out; ++ch)
            outputsOk = outputsOk && data->mOutputs[ch];
        const uint32_t frames = data->mNumSamples;
        if (!outputsOk || frames != N) {
            const uint32_t clear = frames < Processor::kMaxBlockFrames ? frames : Processor::kMaxBlockFrames;
            for (uint32_t ch = 0; ch < Out; ++ch)
                if (float* out = data->mOutputs[ch])
                    std::memset(out, 0, sizeof(float) * clear);
            return false;
        }
        for (uint32_t ch = 0; ch < In; ++ch)
            mInputs[ch] = data->mInputs && data->mInputs[ch] ? data->mInputs[ch] : mSilence.data();
        ProcessAudio(In > 0 ? mInputs.data() : nullptr, data->mOutputs, static_cast<int32_t>(N), &data->mHeaderV3);
        return true;
    }

    // ----- the instrument's operations, slots 28 to 38 -----

    // 28. Publishes the display text of a parameter's value as the tooltip
    //     (at most 255 characters). An empty text keeps the previous tooltip.
    virtual void UpdateTooltip(uint32_t id)
    {
        mParamText[0] = '\0';
        FormatParameterText(id);
        if (mParamText[0] == '\0')
            return;
        mTooltipChanged = true;
        mTooltipText.fill('\0');
        std::memcpy(mTooltipText.data(), mParamText.data(), strnlen(mParamText.data(), kLegacyTextSize - 1));
    }
    // 29. One block of exactly N frames. inputs is null when In is 0.
    virtual void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                              const ProcessHeader* header) = 0;
    // 30. Silences everything that sounds or runs.
    virtual void StopSound() = 0;
    // 31. Writes the default patch into the state block (and nowhere else).
    virtual void LoadDefaults() = 0;
    // 32. Address and size in bytes of the state block.
    virtual void GetStateBlock(void** block, uint64_t* size) = 0;
    // 33. Brings the engine in line with the state block.
    virtual void ApplyState() = 0;
    // 34. Note on when velocity > 0, note off at 0; channel 0 to 15.
    virtual void PlayNote(int32_t note, int32_t velocity, int32_t channel) = 0;
    // 35.
    virtual void PolyPressure(int32_t /*note*/, int32_t /*value*/) {}
    // 36, 37. Product hooks.
    virtual void TransportStart() {}
    virtual void TransportStop() {}
    // 38. Writes the display text of parameter id's current value into
    //     mParamText (empty: no text).
    virtual void FormatParameterText(uint32_t id) = 0;
    // Resting (after the numbered slots, which keep their places): an
    // instrument that cannot tell it rests is never skipped.
    bool IsResting() override { return false; }
    void SkipBlock(const Processor::ProcessData_V3* /*data*/) override {}

    // The second names of slots 28 to 34.
    void PublishParameterText(uint32_t id) { UpdateTooltip(id); }
    void RenderBlock(const float* const* inputs, float* const* outputs, int32_t frames, const ProcessHeader* header)
    {
        ProcessAudio(inputs, outputs, frames, header);
    }
    void AllNotesOff() { StopSound(); }
    void LoadDefaultParameters() { LoadDefaults(); }
    void GetParameterBlock(void** block, uint64_t* size) { GetStateBlock(block, size); }
    void ApplyAllParameters() { ApplyState(); }
    void NoteEvent(int32_t note, int32_t velocity, int32_t channel) { PlayNote(note, velocity, channel); }

    // ----- the host-notification facet -----

    // Queues a note packet for the plug-in instead of telling the host: 0x90
    // with 64 for a key down, 0x80 with 0 for a key up. A full queue (128
    // packets between two collections) drops the report and answers false.
    bool NotifyKeyState(uint8_t key, bool on) override
    {
        if (mMidiOutCount >= kLegacyMidiOutCapacity)
            return false;
        NorvaneMIDIPacket& packet = mMidiOut[static_cast<size_t>(mMidiOutCount)];
        packet = NorvaneMIDIPacket{};
        packet.mStatus = on ? 0x90 : 0x80;
        packet.mData1 = key & 0x7F;
        packet.mData2 = on ? 64 : 0;
        packet.mSampleOffset = 0;
        packet.mSize = 3;
        ++mMidiOutCount;
        return true;
    }
    // The engines' form: the pressed flag in the low byte of an integer, and
    // a third integer (the semi-modular engine's voice-assign mode) that the
    // queue has no place for.
    bool NotifyKeyState(uint8_t key, int32_t pressed, int32_t /*third*/)
    {
        return NotifyKeyState(key, (pressed & 0xFF) != 0);
    }
    // A processor library never reaches the host: key colours and the
    // one-byte notification go nowhere.
    bool Send(int32_t /*code*/, const void* /*data*/, int32_t /*size*/) override { return true; }

    // The facet the engines report their keys to.
    NKSHostNotifier* GetHostNotifier() { return this; }

    // For the instrument's tooltip data parameter.
    const char* GetTooltipText() const { return mTooltipText.data(); }
    bool IsTooltipChanged() const { return mTooltipChanged; }
    void ClearTooltipChanged() { mTooltipChanged = false; }

  protected:
    std::array<char, kLegacyTextSize> mTooltipText{};                 // published tooltip
    std::array<char, kLegacyTextSize> mParamText{};                   // FormatParameterText writes here
    bool mTooltipChanged = false;                                     // mTooltipText not yet collected
    std::array<NorvaneMIDIPacket, kLegacyMidiOutCapacity> mMidiOut{}; // outgoing key reports
    int32_t mMidiOutCount = 0;

  private:
    std::array<const float*, (In > 0 ? In : 1)> mInputs{};
    std::array<float, N> mSilence{};
};

} // namespace Norvane::Legacy
