#pragma once
// The message path between a framework processor and its kernel. One buffer
// carries a message in either direction: the processor writes a message and
// sends it into the kernel's message ring; the kernel writes one and forwards
// it to the processor.

#include <cstdint>

namespace Norvane {
class SoftwareAudioKernel;
}

namespace Norvane::Processor {

class WrapperlibV1Processor;

class AudioThreadIOCommunicator {
  public:
    static constexpr uint32_t kBufferBytes = 8704;
    virtual ~AudioThreadIOCommunicator() = default;
    virtual bool ForwardToProcessor() = 0;

    SoftwareAudioKernel* kernel = nullptr;
    alignas(8) uint8_t buffer[kBufferBytes] = {};
    int32_t length = -1;
};

class SpecifiedAudioThreadIOCommunicator : public AudioThreadIOCommunicator {
  public:
    explicit SpecifiedAudioThreadIOCommunicator(WrapperlibV1Processor* owner = nullptr) : processor(owner) {}

    // Appends the buffer's message (length bytes, rounded up to words) to the
    // kernel's ring and commits it; a suspended kernel handles it at once.
    bool Send();
    // Copies a message into the buffer and sends it. Refuses a message longer
    // than the buffer.
    bool Post(const void* message, uint32_t bytes);
    bool ForwardToProcessor() override;

    WrapperlibV1Processor* processor = nullptr;
};

} // namespace Norvane::Processor
