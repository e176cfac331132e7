// The one symbol the library exports.
#include "CastorQuillonProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new Norvane::Quillon::CastorQuillonProcessorFactory();
}
