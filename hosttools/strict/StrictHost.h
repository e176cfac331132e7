#pragma once
// A VST3 host on the SDK's interfaces alone that holds a plug-in to the
// threading rules DAWs hold it to:
// - one process lock, held around every process call and taken by the
//   component handler's restartComponent, performEdit, beginEdit and endEdit
//   and by the connection objects' notify (a DAW reconfigures its graph
//   there);
// - its audio thread processes at the pace of the sample rate and, holding
//   the process lock, asks the controller plainParamToNormalized and
//   getParamNormalized, as a DAW does for automation;
// - the controller and the processor talk through connection objects of the
//   host that refuse a message sent on any thread but the one that made them
//   (the host's UI thread);
// - the host's UI thread offers its run loop to the plug-in (on the host
//   context when asked, always on an editor's plug frame) and polls the
//   controller's values;
// - a watchdog reports a call into the plug-in that does not return within
//   its limit (2 s; 30 s for building the parts, restoring a state and
//   opening or closing the editor) and ends the process (a deadlock would
//   hang it);
// - every call the plug-in makes into the host or through a connection object
//   is recorded with its thread; one off the UI thread, on the audio thread
//   or made while the plug-in's own thread guard is held is a violation. The
//   guard is tested from a probe thread, which calls an entry point of the
//   plug-in that takes it (getLatencySamples) while the host call waits.
// Construct, load, pump and read on one thread: it becomes the UI thread.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PvStrict {

struct Options {
    // The host context offers its UI run loop (IRunLoop).
    bool mRunLoop = true;
    // The audio thread asks the controller for values while it processes.
    bool mAudioQueries = true;
    // Each host call waits for a probe of the plug-in's guard.
    bool mProbeGuard = true;
    double mSampleRate = 48000.0;
    int mBlockSize = 256;
    int mWatchdogMs = 2000;
    // The audio thread renders offline, as an export does: processMode
    // kOffline, each block as soon as the last one returned, up to the limit
    // the host sets (SetRenderLimit).
    bool mOffline = false;

    // Behaviours of hosts less kind than the SDK's hosting classes:
    // MIDI goes only to an event input bus that declares channels (the host
    // counts an instrument's MIDI inputs by them); with none, the notes are
    // dropped.
    bool mMidiOnlyToBusesWithChannels = false;
    // A project keeps the processor's state alone: GetState gives the
    // controller's part empty (its getState is never called), and SetState
    // hands one stream to the component's setState and then, where that left
    // it (at its end), to the controller's setComponentState; the
    // controller's setState is never called.
    bool mProcessorStateOnly = false;
    // The host reads the program lists' names (IUnitInfo) once the plug-in is
    // loaded and again on its UI thread whenever the plug-in says a list
    // changed (IUnitHandler::notifyProgramListChange), as a program menu shows them.
    bool mReadProgramNames = false;
};

// A call the plug-in made into the host or through a connection object.
struct HostCallRecord {
    std::string mWhat;
    bool mOnUiThread = false;
    bool mOnAudioThread = false;
    // The probe found the plug-in's guard held during the call.
    bool mGuardHeld = false;
};

class StrictHost {
  public:
    explicit StrictHost(Options options = {});
    ~StrictHost();
    StrictHost(const StrictHost&) = delete;
    StrictHost& operator=(const StrictHost&) = delete;

    // Loads the bundle's first instrument, connects its parts through the
    // host's connection objects, initialises them and starts the audio thread.
    bool Load(const std::string& bundlePath, std::string& error);
    void Unload();
    bool IsLoaded() const;

    // The UI thread's turn: the run loop's timers and file descriptors, the
    // output parameter changes handed to the controller, the poll of the
    // controller's values; for the given time.
    void Pump(int milliseconds);
    // Pumps until the condition holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds);

    // A host parameter by title; -1 when none.
    int64_t FindParameter(const std::string& title) const;
    // The host's automation: the controller and the processor's next block.
    bool SetParameter(uint32_t id, double normalised);
    // A note into the processor's next block.
    void QueueNote(int pitch, float velocity, bool on);
    // A MIDI program change into the processor's next block, as the VST3
    // program-change controller event.
    void QueueProgramChange(int program);
    // A parameter change that reaches the processor's next block alone, as a
    // DAW's MIDI input mapped through the plug-in's MIDI mapping does.
    void QueueProcessorParameter(uint32_t id, double normalised);
    // The same at a frame of the render (counted from its first block): in
    // the block that holds the frame, at its offset there; a frame already
    // rendered goes into the next block at offset 0.
    void ScheduleNote(int64_t frame, int pitch, float velocity, bool on);
    void ScheduleProgramChange(int64_t frame, int program);
    void ScheduleProcessorParameter(int64_t frame, uint32_t id, double normalised);
    // A MIDI controller (0-127, 128 channel pressure, 129 pitch bend) moved
    // on a channel, as Ardour and Qtractor send one: the controller's MIDI
    // mapping is asked on this (the UI) thread which parameter stands for it,
    // and the move reaches the processor's next block alone, as a change of
    // that parameter at the sample offset; the controller is not told. The
    // parameter, or -1 when the mapping names none (nothing is sent then).
    int64_t QueueMidiController(int channel, int controller, double normalised, int sampleOffset = 0);
    // Offline: the audio thread renders until it has processed this many
    // blocks in all, then waits for a higher limit.
    void SetRenderLimit(int64_t blocks);
    // The left channel of every block from now on, until TakeRecording
    // (which returns it and goes on recording).
    void StartRecording();
    std::vector<float> TakeRecording();
    // The largest sample since the last call.
    float TakePeak();
    // Blocks the audio thread processed.
    int64_t BlockCount() const;

    // The plug-in's state, component and controller parts, as a DAW saves it
    // (with mProcessorStateOnly, the component's part alone).
    bool GetState(std::string& component, std::string& controller);
    bool SetState(const std::string& component, const std::string& controller);
    // The controller's own state, read for a test's look whatever the host keeps.
    bool GetControllerState(std::string& controller);

    // The event input bus the host feeds MIDI to; -1 when it feeds none.
    int MidiBus() const;
    // With mReadProgramNames: the first program list's names as the host last
    // read them, and how many times it read them.
    std::vector<std::string> ProgramNames() const;
    int ProgramNameReads() const;

    // The editor in a top-level X window of the host's own at the screen
    // position; false when the plug-in has none or no X server.
    bool OpenEditor(int x, int y);
    void CloseEditor();
    bool IsEditorOpen() const;
    unsigned long EditorWindow() const;

    Steinberg::Vst::IComponent* Component() const;
    Steinberg::Vst::IEditController* Controller() const;
    Steinberg::Vst::IAudioProcessor* Processor() const;

    // Everything the plug-in called in the host, and the broken rules among them.
    std::vector<HostCallRecord> Calls() const;
    std::vector<std::string> Violations() const;
    // Calls of one name ("restartComponent", "performEdit", "notify C->P", ...).
    int CountCalls(const std::string& what) const;
    // Calls recorded so far.
    size_t CallCount() const;
    void ClearCalls();

    struct Impl;

  private:
    std::unique_ptr<Impl> mImpl;
};

} // namespace PvStrict
