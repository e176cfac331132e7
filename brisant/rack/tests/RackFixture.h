#pragma once
// A kernel with the reed piano's parameter layer: the default preset in the
// current bank, and the real mappers writing the modules' parameter blocks.

#include "ReedPresetGenerator.h"
#include "ReedRig.h"

#include "ProgramImage.h"

#include <cmath>
#include <vector>

namespace Norvane::Reed::Testing {

struct RackFixture : ReedRig {
    RackFixture()
    {
        ProgramImage& image = kernel.Globals().image;
        BrisantKelmPresetGenerator preset;
        preset.Generate({image.CurrentGlobal(), image.CurrentProgramBlock()}, &kernel.Globals(), &image);
    }
    KernelGlobals& Globals() { return kernel.Globals(); }
    uint8_t* Record(int slot) { return Globals().image.CurrentProgramBlock() + kProgramSlotOffsets[slot]; }
    void Host(uint32_t id, float position) { mapper->SetVstParam(0, id, position); }
    // A module parameter through the module mappers, as the product mapper sends it.
    void Module(uint32_t type, uint32_t parameter, float value)
    {
        KelmParamRequest request;
        request.kind = kKelmModuleParam;
        request.target = KelmParamRequest::ModuleAddress(type, 1, 0, 1);
        request.parameter = parameter;
        request.SetFloat(value);
        set.Dispatch(request);
    }
    void ModuleWord(uint32_t type, uint32_t parameter, uint32_t word)
    {
        KelmParamRequest request;
        request.kind = kKelmModuleParam;
        request.target = KelmParamRequest::ModuleAddress(type, 1, 0, 1);
        request.parameter = parameter;
        request.SetWord(word);
        set.Dispatch(request);
    }
    static void SetWord(uint8_t* record, uint32_t k, float f) { std::memcpy(record + 4 * k, &f, 4); }
    static float AsFloatWord(const uint8_t* record, uint32_t k)
    {
        float f;
        std::memcpy(&f, record + 4 * k, 4);
        return f;
    }
};

// Runs a module over a stereo signal block by block.
template <typename M>
void RunBlocks(M& module, const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
         std::vector<float>& outR)
{
    outL.assign(inL.size(), 0.0f);
    outR.assign(inR.size(), 0.0f);
    for (size_t n = 0; n + 32 <= inL.size(); n += 32)
        module.Process(&inL[n], &inR[n], &outL[n], &outR[n]);
}

inline std::vector<float> Sine(size_t frames, float amplitude, float frequency, float rate)
{
    std::vector<float> v(frames);
    for (size_t n = 0; n < frames; ++n)
        v[n] = amplitude * std::sin(6.2831853f * frequency * static_cast<float>(n) / rate);
    return v;
}

} // namespace Norvane::Reed::Testing
