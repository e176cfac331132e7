// Nothing under the mixer's Process allocates or waits on a lock: busy blocks
// with parameter changes of every kind, MIDI, controller values, engine output
// and the audio thread's own error records.
#include "BridgeTestSupport.h"
#include "RealTimeGuard.h"

#include <vector>

using namespace BridgeTests;

namespace {

// Fills the host block with 100 parameter changes and 100 events of every kind.
void FillBusyBlock(BridgeRig& rig, int block)
{
    static const uint8_t cc[] = {0xB0, 7, 100};
    static const uint8_t program[] = {0xC0, 3};
    HostBlock& host = rig.Host();
    for (int i = 0; i < 100; ++i) {
        const double value = ((block * 100 + i) % 97) / 97.0;
        switch (i % 8) {
        case 0:
            host.mChanges.Add(VstId(0, kMixGain), i % 64, value);
            break;
        case 1:
            host.mChanges.Add(VstId(0, kMixMode), i % 64, value);
            break;
        case 2:
            host.mChanges.Add(VstId(1, kSlotGain), i % 64, value);
            break;
        case 3:
            host.mChanges.Add(VstId(2, kSlotMode), i % 64, value);
            break;
        case 4:
            host.mChanges.Add(VstId(0, kSharedGain), i % 64, value);
            break;
        case 5:
            host.mChanges.Add(VstId(0, kMacro), i % 64, value);
            break;
        case 6:
            host.mChanges.Add(kFirstMidiHelper + 7, i % 64, value);
            break;
        default:
            host.mChanges.Add(VstId(1, 777), i % 64, value);
            break; // unknown: an error record
        }
        const auto note = static_cast<int16_t>(36 + (block * 7 + i) % 60);
        switch (i % 5) {
        case 0:
            host.mEvents.Add(EventList::NoteOn(note, 0.8f, i % 64));
            break;
        case 1:
            host.mEvents.Add(EventList::NoteOff(note, 0.0f, i % 64));
            break;
        case 2:
            host.mEvents.Add(EventList::PolyPressure(note, 0.4f, i % 64));
            break;
        case 3:
            host.mEvents.Add(EventList::Data(cc, 3, i % 64));
            break;
        default:
            host.mEvents.Add(EventList::Data(program, 2, i % 64));
            break;
        }
    }
    // The player's controllers: pitch bend (slot 1's engine takes it as its
    // parameter), the pedal holding and letting go, all notes and all sounds off.
    static const char* const controllers[] = {"VST3_PitchBend", "VST3_CtrlSustainOnOff",
                                              "OnlySlot2_VST3_CtrlAllNotesOff", "VST3_CtrlAllSoundsOff"};
    for (int i = 0; i < 4; ++i)
        host.mChanges.Add(static_cast<uint32_t>(rig.Id(0, controllers[i])), 16 * i + block % 16, (block + i) % 2);
}

} // namespace

TEST(BridgeRealTime, ProcessNeitherAllocatesNorLocks)
{
    {
        // The guard sees this thread's allocations.
        void* (*volatile allocate)(size_t) = &malloc;
        Norvane::Test::RealTimeGuard guard;
        void* p = allocate(32);
        EXPECT_EQ(guard.Allocations(), 1);
        free(p);
    }
    LogCapture log; // every bridge category open: records are made, never formatted on the way
    BridgeRig rig;
    ASSERT_TRUE(rig.Ok());
    Owner& owner = rig.Parameters();
    owner.mMirrors[VstId(0, kSharedGain)] = {VstId(1, kSlotGain), VstId(2, kSlotGain)};
    owner.mMapping.mTargets[VstId(0, kMacro)] = {{VstId(0, kMixGain), 0.5f}};
    owner.mMidi.mSelected[7] = {true, static_cast<int32_t>(VstId(2, kSlotGain)), 0, 0, 127, 0};
    owner.mMidiControllerIds[1][0] = static_cast<int32_t>(VstId(1, kSlotGain));
    rig.SetTranspose(1, 7);
    rig.SetKeyboardSetting("Slot2_LowNote", 60);

    const uint32_t blob = static_cast<uint32_t>(rig.Id(1, "Blob"));
    const uint8_t bytes[TP::kBlobSize] = {1};
    const float down = 1.0f;
    for (int block = 0; block < 40; ++block) {
        // The controller's values arrive between blocks, on the message side.
        rig.Data().PushParamDataFromProcessorNotify(blob, bytes, sizeof(bytes), rig.Manager());
        rig.Data().PushParamDataFromProcessorNotify(VstId(1, kSlotMode), &down, sizeof(down), rig.Manager());
        rig.Data().PushParamDataFromProcessorNotify(rig.KeyboardNote(0, 40 + block), &down, 4, rig.Manager());
        FillBusyBlock(rig, block);
        Vst::ProcessData& data = rig.Host().Prepare(block % 2 ? 256 : 333);
        long allocations = 0;
        long locks = 0;
        long throws = 0;
        {
            Norvane::Test::RealTimeGuard guard;
            ASSERT_TRUE(rig.Mixer().Process(data));
            allocations = guard.Allocations();
            locks = guard.Locks();
            throws = guard.Throws();
        }
        EXPECT_EQ(allocations, 0) << "block " << block;
        EXPECT_EQ(locks, 0) << "block " << block;
        EXPECT_EQ(throws, 0) << "block " << block;
        rig.Host().ClearInput();
        if (block % 4 == 3)
            rig.Data().timerCallback();
    }
    rig.Data().timerCallback();
    EXPECT_TRUE(log.Has("error paramid unknown"));
    EXPECT_FALSE(rig.Peer().mReceived.empty());
}
