#pragma once
// The plug-in's side of the vendor extension that some VST2 hosts offer (they
// answer the capability query "NIMKPIVendorSpecificCallbacks"): the plug-in
// sends its key colours and key states through the VST2 host callback, and
// answers the host's vendor-specific requests. Under VST3 there is none.
// The ABI header notes its own open questions with #warning; they are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/fst/aeffectx.h>
#pragma GCC diagnostic pop

#include <cstdint>

namespace Norvane {

// What the notifier needs of the plug-in's VST2 effect object.
class IVst2EffectWrapper {
  public:
    virtual ~IVst2EffectWrapper() = default;
    virtual AEffect* GetEffect() = 0;
    // The host's answer to a capability query; above 0 means yes.
    virtual intptr_t canHostDo(char* text) = 0;
};

// The plain wrapper: asks the host callback (opcode 37) and answers 1 for any
// non-zero reply.
class Vst2HostCallbackWrapper : public IVst2EffectWrapper {
  public:
    Vst2HostCallbackWrapper(AEffect* effect, audioMasterCallback callback) : mEffect(effect), mCallback(callback) {}
    AEffect* GetEffect() override { return mEffect; }
    intptr_t canHostDo(char* text) override;

  private:
    AEffect* mEffect;
    audioMasterCallback mCallback;
};

class NKSHostNotifier {
  public:
    static constexpr int32_t kHostOpcodeVendorSpecific = 35;
    static constexpr int32_t kHostOpcodeCanDo = 37;
    // Two-letter prefixes of the vendor-specific indices (upper 16 bits).
    static constexpr uint32_t kPrefixNotify = 0x4B49;      // "KI": sent by the plug-in
    static constexpr uint32_t kPrefixValueQuery = 0x4E49;  // "NI": values queried by the host
    static constexpr uint32_t kPrefixItemQuery = 0x4E69;   // "Ni": item descriptions queried by the host
    static constexpr uint32_t kPrefixValueSet = 0x6E69;    // "ni": values set by the host
    static constexpr int32_t kCodeKeyState = 19;
    static constexpr int32_t kCodeKeyColour = 20;
    static constexpr int32_t kCodeByte22 = 22;

    // Neither is owned; either may be null (then nothing is sent).
    NKSHostNotifier(IVst2EffectWrapper* wrapper, audioMasterCallback callback)
        : mWrapper(wrapper), mHostCallback(callback)
    {
    }
    virtual ~NKSHostNotifier();

    // Asks the host again on every call.
    bool SupportsVendorCallbacks();

    virtual bool NotifyKeyColour(uint8_t key, uint8_t colour);
    virtual bool NotifyKeyState(uint8_t key, bool on);
    virtual bool NotifyByte22(uint8_t value);
    // True exactly when the host answers 1.
    virtual bool Send(int32_t code, const void* data, int32_t size);

    // The host's vendor-specific requests that the wrapper passes on. Runs on
    // the host's dispatcher thread and touches no shared state.
    intptr_t HandleVendorSpecific(int32_t index, intptr_t value, void* pointer);

  private:
    IVst2EffectWrapper* mWrapper;
    audioMasterCallback mHostCallback;
};

} // namespace Norvane
