// The one symbol the library exports.
#include "TyndalProcessor.h"

#include <new>

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new (std::nothrow) Norvane::Tyndal::Tyndal2ProcessorFactory();
}
