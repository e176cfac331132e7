/*
 * Moves messages between the shared buffer and either the kernel's ring or the processor. Post
 * fills the buffer and goes through Send, while ForwardToProcessor hands the buffer over directly.
 */
#include "AudioThreadIOCommunicator.h"

#include "SoftwareAudioKernel.h"
#include "WrapperlibV1Processor.h"

#include <cstring>

namespace Norvane::Processor {

bool SpecifiedAudioThreadIOCommunicator::Send()
{
    // The initial length of -1 is refused here, so Send needs a message first.
    if (!kernel || length < 0 || static_cast<uint32_t>(length) > kBufferBytes)
        return false;
    // Rounds up to whole words: 13 bytes take 4.
    const uint32_t words = (static_cast<uint32_t>(length) + 3) / 4;
    uint32_t staged[kBufferBytes / 4];
    std::memcpy(staged, buffer, words * 4);
    KernelMessageRing& ring = kernel->MessageRing();
    if (ring.Append(staged, words) < 0)
        return false;
    ring.Commit();
    if (kernel->Suspended())
        kernel->ProcessBlock(nullptr, true);
    return true;
}

bool SpecifiedAudioThreadIOCommunicator::Post(const void* message, uint32_t bytes)
{
    if (bytes > kBufferBytes)
        return false;
    std::memcpy(buffer, message, bytes);
    length = static_cast<int32_t>(bytes);
    return Send();
}

// Answers true even when no processor is attached.
bool SpecifiedAudioThreadIOCommunicator::ForwardToProcessor()
{
    if (processor)
        processor->ReceiveKernelMessage(buffer);
    return true;
}

} // namespace Norvane::Processor
