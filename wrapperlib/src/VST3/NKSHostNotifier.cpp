/*
 * Sends key colours and key states to the host through the VST2 callback and answers the host's
 * own vendor-specific requests. The Notify methods pack their bytes and go through Send, which
 * asks for the capability, combines prefix and code into one index, and calls the host at once or
 * leaves the call to HostCalls. HandleVendorSpecific splits an index the same way, but depends on
 * nothing that Send does.
 */
#include "VST3/NKSHostNotifier.h"

#include "CLog.h"

#include "VST3/PluginMessageThread.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace Norvane {

// Ties the constant in the class to the enum of the ABI header; the build stops if they differ.
static_assert(audioMasterCanDo == NKSHostNotifier::kHostOpcodeCanDo);

namespace {

char kCapability[] = "NIMKPIVendorSpecificCallbacks";

template <typename T>
void WriteAt(void* pointer, T value)
{
    // Copies bytes because the host's pointer need not be aligned for T; T alone sets how many
    // bytes are written.
    std::memcpy(pointer, &value, sizeof(T));
}

} // namespace

intptr_t Vst2HostCallbackWrapper::canHostDo(char* text)
{
    if (!mCallback)
        return 0;
    return mCallback(mEffect, NKSHostNotifier::kHostOpcodeCanDo, 0, 0, text, 0.0f) != 0 ? 1 : 0;
}

bool NKSHostNotifier::SupportsVendorCallbacks()
{
    if (!mWrapper)
        return false;
    return mWrapper->canHostDo(kCapability) > 0;
}

bool NKSHostNotifier::NotifyKeyColour(uint8_t key, uint8_t colour)
{
    const uint8_t payload[2] = {key, colour};
    return Send(kCodeKeyColour, payload, 2);
}

bool NKSHostNotifier::NotifyKeyState(uint8_t key, bool on)
{
    const uint8_t payload[2] = {key, static_cast<uint8_t>(on ? 1 : 0)};
    return Send(kCodeKeyState, payload, 2);
}

bool NKSHostNotifier::NotifyByte22(uint8_t value)
{
    return Send(kCodeByte22, &value, 1);
}

NKSHostNotifier::~NKSHostNotifier()
{
    // The same pointer that Send gives to HostCalls::Run as owner; the two have to match.
    WrapperLib::HostCalls::Forget(this);
}

bool NKSHostNotifier::Send(int32_t code, const void* data, int32_t size)
{
    if (!mHostCallback || !mWrapper || !SupportsVendorCallbacks())
        return false;
    // The code fills the lower 16 bits: code 20 gives 0x4B490014.
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(code) | (kPrefixNotify << 16));
    if (WrapperLib::HostCalls::CanCallNow())
        return mHostCallback(mWrapper->GetEffect(), kHostOpcodeVendorSpecific, index, size, const_cast<void*>(data),
                             0.0f) == 1;
    // Later on the host's UI thread, with a copy of the bytes; taken as sent.
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Null data or a size of 0 or less gives an empty copy, which reaches the host as a null
    // pointer with size 0.
    std::vector<uint8_t> copy(bytes, bytes + (bytes && size > 0 ? size : 0));
    // Captures the callback and the effect by value, not this object, so the effect must still
    // exist when the call runs.
    WrapperLib::HostCalls::Run(this, [callback = mHostCallback, effect = mWrapper->GetEffect(), index, copy]() mutable {
        callback(effect, kHostOpcodeVendorSpecific, index, static_cast<intptr_t>(copy.size()),
                 copy.empty() ? nullptr : copy.data(), 0.0f);
    });
    return true;
}

intptr_t NKSHostNotifier::HandleVendorSpecific(int32_t index, intptr_t value, void* pointer)
{
    // Made unsigned before the shift so that no sign bits enter the prefix; 0x4E49000C splits into
    // 0x4E49 and code 12.
    const uint32_t prefix = static_cast<uint32_t>(index) >> 16;
    const uint32_t code = static_cast<uint32_t>(index) & 0xFFFF;
    if (prefix == kPrefixValueQuery) {
        if (code != 12 && code != 13 && code != 28 && code != 32)
            return 0;
        if (!pointer)
            return 0;
        // The host's buffer must hold the width written: 4 bytes for codes 12 and 13, 1 for 28, 8
        // for 32.
        if (code == 12)
            WriteAt<int32_t>(pointer, 3);
        else if (code == 13)
            WriteAt<int32_t>(pointer, 0);
        else if (code == 28)
            WriteAt<uint8_t>(pointer, 1);
        else
            WriteAt<int64_t>(pointer, 1);
        return 1;
    }
    if (prefix == kPrefixItemQuery) {
        int64_t size = 0;
        uint8_t flag = 0;
        switch (code) {
        case 12: size = 4; flag = 0; break;
        case 13: size = 4; flag = 1; break;
        case 22: size = 1; flag = 0; break;
        case 28: size = 1; flag = 0; break;
        case 32: size = 8; flag = 1; break;
        default: return 0;
        }
        // The record is nine bytes, the size at 0 and the flag at 8. A null pointer still gets 1
        // for a known code. The flag is 1 for exactly the codes that the value-set branch below
        // accepts.
        if (pointer) {
            WriteAt<int64_t>(pointer, size);
            WriteAt<uint8_t>(static_cast<uint8_t*>(pointer) + 8, flag);
        }
        return 1;
    }
    if (prefix == kPrefixValueSet) {
        // Here value is the byte count and must match the type read. The mode is only logged, not
        // stored.
        if (code == 13 && pointer && value == 4) {
            int32_t mode = 0;
            std::memcpy(&mode, pointer, sizeof(mode));
            const char* view = mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded";
            NV_LOG("common", kLogNotice, "Set the plugin to ", view, " view");
            return 1;
        }
        if (code == 32 && pointer && value == 8) {
            uint64_t version = 0;
            std::memcpy(&version, pointer, sizeof(version));
            NV_LOG("common", kLogNotice, "Current host version is: ", version);
            return 1;
        }
        return 0;
    }
    return 0;
}

} // namespace Norvane
