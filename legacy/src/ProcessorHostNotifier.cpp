// The host-notification base as a processor library has it. The plug-in's own
// definitions (wrapperlib) reach the host through its VST2 callback and defer
// the calls to the host's UI thread; a processor library is never given a
// host link, so here the base only builds the payloads and its Send answers
// false. The legacy adapter overrides Send and the key state.
//
// Never link this library together with wrapperlib into one program: both
// define these members.
#include "VST3/NKSHostNotifier.h"

namespace Norvane {

NKSHostNotifier::~NKSHostNotifier() = default;

bool NKSHostNotifier::SupportsVendorCallbacks()
{
    return false;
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

bool NKSHostNotifier::Send(int32_t /*code*/, const void* /*data*/, int32_t /*size*/)
{
    return false;
}

} // namespace Norvane
