// The library's only export.
#include "PolyvaultProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    // Any exception stops here, so the caller sees null instead of a throw.
    try {
        return new Norvane::Polyvault::PolyvaultProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
