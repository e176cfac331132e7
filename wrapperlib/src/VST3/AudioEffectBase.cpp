/*
 * Keeps the bus lists and the processing set-up that a VST3 host negotiates with an audio
 * processor. Buses are appended by the add helpers and found again by index, and the arrangement
 * calls reach them through those same lookups. A set-up from the host replaces the stored one once
 * its sample size has been accepted; until then the constructor's values stand.
 */
#include "VST3/AudioEffectBase.h"

#include <pluginterfaces/vst/vstspeaker.h>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

AudioEffectBase::AudioEffectBase()
{
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.processMode = kRealtime;
    processSetup.sampleRate = 44100.0;
    processSetup.symbolicSampleSize = kSample32;
}

AudioBus* AudioEffectBase::addAudioInput(const tchar* name, SpeakerArrangement arr, BusType type, int32 flags)
{
    auto* bus = new AudioBus(name, type, flags, arr);
    // Passing false hands the reference made by new to the list without adding another. The
    // returned pointer is therefore borrowed and must not be released by the caller; the two
    // helpers below work the same way.
    audioInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffectBase::addAudioOutput(const tchar* name, SpeakerArrangement arr, BusType type, int32 flags)
{
    auto* bus = new AudioBus(name, type, flags, arr);
    audioOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* AudioEffectBase::addEventInput(const tchar* name, int32 channels, BusType type, int32 flags)
{
    auto* bus = new EventBus(name, type, flags, channels);
    eventInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffectBase::getAudioInput(int32 index)
{
    // The range test runs before at(), which would throw on a bad index. FCast also gives null if
    // the entry is not an audio bus.
    return index >= 0 && index < static_cast<int32>(audioInputs.size()) ? FCast<AudioBus>(audioInputs.at(index).get())
                                                                        : nullptr;
}

AudioBus* AudioEffectBase::getAudioOutput(int32 index)
{
    return index >= 0 && index < static_cast<int32>(audioOutputs.size()) ? FCast<AudioBus>(audioOutputs.at(index).get())
                                                                         : nullptr;
}

void AudioEffectBase::RemoveAllBuses()
{
    removeAllBusses();
}

tresult PLUGIN_API AudioEffectBase::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                       SpeakerArrangement* outputs, int32 numOuts)
{
    // Both counts are checked before the first bus is touched, so a refused call changes nothing.
    // Fewer arrangements than buses are accepted: with two inputs and numIns of 1, the second
    // input keeps its arrangement.
    if (numIns < 0 || numOuts < 0 || numIns > static_cast<int32>(audioInputs.size()) ||
        numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (AudioBus* bus = getAudioInput(i))
            bus->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        if (AudioBus* bus = getAudioOutput(i))
            bus->setArrangement(outputs[i]);
    return kResultOk;
}

tresult PLUGIN_API AudioEffectBase::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    AudioBus* bus = dir == kInput ? getAudioInput(index) : getAudioOutput(index);
    if (!bus)
        return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultOk;
}

tresult PLUGIN_API AudioEffectBase::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffectBase::setupProcessing(ProcessSetup& setup)
{
    // The call is virtual, so a derived class that accepts more sample sizes widens this check
    // too.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

} // namespace Norvane::WrapperLib
