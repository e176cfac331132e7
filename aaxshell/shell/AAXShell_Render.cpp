// The native render callback: bypass copies the stereo input to the main
// pair and silences the rest; an instance whose state is being restored, or
// whose private data is not set yet, is silent; otherwise its fake host
// processes the block. Every output channel the host gives (34) is covered,
// so no stale host buffer sounds, and a failure stays with its instance.
#include "AAXShell_AlgorithmContext.h"
#include "AAXShell_Parameters.h"
#include "CException.h"
#include "CLog.h"

#include <cstring>
#include <exception>

namespace {

void ClearOutputs(const AAXShell_AlgorithmContext& c, int32_t frames)
{
    if (!c.mOutputs)
        return;
    for (int32_t ch = 0; ch < kAAXShellOutputChannels; ++ch)
        if (float* out = c.mOutputs[ch])
            std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
}

void Bypass(const AAXShell_AlgorithmContext& c, int32_t frames)
{
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames);
    for (int32_t ch = 0; ch < kAAXShellOutputChannels; ++ch) {
        float* out = c.mOutputs[ch];
        if (!out)
            continue;
        const float* in = ch < kAAXShellInputChannels && c.mInputs ? c.mInputs[ch] : nullptr;
        if (in)
            std::memcpy(out, in, bytes);
        else
            std::memset(out, 0, bytes);
    }
}

void ProcessInstance(AAXShell_AlgorithmContext& c)
{
    if (!c.mOutputs || !c.mOutputs[0])
        return;
    int32_t frames = c.mBufferLength ? *c.mBufferLength : 0;
    if (frames <= 0)
        return;
    try {
        if (c.mBypass && *c.mBypass != 0) {
            // No input to pass on: this instance alone is silent.
            if (!c.mInputs || !c.mInputs[0])
                ClearOutputs(c, frames);
            else
                Bypass(c, frames);
            return;
        }
        AAXShell_Owner* owner = c.mPrivateData ? *c.mPrivateData : nullptr;
        if (!owner || owner->mLoadingState.load(std::memory_order_acquire)) {
            ClearOutputs(c, frames);
            return;
        }
        if (IFakeHost* host = owner->GetFakeHost())
            host->Process(&c);
    } catch (const Norvane::CException& e) {
        NV_LOG("process", kLogError, "Exception in Process - ", e.what());
        ClearOutputs(c, frames);
    } catch (const std::exception& e) {
        NV_LOG("process", kLogError, "Exception in Process - ", e.what());
        ClearOutputs(c, frames);
    } catch (...) {
        NV_LOG("process", kLogError, "Exception in Process - unknown");
        ClearOutputs(c, frames);
    }
}

} // namespace

void AAXShell_AlgorithmProcessFunction(void* const* first, const void* last)
{
    for (void* const* it = first; it && it != last; ++it)
        if (auto* context = static_cast<AAXShell_AlgorithmContext*>(*it))
            ProcessInstance(*context);
}
