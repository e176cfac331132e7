#pragma once
// What the two piano processors share: the framework processor that loads,
// registers and owns one instance of the outside modelled-piano engine, and
// fixes the engine's audio format at Setup (clamped to 11025..192000 Hz; a
// new rate stops the engine and starts it again at that rate).
#include "AudioEngineLibrary.h"
#include "EnginePianoKernel.h"
#include "WrapperlibV1Processor.h"

#include <cstdint>

namespace Norvane::Processor {

// How a piano introduces itself to the engine and the format it asks for.
struct EnginePianoIdentity {
    const char* name;
    int32_t numbers[3];
    const EngineData* packs;
    int32_t packCount;
    // The audio format block's two fields after the channel count.
    int32_t format38;
    int32_t format3c;
};

class EnginePianoProcessor : public WrapperlibV1Processor {
  public:
    static constexpr float kMinRate = 11025.0f;
    static constexpr float kMaxRate = 192000.0f;

    EnginePianoProcessor(const WrapperlibV1Layout& layout, const EnginePianoIdentity& identity);

    bool EngineStarted() const { return mEngineStarted; }
    int32_t EngineRate() const { return mEngineRate; }
    bool HasEngine() const { return mEngineLibrary.HasEntry(); }

  protected:
    // Loads the engine, registers with the identity and its packs and creates
    // the instance. Without the library or its entry no message is sent and
    // the instance stays null.
    void StartEngine();
    // The rate clamped, the kernel's rate, then the engine's format when it
    // is not running at that rate.
    float SetupEngine(float* sampleRate, EnginePianoKernel* kernel);
    // Releases the engine's instance, then unloads the library.
    void StopEngine();

    bool KernelResting() override { return mPianoKernel && mPianoKernel->Resting(); }
    void SkipKernelBlock(bool realtime) override
    {
        if (mPianoKernel)
            mPianoKernel->SkipBlock(realtime);
    }

    AudioEngineInstance* mEngineInstance = nullptr;

  private:
    // The kernel that SetupEngine was given; it answers the rest questions.
    EnginePianoKernel* mPianoKernel = nullptr;
    EnginePianoIdentity mIdentity;
    bool mEngineStarted = false;
    int32_t mEngineRate = 0;
    AudioEngineLibrary mEngineLibrary;
};

} // namespace Norvane::Processor
