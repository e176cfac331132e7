// The order of the engine's virtual operations is part of the contract with
// separately built processor libraries. Each operation is called here through
// its position in the virtual table, with its own signature, on an engine
// that records which operation ran.
#include <Processor/IProcessor.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Norvane::Processor;

// Each override hands its own position number to Record, so mCalls lists operations in the order
// they really ran. The numbers are written by hand and jump from 12 to 14, because 13 belongs to
// the destructor. `override` makes a changed signature fail to compile, but a reordered
// declaration still compiles; the run-time comparison is what catches that.
class ProbeEngine final : public IProcessor_V3 {
  public:
    std::vector<int> mCalls;

    const ProcessorInfo* GetInfo() override { return Record(0), &mInfo; }
    bool Process(ProcessData_V3*) override { return Record(1); }
    bool Setup(float*) override { return Record(2); }
    bool Initialize(IProcessorHandler*, bool) override { return Record(3); }
    bool Terminate() override { return Record(4); }
    bool SetState(const void*, uint64_t) override { return Record(5); }
    bool GetState(void*, uint64_t*) override { return Record(6); }
    bool GetParameter(uint32_t, float*) override { return Record(7); }
    bool SetParameter(uint32_t, float) override { return Record(8); }
    bool GetParameterData(uint32_t, void*, uint32_t*) override { return Record(9); }
    bool SetParameterData(uint32_t, const void*, uint32_t*) override { return Record(10); }
    bool GetParameterInfo(uint32_t, ParamInfo*) override { return Record(11); }
    bool GetParameterInfoByIndex(uint32_t, uint32_t*, ParamInfo*) override { return Record(12); }
    uint32_t GetVersion() override { return Record(14); }
    uint32_t GetParameterCount() override { return Record(15); }
    bool Reserved1() override { return Record(16); }
    bool ProcessMidiEvent(const NorvaneMIDIPacket*) override { return Record(17); }
    bool Reset() override { return Record(18); }
    bool Release() override { return Record(19); }
    bool Reserved2() override { return Record(20); }
    bool BeginBlock() override { return Record(21); }
    bool EndParameterChanges() override { return Record(22); }
    bool GetOutputParameters(ParameterPacket**, int32_t*) override { return Record(23); }
    bool GetOutputParamData(ParamDataPacket**, int32_t*) override { return Record(24); }
    bool GetOutputMidiEvents(NorvaneMIDIPacket**, int32_t*) override { return Record(25); }
    uint32_t GetBlockSize(float) override { return Record(26); }
    bool ProcessBlock(ProcessData_V3*) override { return Record(27); }

  private:
    // Returning true lets an override be a single expression. Where the operation returns
    // uint32_t, as in GetVersion, the bool converts to 1.
    bool Record(int operation)
    {
        mCalls.push_back(operation);
        return true;
    }
};

// Table position of operation k: the destructor (operation 13) takes two
// entries in this platform's ABI (complete and deleting).
size_t SlotOf(int operation)
{
    // Operations 0 to 12 map to themselves; later ones move up by one for the second destructor
    // entry. So 12 gives slot 12, 14 gives 15 and 27 gives 28.
    return operation < 13 ? size_t(operation) : size_t(operation) + 1;
}

// Result is named by the caller while Args are deduced from the arguments, so an argument's exact
// type becomes part of the function type used for the call. The engine goes first because a
// virtual member function takes its object as a hidden first argument in this ABI.
template <typename Result, typename... Args> Result CallSlot(IProcessor* engine, int operation, Args... args)
{
    using Function = Result (*)(IProcessor*, Args...);
    // A polymorphic object starts with the pointer to its virtual table, so the first word of the
    // engine is read as an array of function addresses.
    void** table = *reinterpret_cast<void***>(engine);
    return reinterpret_cast<Function>(table[SlotOf(operation)])(engine, args...);
}

} // namespace

// Calling the positions in ascending order makes the expected record simply ascending too. If two
// operations swapped places in the interface, their numbers would appear swapped in mCalls.
TEST(ProcessorInterface, OperationsSitAtTheirContractPositions)
{
    ProbeEngine engine;
    IProcessor* e = &engine;
    ProcessData_V3 record;
    float rate = 48000.0f;
    float value = 0.0f;
    uint64_t size64 = 0;
    uint32_t size32 = 0, id = 0;
    ParamInfo info;
    NorvaneMIDIPacket midi;
    ParameterPacket* params = nullptr;
    ParamDataPacket* data = nullptr;
    NorvaneMIDIPacket* midiOut = nullptr;
    int32_t count = 0;

    CallSlot<const ProcessorInfo*>(e, 0);
    CallSlot<bool>(e, 1, &record);
    CallSlot<bool>(e, 2, &rate);
    // A bare nullptr would be deduced as std::nullptr_t, and the function type would no longer
    // match the operation. The cast gives the parameter its real pointer type.
    CallSlot<bool>(e, 3, static_cast<IProcessorHandler*>(nullptr), false);
    CallSlot<bool>(e, 4);
    // A plain 0 would be deduced as int, narrower than the 64-bit size this operation takes.
    CallSlot<bool>(e, 5, static_cast<const void*>(nullptr), uint64_t(0));
    CallSlot<bool>(e, 6, static_cast<void*>(nullptr), &size64);
    CallSlot<bool>(e, 7, uint32_t(1), &value);
    CallSlot<bool>(e, 8, uint32_t(1), 0.5f);
    CallSlot<bool>(e, 9, uint32_t(1), static_cast<void*>(nullptr), &size32);
    CallSlot<bool>(e, 10, uint32_t(1), static_cast<const void*>(nullptr), &size32);
    CallSlot<bool>(e, 11, uint32_t(1), &info);
    CallSlot<bool>(e, 12, uint32_t(1), &id, &info);
    // Position 13 is left out on purpose: calling it would destroy the engine, which lives on the
    // stack and is still needed.
    CallSlot<uint32_t>(e, 14);
    CallSlot<uint32_t>(e, 15);
    CallSlot<bool>(e, 16);
    // &midi alone would deduce a pointer to non-const, unlike the signature under test.
    CallSlot<bool>(e, 17, static_cast<const NorvaneMIDIPacket*>(&midi));
    CallSlot<bool>(e, 18);
    CallSlot<bool>(e, 19);
    CallSlot<bool>(e, 20);
    CallSlot<bool>(e, 21);
    CallSlot<bool>(e, 22);
    CallSlot<bool>(e, 23, &params, &count);
    CallSlot<bool>(e, 24, &data, &count);
    CallSlot<bool>(e, 25, &midiOut, &count);
    CallSlot<uint32_t>(e, 26, 44100.0f);
    CallSlot<bool>(e, 27, &record);

    // 0 to 27 without 13 leaves 27 entries. Comparing whole vectors also catches a missing or
    // repeated call.
    std::vector<int> expected;
    for (int operation = 0; operation <= 27; ++operation)
        if (operation != 13)
            expected.push_back(operation);
    EXPECT_EQ(engine.mCalls, expected);
}

// The records are default-constructed and nothing is assigned, so the values come from the types
// themselves. ProcessData_V3 carries two headers with their own rate and tempo, hence both are
// checked.
TEST(ProcessorInterface, RecordsStartWithTheHostDefaults)
{
    const ParamInfo info;
    EXPECT_EQ(info.mName[0], '\0');
    EXPECT_EQ(info.mMin, 0.0f);
    EXPECT_EQ(info.mMax, 1.0f);
    EXPECT_EQ(info.mType, ParamInfo::kType_Float);
    const ProcessData_V3 record;
    EXPECT_EQ(record.mHeader.mSampleRate, 44100.0f);
    EXPECT_EQ(record.mHeader.mTempo, 120.0f);
    EXPECT_EQ(record.mHeaderV3.mSampleRate, 44100.0f);
    EXPECT_EQ(record.mHeaderV3.mTempo, 120.0f);
    EXPECT_EQ(record.mOutputs, nullptr);
}
