/*
 * Words posted through Send are worked off by ProcessMessages, and what they trigger comes back
 * through the overrides. Some overrides give a fixed answer; others first add an entry to the call
 * log, then answer from a settable member or forward to KernelBase. The kernel hands out one
 * TestProgram, which keeps the last notification, performance input and pressure it was given. A
 * test sets the switches, calls Run or Step, then reads the log and the last-value fields.
 */
#pragma once
// A kernel derived from KernelBase for the tests: its module-layer hooks are
// doubles that record what reached them, and it is driven through posted words.

#include "KernelBase.h"

#include <cstring>
#include <initializer_list>

namespace Norvane::Test {

class TestProgram : public Program {
  public:
    // Overwrites needs instead of adding to it, so whatever the caller had gathered there before
    // is replaced, for every kind alike.
    void AddResourceNeeds(uint32_t kind, ResourceNeeds& needs) override { needs = resourceNeeds; }
    void Notify(int32_t value) override
    {
        ++notifications;
        lastNotification = value;
    }
    void ApplyPerformanceInput(PerformanceInput input, double value) override
    {
        ++inputCount;
        lastInput = input;
        lastValue = value;
    }
    void PolyPressure(uint32_t key, float value) override
    {
        lastPressureKey = key;
        lastPressure = value;
    }
    bool PerformanceInputsEnabled() const override { return performanceEnabled; }

    ResourceNeeds resourceNeeds;
    int notifications = 0;
    int32_t lastNotification = -1;
    int inputCount = 0;
    PerformanceInput lastInput = kModulation;
    double lastValue = 0.0;
    uint32_t lastPressureKey = 0;
    float lastPressure = 0.0f;
    bool performanceEnabled = true;
};

class TestKernel : public KernelBase {
  public:
    // Initialise is called here and not from a base constructor because virtual calls reach these
    // overrides, and the members below have their initial values, only once the base part is
    // built.
    explicit TestKernel(const KernelConfig& config = KernelConfig()) : KernelBase(config) { Initialise(); }

    void* AllocateOutgoing(uint32_t, uint32_t) override { return nullptr; }
    void EndOfBlockOutgoing() override {}
    void StartOfBlockOutgoing() override {}
    int32_t KernelOperation() override { return 0; }
    void TransportStopHook() override { ++transportStops; }
    void TransportContinueHook() override { ++transportContinues; }
    int32_t DrainMidiInput() override { return 0; }
    // Each call returns the same member, so programs created by the kernel share one set of
    // counters. The kernel object owns it; nobody may delete the pointer.
    Program* CreateProgram() override { return &program; }
    void BlockStartHook() override {}
    void BlockMiddleHook() override {}
    void BlockEndHook() override {}
    int32_t SetUpGlobalModules() override { return 0; }
    void* GlobalModuleAtSlot(uint32_t) override { return nullptr; }

    int32_t AcceptMessage(uint32_t word) override { return refuseCode == MessageCode(word) ? -1 : 0; }
    // The word is recorded before the answer is chosen, so lastHandled also shows words that were
    // answered with -1.
    int32_t HandleMessage(uint32_t word) override
    {
        lastHandled = word;
        return acceptUnknown ? 0 : -1;
    }
    int32_t ConnectionValueChange(uint32_t operation, uint32_t index, uint32_t value, uint32_t data1) override
    {
        // Logged before forwarding, so the entry is there even when KernelBase refuses the change.
        // The operation itself serves as the log code.
        Log(operation, index, value, data1);
        return KernelBase::ConnectionValueChange(operation, index, value, data1);
    }
    int32_t ReplanResources(uint32_t programIndex, const uint32_t* costs) override
    {
        // The program index is folded into the code: index 2 is logged as 1502. Since costs[5] is
        // read, costs must hold at least six words.
        Log(1500 + programIndex, costs[0], costs[5]);
        return 0;
    }
    int32_t LoadModuleBlock(uint32_t kind, uint32_t slot, const uint32_t* words, uint32_t byteCount) override
    {
        // A block shorter than one word logs 0 in place of its first word, so words is not read
        // beyond byteCount.
        Log(25, kind, slot, byteCount, byteCount >= 4 ? words[0] : 0);
        return forwardBlocks ? KernelBase::LoadModuleBlock(kind, slot, words, byteCount) : 0;
    }
    int32_t WriteModuleData(uint32_t word, uint32_t payload, const uint32_t* data, uint32_t byteCount,
                            bool direct) override
    {
        Log(direct ? 72 : 71, payload, byteCount, byteCount >= 4 ? data[0] : 0);
        return forwardBlocks ? KernelBase::WriteModuleData(word, payload, data, byteCount, direct) : 0;
    }
    int32_t ModuleSetupStep(uint32_t programIndex) override
    {
        Log(77, programIndex);
        program.flags |= Program::kFlagStopped;
        return 0;
    }
    int32_t ApplyModuleParameters(uint32_t word, const uint32_t* payload, uint32_t count) override
    {
        // The first payload word is read unconditionally, so count must be at least 1; a missing
        // second word is logged as 0.
        Log(84, word, count, payload[0], count > 1 ? payload[1] : 0);
        return forwardBlocks ? KernelBase::ApplyModuleParameters(word, payload, count) : 0;
    }
    int32_t SetUpProgramModules(uint32_t programIndex) override
    {
        Log(94, programIndex);
        return setUpResult;
    }
    int32_t CompleteConnectionChange(uint32_t word, const uint32_t* change) override
    {
        Log(95, change[0], change[1], change[2]);
        return KernelBase::CompleteConnectionChange(word, change);
    }

    // Test helpers.
    void Send(std::initializer_list<uint32_t> words)
    {
        // The list must fit in these 64 words; the copy loop relies on the caller for that.
        uint32_t buffer[64];
        uint32_t n = 0;
        for (uint32_t w : words)
            buffer[n++] = w;
        Post(buffer, n);
    }
    int32_t Run(std::initializer_list<uint32_t> words)
    {
        Send(words);
        return ProcessMessages();
    }
    void SetVoiceMode(uint32_t mode, uint32_t polyphony = 16, bool flag = false)
    {
        // Mode 2 with polyphony 16 gives 0x02000000 | 0x00200000 = 0x02200000, and the flag makes
        // it 0x02210000. Polyphony keeps seven bits, so 128 would be stored as 0.
        const uint32_t header = (mode & 0xF) << 24 | (polyphony & 0x7F) << 17 | (flag ? 1u << 16 : 0);
        std::memcpy(Globals().moduleTable.globalBlock + 64, &header, 4);
    }
    // A loaded, enabled, running program.
    void MakeRunning() { Record(0).state = 11 | ProgramStateBits::kLoaded | ProgramStateBits::kEnabled; }
    // Keeps two of the three results for the test, drops changed, and returns the program state as
    // it stands after the step.
    uint32_t Step()
    {
        bool changed, report, settled;
        StepPartState(changed, report, settled);
        lastReport = report;
        lastSettled = settled;
        return ProgramState();
    }
    // The mask fills the low four bits of the status byte, so the default of 1 gives 0x91; keep it
    // within 0 to 15.
    static uint32_t NoteOn(uint32_t key, uint32_t velocity, uint32_t code = 18, uint32_t mask = 1)
    {
        return MakeMidiWord(code, 0x90 | mask, key, velocity);
    }
    static uint32_t NoteOff(uint32_t key, uint32_t code = 18, uint32_t mask = 1)
    {
        return MakeMidiWord(code, 0x80 | mask, key, 0);
    }
    static uint32_t Controller(uint32_t cc, uint32_t value, uint32_t mask = 1)
    {
        return MakeMidiWord(101, 0xB0 | mask, cc, value);
    }

    struct Call {
        uint32_t what = 0;
        uint32_t a = 0, b = 0, c = 0, d = 0;
    };
    // Entries past the first kCalls are dropped, so the log keeps the earliest calls in order and
    // callCount stops at 64.
    void Log(uint32_t what, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0)
    {
        if (callCount < kCalls)
            calls[callCount++] = {what, a, b, c, d};
    }

    static constexpr int kCalls = 64;
    Call calls[kCalls];
    int callCount = 0;
    TestProgram program;
    uint32_t refuseCode = 0xFFFFFFFF;
    bool acceptUnknown = false;
    bool forwardBlocks = false; // module-block messages reach the kernel core's own handling
    uint32_t lastHandled = 0;
    int32_t setUpResult = 0;
    int transportStops = 0;
    int transportContinues = 0;
    bool lastReport = false;
    bool lastSettled = false;
};

} // namespace Norvane::Test
