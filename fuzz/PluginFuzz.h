#pragma once
// The plug-in's two components as a host holds them: a processor and an edit
// controller of the product, initialised from a copy of the bundle and
// connected to each other, made once per fuzzing process.
#include "FuzzSupport.h"
#include "VST3/BaseController.h"
#include "VST3/BaseProcessor.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::Fuzz {

struct Plugin {
    // The SDK's host application is not reference counted.
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<WrapperLib::BaseProcessor> mProcessor;
    Steinberg::IPtr<WrapperLib::BaseController> mController;

    // Never destroyed: the components live until the process ends, as in a
    // host that is killed.
    static Plugin& Get()
    {
        static Plugin* const plugin = new Plugin();
        return *plugin;
    }

    // One block of audio, as the host renders after a change.
    void Render(int32_t frames = 256)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* channels[2] = {left.data(), right.data()};
        Steinberg::Vst::AudioBusBuffers out;
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        Steinberg::Vst::ProcessData data;
        data.numOutputs = 1;
        data.outputs = &out;
        data.numSamples = frames;
        Steinberg::Vst::ProcessContext context{};
        context.sampleRate = 44100.0;
        context.tempo = 120.0;
        data.processContext = &context;
        mProcessor->process(data);
    }

    template <typename Component> static std::string StateOf(Component& component)
    {
        Steinberg::MemoryStream stream;
        if (component.getState(&stream) != Steinberg::kResultOk)
            std::abort();
        return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
    }

  private:
    Plugin()
    {
        Prepare();
        LinkBundle(PV_BUNDLE_BINARY_DIR);
        KeepLibrariesMapped(PV_BUNDLE_BINARY_DIR, "polyvault2_vst3.so");
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        mProcessor = Steinberg::owned(new WrapperLib::BaseProcessor());
        mController = Steinberg::owned(new WrapperLib::BaseController());
        if (mProcessor->initialize(mHost.get()) != Steinberg::kResultOk ||
            mController->initialize(mHost.get()) != Steinberg::kResultOk)
            std::abort();
        mProcessor->connect(mController);
        mController->connect(mProcessor);
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 44100.0};
        mProcessor->setupProcessing(setup);
        mProcessor->setActive(true);
        mProcessor->setProcessing(true);
    }
};

} // namespace Norvane::Fuzz
