#pragma once
// The names an instrument's screen gives its controls, read from its skin
// ("<product label>_gui.xml" in the resources): for each parameter that a
// control binds with a "param-tooltip-name", that name (its section's and its
// own, as the tooltip line says it) and the control's own name, the text of
// the label titled as the control followed by " Name" (the tooltip name when
// there is none). Labels of macro targets read them, so that a target is named
// as the screen names its control.
//
// Message thread; each skin is read once per process (under a lock).
#include <map>
#include <string>

namespace Norvane::WrapperLib {

struct ParamDescriptor;

struct ScreenName {
    std::string mFull;
    std::string mShort;
};

class ScreenNames {
  public:
    // The names of the skin at path; none for a file that is missing or does not read (logged).
    static const ScreenNames& OfSkin(const std::string& path);
    // The names of the screen of the product whose processor the parameter
    // goes to; none when that product has no screen.
    static const ScreenNames& OfProcessor(int32_t processorIndex);

    // Null for a parameter no control names.
    const ScreenName* Find(const std::string& param) const;
    // Reads a skin's text; the names replace those held.
    void Read(std::string text);
    size_t Count() const { return mNames.size(); }

  private:
    std::map<std::string, ScreenName> mNames;
};

} // namespace Norvane::WrapperLib
