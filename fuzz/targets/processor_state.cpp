// The processor component's state, as a host hands back a saved session:
// the state is applied (and handed to the controller), a block is rendered,
// and an accepted state must give a state that the processor accepts again.
#include "PluginFuzz.h"

using Norvane::Fuzz::Plugin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plugin& plugin = Plugin::Get();
    Steinberg::MemoryStream stream(const_cast<uint8_t*>(data), static_cast<Steinberg::TSize>(size));
    if (plugin.mProcessor->setState(&stream) != Steinberg::kResultOk)
        return 0;
    // A host that keeps this state alone hands the controller the same
    // stream, where the processor's read left it.
    plugin.mController->setComponentState(&stream);
    plugin.Render();
    const std::string saved = Plugin::StateOf(*plugin.mProcessor);
    Steinberg::MemoryStream again(const_cast<char*>(saved.data()), static_cast<Steinberg::TSize>(saved.size()));
    if (plugin.mProcessor->setState(&again) != Steinberg::kResultOk)
        std::abort();
    return 0;
}
