#pragma once
// A kernel with the reed piano's parameter layer over it, and a reader of the
// kernel and module parameter messages that the layer posts.

#include "KelmMappers.h"
#include "ReedParamMapper.h"
#include "ReedParameterDescriptors.h"
#include "SoftwareAudioKernel.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Norvane::Reed::Testing {

using namespace Norvane::Processor;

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

// One posted message: a kernel parameter (number, value) or a module
// parameter message (slot, word indices, values).
struct Sent {
    bool kernel = false;
    uint32_t number = 0; // kernel parameter number, or the module slot
    std::vector<uint32_t> indices;
    std::vector<uint32_t> values;
};

struct ReedRig {
    class Kernel : public SoftwareAudioKernel {
      public:
        Kernel()
        {
            Initialise();
            SetSampleRate(44100.0f);
        }
    } kernel;
    SpecifiedAudioThreadIOCommunicator communicator;
    KelmContext context{&kernel.Globals(), &communicator};
    KelmMapperSet set{context};
    ParameterDescriptors_Brisant table;
    std::unique_ptr<Brisant2KelmParamMapper> mapper;

    ReedRig()
    {
        communicator.kernel = &kernel;
        table.Fill();
        set.Fill(new BrisantKelmMappersFactory(context));
        mapper = std::make_unique<Brisant2KelmParamMapper>(&set, &table, &kernel.Globals());
    }

    // Everything posted since the last call.
    std::vector<Sent> Drain()
    {
        KernelMessageRing& ring = kernel.MessageRing();
        std::vector<uint32_t> words(static_cast<size_t>(ring.Used()));
        if (!words.empty())
            ring.Read(words.data(), static_cast<uint32_t>(words.size()));
        std::vector<Sent> out;
        size_t i = 0;
        while (i < words.size()) {
            const uint32_t head = words[i];
            Sent s;
            size_t n = 1;
            if (head == 0x000C01D3u && i + 2 < words.size()) {
                s.kernel = true;
                s.number = words[i + 1];
                s.values.push_back(words[i + 2]);
                n = 3;
            } else if ((head & 0xFF) == 0xD4) {
                const uint32_t count = head >> 24;
                s.number = (head >> 16) & 0xFF;
                for (uint32_t k = 0; k < count; ++k) {
                    s.indices.push_back((words[i + 1] >> (8 * k)) & 0xFF);
                    s.values.push_back(words[i + 2 + k]);
                }
                n = count + 3;
            }
            out.push_back(s);
            i += n;
        }
        return out;
    }
};

} // namespace Norvane::Reed::Testing
