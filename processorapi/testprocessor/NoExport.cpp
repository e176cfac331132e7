// A library that looks like a processor library but lacks the factory export.
#include <Processor/IProcessor.h>

NV_PROCESSOR_EXPORT int GetProcessorFactoryMissing()
{
    return 0;
}
