#pragma once
// A knob curve: maps a normalised knob position (0 to 1) to a value and back.
#include <string>

namespace Norvane::MappingTools {

class IPotardMapping {
public:
    explicit IPotardMapping(std::string name) : mName(std::move(name)) {}
    virtual ~IPotardMapping() = default;
    virtual float PositionToValue(float position) const = 0;
    virtual float ValueToPosition(float value) const = 0;
    // True for curves that give the final value themselves (table curves);
    // false for curves whose normalised output the owner scales into its range.
    virtual bool IsAbsolute() const { return false; }
    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

} // namespace Norvane::MappingTools
