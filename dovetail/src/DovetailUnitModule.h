#pragma once
// Base of the engine's own modules that the other parts of the engine talk to
// beyond the common hooks (the gravity generator and the patch scheduler).
#include "UnitModule.h"

namespace Norvane::DovetailEngine {

class DovetailUnitModule : public dsp::UnitModule {
  public:
    using dsp::UnitModule::UnitModule;
};

} // namespace Norvane::DovetailEngine
