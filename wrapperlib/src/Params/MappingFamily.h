#pragma once
// The mapping families read from "mapping.pref.xml": for each family of mapping
// parameters, the destinations its mappings may drive, per instrument, per slot
// or as one list.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

enum MappingType : int32_t {
    kMappingType_Dest = 0,       // one page, the destinations listed directly
    kMappingType_Instrument = 1, // one page per product identifier
    kMappingType_Slot = 2,       // one page per slot
};

// Destination slot of a family besides a plain slot number.
constexpr int32_t kDestSlotCurrent = -1; // the slot being loaded
constexpr int32_t kDestSlotAny = -2;     // any slot; mapping parameters then hold global ids

struct MappingDestination {
    std::string mName;
    bool mSelectable = true;
};

using MappingPage = std::vector<MappingDestination>;

struct MappingFamily {
    std::string mName;
    int32_t mType = kMappingType_Dest;
    std::vector<MappingPage> mPages;
    bool mDefaultMapping = true;
    std::array<std::string, 3> mSlotPrefixes;
    bool mAllowEmpty = true;
    int32_t mDestSlot = kDestSlotCurrent;
};

} // namespace Norvane::WrapperLib
