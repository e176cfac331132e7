#pragma once
// A read-only view into a running west-coast processor for the plug-in's
// diagnostics and for tests that load the library: the module execution order
// the patch scheduler published last. Reached with a dynamic_cast from the
// processor; the plug-in never needs it.
#include <Processor/IProcessor.h>

#include <cstdint>

namespace Norvane::Processor {

class NV_PROCESSOR_INTERFACE IDovetailInspection {
  public:
    // Audio thread, or while no block runs. Copies at most capacity module
    // kinds of the execution order in use; answers the order's length.
    virtual uint32_t GetExecutionOrder(int32_t* kinds, uint32_t capacity) = 0;
    // Any thread: the number of orders the scheduler's worker computed.
    virtual uint32_t GetOrderComputationCount() = 0;

  protected:
    virtual ~IDovetailInspection() = default;
};

} // namespace Norvane::Processor
