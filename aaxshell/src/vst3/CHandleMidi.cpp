/*
 * Sorts each MIDI packet of a block by its status byte and carries it to the plug-in by one of two
 * routes. Notes and polyphonic pressure become entries in the event list; the other handled
 * messages are looked up in the MidiMapping tables and become parameter values. Those values go to
 * the processor and, in parallel, into mGuiRing. TimerWakeup later drains that ring on the GUI
 * side, so the audio thread never calls the controller itself.
 */
#include "vst3/CHandleMidi.h"

#include "CLog.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <map>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Norvane::AAXShell {

namespace {

// Log records on the audio thread are filtered first: a category below its
// threshold costs a lock-free look-up and formats nothing.
constexpr const char* kMidi = "midi";

// Fills the fields common to every event and zeroes the rest. The caller must then fill the union
// member that belongs to the given type. The packet's timestamp serves as the sample offset within
// the block.
Event MakeEvent(const AAX_CMidiPacket& packet, uint16 type)
{
    Event e{};
    e.busIndex = 0;
    e.sampleOffset = static_cast<int32>(packet.mTimestamp);
    e.ppqPosition = 0;
    e.flags = packet.mIsImmediate ? Event::kIsLive : 0;
    e.type = type;
    return e;
}

} // namespace

// Sends one value both ways: to the processor at its sample offset, if there is a change list, and
// to the editor's ring. The ring entry carries offset 0 because TimerWakeup reads only id and
// value.
void CHandleMidi::AddChange(uint32_t id, double value, int32_t offset, Vst3Host::ParameterChanges* changes)
{
    if (changes)
        changes->Add(static_cast<ParamID>(id), offset, value);
    mGuiRing.Push({id, value, 0});
}

// Missing pieces are tolerated one by one: without an event list notes are dropped, and without a
// table the messages that need it are. In the tables -1 marks a message the plug-in has not
// assigned.
void CHandleMidi::PushInputMidiEvents(AAX_IMIDINode* midiNode, IEventList* eventList,
                                      Vst3Host::ParameterChanges* parameterChanges, const MidiMapping& mapping)
{
    if (!midiNode)
        return;
    const AAX_CMidiStream* stream = midiNode->GetNodeBuffer();
    if (!stream || !stream->mBuffer || stream->mBufferSize == 0)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        const uint8_t status = packet.mData[0];
        // The low half of the status byte is the channel and the high half the message: 0x93 is a
        // note-on (0x90) for channel index 3.
        const int16 channel = static_cast<int16>(status & 0x0F);
        const uint8_t kind = status & 0xF0;
        const uint8_t data1 = packet.mData[1];
        const uint8_t data2 = packet.mData[2];
        const int32_t offset = static_cast<int32_t>(packet.mTimestamp);
        switch (kind) {
        case 0x80: {
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kNoteOff - pitch:", int(data1));
            if (!eventList)
                break;
            Event e = MakeEvent(packet, Event::kNoteOffEvent);
            e.noteOff.channel = channel;
            e.noteOff.pitch = static_cast<int16>(data1);
            e.noteOff.velocity = static_cast<float>(data2) * (1.0f / 127.0f);
            // An id of -1 says the host tracks no note ids, so the plug-in pairs note-off with
            // note-on by channel and pitch.
            e.noteOff.noteId = -1;
            e.noteOff.tuning = 0.f;
            eventList->addEvent(e);
            break;
        }
        case 0x90: {
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kNoteOn - pitch:", int(data1));
            if (!eventList)
                break;
            // Velocity 0 stays a note-on: the plug-in decides what it means.
            Event e = MakeEvent(packet, Event::kNoteOnEvent);
            e.noteOn.channel = channel;
            e.noteOn.pitch = static_cast<int16>(data1);
            e.noteOn.tuning = 0.f;
            e.noteOn.velocity = static_cast<float>(data2) * (1.0f / 127.0f);
            e.noteOn.length = 0;
            e.noteOn.noteId = -1;
            eventList->addEvent(e);
            break;
        }
        case 0xA0: {
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kPolyPressure");
            if (!eventList)
                break;
            Event e = MakeEvent(packet, Event::kPolyPressureEvent);
            e.polyPressure.channel = channel;
            e.polyPressure.pitch = static_cast<int16>(data1 & 0x7F);
            e.polyPressure.pressure = static_cast<float>(data2 & 0x7F) * (1.0f / 127.0f);
            e.polyPressure.noteId = -1;
            eventList->addEvent(e);
            break;
        }
        case 0xB0: {
            if (!mapping.mControllers) {
                NV_LOG(kMidi, kLogError, "CHandleMidi::PushInputMidiEvents Input Controller Event - channel empty");
                break;
            }
            // Table entries 128 and 129 belong to channel pressure and pitch bend. A stray data
            // byte of 129 would otherwise be taken for pitch bend, and a higher one would read
            // past the row.
            if (data1 > 127)
                break;
            const int32_t id = mapping.mControllers[channel][data1];
            if (id == -1) {
                NV_LOG(kMidi, kLogWarning, "CHandleMidi::PushInputMidiEvents Param not define");
                break;
            }
            const double value = static_cast<double>(data2) * (1.0 / 127.0);
            // The index is used only in the debug record below and stays -1 when there is no
            // change list; Add is what stores the point.
            int32 queueIndex = -1;
            if (parameterChanges) {
                parameterChanges->addParameterData(static_cast<ParamID>(id), queueIndex);
                parameterChanges->Add(static_cast<ParamID>(id), offset, value);
            }
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kController AddPoint index ", queueIndex,
                   " - value ", value, " timestamp ", offset);
            mGuiRing.Push({static_cast<uint32_t>(id), value, 0});
            break;
        }
        case 0xD0: {
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kAfterTouchStatus");
            if (!mapping.mControllers)
                break;
            // Channel pressure has a single data byte, so the value comes from data1 and not
            // data2.
            const int32_t id = mapping.mControllers[channel][kChannelPressureEntry];
            if (id != -1)
                AddChange(static_cast<uint32_t>(id), static_cast<double>(data1 & 0x7F) * (1.0 / 127.0), offset,
                          parameterChanges);
            break;
        }
        case 0xE0: {
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kPitchBendStatus");
            if (!mapping.mControllers)
                break;
            // The two 7-bit halves form a 14-bit number, high half in data2, scaled by its maximum
            // 16383. The centre position, data2 64 and data1 0, gives 8192 / 16383, about 0.50002;
            // both at 127 give exactly 1.
            const int32_t id = mapping.mControllers[channel][kPitchBendEntry];
            if (id != -1)
                AddChange(static_cast<uint32_t>(id),
                          static_cast<double>((data2 & 0x7F) * 128 + (data1 & 0x7F)) / 16383.0, offset,
                          parameterChanges);
            break;
        }
        case 0xC0: {
            NV_LOG(kMidi, kLogDebug, "CHandleMidi::PushInputMidiEvents kProgramChangeStatus");
            if (!mapping.mProgramParam || !mapping.mProgramSteps)
                break;
            const int32_t id = mapping.mProgramParam[channel];
            const int32_t steps = mapping.mProgramSteps[channel];
            const int32_t program = data1;
            // Programs beyond the parameter's step count are dropped, which keeps the value within
            // 0 to 1; a count below 1 is refused before it can be the divisor. Program 32 with 127
            // steps gives about 0.252.
            if (id == -1 || steps < 1 || steps < program)
                break;
            const double value = static_cast<double>(program) / static_cast<double>(steps);
            // Unlike the controllers, a program change reaches the processor through its own ring
            // and not the change list, so the sample offset travels with the entry.
            if (mapping.mProgramRing)
                mapping.mProgramRing->Push({static_cast<uint32_t>(id), value, offset});
            mGuiRing.Push({static_cast<uint32_t>(id), value, 0});
            break;
        }
        default:
            break; // system messages
        }
    }
}

// Empties the ring before testing the controller, so old values do not pile up while there is
// none. Queued as (7, 0.2), (7, 0.6), (3, 1.0), the controller receives 3 with 1.0 and then 7 with
// 0.6. CFakeHostVST3 holds the main-thread token around this call.
void CHandleMidi::TimerWakeup(IEditController* controller)
{
    std::map<uint32_t, double> latest;
    ParamRingEntry entry;
    while (mGuiRing.Pop(entry))
        latest[entry.mId] = entry.mValue;
    if (!controller)
        return;
    for (const auto& [id, value] : latest)
        controller->setParamNormalized(static_cast<ParamID>(id), value);
}

} // namespace Norvane::AAXShell
