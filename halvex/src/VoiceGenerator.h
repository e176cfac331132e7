#pragma once
// The function generators of the voices and poly voices. The engine addresses
// them by their parameter list (96 slots of the generator module
// "FunctionGenerator"); running them is the shared library's function
// generator, which this parameter set stands for until the engine uses it.
#include "ModuleObserver.h"
#include "UnitModule.h"

namespace Norvane::PalmyreEngine {

class FunctionGeneratorSlots : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kOnOff = 0,
        kMode = 1,
        kMidiSync = 2,
        kRateUnSynced = 3,
        kRateSynced = 4,
        kIsRunning = 5,
        kCntrl = 6,
        kCntrlSrc = 7,
        kOutputValue = 87,
        kFeedbackNextPoint = 94,
        kFeedbackPositionInSegment = 95,
        kNumParams = 96
    };

    FunctionGeneratorSlots();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
};

// Parameter changes reach the generator's observers (the poly voices'
// copies of a voice generator).
using VoiceGenerator = dsp::Observable<FunctionGeneratorSlots>;

} // namespace Norvane::PalmyreEngine
