/*
 * Passes one routine table through the modules' installers, which write their routines into its
 * slots; a new module takes part only once its installer is called here.
 */
#include "QuillonModules.h"

#include "ModuleCommon.h"

namespace Norvane::Quillon {

void InstallQuillonModules(ModuleRoutines& r)
{
    using namespace Modules;
    InstallNoteInput(r);
    InstallEnvelope(r);
    InstallLfo(r);
    InstallKbdFollowAndOffset(r);
    InstallMiniMixer(r);
    InstallOscillator(r);
    InstallFilter(r);
    InstallOutputStage(r);
    InstallVoiceModulator(r);
    InstallProgInputs(r);
    InstallChorus(r);
    InstallDelay(r);
    InstallSynthOutput(r);
    InstallArpeggiator(r);
}

} // namespace Norvane::Quillon
