/*
 * Keeps parameter values, tells listeners about changes, and converts between normalized
 * positions, plain values and UTF-16 host text. A write through SetParamValue stores the value,
 * lets ApplyValue take it over, then walks the listeners with what GetValue returns. In a VstParam
 * the number that counts is mNormalized: GetValue rebuilds mValue from it, and mPublished is an
 * atomic copy stored along with it. Names, units, mappings and flags sit in a const
 * SharedParamInfo that parameters may share, so a rename goes into a per-parameter override.
 * toString and fromString build on toPlain and toNormalized, which must stay inverse to each
 * other.
 */
#include "Params/BaseParameter.h"
#include "Params/HostText.h"
#include "Params/ParamDescriptor.h"

#include "CLog.h"

#include <pluginterfaces/base/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Norvane::WrapperLib {

namespace {

// A String128 holds 128 code units; one is kept for the closing 0.
constexpr size_t kMaxHostText = 127;

// UTF-8 to UTF-16 into out, at most maxUnits code units followed by a 0 (out
// holds maxUnits + 1); invalid bytes become U+FFFD. Allocates nothing.
void Utf8ToHostString(const std::string& text, Steinberg::Vst::TChar* out, size_t maxUnits)
{
    // n counts UTF-16 units written, i UTF-8 bytes read; they advance at different rates.
    size_t n = 0;
    size_t i = 0;
    while (i < text.size() && n < maxUnits) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            // The lead byte's high bits give the sequence length, its low bits the start of the
            // code point. For C3 A9, C3 gives length 2 and 3, then (3 << 6) | 0x29 makes U+00E9.
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
            cp = c & 0x07;
        } else {
            len = 1;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text uses up just its lead byte, so the loop
            // never reads past the string.
            if (i + len > text.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                for (size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<unsigned char>(text[i + k]);
                    if ((cc >> 6) != 0x2) {
                        cp = 0xFFFD;
                        // Only the bytes before the bad one are consumed, so that byte is read
                        // again as a start of its own: E2 41 gives U+FFFD and then "A".
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // A surrogate pair needs two units. With a single one left the text ends here instead
            // of closing on half a pair.
            if (n + 2 > maxUnits)
                break;
            // U+1F600 becomes 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            cp -= 0x10000;
            out[n++] = static_cast<Steinberg::Vst::TChar>(0xD800 + (cp >> 10));
            out[n++] = static_cast<Steinberg::Vst::TChar>(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = static_cast<Steinberg::Vst::TChar>(cp > 0xFFFF ? 0xFFFD : cp);
        }
    }
    out[n] = 0;
}

void CopyToHostString(const std::string& text, Steinberg::Vst::String128 out)
{
    Utf8ToHostString(text, out, kMaxHostText);
}

// The text must end in a 0; there is no other bound on the scan.
size_t HostStringLength(const Steinberg::Vst::TChar* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

void CopyUtf8ToHostString(const std::string& text, Steinberg::Vst::String128 out)
{
    CopyToHostString(text, out);
}

// Stops at the first 0 or after maxUnits units, whichever comes first, so a full buffer needs no
// terminator.
std::string Utf16ToUtf8(const Steinberg::Vst::TChar* text, size_t maxUnits)
{
    std::string out;
    for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
        uint32_t cp = static_cast<uint16_t>(text[i]);
        // The low half is looked at only while it lies within maxUnits. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600, and the extra ++i steps over the second unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxUnits) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
SharedParamInfo::SharedParamInfo(const ParamDescriptor& descriptor)
    : mName(descriptor.mName), mTitle(descriptor.mDisplayName.empty() ? descriptor.mName : descriptor.mDisplayName),
      mUnit(descriptor.mUnitText), mValueNames(descriptor.mValueNames),
      mMapping(descriptor.mMapping), mDefault(descriptor.mData), mVstFlags(descriptor.mVstFlags),
      mVstUnitId(descriptor.mVstUnitId), mDiscrete(descriptor.mDiscrete)
{
}

// Four value names make 3 steps. No name or a single one gives 0, which VST 3 reads as a
// continuous parameter.
Steinberg::int32 SharedParamInfo::StepCount() const
{
    const int64_t steps = static_cast<int64_t>(mValueNames.size()) - 1;
    return steps > 0 ? static_cast<Steinberg::int32>(steps) : 0;
}

// ---------------------------------------------------------------------------
BaseParameter::BaseParameter(int32_t id, std::shared_ptr<const SharedParamInfo> info, float defaultNormalized)
    : mInfo(std::move(info)), mId(id), mDefaultNormalized(defaultNormalized)
{
}

// The shared info is const and may serve other parameters, so a differing name gets its own
// string. Once that override exists it stays, even when the name is set back to the shared one.
void BaseParameter::SetName(const std::string& name)
{
    if (mNameOverride)
        *mNameOverride = name;
    else if (name != mInfo->mName)
        mNameOverride = std::make_unique<std::string>(name);
}

// The pointer is kept but not owned. Adding the same listener twice gets it called twice, and
// RemoveListener takes out one entry per call.
void BaseParameter::AddListener(IParamListener* listener)
{
    mListeners.push_back(listener);
}

bool BaseParameter::RemoveListener(IParamListener* listener)
{
    const auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it == mListeners.end()) {
        NV_LOG_LOC("internal", kLogWarning, "could not find listener to remove ");
        return false;
    }
    mListeners.erase(it);
    return true;
}

void BaseParameter::NotifyListeners(uint32_t origin)
{
    // A listener may add or remove listeners: walk the list as it was.
    const std::vector<IParamListener*> listeners = mListeners;
    // A listener may set the parameter again and so nest this call. Restoring the earlier state,
    // not false, keeps the flag up until the outermost walk ends.
    const bool wasNotifying = mNotifying;
    mNotifying = true;
    // GetValue is asked anew for each listener, so after one of them changes the parameter the
    // following ones receive the newer value.
    for (IParamListener* listener : listeners)
        listener->OnParamChanged(GetId(), GetValue(), origin);
    mNotifying = wasNotifying;
}

// Hands out the given value and leaves the stored one as it is.
void BaseParameter::NotifyListenersWithValue(const ParamValue& value, uint32_t origin)
{
    const std::vector<IParamListener*> listeners = mListeners;
    const bool wasNotifying = mNotifying;
    mNotifying = true;
    for (IParamListener* listener : listeners)
        listener->OnParamChanged(GetId(), value, origin);
    mNotifying = wasNotifying;
}

void BaseParameter::SetParamValue(const ParamValue& value, uint32_t origin)
{
    mValue = value;
    mOwnValue = true;
    // Must come before the notification: VstParam's GetValue reads mNormalized, which is updated
    // here. With origin 2 and a value of 1.5, listeners are told 1.0.
    ApplyValue(value, origin);
    NotifyListeners(origin);
}

// ---------------------------------------------------------------------------
namespace {

// mTitle stays empty, which makes GetInfo fall back to the name. A null mapping leaves the default
// one in place.
std::shared_ptr<const SharedParamInfo> OwnInfo(bool discrete, const std::string& name, const std::string& unit,
                                               const ParamValue& defaultValue,
                                               const std::vector<std::string>& valueNames, int32_t flags,
                                               int32_t unitId, const MappingTools::Mapping* mapping)
{
    auto info = std::make_shared<SharedParamInfo>();
    info->mName = name;
    info->mUnit = unit;
    info->mValueNames = valueNames;
    if (mapping)
        info->mMapping = *mapping;
    info->mDefault = defaultValue;
    info->mVstFlags = flags;
    info->mVstUnitId = unitId;
    info->mDiscrete = discrete;
    return info;
}

} // namespace

InternalParam::InternalParam(int32_t id, std::shared_ptr<const SharedParamInfo> info)
    : BaseParameter(id, std::move(info), 0.0f)
{
    // The info argument has been moved into the base by now, so the default is read through mInfo.
    const ParamValue& defaultValue = mInfo->mDefault;
    mDefaultNormalized = defaultValue.IsFloat() ? defaultValue.GetFloat() : 0.0f;
    if (defaultValue.IsFloat())
        mValue = defaultValue;
    else
        mOwnValue = false;
}

InternalParam::InternalParam(int32_t id, bool discrete, const std::string& name, const std::string& unit,
                             const ParamValue& defaultValue, const std::vector<std::string>& valueNames)
    : InternalParam(id, OwnInfo(discrete, name, unit, defaultValue, valueNames, 0, 0, nullptr))
{
}

// ---------------------------------------------------------------------------
VstParam::VstParam(int32_t id, std::shared_ptr<const SharedParamInfo> info, float defaultNormalized)
    : BaseParameter(id, std::move(info), defaultNormalized), mHostDefault(defaultNormalized),
      mFlags(mInfo->mVstFlags), mUnitId(mInfo->mVstUnitId)
{
    mValue = ParamValue(defaultNormalized);
    // The working value is clamped to 0..1, while mHostDefault keeps the default as it was given.
    mNormalized = std::clamp<double>(defaultNormalized, 0.0, 1.0);
    mPublished.store(mNormalized, std::memory_order_relaxed);
}

VstParam::VstParam(const int32_t& id, bool discrete, const std::string& name, const std::string& unit,
                   float defaultNormalized, int32_t flags, const std::vector<std::string>& valueNames, int32_t unitId,
                   const MappingTools::Mapping& mapping)
    : VstParam(id, OwnInfo(discrete, name, unit, ParamValue(defaultNormalized), valueNames, flags, unitId, &mapping),
               defaultNormalized)
{
}

void VstParam::FillInfo(Steinberg::Vst::ParameterInfo& info, const std::string& title, double hostDefault,
                        int32_t flags, int32_t unitId) const
{
    info.id = static_cast<Steinberg::Vst::ParamID>(mId);
    CopyToHostString(title, info.title);
    CopyToHostString(title, info.shortTitle);
    // A continuous value's text carries its unit (toString): hosts that show
    // the unit beside the text would show it twice.
    CopyToHostString(mInfo->mDiscrete ? mInfo->mUnit : std::string(), info.units);
    info.stepCount = mInfo->StepCount();
    info.defaultNormalizedValue = hostDefault;
    info.unitId = unitId;
    info.flags = flags;
}

Steinberg::Vst::ParameterInfo VstParam::GetInfo() const
{
    Steinberg::Vst::ParameterInfo info{};
    // A name set on this parameter wins over the shared title; an empty title also yields the
    // name.
    FillInfo(info, HasOwnName() || mInfo->mTitle.empty() ? GetName() : mInfo->mTitle, mHostDefault, mFlags, mUnitId);
    return info;
}

// Overwrites mValue on each call, so the returned reference shows later changes too; copy it to
// keep a value.
const ParamValue& VstParam::GetValue()
{
    mValue.SetFloat(static_cast<float>(mNormalized));
    return mValue;
}

void VstParam::ApplyValue(const ParamValue& value, uint32_t origin)
{
    const float x = value.GetFloat();
    // Origins 0 and 1 are stored as they come, without clamping; higher origins go through
    // setNormalized and end up within 0..1.
    if (origin <= 1) {
        mNormalized = x;
        mPublished.store(mNormalized, std::memory_order_relaxed);
    } else {
        setNormalized(x);
    }
}

// Clamps and reports whether the value moved, without notifying listeners; that is left to the
// caller.
bool VstParam::setNormalized(Steinberg::Vst::ParamValue value)
{
    if (value > 1.0)
        value = 1.0;
    else if (value < 0.0)
        value = 0.0;
    const bool changed = value != mNormalized;
    if (changed) {
        mNormalized = value;
        mPublished.store(mNormalized, std::memory_order_relaxed);
    }
    return changed;
}

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue x) const
{
    if (mInfo->mDiscrete) {
        const auto n = static_cast<int64_t>(mInfo->mValueNames.size());
        if (n <= 0)
            return 0.0;
        // The range is cut into n equal slices. With four names 0.5 gives 2, and 1.0 gives 4,
        // which the clamp brings back to the last index, 3. A non-finite product becomes 0 because
        // casting it to an integer is undefined.
        const float scaled = static_cast<float>(n) * static_cast<float>(x);
        int64_t i = std::isfinite(scaled) ? static_cast<int64_t>(std::trunc(scaled)) : 0;
        i = std::clamp<int64_t>(i, 0, n - 1);
        return static_cast<double>(i);
    }
    return mInfo->mMapping.PositionToValue(static_cast<float>(x));
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue p) const
{
    if (mInfo->mDiscrete) {
        // Divides by n - 1, so the last index lands on exactly 1.0. With four names index 1
        // becomes 0.333, which toPlain scales to 1.33 and truncates back to 1. A single name would
        // divide by zero and returns 0.
        const float d = static_cast<float>(static_cast<int64_t>(mInfo->mValueNames.size()) - 1);
        if (d == 0.0f)
            return 0.0;
        return std::trunc(p) / d;
    }
    return mInfo->mMapping.ValueToPosition(static_cast<float>(p));
}

void VstParam::toString(Steinberg::Vst::ParamValue x, Steinberg::Vst::String128 out) const
{
    if (!out)
        return;
    // Leaves an empty text when a discrete parameter has no name for the index.
    out[0] = 0;
    const double p = toPlain(x);
    if (mInfo->mDiscrete) {
        const auto index = static_cast<size_t>(p);
        if (index < mInfo->mValueNames.size())
            CopyToHostString(mInfo->mValueNames[index], out);
        return;
    }
    // The host shows the value with its unit in the screens' own form: a
    // level to a tenth of a decibel, anything else to three significant
    // digits. No allocation: hosts ask from any thread.
    char text[kMaxHostText + 1];
    MappingTools::WriteValueText(text, sizeof(text), p, -1, mInfo->mUnit);
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[n] = 0;
}

// x is written only on success; on false it keeps what the caller had in it.
bool VstParam::fromString(const Steinberg::Vst::TChar* text, Steinberg::Vst::ParamValue& x) const
{
    if (!text)
        return false;
    const size_t length = HostStringLength(text);
    if (!mInfo->mDiscrete) {
        double number = 0.0;
        Steinberg::UString scanned(const_cast<Steinberg::Vst::TChar*>(text), static_cast<Steinberg::int32>(length + 1));
        if (!scanned.scanFloat(number))
            return false;
        // A time shown in seconds ("1.50 s") is kept in milliseconds.
        if (mInfo->mUnit == MappingTools::kSecondsOrMillisecondsUnit && length >= 2 && text[length - 1] == 's' &&
            text[length - 2] == ' ')
            number *= 1000.0;
        // "1.50 s" arrives here as 1500, while "250 ms" stays 250 because its "s" does not follow
        // a space.
        x = toNormalized(number);
        return true;
    }
    if (length == 0)
        return false;
    const int64_t lastIndex = mInfo->StepCount();
    // StepCount is 0 for an empty list as well, so the second bound keeps index 0 from being read
    // there. Names are tried before numbers: among "8", "16" and "32" the text "16" picks index 1,
    // giving 0.5.
    for (int64_t i = 0; i <= lastIndex && i < static_cast<int64_t>(mInfo->mValueNames.size()); ++i) {
        const std::string& name = mInfo->mValueNames[static_cast<size_t>(i)];
        if (name.size() != length)
            continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k)
            same = text[k] == static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(name[k]));
        if (same) {
            x = toNormalized(static_cast<double>(i));
            return true;
        }
    }
    char narrow[kMaxHostText + 1];
    const size_t n = std::min(length, kMaxHostText);
    // Units outside ASCII become '?', which ends the number for sscanf.
    for (size_t k = 0; k < n; ++k)
        narrow[k] = text[k] < 0x80 ? static_cast<char>(text[k]) : '?';
    narrow[n] = 0;
    long long number = 0;
    if (std::sscanf(narrow, "%lld", &number) != 1 || number > lastIndex)
        return false;
    x = toNormalized(static_cast<double>(number));
    return true;
}

} // namespace Norvane::WrapperLib
