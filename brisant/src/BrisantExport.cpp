// The one symbol the library exports.
#include "BrisantProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new Norvane::Reed::BrisantProcessorFactory();
}
