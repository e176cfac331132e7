// The one symbol the library exports.
#include "TessalyProcessor.h"

NV_PROCESSOR_EXPORT Norvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    try {
        return new Norvane::TessalyProcessorLib::TessalyProcessorFactory();
    } catch (...) {
        return nullptr;
    }
}
