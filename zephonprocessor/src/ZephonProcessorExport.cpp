// The one symbol the library exports.
#include "ZephonProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    try {
        return new Norvane::Zephon::ZephonProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
