#include "LibraryModules.h"

namespace Norvane::Polyvault {

std::unique_ptr<ISendModule> CreateLibraryFlanger(const SendEffectType& type)
{
    return CreateModule<FlangerModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryChorus(const SendEffectType& type)
{
    return CreateModule<ChorusModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryDelay(const SendEffectType& type)
{
    return CreateModule<DelayModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryTS808(const SendEffectType& type)
{
    return CreateModule<TS808Module>(type);
}
std::unique_ptr<ISendModule> CreateLibraryDegrade(const SendEffectType& type)
{
    return CreateModule<DegradeModule>(type);
}
std::unique_ptr<ISendModule> CreateLibraryParamEq(const SendEffectType& type)
{
    return CreateModule<ParamEqModule>(type);
}

} // namespace Norvane::Polyvault
