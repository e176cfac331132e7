#pragma once
// A small offline VST3 host on JUCE's own VST3 hosting: loads a bundle by
// path, instantiates its instrument, plays MIDI into it block by block and
// writes what it rendered into a WAV file. Message thread only, except
// RenderBlock, which may run on a separate audio thread.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostNote.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PvHost {

// A short phrase: a rising arpeggio of four notes, each 0.2 s long.
std::vector<Note> MakePhrase(double sampleRate);

class PluginHost {
  public:
    PluginHost();
    ~PluginHost();

    // The descriptions the bundle publishes; empty (with error) when none.
    std::vector<juce::PluginDescription> Scan(const std::string& bundlePath, juce::String& error);
    // Loads the first instrument of the bundle and prepares it.
    bool Load(const std::string& bundlePath, double sampleRate, int maxBlock, juce::String& error);
    juce::AudioPluginInstance* Instance() const { return mInstance.get(); }
    void Unload();

    // One block of frames at the given position of the phrase; output is
    // resized to the block. Safe on an audio thread.
    void RenderBlock(juce::AudioBuffer<float>& output, int64_t position, int frames, const std::vector<Note>& notes);
    // One block of frames with these MIDI messages at their offsets (notes,
    // controllers), as a host's MIDI track hands them over. Safe on an audio thread.
    void RenderMidi(juce::AudioBuffer<float>& output, int frames, const juce::MidiBuffer& midi);
    // Silence, block by block, with a few milliseconds for the plug-in's
    // worker threads after each block: what a preset asked of them (sample
    // loads, computed samples) is done before the first note. Not kept.
    void LeadIn(double seconds, int blockSize);
    // The whole phrase plus a tail, in blocks of blockSize frames.
    juce::AudioBuffer<float> Render(const std::vector<Note>& notes, int totalFrames, int blockSize);

    juce::MemoryBlock GetState();
    void SetState(const juce::MemoryBlock& state);
    // The component part of a state blob (the processor's own bytes).
    static juce::MemoryBlock ComponentState(const juce::MemoryBlock& state);
    static juce::MemoryBlock WithComponentState(const juce::MemoryBlock& state, const juce::MemoryBlock& component);

    // The component state with the instrument of slot 1 or 2 replaced: the
    // slot ids follow the preset id in the state's text archive, as a count
    // (2) and one identifier per slot, whose third field is the instrument
    // id. Empty when the state does not have that shape.
    static juce::MemoryBlock WithSlotInstrument(const juce::MemoryBlock& component, int instrumentId, int slot = 1);
    // Loads the instrument onto slot 1 (or 2) through the plug-in's state.
    bool ChooseInstrument(int instrumentId, int slot = 1);

    // What the plug-in holds: the name and pack of the controller's current
    // preset (from its state) and the instrument of each slot (from the
    // component's). Empty texts and -1 when the state does not say.
    std::string CurrentPresetName();
    std::string CurrentPresetPack();
    static std::pair<int, int> SlotInstruments(const juce::MemoryBlock& component);
    static juce::MemoryBlock ControllerState(const juce::MemoryBlock& state);
    static juce::MemoryBlock WithControllerState(const juce::MemoryBlock& state, const juce::MemoryBlock& controller);

    // The host parameter with this title ("Send 1 Type") or internal name
    // ("Send1_FXTYPE", ContentNames.h), or null.
    juce::AudioProcessorParameter* FindParameter(const juce::String& name) const;
    // The internal name of a host parameter; empty when unknown.
    std::string InternalName(const juce::AudioProcessorParameter& parameter) const;
    // Sets a host parameter by name to a normalised value, the way a host's
    // automation does; it reaches the processor with the next block.
    bool SetParameter(const juce::String& name, float normalised);

    // The plug-in's editor in a window of the host's own, the way a DAW shows
    // it; null when the plug-in has none. The window is placed at the given
    // screen position. Message thread; pump the message loop to let it paint.
    juce::AudioProcessorEditor* OpenEditor(int x = 40, int y = 40);
    void CloseEditor();
    juce::DocumentWindow* EditorWindow() const { return mEditorWindow.get(); }
    juce::AudioProcessorEditor* Editor() const;

    // 16 or 24 bits per sample, or 32 for the samples as floats.
    static bool WriteWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                         int bits = 24);
    static float Peak(const juce::AudioBuffer<float>& buffer);
    // The factory library of the bundle (the folders of its Contents/preset)
    // copied into presetsFolder, as an install lays it out, in place of what
    // was there; false, with the reason in error, when a folder cannot be made
    // or copied.
    static bool InstallFactoryLibrary(const std::string& bundlePath, const juce::File& presetsFolder,
                                      std::string& error);

  private:
    juce::AudioPluginFormatManager mFormats;
    std::unique_ptr<juce::DocumentWindow> mEditorWindow;
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    std::string mBundlePath;
    double mSampleRate = 44100.0;
    int mMaxBlock = 512;
};

} // namespace PvHost
