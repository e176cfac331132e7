#pragma once
// Turns the AAX MIDI packets of a block into what a VST3 plug-in expects:
// notes and polyphonic pressure as events, control changes, channel pressure
// and pitch bend as sample-accurate changes of the parameters the plug-in
// assigned to them, program changes as a step of the channel's program
// parameter. Values MIDI changes also reach the plug-in's editor on the GUI
// timer. Audio thread, except TimerWakeup (GUI thread).
#include "AAX.h"
#include "ParamRing.h"
#include "Vst3HostObjects.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstdint>

namespace Norvane::AAXShell {

constexpr int kMidiChannels = 16;
constexpr int kMidiTableSize = 130; // controllers 0-127, 128 channel pressure, 129 pitch bend
constexpr int kChannelPressureEntry = 128;
constexpr int kPitchBendEntry = 129;

// The loader's view of the plug-in's MIDI assignments.
struct MidiMapping {
    // One table per channel, or null when the plug-in assigns no controllers.
    const int32_t (*mControllers)[kMidiTableSize] = nullptr;
    // Program parameter per channel (-1: none) and its step count.
    const int32_t* mProgramParam = nullptr;
    const int32_t* mProgramSteps = nullptr;
    // Where program changes go on their way to the processor (this same block).
    ParamRing* mProgramRing = nullptr;
};

class CHandleMidi {
  public:
    static constexpr size_t kGuiRingSlots = 129;

    CHandleMidi() : mGuiRing(kGuiRingSlots) {}

    void PushInputMidiEvents(AAX_IMIDINode* midiNode, Steinberg::Vst::IEventList* eventList,
                             Vst3Host::ParameterChanges* parameterChanges, const MidiMapping& mapping);
    // Passes the values queued for the editor to the controller, one per
    // parameter (the latest), in ascending id order.
    void TimerWakeup(Steinberg::Vst::IEditController* controller);

    SpscRing<ParamRingEntry>& GetGuiRing() { return mGuiRing; }

  private:
    void AddChange(uint32_t id, double value, int32_t offset, Vst3Host::ParameterChanges* changes);

    SpscRing<ParamRingEntry> mGuiRing;
};

} // namespace Norvane::AAXShell
