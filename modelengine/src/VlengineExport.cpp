// vlengine: the engine of the clavichord.
#include "JournalExports.h"
#include "ModelEngine.h"

namespace {
constexpr Norvane::ModelEngine::Flavour kFlavours[] = {Norvane::ModelEngine::Flavour::kClavichord};
// The last field must equal the length of kFlavours, which Plays walks; with 1, a piano's name
// finds no match and RegisterHost falls back to the clavichord.
constexpr Norvane::ModelEngine::EngineBuild kBuild{"vlengine", Norvane::ModelEngine::Flavour::kClavichord, kFlavours,
                                                   1};
} // namespace

extern "C" __attribute__((visibility("default"))) int vle_callback(int32_t code, void* instance, VleMessageBlock* block)
{
    return Norvane::ModelEngine::Dispatch(kBuild, code, instance, block);
}
