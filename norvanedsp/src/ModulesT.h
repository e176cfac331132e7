#pragma once
// The flat contract that the effect modules are written against: a parameter
// block read through a binding table, a ready flag, and Open / Init /
// ResetState / Run. Modulev2Wrapper presents such a module as a UnitModule.
#include <array>
#include <cstddef>
#include <cstdint>

namespace Norvane::dsp {

struct RunInfo {
    float tempo = 0.0f;      // beats per minute
    float sampleRate = 0.0f; // Hz
    int32_t frames = 0;
    void* reserved = nullptr;
};

enum RunStatus : int32_t {
    kRunOk = 0,
    kRunBadLayout = 2,
    kRunNotReady = 4,
};

// Parameter block of a module with N parameters: the binding table (pointer to
// the float holding each parameter's position, and the feeding wrapper index),
// the module's cached copies and the ready flag.
template <size_t N> struct ModuleParams {
    static constexpr size_t kNumParams = N;

    std::array<const float*, N> mBinding{};
    std::array<int32_t, N> mBindingIndex{};
    std::array<float, N> mParams{};
    bool mReady = false;

    void ClearParameters()
    {
        mBinding.fill(nullptr);
        mBindingIndex.fill(-1);
        mParams.fill(0.0f);
    }
    void BindToOwnStorage()
    {
        for (size_t j = 0; j < N; ++j) {
            mBinding[j] = &mParams[j];
            mBindingIndex[j] = -1;
        }
    }
    // Copies every bound value that differs into the cache; true when any did.
    bool TakeOverParameters()
    {
        bool changed = false;
        for (size_t j = 0; j < N; ++j) {
            const float* bound = mBinding[j];
            if (bound && *bound != mParams[j]) {
                mParams[j] = *bound;
                changed = true;
            }
        }
        return changed;
    }
};

// The module side of a wrapper. M supplies kModuleId, kParamNames, Open,
// Init(sampleRate), ResetState and Run; an empty Init or ResetState stands for
// a step the module does not have.
template <class M> class ModulesT : public M {
  public:
    using Effect = M;
    static constexpr const char* kModuleId = M::kModuleId;
    static constexpr size_t kNumParams = M::kNumParams;
};

} // namespace Norvane::dsp
