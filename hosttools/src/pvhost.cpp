// pvhost: loads a VST3 bundle through JUCE's VST3 hosting, plays a short MIDI
// phrase into it offline and writes the result into a WAV file.
//   pvhost <bundle.vst3> [--rate R] [--block N] [--seconds S] [--out file.wav]
//          [--instrument id] [--save-state file] [--load-state file]
//          [--lead-in S] [--hold-until file] [--bits 16|24|32] [--usage on]
// The plug-in plays the state it starts in (its initial preset); a test can
// put an instrument (product id) onto slot 1 first with --instrument. The
// phrase starts in the first block, as a DAW's export of a new project does;
// --lead-in renders that many seconds of silence first (not written).
// --hold-until keeps the instance loaded after the render, as a host left
// open does, until the file exists (at most two minutes): a test can wait for
// the plug-in's background work and then let it unload. --bits 32 writes the
// samples as floats, for comparing renders bit for bit (24 by default).
// --usage on prints, last, the bytes the process read (through any call, the
// page cache's included) and its peak memory: the work a start did, which
// tests compare between data roots.
#include "PluginHost.h"

#include <sys/resource.h>

#include <fstream>
#include <iostream>

namespace {

int Usage()
{
    std::cerr << "usage: pvhost <bundle.vst3> [--rate R] [--block N] [--seconds S] [--out file.wav]"
                 " [--instrument id] [--save-state file] [--load-state file] [--lead-in S]"
                 " [--hold-until file] [--bits 16|24|32] [--usage on]\n";
    return 2;
}

// "rchar" of /proc/self/io: every byte the process's reads returned.
unsigned long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    juce::ScopedJuceInitialiser_GUI juce;
    std::string bundle = argv[1];
    double rate = 44100.0;
    int block = 256;
    double seconds = 1.2;
    double leadIn = 0.0;
    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("pvhost_render.wav");
    juce::String saveState, loadState, holdUntil;
    int instrument = 0;
    int bits = 24;
    bool usage = false;
    for (int i = 2; i < argc; ++i) {
        const juce::String arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const juce::String value = argv[++i];
        if (arg == "--rate")
            rate = value.getDoubleValue();
        else if (arg == "--block")
            block = value.getIntValue();
        else if (arg == "--seconds")
            seconds = value.getDoubleValue();
        else if (arg == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (arg == "--instrument")
            instrument = value.getIntValue();
        else if (arg == "--save-state")
            saveState = value;
        else if (arg == "--load-state")
            loadState = value;
        else if (arg == "--lead-in")
            leadIn = value.getDoubleValue();
        else if (arg == "--hold-until")
            holdUntil = value;
        else if (arg == "--bits")
            bits = value.getIntValue();
        else if (arg == "--usage")
            usage = value == "on";
        else
            return Usage();
    }
    if (rate < 8000.0 || rate > 384000.0 || block < 1 || block > 4096 || seconds <= 0.0 || seconds > 600.0 ||
        leadIn < 0.0 || leadIn > 60.0 || (bits != 16 && bits != 24 && bits != 32))
        return Usage();

    PvHost::PluginHost host;
    juce::String error;
    if (!host.Load(bundle, rate, block, error)) {
        std::cerr << "pvhost: cannot load " << bundle << ": " << error << "\n";
        return 1;
    }
    auto* instance = host.Instance();
    std::cout << "pvhost: loaded \"" << instance->getName() << "\" (" << instance->getTotalNumOutputChannels()
              << " outputs)\n";
    if (loadState.isNotEmpty()) {
        juce::MemoryBlock state;
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(loadState).loadFileAsData(state)) {
            std::cerr << "pvhost: cannot read state " << loadState << "\n";
            return 1;
        }
        host.SetState(state);
    } else if (instrument > 0 && !host.ChooseInstrument(instrument)) {
        std::cerr << "pvhost: cannot choose instrument " << instrument << "\n";
        return 1;
    }
    if (leadIn > 0.0)
        host.LeadIn(leadIn, block);
    const auto notes = PvHost::MakePhrase(rate);
    const auto rendered = host.Render(notes, static_cast<int>(rate * seconds), block);
    if (!PvHost::PluginHost::WriteWav(out, rendered, rate, bits)) {
        std::cerr << "pvhost: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    if (saveState.isNotEmpty()) {
        const juce::MemoryBlock state = host.GetState();
        const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(state);
        juce::File(juce::File::getCurrentWorkingDirectory().getChildFile(saveState).getFullPathName() + ".component")
            .replaceWithData(component.getData(), component.getSize());
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(saveState).replaceWithData(state.getData(),
                                                                                              state.getSize())) {
            std::cerr << "pvhost: cannot write state " << saveState << "\n";
            return 1;
        }
    }
    if (holdUntil.isNotEmpty()) {
        const juce::File release = juce::File::getCurrentWorkingDirectory().getChildFile(holdUntil);
        const juce::uint32 limit = juce::Time::getMillisecondCounter() + 120000;
        while (!release.exists() && juce::Time::getMillisecondCounter() < limit)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        if (!release.exists())
            std::cerr << "pvhost: " << release.getFullPathName() << " did not appear within two minutes\n";
    }
    const auto slots = PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(host.GetState()));
    std::cout << "pvhost: played preset \"" << host.CurrentPresetName() << "\" (pack \"" << host.CurrentPresetPack()
              << "\"), instrument " << slots.first << " on slot 1 and " << slots.second << " on slot 2; notes";
    for (const PvHost::Note& note : notes)
        std::cout << " " << note.mPitch;
    std::cout << " at velocity " << static_cast<int>(notes.front().mVelocity * 127.0f + 0.5f) << "\n";
    host.Unload();
    std::cout << "pvhost: peak " << PvHost::PluginHost::Peak(rendered) << "\n";
    std::cout << "pvhost: wrote " << out.getFullPathName() << "\n";
    if (usage) {
        struct rusage used {};
        ::getrusage(RUSAGE_SELF, &used);
        std::cout << "pvhost: read " << BytesRead() << " bytes, peak memory " << used.ru_maxrss << " KB\n";
    }
    return 0;
}
