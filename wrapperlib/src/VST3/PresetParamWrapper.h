#pragma once
// The controller's parameter wrapper: moves values between the parameters of
// an IParametersModifier (the controller's or the processor's) and a preset.
// The selection before each use decides which parameters take part and with
// which origin the values are set: the state uses "savedinstate" parameters
// (origin 1), presets use "savedinpreset" parameters (origin 4).
#include "Params/IParametersModifier.h"
#include "Preset/IPresetManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class PresetParamWrapper : public JuceNorvaneLib::IPresetParamWrapper {
  public:
    using PresetData = JuceNorvaneLib::PresetData;

    PresetParamWrapper(JuceNorvaneLib::IPresetManager& manager, IParametersModifier* parameters);

    void SelectNoParameters() override;
    void SelectStateParameters() override;
    void SelectPresetParameters(const PresetData& preset, int32_t slot) override;
    void SelectPresetParameters(const PresetData& preset, int32_t slot, bool flag) override;
    void ApplyParameter(const PresetData& preset, uint32_t id) override;
    void StoreParameter(PresetData& preset, uint32_t id) override;
    std::string GetParamName(uint32_t id) override;
    int32_t GetParameterChild(uint32_t id) override;
    std::vector<uint32_t> GetSlotParameters(int32_t slot) override;
    std::string GetProductVersion(int32_t productId) override;

    // Three dot-separated numbers compared in order; unreadable numbers count as 0.
    static bool IsVersionLess(const std::string& first, const std::string& second);

    // The key of a parameter in a preset: its name, prefixed "_Slot<n>_" on slots 1 and 2.
    std::string KeyOf(uint32_t id) const;
    uint32_t GetFilter() const { return mFilter; }
    int32_t GetOrigin() const { return mOrigin; }

  private:
    bool TakesPart(const ParamDescriptor& descriptor) const;
    void ApplyFloat(const PresetData& preset, uint32_t id, const ParamDescriptor& descriptor);
    void ApplyData(const PresetData& preset, uint32_t id, const ParamDescriptor& descriptor);
    void ApplyDefault(uint32_t id, const ParamDescriptor& descriptor);
    void SetFloat(uint32_t id, float value);

    IParametersModifier* mParameters;
    uint32_t mFilter = 0;
    int32_t mOrigin = 1;
};

} // namespace Norvane::WrapperLib
