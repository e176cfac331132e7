#pragma once
// The bridge between the processor component (the owner) and the engines in
// the slots. It owns every ring through which values, data and MIDI travel
// between the message thread, the audio thread and the engines, and the
// arrays the slots' process records point to:
//   - per block and slot, on the audio thread, it fills the record from the
//     host's process data before the engine runs (SetUpNorvaneProcessData)
//     and collects the engine's output afterwards (TearDownNorvaneProcessData);
//   - values the controller sets on an engine are queued on the message
//     thread (PushParamDataFromProcessorNotify) and applied at the slot's
//     next block on the audio thread;
//   - a 20 ms timer on the message thread drains what goes back to the
//     controller and frees what the audio thread handed back. With nothing
//     left to drain or to hand on it slows to one tick a second; a block that
//     leaves something for it (or any other thread through WakeTimer) has it
//     tick again at once: a waker thread, asleep until then, posts the
//     restart to the message thread, since neither the audio thread nor a
//     host thread may touch the timer.
//
// Rings (per slot; capacities in elements):
//   message input  4096   data values for the engine, payloads owned by the entries   message -> audio
//   param input   16384   engine-ready parameter packets from the controller          message -> audio
//   mirror input  16384   packets of mirrored parameters for the slot's next block    audio   -> audio
//   MIDI input     1024   keyboard notes played on screen                             message -> audio
//   message output  256   engine data for the controller (copies in the slot's arena) audio   -> message
//   param output    256   normalised values for the controller                         audio   -> message
//   release        4096   data values the engine consumed, freed by the timer         audio   -> message
// A preset can set more values on a slot at once than its param-input ring
// holds: the rest waits in the slot's backlog (message thread only, in
// order) and the timer moves it into the ring as blocks make room.
// Each ring has one producer and one consumer thread. ClearSlotQueues and
// SetFeedbackStreamCount run on the message thread while the owner holds the
// slot's processing back.
#include "NorvaneProcessor/AudioThreadLog.h"
#include "NorvaneProcessor/FeedbackStream.h"
#include "NorvaneProcessor/IProcessDataManagerOwner.h"
#include "Params/IParamMappingMgr.h"

#include "DeclarativeUI/LifeToken.h"
#include "WakeSignal.h"

#include <Processor/IProcessor.h>
#include <juce_events/juce_events.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace Norvane::WrapperLib {

class InstrumentParamDescProxy;
class IParametersModifier;
class PlugInsManager;
class PlugInHandler;
struct ParamDescriptor;

class ProcessDataManager : public juce::Timer {
  public:
    // One set of rings per engine slot: slot 0 (the product's own engine)
    // and the two instrument slots; each set holds about 1.5 MB.
    static constexpr uint32_t kSlotCount = 3;
    static constexpr uint32_t kDrainedSlots = kSlotCount;
    static constexpr uint32_t kParamListSize = 16384;
    static constexpr uint32_t kDataListSize = 4096;
    static constexpr uint32_t kMidiListSize = 1024;
    static constexpr size_t kMessageInputCapacity = 4096;
    static constexpr size_t kParamInputCapacity = 16384;
    // Values a slot's backlog holds at most behind a full param-input ring.
    static constexpr size_t kParamBacklogLimit = 1u << 20;
    static constexpr size_t kMidiInputCapacity = 1024;
    static constexpr size_t kMessageOutputCapacity = 256;
    static constexpr size_t kParamOutputCapacity = 256;

    // A program change as a host sends it: MIDI bytes (VST2 hosts, through
    // the adapter) or the VST3 program-change controller (VST3 hosts).
    static bool IsProgramChange(const Steinberg::Vst::Event& event) noexcept
    {
        return (event.type == Steinberg::Vst::Event::kDataEvent && event.data.bytes && event.data.size >= 1 &&
                (event.data.bytes[0] & 0xF0) == 0xC0) ||
               (event.type == Steinberg::Vst::Event::kLegacyMIDICCOutEvent &&
                event.midiCCOut.controlNumber == Steinberg::Vst::kCtrlProgramChange);
    }

    static constexpr size_t kReleaseCapacity = 4096;
    static constexpr uint32_t kMaxOutputDataPerBlock = 256;
    static constexpr int32_t kSendBudget = 256;
    static constexpr uint32_t kMaxReleasePerTick = 4098;
    static constexpr int kTimerPeriodMs = 20;
    // The tick while there is nothing to do: a safety net only.
    static constexpr int kIdlePeriodMs = 1000;
    static constexpr size_t kScratchReserve = 100;
    // Bytes per slot for copies of engine output data on their way out.
    static constexpr size_t kOutputArenaBytes = 512 * 1024;
    static constexpr uint8_t kNoSoundingNote = 255;
    static constexpr uint32_t kProductMidiChannelId = 0x80000003; // slot 0's "MIDI Channel"
    // Origin of values read back from an engine or the audio path: stored,
    // never sent to the engine again.
    static constexpr int32_t kOriginAudioPath = 3;
    // Entries of the reserved internal table: the first keyboard setting of
    // each instrument slot ("_LowNote", "_HighNote", "_MidiChannel",
    // "_Transpose", "_TransposeOctave" follow).
    static constexpr uint32_t kSlot1KeyboardEntry = 27;
    static constexpr uint32_t kSlot2KeyboardEntry = 32;
    static constexpr uint32_t kLastKeyboardEntry = 36;

    enum class Queue { kMessageInput, kParamInput, kMirrorInput, kMidiInput, kMessageOutput, kParamOutput, kRelease };

    ProcessDataManager();
    ~ProcessDataManager() override;
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    // Stores the owner; the result is the set-up flag's previous value.
    bool SetUp(IProcessDataManagerOwner* owner);
    bool IsSetUp() const { return mSetUp.load(std::memory_order_acquire); }

    // Message thread, every 20 ms: the drain.
    void timerCallback() override;
    // Any thread, the audio thread included (never waits, allocates nothing):
    // there is something for the timer; it ticks at its full rate again.
    void WakeTimer() noexcept;
    // The same on the message thread, which restarts the timer itself.
    void WakeTimerOnMessageThread();
    // The timer has gone to its idle rate.
    bool IsTimerIdle() const { return mTimerIdle.load(); }
    // Something waits for the timer: queued output, a backlog, log records,
    // the owner's deferred work or state handshake, read-back values.
    bool HasPendingWork() const;
    virtual InstrumentParamDescProxy* GetParamDescProxy();
    virtual IParametersModifier* GetParamModifier();

    // Audio thread. False (logged) when the slot's ring is full.
    bool AddParameterPacketOnOutputQueue(const Processor::ParameterPacket& packet, uint32_t slot) noexcept;
    // Program changes the blocks have queued for the controller so far.
    uint32_t GetProgramChangesQueued() const { return mProgramChangesQueued.load(); }
    void ClearSlotQueues(uint32_t slot);

    // Feedback streams of a slot's engine.
    void SetFeedbackStreamCount(uint32_t slot, uint32_t count, float sampleRate);
    // Host thread at set-up: the new rate for every stream of every slot.
    void SetFeedbackSampleRate(float sampleRate);
    uint32_t GetFeedbackStreamCount(uint32_t slot) const;
    FeedbackStream* GetFeedbackStream(uint32_t slot, uint32_t index);

    // Host event translation (audio thread). See ProcessDataManagerInput.cpp.
    bool SetUpNorvaneProcessData(const Steinberg::Vst::ProcessData& host, Processor::ProcessData_V3& record,
                                 uint32_t slot, PlugInsManager& manager) noexcept;
    bool AddParameterPacketOnAudioEngineQueue(Processor::ProcessData_V3& record, PlugInsManager& manager, uint32_t id,
                                              float value, int32_t sampleOffset, bool deferred) noexcept;
    bool SteinbergToNorvaneMIDIPacket(const Steinberg::Vst::Event& event,
                                      Processor::NorvaneMIDIPacket& packet) noexcept;
    void ProcessMidiEventInSlots(uint32_t slot, Processor::ProcessData_V3& record,
                                 const Processor::NorvaneMIDIPacket& packet, bool useSlotChannel) noexcept;
    void GetSlotKeyboardSetting(uint32_t entry, int32_t& result, bool centred) noexcept;

    // Engine output collection (audio thread). See ProcessDataManagerOutput.cpp.
    bool TearDownNorvaneProcessData(Processor::ProcessData_V3& record, uint32_t slot, PlugInsManager& manager) noexcept;

    // Controller-to-engine delivery (message thread). See ProcessDataManagerNotify.cpp.
    bool PushParamDataFromProcessorNotify(uint32_t id, const void* data, uint64_t size, PlugInsManager& manager);
    // While the owner keeps every block out (a state or an engine being
    // loaded), values go straight to the engines instead of the rings: a
    // whole state can hold more values than a ring, and no block would come
    // to drain it. Turning it on first hands the engines what is still
    // queued, so they see the values in the order they were set.
    void SetDirectDelivery(bool direct, PlugInsManager& manager);
    bool IsDirectDelivery() const { return mDirectDelivery.load(std::memory_order_acquire); }

    // Log records of the audio thread, written at every timer tick.
    AudioThreadLog& GetAudioLog() { return mAudioLog; }
    void FlushAudioLog() { mAudioLog.Flush(); }

    // Elements waiting in a slot's ring (consumer-side view; for tests and
    // diagnostics while the rings are idle).
    size_t GetQueuedCount(uint32_t slot, Queue queue) const;
    // Message thread: values waiting behind the slot's full param-input ring.
    size_t GetBacklogCount(uint32_t slot) const;
    // Any thread: some slot's backlog holds values, which only the timer
    // moves on (into a ring that blocks drain) or direct delivery hands over.
    bool HasBacklog() const { return mBacklogTotal.load(std::memory_order_acquire) != 0; }
    // Any thread: values the controller has handed over for the engines so
    // far; a load that goes on raises it.
    uint64_t GetValuesReceived() const { return mValuesReceived.load(std::memory_order_acquire); }
    bool IsOutputOverflow(uint32_t slot) const;
    uint8_t GetSoundingNote(uint32_t slot, uint8_t note) const;

  private:
    void DeliverQueuedValues(uint32_t slot, PlugInsManager& manager);
    // Message thread: the backlog's oldest values into the ring while it has room.
    void MoveBacklogIntoRing(uint32_t slot);

    std::atomic<bool> mDirectDelivery{false};
    // Values in every slot's backlog (message thread writes, any thread reads).
    std::atomic<size_t> mBacklogTotal{0};
    std::atomic<uint64_t> mValuesReceived{0};
    std::atomic<uint32_t> mProgramChangesQueued{0};

    struct OutputDataEntry {
        Processor::ParamDataPacket mPacket;
        uint64_t mArenaEnd = 0; // arena position released once the entry is sent
    };

    // Byte storage for copies of engine output data: the audio thread takes
    // contiguous chunks at the head, the message thread releases them at the
    // tail in the order they were taken.
    class OutputArena {
      public:
        explicit OutputArena(size_t bytes) : mBytes(new uint8_t[bytes]), mSize(bytes) {}
        // Audio thread. Null when there is no room.
        uint8_t* Reserve(size_t n, uint64_t& end) noexcept;
        // Audio thread: gives back the chunk just reserved.
        void Unreserve(uint64_t previousHead) noexcept { mHead = previousHead; }
        uint64_t Head() const noexcept { return mHead; }
        // Message thread.
        void Release(uint64_t end) noexcept { mTail.store(end, std::memory_order_release); }

      private:
        std::unique_ptr<uint8_t[]> mBytes;
        size_t mSize;
        uint64_t mHead = 0;
        std::atomic<uint64_t> mTail{0};
    };

    template <typename T, size_t N> using Ring = boost::lockfree::spsc_queue<T, boost::lockfree::capacity<N>>;

    // An input ring of a slot whose pushes also count on the slot's word of
    // posts, so that a block can tell with one load that none of the slot's
    // input rings received anything since it last found them all empty
    // (each ring's two indices are cache lines of their own).
    template <typename T, size_t N> class PostedRing {
      public:
        explicit PostedRing(std::atomic<uint32_t>& posts) : mPosts(posts) {}
        bool push(const T& value)
        {
            if (!mRing.push(value))
                return false;
            mPosts.fetch_add(1, std::memory_order_release);
            return true;
        }
        bool pop(T& value) { return mRing.pop(value); }
        template <typename F> size_t consume_all(F&& f) { return mRing.consume_all(std::forward<F>(f)); }
        void reset() { mRing.reset(); }
        size_t read_available() const { return mRing.read_available(); }

      private:
        Ring<T, N> mRing;
        std::atomic<uint32_t>& mPosts;
    };

    // Storage for N packets that nothing initialises: the lists below are
    // filled from their start and read only up to their counts, so only the
    // pages a block's packets reach become resident (initialising every
    // element would make the whole of each list resident in every instance).
    template <typename T, size_t N> struct PacketStore {
        operator T*() { return reinterpret_cast<T*>(mBytes); }
        operator const T*() const { return reinterpret_cast<const T*>(mBytes); }
        alignas(T) unsigned char mBytes[sizeof(T) * N];
    };

    struct SlotQueues {
        SlotQueues();

        PacketStore<Processor::ParameterPacket, kParamListSize> mParamList;
        PacketStore<Processor::ParamDataPacket, kDataListSize> mDataList;
        PacketStore<Processor::NorvaneMIDIPacket, kMidiListSize> mMidiList;
        // Raised by every push onto the four input rings below; on a line of
        // its own, as the producers write it.
        alignas(64) std::atomic<uint32_t> mPosts{0};
        PostedRing<Processor::ParamDataPacket, kMessageInputCapacity> mMessageInputQueue{mPosts};
        PostedRing<Processor::ParameterPacket, kParamInputCapacity> mParamInputQueue{mPosts};
        // Message thread only: values behind a full param-input ring.
        std::deque<Processor::ParameterPacket> mParamBacklog;
        PostedRing<Processor::ParameterPacket, kParamInputCapacity> mMirrorInputQueue{mPosts};
        PostedRing<Processor::NorvaneMIDIPacket, kMidiInputCapacity> mMidiInputQueue{mPosts};
        Ring<OutputDataEntry, kMessageOutputCapacity> mMessageOutputQueue;
        Ring<Processor::ParameterPacket, kParamOutputCapacity> mParamOutputQueue;
        Ring<Processor::ParamDataPacket, kReleaseCapacity> mReleaseQueue;
        // Consumed data values the release ring had no room for; handed over
        // at the next block (audio thread only).
        PacketStore<Processor::ParamDataPacket, kReleaseCapacity> mPendingRelease;
        uint32_t mPendingReleaseCount = 0;
        // Audio thread: mPosts as it stood before the last block that found
        // every input ring empty. Another consumer (clearing the rings, or
        // delivering them while no block runs) leaves it behind, which only
        // costs the next block a look.
        uint32_t mDrainedPosts = 0;
        OutputArena mArena{kOutputArenaBytes};
        std::vector<FeedbackStream> mFeedbackStreams;
        std::atomic<bool> mOutputOverflow{false};
        uint8_t mSoundingNotes[128];
        // The channel each sounding note was sent on.
        uint8_t mSoundingChannels[128];
        // The sustain pedal of an engine that has none of its own: while it
        // is down, the slot's note-offs wait here (the channel + 1 of each
        // note sent, 0 for none) and go out when it rises.
        bool mPedalDown = false;
        uint8_t mHeldByPedal[128];
        // All sounds off: the slot's output fades to silence from the move's
        // offset and stays silent until its next note-on, whatever the
        // engine's voices still do (audio thread only).
        float mMuteGain = 1.0f;
        float mMuteTarget = 1.0f;
        int32_t mMuteAt = -1; // offsets in the block, -1 for none
        int32_t mUnmuteAt = -1;
    };

    struct QueueBlock {
        std::array<SlotQueues, kSlotCount> mSlots;
    };

    // A slot's keyboard settings, read once per block.
    struct KeyboardSplit {
        bool mOpen = false; // the slot takes MIDI at all
        bool mSlotButtonHeld = false;
        int32_t mLowNote = 0;
        int32_t mHighNote = 127;
        int32_t mMidiChannel = 0;
        int32_t mTranspose = 0;
        int32_t mOctave = 0;
    };

    // A move of a player's controller (pitch bend, pedals, wheels, pressure,
    // all notes or sounds off) that an instrument slot takes in this block,
    // applied among its MIDI events in the order of their offsets: as the
    // controller's MIDI message when no parameter of the engine stands for
    // it (mLinked), and by the slot's own note handling for the pedal of an
    // engine without one and for all notes or sounds off.
    struct ControllerMove {
        int32_t mOffset = 0;
        uint32_t mEntry = 0; // in the MIDI controller table (IParametersModifier)
        bool mLinked = false;
        float mValue = 0.0f;
    };
    static constexpr uint32_t kControllerMoveCapacity = 256;

    IProcessDataManagerOwner* Owner() const { return mOwner.load(std::memory_order_acquire); }
    void AddControllerMove(const ControllerMove& move) noexcept;
    // The block's moves up to the offset (all of them for INT32_MAX).
    void ApplyControllerMoves(Processor::ProcessData_V3& record, uint32_t slot, int32_t upToOffset,
                              const KeyboardSplit& split, IParametersModifier& modifier) noexcept;
    void AppendSlotMidi(Processor::ProcessData_V3& record, SlotQueues& q, uint8_t status, uint8_t data1, uint8_t data2,
                        int32_t offset) noexcept;
    // Note-offs for every note the slot sounds (and, for all sounds off, the
    // ones its pedal holds).
    void ReleaseSlotNotes(Processor::ProcessData_V3& record, SlotQueues& q, int32_t offset, bool heldToo) noexcept;
    KeyboardSplit ReadKeyboardSplit(uint32_t slot) noexcept;
    void RouteMidiToSlot(uint32_t slot, Processor::ProcessData_V3& record, const Processor::NorvaneMIDIPacket& packet,
                         bool useSlotChannel, const KeyboardSplit& split) noexcept;
    // The packet onto the slot's list; a full list keeps its releases (a
    // note-off takes a note-on's place) and refuses the rest.
    void AppendMidi(SlotQueues& q, Processor::ProcessData_V3& record, const Processor::NorvaneMIDIPacket& packet) noexcept;
    // The named descriptor of a global id, or null; never logs.
    const ParamDescriptor* FindDescriptor(const InstrumentParamDescProxy& proxy, uint32_t globalId) const noexcept;
    int32_t FindSlotOfParamList(const Processor::ProcessData_V3& record) const noexcept;
    // These two tell whether they pushed anything onto the slot's rings.
    bool HandOverConsumedData(const Processor::ProcessData_V3& record, SlotQueues& queues) noexcept;
    bool CollectOutputData(Processor::ProcessData_V3& record, uint32_t slot,
                           const InstrumentParamDescProxy* proxy) noexcept;
    void CollectOutputParameters(Processor::ProcessData_V3& record, uint32_t slot, PlugInsManager& manager,
                                 const InstrumentParamDescProxy* proxy) noexcept;
    void CopyFeedbackStreams(const Processor::ProcessData_V3& record, uint32_t slot) noexcept;
    void ApplySlotMute(Processor::ProcessData_V3& record, SlotQueues& q) noexcept;
    void ReportKeyboardNotes(const Processor::ProcessData_V3& record, uint32_t slot) noexcept;
    void TranslateParameterChanges(Steinberg::Vst::IParameterChanges& changes, Processor::ProcessData_V3& record,
                                   uint32_t slot, PlugInsManager& manager, const InstrumentParamDescProxy& proxy,
                                   IParametersModifier& modifier, bool& result) noexcept;
    // The targets a mappable drives at this value: those of this slot into the
    // record, those of the other slots (otherSlotsToo) onto their next block.
    void AddMappedTargets(Processor::ProcessData_V3& record, PlugInsManager& manager, IParamMappingMgr& mapping,
                          IParametersModifier& modifier, uint32_t mappable, float value, int32_t offset, uint32_t slot,
                          bool otherSlotsToo) noexcept;
    void TranslateEvents(Steinberg::Vst::IEventList& events, Processor::ProcessData_V3& record, uint32_t slot,
                         const KeyboardSplit& split, IParametersModifier* modifier) noexcept;
    void DrainSlot(uint32_t slot, IProcessDataManagerOwner& owner, bool setUp);
    void Tick();
    // Message thread, after a tick: slows down when nothing is left, or stays
    // at the full rate when a wake came meanwhile.
    void SlowDownWhenIdle();
    void WakerMain();
    static void FreePayload(const Processor::ParamDataPacket& packet);

    // Keeps JUCE's message machinery alive while any manager exists: the
    // first live instance starts it, the last one shuts it down.
    juce::ScopedJuceInitialiser_GUI mJuceInitialiser;
    std::atomic<bool> mSetUp{false};
    std::atomic<IProcessDataManagerOwner*> mOwner{nullptr};
    std::unique_ptr<QueueBlock> mQueues;
    std::vector<MappedValue> mMacroBaseValues;
    std::vector<MappedValue> mMacroTargets;
    std::vector<MappedValue> mMacroWork;
    std::vector<uint32_t> mMirrorIds;
    std::array<ControllerMove, kControllerMoveCapacity> mControllerMoves;
    uint32_t mControllerMoveCount = 0;
    uint32_t mControllerMovesApplied = 0;
    Processor::ParameterPacket mNoteReport[128];
    AudioThreadLog mAudioLog;
    std::atomic<bool> mTimerIdle{false};
    WakeSignal mWakerSignal;
    std::atomic<bool> mWakerStop{false};
    JuceNorvaneLib::LifeToken mLife;
    std::thread mWaker; // last: started once everything above exists
};

} // namespace Norvane::WrapperLib
