// The messages between the edit controller and the processor. The first byte
// chooses the receiver (bit 0: the controller, else the processor) and the
// attribute (bit 1: the connection link "ContToProc", else a parameter value
// "setInternalParam"); the rest is the attribute's bytes.
#include "PluginFuzz.h"
#include "VST3/InternalParamMessage.h"

using Norvane::Fuzz::Plugin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plugin& plugin = Plugin::Get();
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    Steinberg::IPtr<Steinberg::Vst::IMessage> message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    message->setMessageID(Norvane::WrapperLib::kNorvaneMessageId);
    const char* attribute = (choice & 2) ? Norvane::WrapperLib::kContToProcAttribute
                                         : Norvane::WrapperLib::kSetInternalParamAttribute;
    // Without bytes the message carries no attribute: the SDK's attribute list
    // loses an empty binary value (the plug-in never sends one).
    if (size > 1)
        message->getAttributes()->setBinary(attribute, data + 1, static_cast<Steinberg::uint32>(size - 1));
    if (choice & 1)
        plugin.mController->notify(message);
    else
        plugin.mProcessor->notify(message);
    plugin.Render(64);
    return 0;
}
