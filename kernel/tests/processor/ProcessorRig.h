/*
 * Gives the tests one object that owns the whole chain: requests enter through set or mapper, end
 * up in the kernel's ring, and Drain takes them out as separate messages. The members are built
 * from one another, so their declaration order is also the construction order they need.
 */
#pragma once
// A kernel with the tine piano's parameter layer over it, and a reader of the
// messages that the layer posts into the kernel's ring.

#include "KelmMappers.h"
#include "ParameterDescriptors.h"
#include "Product2KelmParamMapper.h"
#include "SoftwareAudioKernel.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Norvane::Processor::Testing {

class RigKernel : public SoftwareAudioKernel {
  public:
    RigKernel()
    {
        Initialise();
        // Expected coefficients in the tests are computed for this rate and change with it.
        SetSampleRate(44100.0f);
    }
};

// Copies the bits, so 0x3F800000 becomes 1.0f; memcpy avoids the undefined behaviour of reading
// through a cast pointer.
inline float AsFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
inline uint32_t AsWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

struct Message {
    std::vector<uint32_t> words;
    uint32_t Bytes() const { return static_cast<uint32_t>(4 * words.size()); }
    // A kernel parameter message (code 83, 12 bytes): number and value.
    bool IsKernelParam() const { return words.size() == 3 && words[0] == 0x000C01D3u; }
};

struct ParameterRig {
    RigKernel kernel;
    SpecifiedAudioThreadIOCommunicator communicator;
    KelmContext context{&kernel.Globals(), &communicator};
    KelmMapperSet set{context};
    ParameterDescriptors_Brisant table;
    std::unique_ptr<Brisant2KelmParamMapper> mapper;

    ParameterRig()
    {
        // Set before the constructor ends, so no test can dispatch while the communicator has no
        // kernel.
        communicator.kernel = &kernel;
        table.Fill();
        set.Fill(new BrisantKelmMappersFactory(context));
        mapper = std::make_unique<Brisant2KelmParamMapper>(&set, &table, &kernel.Globals());
    }

    // Everything posted since the last call, split into messages.
    std::vector<Message> Drain()
    {
        KernelMessageRing& ring = kernel.MessageRing();
        std::vector<uint32_t> words(static_cast<size_t>(ring.Used()));
        if (!words.empty())
            ring.Read(words.data(), static_cast<uint32_t>(words.size()));
        std::vector<Message> messages;
        size_t i = 0;
        while (i < words.size()) {
            // The head's low byte decides how the length is found; other words count as one-word
            // messages. For example 0x011101D4 carries one value, so it takes 4 x 1 + 12 = 16
            // bytes.
            const uint32_t head = words[i];
            size_t bytes = 4;
            if ((head & 0xFF) == 0xD3)
                bytes = (head >> 16) & 0xFF;
            else if ((head & 0xFF) == 0xD4)
                bytes = 4 * (head >> 24) + 12;
            else if ((head & 0xFF) == 0x8F)
                bytes = 48;
            const size_t n = bytes / 4;
            // The end is limited to the words read, so a truncated last message comes out short
            // instead of running past the vector.
            messages.push_back({std::vector<uint32_t>(words.begin() + static_cast<long>(i),
                                                      words.begin() + static_cast<long>(std::min(words.size(), i + n)))});
            i += n;
        }
        return messages;
    }
};

} // namespace Norvane::Processor::Testing
