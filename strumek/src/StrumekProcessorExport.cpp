// The one symbol the library exports.
#include "StrumekProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    try {
        return new Norvane::Processor::StrumekProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
