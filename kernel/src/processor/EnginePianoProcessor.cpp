/*
 * Starts the outside piano engine, gives it an audio format and shuts it down. StartEngine comes
 * first, since SetupEngine sends the format to the instance made there; SetupEngine may be
 * repeated and leaves a running engine alone while the rate is unchanged. StopEngine ends with the
 * unload.
 */
#include "EnginePianoProcessor.h"

namespace Norvane::Processor {
namespace {

void IgnoreTrace(int32_t, const char*, const char*) {}

} // namespace

EnginePianoProcessor::EnginePianoProcessor(const WrapperlibV1Layout& layout, const EnginePianoIdentity& identity)
    : WrapperlibV1Processor(layout), mIdentity(identity)
{
}

void EnginePianoProcessor::StartEngine()
{
    mEngineLibrary.Load();
    if (!mEngineLibrary.HasEntry())
        return;
    mEngineLibrary.RegisterHost("Norvane", mIdentity.name, "1.0.0", mIdentity.numbers[0], mIdentity.numbers[1],
                                mIdentity.numbers[2], &IgnoreTrace);
    for (int32_t i = 0; i < mIdentity.packCount; ++i)
        mEngineLibrary.LoadResource(mIdentity.packs[i].bytes, static_cast<int32_t>(mIdentity.packs[i].size));
    mEngineInstance = mEngineLibrary.CreateInstance();
}

void EnginePianoProcessor::StopEngine()
{
    // The instance came from the library, so it goes before the unload; with a null instance only
    // the unload runs.
    if (mEngineInstance) {
        mEngineLibrary.ReleaseAll();
        mEngineInstance->Destroy();
        delete mEngineInstance;
        mEngineInstance = nullptr;
    }
    mEngineLibrary.Unload();
}

float EnginePianoProcessor::SetupEngine(float* sampleRate, EnginePianoKernel* kernel)
{
    float rate = sampleRate ? *sampleRate : 44100.0f;
    // Written as a negated comparison so that NaN, too, becomes 11025.
    if (!(rate >= kMinRate))
        rate = kMinRate;
    if (rate > kMaxRate)
        rate = kMaxRate;
    mPianoKernel = kernel;
    if (kernel)
        kernel->SetSampleRate(rate);
    if (mEngineStarted && static_cast<float>(mEngineRate) != rate) {
        if (mEngineInstance)
            mEngineInstance->Stop();
        mEngineStarted = false;
    }
    if (mEngineStarted)
        return rate;
    const int32_t whole = static_cast<int32_t>(rate);
    if (mEngineInstance)
        mEngineInstance->SetAudioFormat(whole, 2, static_cast<int32_t>(kBlockFrames), mIdentity.format38,
                                        mIdentity.format3c);
    mEngineRate = whole;
    // Set even without an instance: it says that a rate is fixed, not that an engine exists.
    mEngineStarted = true;
    return rate;
}

} // namespace Norvane::Processor
