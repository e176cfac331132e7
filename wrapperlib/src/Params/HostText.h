#pragma once
// Text exchanged with a host in its UTF-16 form.
#include <pluginterfaces/vst/vsttypes.h>

#include <cstddef>
#include <string>

namespace Norvane::WrapperLib {

// UTF-16 text from the host (at most maxUnits code units, ending at a 0) as UTF-8.
std::string Utf16ToUtf8(const Steinberg::Vst::TChar* text, size_t maxUnits);
// UTF-8 text into a host string of 128 units, cut to fit, ending at a 0.
void CopyUtf8ToHostString(const std::string& text, Steinberg::Vst::String128 out);

} // namespace Norvane::WrapperLib
