/*
 * Owns one instance of each effect module and reaches it by program slot or by module type.
 * Initialise binds each module to its slot's parameter block and then applies the sample rate;
 * Process, Idle and MemoryFrames go through Visit, which picks the concrete module for a type. The
 * slot and type pairs stand in kSlots, ModuleOfSlot and Visit, which must agree. A new module also
 * needs its lines in Initialise and Settle, and in Release if it holds delay memory.
 */
#include "RackModules.h"

#include "KernelGlobals.h"
#include "ModulePools.h"
#include "ProgramImage.h"

#include <initializer_list>

namespace Norvane::Reed {

namespace {

struct SlotType {
    int slot;
    uint32_t type;
};
constexpr SlotType kSlots[] = {{2, 28},  {4, 33},  {6, 40},  {11, 64}, {12, 90}, {13, 91},
                               {14, 92}, {15, 93}, {16, 94}, {17, 95}, {18, 100}};

} // namespace

RackModules::RackModules() : mModules(std::make_unique<Modules>()) {}

// The plate gives its rings back through its owner's delay memory, so both must outlive this
// object.
RackModules::~RackModules()
{
    Release();
}

int RackModules::SlotOfType(uint32_t type)
{
    for (const SlotType& s : kSlots)
        if (s.type == type)
            return s.slot;
    return -1;
}

bool RackModules::Initialise(KernelGlobals* globals, RackHostLink* hostLink)
{
    if (!globals)
        return false;
    mGlobals = globals;
    uint8_t* area = globals->moduleTable.programArea;
    // SlotOfType gives -1 for an unlisted type, which would index before the offset table; only
    // types listed in kSlots may be passed.
    auto blockOf = [area](uint32_t type) { return area + kProgramSlotOffsets[SlotOfType(type)]; };
    Modules& m = *mModules;
    bool ok = m.plate.Initialise(blockOf(28), 0, globals);
    m.overdrive.Initialise(blockOf(33), 0, globals);
    m.phaser.Initialise(blockOf(40), 0, globals);
    m.compressor.Initialise(blockOf(64), 0, globals);
    // The call stands before && ok so that the chorus is set up even when the plate got no rings;
    // the delay below does the same.
    ok = m.chorus.Initialise(blockOf(90), 0, globals) && ok;
    m.flanger.Initialise(blockOf(91), 0, globals);
    ok = m.delay.Initialise(blockOf(92), 0, globals) && ok;
    m.pitchChorus.Initialise(blockOf(93), 0, globals);
    m.rotary.Initialise(blockOf(94), 0, globals);
    m.equaliser.Initialise(blockOf(95), 0, globals);
    m.vocal.Initialise(blockOf(100), 0, globals);
    m.vocal.hostLink = hostLink;
    SetSampleRate(globals);
    return ok;
}

// The plate's pointers become null here, so a second call returns none of its rings twice.
void RackModules::Release()
{
    if (!mModules)
        return;
    mModules->plate.Release();
    mModules->chorus.Release();
    mModules->delay.Release();
}

void RackModules::SetSampleRate(KernelGlobals* globals)
{
    Modules& m = *mModules;
    m.plate.SetSampleRate(globals);
    m.rotary.SetSampleRate(globals);
    m.equaliser.SetSampleRate(globals);
    m.vocal.SetSampleRate(globals);
}

KernelModule* RackModules::ModuleOfSlot(uint32_t slot)
{
    Modules& m = *mModules;
    switch (slot) {
    case 2:
        return &m.plate;
    case 4:
        return &m.overdrive;
    case 6:
        return &m.phaser;
    case 11:
        return &m.compressor;
    case 12:
        return &m.chorus;
    case 13:
        return &m.flanger;
    case 14:
        return &m.delay;
    case 15:
        return &m.pitchChorus;
    case 16:
        return &m.rotary;
    case 17:
        return &m.equaliser;
    case 18:
        return &m.vocal;
    default:
        return nullptr;
    }
}

// f is compiled once for each concrete module type, so every module needs the methods the callers
// use; RackModule itself declares none of them.
template <class F> bool RackModules::Visit(uint32_t type, F&& f)
{
    Modules& m = *mModules;
    switch (type) {
    case 28:
        f(m.plate);
        return true;
    case 33:
        f(m.overdrive);
        return true;
    case 40:
        f(m.phaser);
        return true;
    case 64:
        f(m.compressor);
        return true;
    case 90:
        f(m.chorus);
        return true;
    case 91:
        f(m.flanger);
        return true;
    case 92:
        f(m.delay);
        return true;
    case 93:
        f(m.pitchChorus);
        return true;
    case 94:
        f(m.rotary);
        return true;
    case 95:
        f(m.equaliser);
        return true;
    case 100:
        f(m.vocal);
        return true;
    default:
        return false;
    }
}

// For an unknown type nothing is written to the outputs, so the caller must handle false.
bool RackModules::Process(uint32_t type, const float* inL, const float* inR, float* outL, float* outR)
{
    return Visit(type, [&](auto& module) { module.Process(inL, inR, outL, outR); });
}

bool RackModules::Idle(uint32_t type)
{
    return Visit(type, [](auto& module) { module.Idle(); });
}

bool RackModules::HoldsOnlyBelow(uint32_t type, float floor)
{
    return type == PlateReverb::kType && mModules && mModules->plate.HoldsOnlyBelow(floor);
}

int32_t RackModules::MemoryFrames(uint32_t type)
{
    // Stays 0 when Visit finds no module, as the lambda then does not run.
    int32_t frames = 0;
    Visit(type, [&frames](auto& module) { frames = module.MemoryFrames(); });
    return frames;
}

// Only raises the flags. The plate, for one, lowers its own at the end of a full block or in Idle.
void RackModules::Settle()
{
    Modules& m = *mModules;
    for (RackModule* module :
         std::initializer_list<RackModule*>{&m.plate, &m.overdrive, &m.phaser, &m.compressor, &m.chorus, &m.flanger,
                                            &m.delay, &m.pitchChorus, &m.rotary, &m.equaliser, &m.vocal})
        module->settle = true;
}

} // namespace Norvane::Reed
