/*
 * Takes a voice through its life by rewriting its packed state word, running the module hooks and
 * keeping globals->voiceProgram in step. Start creates and initialises the modules, Restart
 * re-initialises the ones it has, and Stop releases them. Start fills in the map only once both
 * hooks have succeeded.
 */
#include "Voice.h"

#include "KernelGlobals.h"

namespace Norvane {

namespace {
void MapVoice(KernelGlobals* globals, uint32_t voice, uint32_t program)
{
    if (globals && voice < kKernelMaxVoices)
        globals->voiceProgram[voice] = static_cast<int32_t>(program);
}
} // namespace

int32_t Voice::Start(uint32_t note, uint32_t velocity, uint32_t programIndex, bool releaseOption, bool startOption)
{
    SetKey(note);
    SetVelocity(velocity);
    SetProgramIndex(kNoProgram);
    MapVoice(globals, Index(), kNoProgram);
    blockCounter = 0;
    delayedStart = false;
    options = (options & ~(3u << 16)) | (releaseOption ? 1u << 16 : 0) | (startOption ? 1u << 17 : 0);
    SetState(kVoiceFree);
    // CreateModules records its own failure (0xF0008 or 0xF0009).
    if (CreateModules() < 0)
        return -1;
    SetProgramIndex(programIndex);
    // A failure here leaves the program in the state word but not in the map, and the state still
    // free.
    if (InitModules(false) < 0)
        return -1;
    MapVoice(globals, Index(), programIndex);
    SetState(kVoiceReady);
    SetFreeBit(false);
    return 0;
}

int32_t Voice::Restart(uint32_t note, uint32_t velocity, uint32_t programIndex, bool releaseOption)
{
    SetKey(note);
    SetVelocity(velocity);
    SetProgramIndex(programIndex);
    MapVoice(globals, Index(), programIndex);
    // Replaces bit 16 alone, so the start option in bit 17 survives a restart.
    options = (options & ~(1u << 16)) | (releaseOption ? 1u << 16 : 0);
    blockCounter = 0;
    return InitModules(true);
}

void Voice::Stop()
{
    ReleaseModules();
    SetState(kVoiceStopped);
    SetFreeBit(true);
    SetProgramIndex(kNoProgram);
    SetKey(0);
    MapVoice(globals, Index(), kNoProgram);
}

} // namespace Norvane
