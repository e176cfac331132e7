// The one symbol the library exports.
#include "PelloranProcessor.h"

#include <new>

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new (std::nothrow) Norvane::Pelloran::PelloranProcessorFactory();
}
