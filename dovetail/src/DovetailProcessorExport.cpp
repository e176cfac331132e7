// The one symbol the library exports.
#include "DovetailVProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    try {
        return new Norvane::Processor::DovetailVProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
