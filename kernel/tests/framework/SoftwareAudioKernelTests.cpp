/*
 * Runs the audio kernel block by block with small test programs and checks what its messages,
 * state steps, voices and outputs do together. Tests post words into the message ring;
 * ProcessBlock services them along with MIDI and rendering, while ProcessMessages services the
 * ring alone, so an edit can be checked without a block in between. The main fixture starts a
 * program, writes its parameters and connection table once the module area has been cleared, and
 * waits for state 11. Later tests build on that running program, and the last group swaps in a
 * slot catalogue with two changed types.
 */
#include "RealTimeGuard.h"
#include "SoftwareAudioKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Norvane {
namespace {

// A program of the generic types: the performance module (slot 8, from its
// pool) drives a frequency shifter (slot 1) that the program owns itself; a
// parameter-only voice module (slot 0) feeds the shifter's second input.
class ShifterProgram : public Program {
  public:
    using Program::Program;
    // The program keeps a raw pointer to its own member in fixedModules, so it must stay at one
    // address while it is in use.
    void OnInitialised(uint32_t) override
    {
        // A module the program owns carries its type from the start.
        shifter.block = SlotBlock(1);
        shifter.typeWord = 15u << 16;
        fixedModules[0] = &shifter;
    }
    int32_t Process(uint32_t stage) override
    {
        // The copy has to come before the base call: Program::Process applies a running fade in
        // place to outputLeft and outputRight, and a later copy would overwrite the faded samples.
        if (stage == 1) {
            std::memcpy(outputLeft, shifter.ports[0] ? shifter.ports[0]->data : outputLeft, sizeof(outputLeft));
            std::memcpy(outputRight, shifter.ports[1] ? shifter.ports[1]->data : outputRight, sizeof(outputRight));
        }
        return Program::Process(stage);
    }
    FrequencyShifter shifter;
};

class TestAudioKernel : public SoftwareAudioKernel {
  public:
    // mFailing is set in the initialiser list because Initialise, called in the body, relies on
    // CreateProgram. By then the object is a TestAudioKernel, so the virtual call reaches the
    // override below.
    explicit TestAudioKernel(bool failing = false) : mFailing(failing)
    {
        Initialise();
        SetSampleRate(48000.0f);
    }
    Program* CreateProgram() override { return mFailing ? nullptr : &mProgram; }
    void ExtendedMessage(uint32_t a, uint32_t b) override
    {
        extended[0] = a;
        extended[1] = b;
    }
    uint32_t extended[2] = {};

  private:
    bool mFailing;
};

// The same kernel with the shifter program in place of the base program.
KernelConfig ConfigWith(const SlotCatalogue& catalogue)
{
    KernelConfig config;
    // The config stores the address only, so the catalogue must outlive whatever uses the config.
    config.catalogue = &catalogue;
    return config;
}

class ShifterKernel : public SoftwareAudioKernel {
  public:
    // Initialise is called here and not from the base constructor: the program member does not
    // exist until the base is complete, and CreateProgram hands out its address.
    explicit ShifterKernel(const SlotCatalogue& catalogue = TineSlotCatalogue())
        : SoftwareAudioKernel(ConfigWith(catalogue)), program(catalogue)
    {
        Initialise();
        SetSampleRate(48000.0f);
    }
    // Members are destroyed before the base class, so the shutdown has to happen here, while the
    // program still exists.
    ~ShifterKernel() override { Shutdown(); }
    Program* CreateProgram() override { return &program; }
    // Two channels have a source. For further channels null is returned, and the kernel leaves
    // those outputs at zero.
    float* OutputBlock(uint32_t channel) override
    {
        return channel == 0 ? program.outputLeft : channel == 1 ? program.outputRight : nullptr;
    }
    void ProcessProgram(uint32_t stage) override
    {
        if (ProgramActive(0) && ProgramRunning(0))
            program.Process(stage);
    }
    ShifterProgram program;
};

// One block's worth of buffers and MIDI. The record and the pointer array refer to this object's
// own members, so a copy would still point into the original.
struct Block {
    float outputs[4][32] = {};
    float* pointers[4] = {outputs[0], outputs[1], outputs[2], outputs[3]};
    KernelMidiPacket packets[8];
    KernelBlockRecord record;
    Block()
    {
        record.outputs = pointers;
        record.outputCount = 4;
        record.packets = packets;
    }
    void Midi(uint8_t status, uint8_t d1, uint8_t d2)
    {
        // Appends in order of the calls. There is room for eight packets in one block and no check
        // beyond that.
        KernelMidiPacket& p = packets[record.packetCount++];
        p.type = 18;
        p.status = status;
        p.data1 = d1;
        p.data2 = d2;
    }
};

void PutFloat(uint8_t* block, uint32_t offset, float value)
{
    std::memcpy(block + offset, &value, 4);
}
void PutWord(uint8_t* block, uint32_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, 4);
}

// Posts the connection table as one data record of slot 9 (type 50).
void PostConnections(KernelBase& kernel, const std::vector<ModuleConnection>& connections)
{
    // Three leading units come before the connections, and each connection adds 16 bytes, or eight
    // units. Five connections make 3 + 40 = 43, which the padding below raises to 44 so that the
    // units fill whole 32-bit words.
    std::vector<uint16_t> units = {0, 0, 0};
    for (const ModuleConnection& c : connections) {
        const ConnectionWireRecord wire = EncodeConnection(c, TineSlotCatalogue());
        uint16_t w[8];
        std::memcpy(w, wire.bytes, 16);
        units.insert(units.end(), w, w + 8);
    }
    if (units.size() % 2)
        units.push_back(0);
    // The size field counts the whole message in 16-bit units, including these two header words: 4
    // + 44 = 48 units, or 24 words, for five connections. It has eight bits below the flag at bit
    // 16, so this helper suits at most 30 connections; 31 would need 256 and spill into the flag.
    std::vector<uint32_t> words = {MakeMessage(71, 1, 1, 50), static_cast<uint32_t>(4 + units.size()) << 8 | 1u << 16};
    for (size_t i = 0; i < units.size(); i += 2)
        words.push_back(units[i] | static_cast<uint32_t>(units[i + 1]) << 16);
    ASSERT_TRUE(kernel.Post(words.data(), static_cast<uint32_t>(words.size())));
}

class ShifterKernelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(kernel.Failed());
        // Start the program and load its patch.
        kernel.PostWord(MakeMessage(33, 1));
        // One block takes the start, four count down, then 6 -> 3 -> 4; the
        // set-up step on the way clears the module area.
        Run(7);
        ASSERT_EQ(kernel.ProgramState(), 4u);
        WriteParameterBlocks();
        // The shifter's two outputs feed the plate reverb's inputs, which binds them.
        PostConnections(kernel, {ModuleConnection::Make(3, 8, 2, 0, 1, 0, 16256, 0, 1),
                                 ModuleConnection::Make(1, 0, 0, 0, 1, 1, 0, 0, 1),
                                 ModuleConnection::Make(1, 1, 0, 0, 2, 0, 16256, 0, 1),
                                 ModuleConnection::Make(1, 1, 1, 0, 2, 1, 16256, 0, 1),
                                 ModuleConnection::Make(3, 8, 2, 0, 1, 2, 16256, 0, 1)});
        // Posted after the table, so the connections are already in the ring ahead of the message
        // that sets the program up. Three blocks then take it from state 4 to 11.
        kernel.PostWord(MakeMessage(94, 0, 1));
        Run(3);
        ASSERT_EQ(kernel.Globals().errorStatus, 0u);
        ASSERT_EQ(kernel.ProgramState(), 11u);
        ASSERT_EQ(kernel.Globals().errorStatus, 0u);
    }
    // Shifter base 200 Hz, performance module with fixed values.
    void WriteParameterBlocks()
    {
        // These are the block's raw bytes; the offsets must agree with those the module reads, as
        // in the module's own tests.
        uint8_t* shifterBlock = kernel.program.SlotBlock(1);
        PutFloat(shifterBlock, 24, 200.0f);
        uint8_t* performance = kernel.program.SlotBlock(8);
        PutWord(performance, 16, 0x80000000u | 1u); // fixed values, pitch mode 1
        PutFloat(performance, 20, 0.4f);            // modulation
    }
    // The energy of both outputs over a held note.
    float PlayNote(int blocks)
    {
        // The block with the note-on is not part of the measured energy; counting starts with the
        // next one.
        Block on;
        on.Midi(0x91, 60, 100);
        kernel.ProcessBlock(&on.record, true);
        float energy = 0.0f;
        for (int i = 0; i < blocks; ++i) {
            Block next;
            kernel.ProcessBlock(&next.record, true);
            for (int n = 0; n < 32; ++n)
                energy += next.outputs[0][n] * next.outputs[0][n] + next.outputs[1][n] * next.outputs[1][n];
        }
        // The note-off block and three more bring the voice back to ready, so a second call starts
        // without a voice left over from the first.
        Block off;
        off.Midi(0x81, 60, 0);
        kernel.ProcessBlock(&off.record, true);
        Run(3);
        return energy;
    }
    void Run(int blocks)
    {
        // A fresh Block for each pass means no MIDI packet is delivered twice.
        for (int i = 0; i < blocks; ++i) {
            Block block;
            kernel.ProcessBlock(&block.record, true);
        }
    }
    ShifterKernel kernel;
};

TEST_F(ShifterKernelTest, CompleteBlocksRunMidiMessagesVoicesProgramAndOutputs)
{
    EXPECT_EQ(kernel.program.manager.connectionCount, 5);
    // modulePosition numbers the voice modules first, while program.modules holds the others. This
    // patch has one voice module, in slot 0, so 1 is subtracted.
    EXPECT_EQ(kernel.program.modules[kernel.program.manager.modulePosition[8] - 1]->Type(), 47u);
    EXPECT_NE(kernel.program.shifter.ports[0], nullptr);

    Block block;
    block.Midi(0x91, 60, 100);
    // Prefilled so that the zero check below proves the kernel clears a channel that has no
    // source.
    for (float& v : block.outputs[3])
        v = 9.0f;
    kernel.ProcessBlock(&block.record, true);
    ASSERT_EQ(kernel.program.notes.Count(), 1);
    // Takes the lowest set bit of the mask as the voice index. The result of the builtin is
    // undefined for 0, so the note count is asserted first.
    const int voice = __builtin_ctz(kernel.Globals().voicePool.ProgramMask(0));
    EXPECT_EQ(kernel.VoiceAt(voice)->State(), static_cast<uint32_t>(kVoiceBegins));
    EXPECT_EQ(kernel.VoiceAt(voice)->Key(), 60u);
    // Four outputs: all cleared, two filled.
    for (float v : block.outputs[3])
        EXPECT_EQ(v, 0.0f);

    float energy = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Block next;
        kernel.ProcessBlock(&next.record, true);
        for (int n = 0; n < 32; ++n)
            energy += next.outputs[0][n] * next.outputs[0][n] + next.outputs[1][n] * next.outputs[1][n];
        for (float v : next.outputs[2])
            EXPECT_EQ(v, 0.0f);
    }
    EXPECT_GT(energy, 0.0f);
    EXPECT_EQ(kernel.VoiceAt(voice)->State(), static_cast<uint32_t>(kVoiceSounding));

    // The note-off releases the voice: 7, 8, then 4 and its entry goes back.
    Block off;
    off.Midi(0x81, 60, 0);
    kernel.ProcessBlock(&off.record, true);
    Run(3);
    EXPECT_EQ(kernel.VoiceAt(voice)->State(), static_cast<uint32_t>(kVoiceReady));
    EXPECT_EQ(kernel.Globals().voicePool.ProgramMask(0), 0u);
    EXPECT_EQ(kernel.Globals().errorStatus, 0u);
}

TEST_F(ShifterKernelTest, SetUpStepClearsTheModuleAreaAndTheProgramKeepsItsConnections)
{
    Program& program = kernel.program;
    ModuleManager& manager = program.manager;
    const int32_t count = manager.connectionCount;
    ModuleConnection before[kKernelConnectionCapacity];
    // A copy of the table in its sorted order, to be compared byte for byte after the clear.
    std::memcpy(before, manager.connections, sizeof(ModuleConnection) * static_cast<size_t>(count));
    ASSERT_GT(PlayNote(10), 0.0f);
    uint8_t* area = kernel.Globals().moduleTable.programArea;
    area[100] = 0x5A; // below the module area
    // Puts nonzero bytes inside the module area, so the zero count below cannot pass by chance.
    std::memset(area + 600, 0x33, 48);
    const int32_t costs = kernel.Record(0).usage.costs[1];

    // The set-up step straight onto the running program.
    kernel.PostWord(MakeMessage(77, 1));
    // The ring is serviced directly instead of through a block, so the result of the set-up step
    // is seen before anything else runs.
    ASSERT_EQ(kernel.ProcessMessages(), 0);
    EXPECT_EQ(area[100], 0x5A);
    Program* reference = nullptr;
    std::memcpy(&reference, area + Program::kBackReferenceOffset, sizeof(reference));
    EXPECT_EQ(reference, &program);
    size_t nonZero = 0;
    // The whole module area must be zero except for the bytes of the back reference, which the
    // set-up step writes again to lead back to the program.
    for (uint32_t i = kProgramModuleAreaStart; i < ProgramImage::kProgramBytes; ++i)
        if ((i < Program::kBackReferenceOffset || i >= Program::kBackReferenceOffset + sizeof(reference)) && area[i])
            ++nonZero;
    EXPECT_EQ(nonZero, 0u);
    // The table survives the clear, rebuilt; the performance module's instance is a cost.
    ASSERT_EQ(manager.connectionCount, count);
    EXPECT_EQ(std::memcmp(manager.connections, before, sizeof(ModuleConnection) * static_cast<size_t>(count)), 0);
    EXPECT_GE(manager.modulePosition[8], 0);
    EXPECT_EQ(manager.programPoolInstances[1], 1);
    // Costs were read before the message, so the increase of one belongs to the performance module
    // instance taken while the table was rebuilt.
    EXPECT_EQ(kernel.Record(0).usage.costs[1], costs + 1);
    EXPECT_FALSE(kernel.Record(0).state & ProgramStateBits::kLoaded);

    // The blocks come back and the program is set up again without a new table: it sounds.
    WriteParameterBlocks();
    kernel.PostWord(MakeMessage(94, 0, 1));
    Run(2);
    ASSERT_EQ(kernel.Globals().errorStatus, 0u);
    ASSERT_TRUE(kernel.ProgramActive(0) && kernel.ProgramRunning(0));
    EXPECT_EQ(manager.connectionCount, count);
    auto* performance = static_cast<KernelModule*>(program.GetModuleAtSlot(8));
    ASSERT_NE(performance, nullptr);
    // The signals array runs parallel to the connections: entry 0 has to be the very item on the
    // source port that connection 0 names, otherwise the rebuilt table would play from stale
    // storage.
    EXPECT_EQ(program.signals[0], Wiring::PortItem(performance, manager.connections[0].SourcePort()));
    EXPECT_GT(PlayNote(10), 0.0f);
}

TEST_F(ShifterKernelTest, BlocksAllocateNothing)
{
    // Created after SetUp, so starting and loading the program lie outside its scope. The Block
    // objects in the loop are plain arrays on the stack.
    Norvane::Test::RealTimeGuard guard;
    for (int i = 0; i < 200; ++i) {
        Block block;
        // Block 0 starts key 40 and block 5 ends it, block 10 starts key 41, and so on up to key
        // 59, which ends at block 195. The run therefore covers 20 complete notes as well as plain
        // rendering.
        if (i % 10 == 0)
            block.Midi(0x91, static_cast<uint8_t>(40 + i / 10), 90);
        if (i % 10 == 5)
            block.Midi(0x81, static_cast<uint8_t>(40 + i / 10), 0);
        kernel.ProcessBlock(&block.record, true);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
}

TEST_F(ShifterKernelTest, ChannelFilterAndSuspendedBlocks)
{
    // The filter counts channels from 1, while the low four bits of a MIDI status byte count from
    // 0: status 0x91 is channel 2 and passes, 0x92 is channel 3 and is dropped.
    kernel.SetChannelFilter(2);
    Block third;
    third.Midi(0x92, 60, 100); // channel 3
    kernel.ProcessBlock(&third.record, true);
    EXPECT_EQ(kernel.program.notes.Count(), 0);
    Block second;
    second.Midi(0x91, 61, 100); // channel 2
    kernel.ProcessBlock(&second.record, true);
    EXPECT_EQ(kernel.program.notes.Count(), 1);

    // Suspended: messages are serviced, nothing is rendered or collected.
    kernel.SetSuspended(true);
    const uint32_t controller[2] = {MakeMessage(69), 16256};
    kernel.Post(controller, 2);
    Block suspended;
    // The value must survive. A suspended block leaves the output buffers as they were, unlike a
    // kernel whose Initialise failed, which writes silence.
    for (float& v : suspended.outputs[0])
        v = 3.0f;
    const int32_t counter = kernel.Globals().blockCounter;
    kernel.ProcessBlock(&suspended.record, true);
    EXPECT_FLOAT_EQ(kernel.Globals().globalController, 0.5f);
    EXPECT_EQ(kernel.Globals().blockCounter, counter);
    EXPECT_EQ(suspended.outputs[0][7], 3.0f);
}

TEST_F(ShifterKernelTest, ConnectionEditsOfKindZeroAndTheExtendedKindOne)
{
    ModuleManager& manager = kernel.program.manager;
    const int16_t amount = manager.connections[1].amount;
    // Builds a four-word edit and services it at once. The third word names the connection: source
    // slot, source port 2, destination slot 1 and input 0, one byte each. The fourth carries the
    // new value from bit 8 upwards. Kind 1 sets the amount and kind 2 the polarity.
    auto edit = [&](uint32_t editKind, uint32_t sourceSlot, uint32_t value) {
        const uint32_t words[4] = {MakeMessage(83, 0), 1u | editKind << 8, sourceSlot | 2u << 8 | 1u << 16 | 0u << 24,
                                   0u | value << 8};
        kernel.Post(words, 4);
        return kernel.ProcessMessages();
    };
    // No match (source slot 4): nothing changes.
    EXPECT_EQ(edit(1, 4, 100), 0);
    EXPECT_EQ(manager.connections[1].amount, amount);
    // The table is kept sorted, so the position is looked up instead of taken from the order in
    // which the connections were posted.
    const int index = manager.connections[0].SourceSlot() == 8 ? 0 : 1;
    EXPECT_EQ(edit(1, 8, static_cast<uint32_t>(manager.connections[index].amount)), 0);
    EXPECT_EQ(manager.connections[index].amount, 16256);
    EXPECT_EQ(edit(1, 8, 4000), 0);
    EXPECT_EQ(manager.connections[index].amount, 4000);
    EXPECT_EQ(edit(2, 8, 7), 0);
    // The edit wrote 7, but the polarity reads back as 3, the low two bits.
    EXPECT_EQ(manager.connections[index].Polarity(), 3u);

    const uint32_t extended[3] = {MakeMessage(83, 1, 12), 5, 77};
    kernel.Post(extended, 3);
    EXPECT_EQ(kernel.ProcessMessages(), 0);

    // A connection edit with its words missing is dropped as a short message.
    const uint32_t shortEdit[2] = {MakeMessage(83, 0), 1u};
    kernel.Post(shortEdit, 2);
    EXPECT_EQ(kernel.ProcessMessages(), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::TruncatedMessage);
    // The short message must be consumed whole. If a word were left behind, it would be read as
    // the start of the next message.
    EXPECT_TRUE(kernel.MessageRing().Empty());
}

TEST_F(ShifterKernelTest, SharedItemsAreCountedAndFollowLiveRemovesAndAdds)
{
    ModuleManager& manager = kernel.program.manager;
    KernelModule* performance = kernel.program.modules[manager.modulePosition[8] - manager.voiceModuleCount];
    SignalItem* modulation = Wiring::PortItem(performance, 2);
    ASSERT_NE(modulation, nullptr);
    // One reference for each connection that reads the item: shifter inputs 0 and 2.
    EXPECT_EQ(modulation->References(), 2u);
    const int32_t audioFree = kernel.Signals().AudioFree();
    const int32_t controlFree = kernel.Signals().ControlFree();

    // Remove the connection into input 2 while the program plays.
    const uint32_t remove[4] = {MakeMessage(83, 0), 1u, 8u | 2u << 8 | 1u << 16 | 2u << 24, 0u};
    kernel.Post(remove, 4);
    ASSERT_EQ(kernel.ProcessMessages(), 0);
    ASSERT_EQ(manager.connectionCount, 4);
    // The connection into input 0 still reads the item, so the removal drops one reference while
    // the port keeps its item and nothing returns to the pool.
    EXPECT_EQ(modulation->References(), 1u);
    EXPECT_EQ(Wiring::PortItem(performance, 2), modulation);
    EXPECT_EQ(kernel.Signals().ControlFree(), controlFree);
    EXPECT_TRUE(kernel.ChangeFlags() & (1u << 17));
    // Removing an entry moves the later ones up, and the signals must move with them to stay
    // parallel to the connections.
    for (int32_t i = 0; i < manager.connectionCount; ++i) {
        if (manager.connections[i].SourceSlot() == 8) {
            EXPECT_EQ(kernel.program.signals[i], modulation);
        }
    }

    // Message 15 adds port 0 of the performance module into input 2: a new item.
    const ModuleConnection added = ModuleConnection::Make(3, 8, 0, 0, 1, 2, 8128, 0, 1);
    const ConnectionWireRecord wire = EncodeConnection(added, TineSlotCatalogue());
    // The encoded connection fills words 1 to 4; the remaining seven stay zero.
    uint32_t words[12] = {MakeMessage(15, 1) | 0x80};
    std::memcpy(words + 1, wire.bytes, 16);
    kernel.Post(words, 12);
    ASSERT_EQ(kernel.ProcessMessages(), 0);
    ASSERT_EQ(manager.connectionCount, 5);
    SignalItem* pitch = Wiring::PortItem(performance, 0);
    // Nothing read port 0 before, so it needs an item of its own now instead of the default one.
    // That takes one control item and no audio item.
    ASSERT_NE(pitch, &DefaultControlItem());
    EXPECT_EQ(pitch->References(), 1u);
    EXPECT_EQ(kernel.Signals().ControlFree(), controlFree - 1);
    EXPECT_EQ(kernel.Signals().AudioFree(), audioFree);
    bool found = false;
    // The new connection is placed by its sort position, so the loop searches for it and then
    // checks the signal at the same index.
    for (int32_t i = 0; i < manager.connectionCount; ++i)
        if (manager.connections[i].SourceSlot() == 8 && manager.connections[i].SourcePort() == 0) {
            EXPECT_EQ(kernel.program.signals[i], pitch);
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(kernel.Globals().errorStatus, 0u);
}

TEST_F(ShifterKernelTest, TheProgramsTwoSharedSignalsAreLinkedAtSetUpAndReturnedAtTheNextStart)
{
    ASSERT_NE(kernel.program.sharedItems[0], nullptr);
    ASSERT_NE(kernel.program.sharedItems[1], nullptr);
    // The signal pointer leads straight to the item's samples. After the next start it points to
    // the silent block, so reading it stays valid although the item is gone.
    EXPECT_EQ(kernel.program.sharedSignals[0], kernel.program.sharedItems[0]->data);
    const int32_t free = kernel.Signals().AudioFree();
    kernel.PostWord(MakeMessage(33, 1));
    Run(7);
    EXPECT_EQ(kernel.ProgramState(), 4u);
    EXPECT_EQ(kernel.program.sharedItems[0], nullptr);
    EXPECT_EQ(kernel.program.sharedSignals[1], kernel.Globals().silentBlock);
    // Greater than free + 1 means that at least two audio items came back, enough for the shared
    // pair.
    EXPECT_GT(kernel.Signals().AudioFree(), free + 1);
}

// The same kernel with an outgoing channel: what the state step reports
// leaves through it, a number when the stopped program is put aside
// (state 3 to 4) and a settled program once it runs (9 to 11).
class ReportingKernel : public ShifterKernel {
  public:
    struct Message {
        uint32_t size = 0;
        uint32_t words[3] = {};
    };
    // Hands the kernel a slot to write its message into and records the size. It returns null
    // after eight messages or for more than 12 bytes. While the ShifterKernel constructor runs,
    // virtual calls do not reach this override, so messages from that phase are not recorded here.
    void* AllocateOutgoing(uint32_t size, uint32_t) override
    {
        if (count == 8 || size > sizeof(Message::words))
            return nullptr;
        messages[count].size = size;
        return messages[count++].words;
    }
    Message messages[8];
    int count = 0;
};

TEST(SoftwareAudioKernel, StateStepReportsLeaveThroughTheOutgoingChannel)
{
    ReportingKernel kernel;
    kernel.PostWord(MakeMessage(33, 1));
    int blocks = 0;
    for (; blocks < 7; ++blocks) {
        Block block;
        kernel.ProcessBlock(&block.record, true);
    }
    ASSERT_EQ(kernel.ProgramState(), 4u);
    ASSERT_EQ(kernel.count, 1);
    EXPECT_EQ(kernel.messages[0].size, 12u);
    EXPECT_EQ(kernel.messages[0].words[0], SoftwareAudioKernel::kStateReportCode);
    // The number in the first report is within the seven blocks run so far and is not zero.
    EXPECT_GT(kernel.messages[0].words[1], 0u);
    EXPECT_LE(kernel.messages[0].words[1], 7u);
    EXPECT_EQ(kernel.messages[0].words[2], 1u);

    kernel.PostWord(MakeMessage(94, 0, 1));
    // A message-only pass runs the state step and its reports as well.
    kernel.ProcessBlock(nullptr, true);
    Block block;
    kernel.ProcessBlock(&block.record, true);
    kernel.ProcessBlock(nullptr, true);
    ASSERT_EQ(kernel.ProgramState(), 11u);
    ASSERT_EQ(kernel.count, 2);
    EXPECT_EQ(kernel.messages[1].size, 8u);
    EXPECT_EQ(kernel.messages[1].words[0], SoftwareAudioKernel::kSettledReportCode);
    EXPECT_EQ(kernel.messages[1].words[1], static_cast<uint32_t>(kernel.Globals().blockCounter));
}

TEST(SoftwareAudioKernel, RefreshConnectionsSortsTheProgramBlocksRecordsAndCountsTheFans)
{
    TestAudioKernel kernel;
    Program& program = kernel.MainProgram();
    // The records are written straight into the program block, without messages or encoding, and
    // RefreshConnections then works on them in place.
    auto* records = reinterpret_cast<ModuleConnection*>(program.programBlock + kProgramConnectionsOffset);
    records[0] = ModuleConnection::Make(1, 2, 0, 0, 1, 1, 16256, 0, 1);
    records[1] = ModuleConnection::Make(1, 2, 1, 0, 0, 0, 16256, 0, 1);
    records[2] = ModuleConnection::Make(3, 8, 0, 0, 1, 0, 16256, 0, 1);
    ASSERT_TRUE(program.RefreshConnections(3));
    EXPECT_EQ(program.manager.connectionCount, 3);
    // The record for destination slot 0 was entered second and must now come first, ahead of the
    // two for slot 1.
    EXPECT_EQ(records[0].destinationSlot, 0);
    uint32_t fans;
    std::memcpy(&fans, program.SlotBlock(2) + 8, 4);
    // One word holds both fans: bits 0 to 5 count incoming connections and bits 6 to 11 outgoing
    // ones. Slot 2 is the source of two records, and slot 1 is the destination of two.
    EXPECT_EQ((fans >> 6) & 0x3F, 2u);
    std::memcpy(&fans, program.SlotBlock(1) + 8, 4);
    EXPECT_EQ(fans & 0x3F, 2u);
    EXPECT_FALSE(program.RefreshConnections(81));
}

TEST(SoftwareAudioKernel, AKernelWhoseInitialiseFailedRunsNothingAndLeavesSilence)
{
    TestAudioKernel kernel(true);
    EXPECT_TRUE(kernel.Failed());
    Block block;
    for (float& v : block.outputs[0])
        v = 1.0f;
    // The message is posted but must not be serviced: after the failed block the ring still holds
    // its one word, while the outputs have been cleared.
    kernel.PostWord(MakeMessage(21));
    EXPECT_EQ(kernel.ProcessBlock(&block.record, true), -1);
    for (float v : block.outputs[0])
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(kernel.MessageRing().Used(), 1);
}

TEST(SoftwareAudioKernel, VoiceStatesAdvanceWithoutOutgoingConnectionsAndAReleaseInStateFiveGoesToFour)
{
    TestAudioKernel kernel;
    // A voice set up by hand, outside the kernel's voice pool. It needs the globals and the
    // program before Process is called.
    ModularVoice voice;
    voice.Reset(3);
    voice.globals = &kernel.Globals();
    voice.program = &kernel.MainProgram();
    voice.SetState(kVoiceBegins);
    EXPECT_EQ(voice.Process(), 0);
    EXPECT_EQ(voice.State(), static_cast<uint32_t>(kVoiceSounding));
    EXPECT_EQ(voice.blockCounter, 1u);

    voice.SetState(kVoiceBegins);
    // With a release already requested, the first Process goes from the beginning state straight
    // to released and skips the sounding state. The next one finishes the voice and sets its block
    // counter back to 0.
    voice.options |= 1u << 16; // release requested
    voice.Process();
    EXPECT_EQ(voice.State(), static_cast<uint32_t>(kVoiceReleased));
    voice.Process();
    EXPECT_EQ(voice.State(), static_cast<uint32_t>(kVoiceFinished));
    EXPECT_EQ(voice.blockCounter, 0u);
}

TEST(SoftwareAudioKernel, FadeStartsAtOneHundredTwentySeventhsAndStopOfAnIdleProgramChangesNothing)
{
    TestAudioKernel kernel;
    Program& program = kernel.MainProgram();
    for (int n = 0; n < 32; ++n)
        program.outputLeft[n] = program.outputRight[n] = 1.0f;
    program.flags |= Program::kFlagFading;
    program.fadeGain = 1.0f;
    program.Process(1);
    // The gain falls by 1/128 per sample and is lowered before it is applied, so sample n gets
    // (127 - n) / 128: about 0.992 at the start and 0.75 at sample 31.
    EXPECT_FLOAT_EQ(program.outputLeft[0], 127.0f / 128.0f);
    EXPECT_FLOAT_EQ(program.outputRight[31], 96.0f / 128.0f);

    const uint32_t flags = program.flags & ~Program::kFlagRunning;
    // The running flag is cleared by hand, because Stop is to be tested on a program that is not
    // running.
    program.flags = flags;
    program.Stop(0);
    EXPECT_EQ(program.flags, flags);
}

TEST(SoftwareAudioKernel, ControllerPairSixteenFortyEightAppliesOnItsSecondHalfInEitherOrder)
{
    // Counts the calls for the pair input and keeps the last value, so a half pair shows up as an
    // unchanged count.
    struct CountingProgram : Program {
        void ApplyPerformanceInput(PerformanceInput input, double value) override
        {
            if (input == kPairStep) {
                ++applied;
                last = value;
            }
        }
        int applied = 0;
        double last = 0.0;
    } program;
    program.ControlChange(16, 64);
    EXPECT_EQ(program.applied, 0);
    program.ControlChange(48, 0);
    EXPECT_EQ(program.applied, 1);
    // Controller 16 supplies the upper seven bits and 48 the lower seven: (64 << 7) / 16384 - 0.5
    // = 0.
    EXPECT_DOUBLE_EQ(program.last, 0.0);
    // The finished pair is used up, so this 48 opens a new one and applies nothing until 16
    // arrives. The result is then 16256 / 16384 - 0.5 = 0.4921875.
    program.ControlChange(48, 0);
    EXPECT_EQ(program.applied, 1);
    program.ControlChange(16, 127);
    EXPECT_EQ(program.applied, 2);
    EXPECT_DOUBLE_EQ(program.last, (127 << 7) / 16384.0 - 0.5);
}

} // namespace
} // namespace Norvane

namespace Norvane {
namespace {

// The tine slots with a type-49 module in global slot 21 and a voice slot of
// type 7 at slot 0.
const SlotCatalogue& TestCatalogue()
{
    // Built once, on first use, and kept until the test program ends, so the address stored in a
    // kernel's config stays valid.
    static const SlotCatalogue catalogue = [] {
        SlotCatalogue c = TineSlotCatalogue();
        c.slots[21].type = 49;
        c.slots[0].type = 7;
        return c;
    }();
    return catalogue;
}

KernelConfig TestConfig()
{
    KernelConfig config;
    config.catalogue = &TestCatalogue();
    return config;
}

// Offers the kernel a signal pair module for global slot 21 that the test can inspect. The type
// word set in the constructor carries 49, the type the catalogue gives that slot.
class SignalPairKernel : public SoftwareAudioKernel {
  public:
    SignalPairKernel() : SoftwareAudioKernel(TestConfig())
    {
        Initialise();
        SetSampleRate(48000.0f);
        pair.typeWord = 49u << 16;
    }
    // The pair is a member and disappears before the base class, so the kernel is shut down first.
    ~SignalPairKernel() override { Shutdown(); }
    void* GlobalModuleAtSlot(uint32_t slot) override { return slot == 21 ? &pair : nullptr; }
    // A record of `units` 16-bit words for the type-49 block of global slot 21.
    int32_t Write(uint32_t code, uint32_t record, uint32_t flag, uint32_t units, uint32_t fill)
    {
        // For 16 units the size field is 20 and the message has 2 + 8 = 10 words. An odd number of
        // units is rounded up to a whole word of fill.
        std::vector<uint32_t> words = {MakeMessage(code, 1, 2, 49), (4u + units) << 8 | flag << 16 | record << 24};
        for (uint32_t i = 0; i < (units + 1) / 2; ++i)
            words.push_back(fill);
        Post(words.data(), static_cast<uint32_t>(words.size()));
        return ProcessMessages();
    }
    SignalPairModule pair;
};

TEST(SignalPairRecords, AFlaggedRecordRenewsBothItemsAndADirectOneOnlyCopies)
{
    SignalPairKernel kernel;
    uint8_t* block = kernel.ModuleBlock(0, 21);
    const int32_t free = kernel.Signals().AudioFree();

    ASSERT_EQ(kernel.Write(71, 0, 1, 16, 0x11111111u), 0);
    EXPECT_EQ(std::memcmp(block + 16, "\x11\x11\x11\x11", 4), 0);
    EXPECT_EQ(block[12] & 1, 1);
    // Both items are remembered to check that they exist and differ; sharing one item would mix
    // the two signals.
    SignalItem* first[2] = {kernel.pair.signals[0], kernel.pair.signals[1]};
    ASSERT_NE(first[0], nullptr);
    ASSERT_NE(first[1], nullptr);
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(kernel.Signals().AudioFree(), free - 2);

    // A new first record with the flag returns the old pair before taking two again.
    ASSERT_EQ(kernel.Write(71, 0, 1, 16, 0x22222222u), 0);
    EXPECT_EQ(kernel.Signals().AudioFree(), free - 2);
    // Without the flag the instance lets its items go and takes none.
    ASSERT_EQ(kernel.Write(71, 0, 0, 16, 0x33333333u), 0);
    EXPECT_EQ(kernel.pair.signals[0], nullptr);
    EXPECT_EQ(kernel.Signals().AudioFree(), free);

    // A direct write copies and leaves the instance alone.
    ASSERT_EQ(kernel.Write(71, 0, 1, 16, 0x44444444u), 0);
    // Code 71 with the flag renews the pair, while code 72 must leave this pointer unchanged
    // although the bytes in the block are replaced.
    SignalItem* held = kernel.pair.signals[0];
    ASSERT_EQ(kernel.Write(72, 0, 1, 16, 0x55555555u), 0);
    EXPECT_EQ(kernel.pair.signals[0], held);
    EXPECT_EQ(std::memcmp(block + 16, "\x55\x55\x55\x55", 4), 0);
    EXPECT_EQ(kernel.Globals().errorStatus, 0u);
}

TEST(SignalPairRecords, AnEmptySignalPoolFailsTheWriteAndLeavesNoItemTaken)
{
    SignalPairKernel kernel;
    std::vector<SignalItem*> taken;
    // Leaves one item free. The module needs two, so the first allocation can succeed and the
    // second must fail.
    while (kernel.Signals().AudioFree() > 1)
        taken.push_back(kernel.Signals().AllocateAudioItem());
    EXPECT_EQ(kernel.Write(71, 0, 1, 16, 0x11111111u), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, 0x60011u);
    EXPECT_EQ(kernel.pair.signals[0], nullptr);
    EXPECT_EQ(kernel.pair.signals[1], nullptr);
    // The single item that could be taken has been given back, and the module is left with neither
    // pointer set.
    EXPECT_EQ(kernel.Signals().AudioFree(), 1);
    // A record that does not fit the 32-byte block is refused before anything changes.
    kernel.Globals().errorStatus = 0;
    EXPECT_EQ(kernel.Write(71, 1, 1, 8, 0), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::IndexOutOfRange);
    for (SignalItem* item : taken)
        kernel.Signals().Release(item);
}

// Message 15 adds a connection while the program plays.
int32_t AddWhilePlaying(SoftwareAudioKernel& kernel, const ModuleConnection& connection)
{
    const ConnectionWireRecord wire = EncodeConnection(connection, TestCatalogue());
    // The unused words behind the encoded connection are zero. The return value is that of
    // ProcessMessages: 0 for an accepted add and -1 for a refused one.
    uint32_t words[12] = {MakeMessage(15, 1) | 0x80};
    std::memcpy(words + 1, wire.bytes, 16);
    kernel.Post(words, 12);
    return kernel.ProcessMessages();
}

TEST(LiveAdd, AnUnusedTypeSevenVoiceDestinationIsRefusedWhileVoicesPlayTheProgram)
{
    ShifterKernel kernel(TestCatalogue());
    auto run = [&](int blocks) {
        for (int i = 0; i < blocks; ++i) {
            Block block;
            kernel.ProcessBlock(&block.record, true);
        }
    };
    kernel.PostWord(MakeMessage(33, 1));
    run(7);
    PutFloat(kernel.program.SlotBlock(1), 24, 200.0f);
    PutWord(kernel.program.SlotBlock(0), 8, 7u << 16); // slot 0's block names type 7
    PostConnections(kernel, {ModuleConnection::Make(3, 8, 2, 0, 1, 0, 16256, 0, 1),
                             ModuleConnection::Make(1, 1, 0, 0, 2, 0, 16256, 0, 1),
                             ModuleConnection::Make(1, 1, 1, 0, 2, 1, 16256, 0, 1)});
    kernel.PostWord(MakeMessage(94, 0, 1));
    run(3);
    ASSERT_EQ(kernel.ProgramState(), 11u);
    ModuleManager& manager = kernel.program.manager;
    auto fans = [&](uint32_t slot) {
        uint32_t w;
        std::memcpy(&w, kernel.program.SlotBlock(slot) + 8, 4);
        // The word at offset 8 also carries the slot's type from bit 16, so the mask keeps only
        // the two fan counts.
        return w & 0xFFF;
    };

    // No voice plays: the destination needs no instance and the add goes through.
    ASSERT_EQ(AddWhilePlaying(kernel, ModuleConnection::Make(3, 8, 0, 0, 0, 0, 8128, 0, 1)), 0);
    ASSERT_EQ(manager.connectionCount, 4);
    // A negative position means the slot has no module instance, yet the table accepts the
    // connection and sorts it first because its destination is slot 0.
    EXPECT_LT(manager.modulePosition[0], 0);
    EXPECT_EQ(manager.firstConnection[0], 0);

    // With a voice sounding every voice would need its own, and no pool holds type 7.
    Block note;
    note.Midi(0x91, 60, 100);
    kernel.ProcessBlock(&note.record, true);
    ASSERT_NE(kernel.Globals().voicePool.ProgramMask(0), 0u);
    // The fans are read before the attempt. A refused add must leave these counts and the table
    // exactly as they were, with no half-entered connection.
    const uint32_t destinationFans = fans(0);
    const uint32_t sourceFans = fans(8);
    EXPECT_EQ(AddWhilePlaying(kernel, ModuleConnection::Make(3, 8, 1, 0, 0, 1, 8128, 0, 1)), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, 0xC000Du);
    EXPECT_EQ(manager.connectionCount, 4);
    EXPECT_EQ(fans(0), destinationFans);
    EXPECT_EQ(fans(8), sourceFans);
}

} // namespace
} // namespace Norvane
