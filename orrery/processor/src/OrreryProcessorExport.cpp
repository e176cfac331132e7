// The one symbol the library exports.
#include "OrreryProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    try {
        return new Norvane::Processor::OrreryProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
