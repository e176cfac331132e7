// vw64: the engine of the two electric pianos.
#include "JournalExports.h"
#include "ModelEngine.h"

namespace {
constexpr Norvane::ModelEngine::Flavour kFlavours[] = {Norvane::ModelEngine::Flavour::kTine,
                                                       Norvane::ModelEngine::Flavour::kReed};
// The count of 2 bounds the walk over kFlavours in Plays. The tine is also what an instance gets
// when it is created before a registration.
constexpr Norvane::ModelEngine::EngineBuild kBuild{"vw64", Norvane::ModelEngine::Flavour::kTine, kFlavours, 2};
} // namespace

extern "C" __attribute__((visibility("default"))) int vle_callback(int32_t code, void* instance, VleMessageBlock* block)
{
    return Norvane::ModelEngine::Dispatch(kBuild, code, instance, block);
}
