/*
 * Loads content files into the process-wide descriptor tables and derives preset values from them.
 * LoadPresetContent has to run for a product before GetContentTable can return its table; the
 * other two functions work on a table the caller passes and write into the caller's preset.
 * Failures to load or find content throw, while a slot choice that cannot be made is reported by a
 * false result.
 */
#include "PresetContentValues.h"

#include "NorvaneProcessor/ContentLoader.h"
#include "Product/ProductTable.h"
#include "TyndalPotardMapping.h"

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace Norvane::WrapperLib;

void LoadPresetContent(int32_t product, const std::string& path)
{
    // The knob curves the plug-in registers when it loads, named by content files.
    static const bool curves = (Tyndal::RegisterTyndalPotardMappings(), true);
    (void)curves;
    ContentLoader loader(static_cast<uint32_t>(product), {});
    const int32_t result = loader.Load(path, "");
    // Content that is already loaded counts as success, so callers may load the same product
    // again.
    if (result != 0 && result != MultiThreadLoader::kAlreadyLoaded)
        throw std::runtime_error(path + ": the content reader refused it");
}

const InstrumentParamDesc& GetContentTable(int32_t product)
{
    // The host product's table is kept under 0, not under its own id. A table without VST
    // parameters is treated like a missing one.
    const InstrumentParamDesc* table =
        InstrumentParamDescArray::GetInstance().GetTable(product == GetHostProductId() ? 0u : uint32_t(product));
    if (!table || table->GetVstParamCount() == 0)
        throw std::runtime_error("no content for " + GetProductLabel(product));
    return *table;
}

void AddContentDefaults(const InstrumentParamDesc& table, const std::string& prefix, PresetData& preset)
{
    // Existing entries under the same key are overwritten, so call this before setting any values
    // of your own.
    for (const auto* list : {&table.GetVstDescriptors(), &table.GetInternalDescriptors()})
        for (const ParamDescriptor& descriptor : *list) {
            if (descriptor.mName.empty() || !descriptor.HasFlag(kFlagSavedInPreset))
                continue;
            const std::string key = prefix + descriptor.mName;
            if (descriptor.mData.IsFloat()) {
                preset.mFloatValues[key] = descriptor.mData.GetFloat();
                continue;
            }
            const void* bytes = nullptr;
            int32_t size = 0;
            descriptor.mData.GetData(&bytes, &size);
            // A block without data becomes zero bytes of its declared size. The max keeps a
            // negative size from turning into a huge unsigned length.
            preset.mStringValues[key] = bytes && size > 0
                                            ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
                                            : std::string(static_cast<size_t>(std::max(size, 0)), '\0');
        }
}

bool SelectSlotChoice(const InstrumentParamDesc& hostTable, int slot, int32_t part, PresetData& preset)
{
    const std::string name = "SlotChoice" + std::to_string(slot);
    int32_t local = -1;
    if (!hostTable.FindParamId(name, local))
        return false;
    const ParamDescriptor& choice = hostTable.GetDescriptor(static_cast<uint32_t>(local));
    const auto& values = choice.mDiscreteProcessorValues;
    const auto at = std::find(values.begin(), values.end(), part);
    // A single choice is refused too, because the division below would be by zero.
    if (at == values.end() || values.size() < 2)
        return false;
    // The position is scaled to the range 0 to 1: among four offered products, the one at index 1
    // is stored as 1/3.
    preset.mFloatValues[name] = static_cast<float>(at - values.begin()) / static_cast<float>(values.size() - 1);
    return true;
}

} // namespace Norvane::JuceNorvaneLib
