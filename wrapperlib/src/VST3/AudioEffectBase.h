/*
 * Declares the layer between the SDK's component and a concrete audio processor. A derived class
 * adds its buses, the host then queries or rearranges them and passes a processing set-up, and the
 * derived class reads that set-up back when it processes. Latency, tail and the processing switch
 * have neutral defaults meant for overriding where a processor needs more.
 */
#pragma once
// A VST3 audio processor component base: the SDK's Component with the audio
// processor interface, bus helpers and the stored processing set-up. The
// packaged SDK subset has the component but not this layer.
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/vst/vstbus.h>
#include <public.sdk/source/vst/vstcomponent.h>

namespace Norvane::WrapperLib {

class AudioEffectBase : public Steinberg::Vst::Component, public Steinberg::Vst::IAudioProcessor {
  public:
    AudioEffectBase();

    // The bus belongs to the component's list; the pointer returned here is for further set-up and
    // stays valid while the bus is in that list.
    Steinberg::Vst::AudioBus* addAudioInput(const Steinberg::tchar* name, Steinberg::Vst::SpeakerArrangement arr,
                                            Steinberg::Vst::BusType type = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::AudioBus* addAudioOutput(const Steinberg::tchar* name, Steinberg::Vst::SpeakerArrangement arr,
                                             Steinberg::Vst::BusType type = Steinberg::Vst::kMain,
                                             Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::EventBus* addEventInput(const Steinberg::tchar* name, Steinberg::int32 channels = 16,
                                            Steinberg::Vst::BusType type = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    // Gives null for an index outside the list, so callers test the result instead of the count.
    Steinberg::Vst::AudioBus* getAudioInput(Steinberg::int32 index);
    Steinberg::Vst::AudioBus* getAudioOutput(Steinberg::int32 index);
    // Empties the four bus lists.
    void RemoveAllBuses();
    // Refers to the live member: a later setupProcessing changes what an already held reference
    // shows.
    const Steinberg::Vst::ProcessSetup& GetProcessSetup() const { return processSetup; }

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    // 32-bit samples only.
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    // Zero tells the host that it has no delay to compensate.
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    // Keeps the set-up when its sample size is supported.
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // Accepts both start and stop without recording the state.
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override { return Steinberg::kResultOk; }
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }

    // Two bases bring in the SDK's root interface, so these macros settle on one reference count,
    // that of Component, and add IAudioProcessor to the interfaces a host can query.
    OBJ_METHODS(AudioEffectBase, Steinberg::Vst::Component)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IAudioProcessor)
    END_DEFINE_INTERFACES(Steinberg::Vst::Component)
    REFCOUNT_METHODS(Steinberg::Vst::Component)

  protected:
    // Holds 44100 Hz, 1024 samples per block, realtime mode and 32-bit samples until the host
    // sends its own set-up.
    Steinberg::Vst::ProcessSetup processSetup;
};

} // namespace Norvane::WrapperLib
