// Connection catalogues, the preset generator, the schedule, the input
// summation and gate detection, the pools and the delay memory.

#include "QuillonConnectionCatalogues.h"
#include "QuillonInputs.h"
#include "QuillonKelmPresetGenerator.h"
#include "QuillonPools.h"
#include "QuillonSchedule.h"
#include "QuillonTestKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace Norvane::Quillon::Test {
namespace {

// Goes through the accessor because the source slot, unlike destinationSlot, is not read as a
// plain field anywhere in these tests.
uint32_t Source(const ModuleConnection& c)
{
    return c.SourceSlot();
}

TEST(MatrixConnections, SourcesAndDestinationsGiveTheirDescriptors)
{
    // The same room is handed to every build in this test, so the records of one build are checked
    // before the next build is made.
    MatrixRecords room;
    MatrixConnections m = BuildMatrixConnections(1, 1, 0, room);
    ASSERT_EQ(m.count, 3);
    // One source and destination pair fans out to three connections here, one for each oscillator
    // slot, in this order and otherwise alike.
    const uint8_t vcos[3] = {Id::Vco1, Id::Vco2, Id::SubOsc};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Source(m.records[i]), Id::ProgInputs);
        EXPECT_EQ(m.records[i].SourcePort(), 2u);
        EXPECT_EQ(m.records[i].destinationSlot, vcos[i]);
        EXPECT_EQ(m.records[i].destinationInput, 0);
        EXPECT_EQ(m.records[i].OrderField(), 1u);
        EXPECT_EQ(m.records[i].Polarity(), 0u);
        EXPECT_EQ(m.records[i].amount, 0);
        EXPECT_EQ(m.records[i].SignalCode(), 3u);
        // The shift leaves the six highest bits of the 32-bit word, and 0x3F asks for all six to
        // be set.
        EXPECT_EQ(m.records[i].word >> 26, 0x3Fu); // kept bits
    }
    // LFO2 reaches a per-voice destination through the first offset unit...
    m = BuildMatrixConnections(8, 8, 2, room);
    ASSERT_EQ(m.count, 1);
    EXPECT_EQ(Source(m.records[0]), Id::Offset1);
    EXPECT_EQ(m.records[0].SourcePort(), 0u);
    EXPECT_EQ(m.records[0].destinationSlot, Id::Filter);
    EXPECT_EQ(m.records[0].destinationInput, 1);
    EXPECT_EQ(m.records[0].OrderField(), 3u);
    // ...and the program-wide destination directly.
    m = BuildMatrixConnections(8, 22, 2, room);
    ASSERT_EQ(m.count, 1);
    EXPECT_EQ(Source(m.records[0]), Id::Lfo2);
    EXPECT_EQ(m.records[0].destinationSlot, Id::Lfo2);
    EXPECT_EQ(m.records[0].destinationInput, 2);

    // Argument triples for which no connection exists. Destination 22 gives a record with source 8
    // above, so a destination that works with one source can still give nothing with another. The
    // answer is a count of 0 with null records, so a caller tests the count before it reads a
    // record.
    struct Nothing {
        uint32_t s, d, k;
    } const nothing[] = {{5, 22, 0}, {3, 0, 0}, {3, 5, 8}};
    for (const Nothing& n : nothing) {
        m = BuildMatrixConnections(n.s, n.d, n.k, room);
        EXPECT_EQ(m.count, 0) << n.s << " " << n.d << " " << n.k;
        EXPECT_EQ(m.records, nullptr);
    }
}

TEST(VoiceProgrammerCatalogue, CopiesEntriesAndRefusesUnknownOnes)
{
    const ModuleConnection* catalogue = GetVoiceProgrammerCatalogue();
    // A second call gives the same pointer, so the catalogue is one shared table and not a fresh
    // copy for each caller.
    EXPECT_EQ(catalogue, GetVoiceProgrammerCatalogue());
    ModuleConnection record;
    // The pattern makes visible which bytes a copy writes, since a byte that still reads 0x5A was
    // left alone. The cast to void pointer tells the compiler that filling the object bytewise is
    // meant.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof(record));
    CopyCatalogueEntry(catalogue, record, 7, 2, false);
    EXPECT_EQ(Source(record), Id::VoiceModulator);
    EXPECT_EQ(record.SourcePort(), 2u);
    EXPECT_EQ(record.destinationSlot, Id::Filter);
    EXPECT_EQ(record.destinationInput, 1);
    // 16256 is the amount that passes a value at full scale, as the summation test below works
    // out.
    EXPECT_EQ(record.amount, 16256);
    EXPECT_EQ(record.Polarity(), 1u);
    EXPECT_EQ(record.filler[2], 0x5A); // bytes 8-15 untouched
    // The same entry with the last argument true differs in its source: keyboard follow takes the
    // place of the voice modulator.
    CopyCatalogueEntry(catalogue, record, 7, 2, true);
    EXPECT_EQ(Source(record), Id::KbdFollow);
    CopyCatalogueEntry(catalogue, record, 20, 0, false);
    EXPECT_EQ(record.Polarity(), 0u);

    ModuleConnection untouched;
    std::memset(static_cast<void*>(&untouched), 0x33, sizeof(untouched));
    // The message is compared as well as the fact of the throw, which is why this is a try block
    // and not EXPECT_THROW like the secondary catalogue's refusal below.
    try {
        CopyCatalogueEntry(catalogue, untouched, 24, 0, false);
        FAIL() << "entry 24 was copied";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "connection non connue");
    }
    // All four bytes still hold the 0x33 pattern, so the entry number is refused before anything
    // is written to the record.
    EXPECT_EQ(untouched.word, 0x33333333u);
    // The secondary catalogue has its own, lower limit: it refuses entry 6, where the main
    // catalogue accepts 7 and 20.
    EXPECT_THROW(CopySecondaryCatalogueEntry(catalogue, untouched, 6, 0, false), std::exception);

    CopySecondaryCatalogueEntry(catalogue, record, 5, 1, false);
    EXPECT_EQ(record.destinationSlot, Id::Env2);
    EXPECT_EQ(record.destinationInput, 3);
}

// A set of kernel globals with its program and global blocks at hand. The struct owns the globals,
// and the two pointers lead into them, so they are valid as long as the struct lives. Members are
// initialised in the order they are declared, so g has to stay first: the other two initialisers
// call through it.
struct Blocks {
    std::unique_ptr<QuillonKernelGlobals> g = std::make_unique<QuillonKernelGlobals>();
    uint8_t* program = g->ProgramBlock(true);
    uint8_t* global = g->GlobalBlock(true);
    // The connection records start 24 bytes, or six words, into the connection area's record,
    // behind what the record holds in front of them.
    ModuleConnection* Area() const
    {
        return reinterpret_cast<ModuleConnection*>(program + RecordOffset(Id::ConnectionArea) + 24);
    }
};

TEST(PresetGenerator, WritesTheTableTheRecordsAndTheDefaultConnections)
{
    Blocks b;
    // A word the generator does not list keeps its value.
    PutWord(b.program + RecordOffset(Id::Delay), 10, 0xDEADBEEFu);
    // A listed word is not simply replaced: the four high bits set here are still set in the
    // 0xF1EB1480 expected after generation.
    PutWord(b.program + RecordOffset(Id::ProgramHeader), 4, 0xF0000000u);
    QuillonKelmPresetGenerator generator;
    ASSERT_TRUE(generator.Generate({b.global, b.program}));

    EXPECT_EQ(GetWord(b.global, 16), 0x01400100u); // voice mode 1, polyphony 32, bit 8
    // The polyphony is a seven-bit field from bit 17 up. 0x01400100 >> 17 is 0xA0, and the mask
    // removes the voice mode's bit 0x80 above it, which leaves 0x20, that is 32.
    EXPECT_EQ((GetWord(b.global, 16) >> 17) & 0x7F, 32u);
    float tempo;
    // Word 36 holds the bits of a float, so it is copied bytewise from byte offset 144 and not
    // converted from an integer.
    std::memcpy(&tempo, b.global + 36 * 4, 4);
    EXPECT_EQ(tempo, 120.0f);
    EXPECT_EQ(GetWord(b.program + RecordOffset(Id::Delay), 10), 0xDEADBEEFu);
    EXPECT_EQ(GetWord(b.program + RecordOffset(Id::ProgramHeader), 4), 0xF1EB1480u);
    // The mask compares the low 26 bits and leaves the six bits above them open.
    EXPECT_EQ(GetWord(b.program + RecordOffset(Id::NoteInput), 7) & 0x3FFFFFFu, 0x1457F00u);
    EXPECT_EQ(GetWord(b.program + RecordOffset(Id::VoiceModulator), 158), 0x80000000u);
    EXPECT_EQ(GetWord(b.program + RecordOffset(Id::VoiceModulator), 190), 0xFFFFFFFFu);
    EXPECT_EQ(GetWord(b.program + RecordOffset(Id::Arpeggio), 6) & 0xFFF, 64u);

    const ModuleConnection* area = b.Area();
    EXPECT_EQ(Source(area[0]), Id::ProgramGate);
    EXPECT_EQ(area[0].destinationSlot, Id::Lfo2);
    EXPECT_EQ(area[0].amount, 0);
    // The last but one of the 41 defaults joins two oscillators, and its signal code is 5 where
    // the matrix connections above have 3.
    EXPECT_EQ(Source(area[39]), Id::Vco1);
    EXPECT_EQ(area[39].SourcePort(), 1u);
    EXPECT_EQ(area[39].destinationSlot, Id::Vco2);
    EXPECT_EQ(area[39].destinationInput, 5);
    EXPECT_EQ(area[39].SignalCode(), 5u);
    EXPECT_EQ(area[9].amount, 4741);
    // The defaults fill slots 0 to 40, so the empty slots begin at 41.
    for (int i = 41; i < kMaxConnections; ++i) {
        // An empty slot is marked by 0xFF in its first eight bytes. The bytes after them are not
        // compared, in line with the catalogue copy, which leaves bytes 8 to 15 as they were.
        uint8_t first[8];
        std::memcpy(first, &area[i], 8);
        for (uint8_t byte : first)
            ASSERT_EQ(byte, 0xFF) << "slot " << i;
    }
}

TEST(Schedule, DefaultConnectionsGiveTheFixedOrder)
{
    Blocks b;
    QuillonKelmPresetGenerator().Generate({b.global, b.program});
    QuillonModuleManager s;
    ASSERT_EQ(s.LoadDescriptors(b.Area(), kDefaultConnections), 0);
    EXPECT_EQ(s.connectionCount, 41);
    // These are module ids in the order they are scheduled. The order does not follow the id: 5
    // comes after 14, and 22 before 15.
    const int expected[] = {0, 1, 2, 3, 6, 12, 13, 14, 5, 4, 10, 11, 16, 22, 15};
    ASSERT_EQ(s.moduleCount, 15);
    for (int p = 0; p < 15; ++p)
        EXPECT_EQ(s.IdAt(p), expected[p]) << "position " << p;
    EXPECT_EQ(s.noteInputCount, 1);
    EXPECT_EQ(s.envelopeCount, 2);
    EXPECT_EQ(s.outputStageCount, 1);
    // Each scheduled module falls in one scope, so the three scope counts add up to the schedule's
    // length: 12 + 3 + 0 = 15.
    EXPECT_EQ(s.voiceModuleCount, 12);
    EXPECT_EQ(s.programModuleCount, 3);
    EXPECT_EQ(s.globalModuleCount, 0);
    // The list needs a single element type, and the Id constants are uint8_t, so the two bare
    // numbers are given that type as well.
    for (uint32_t id : {Id::KbdFollow, Id::VoiceModulator, uint8_t{9}, uint8_t{25}})
        EXPECT_FALSE(s.Scheduled(id));
    // Input counters: the mixer has one connection per input 0-2.
    const int32_t* mixer = s.InputCounts(Id::MiniMixer);
    EXPECT_EQ(mixer[0] + mixer[1] + mixer[2], 3);
    // The recount has to come before the next two expectations, which read the outgoing and
    // incoming counts from the program's records.
    EXPECT_EQ(RecountConnections(s, b.program, nullptr), 0);
    EXPECT_EQ(OutgoingCount(b.program + RecordOffset(Id::Env1)), 5u);
    EXPECT_EQ(IncomingCount(b.program + RecordOffset(Id::OutputStage)), 2u);
}

TEST(Schedule, RefusesDuplicatesAndAnEightyFirstAndSchedulesSourcesOnly)
{
    ModuleConnection storage[kMaxConnections];
    QuillonModuleManager s;
    uint32_t error = 0;
    s.SetErrorSink(&error);
    storage[0] = Connect(1, Id::Vco1, 0, Id::MiniMixer, 0);
    ASSERT_EQ(s.LoadDescriptors(storage, 1), 0);
    // Oscillator -> mixer: only the oscillator is scheduled.
    EXPECT_EQ(s.moduleCount, 1);
    EXPECT_TRUE(s.Scheduled(Id::Vco1));
    EXPECT_FALSE(s.Scheduled(Id::MiniMixer));

    // 255 lies outside the 80-slot table. It is set again before each later insertion, so no call
    // starts from a value an earlier one may have left there.
    uint8_t position = 255;
    // The ends are those of the record loaded above; a given amount of 100 does not make it a
    // different connection.
    EXPECT_FALSE(s.InsertConnection(position, Connect(1, Id::Vco1, 0, Id::MiniMixer, 0, 100), nullptr));
    EXPECT_EQ(s.connectionCount, 1);
    // An output stage is scheduled as soon as a connection ends at it.
    position = 255;
    ASSERT_TRUE(s.InsertConnection(position, Connect(0, Id::Env1, 0, Id::OutputStage, 1), nullptr));
    EXPECT_TRUE(s.Scheduled(Id::OutputStage));
    // Bit 0 stands for the one output stage that is now scheduled.
    EXPECT_EQ(s.outputStageMask, 1u);

    // Fill up to 80 (distinct keys: LFO1 into every input slot and modulation slot).
    for (uint32_t slot = 0; s.connectionCount < kMaxConnections; ++slot) {
        position = 255;
        // Slot n is spread over three destinations, then six inputs, then the last argument, which
        // moves on after 3 * 6 = 18 connections. Slot 20, for example, gives destination 14, input
        // 0 and a last argument of 1, so no two keys are equal and none is refused as a duplicate.
        // Two connections are in the table already, so slots 0 to 77 fill it.
        ASSERT_TRUE(s.InsertConnection(position, Connect(3, Id::Lfo1, 0, 12 + slot % 3, (slot / 3) % 6, 1, 1, slot / 18),
                                       nullptr));
    }
    position = 255;
    // LFO2 is no source in the table so far, so it is the full table that refuses this connection
    // and not a duplicate.
    EXPECT_FALSE(s.InsertConnection(position, Connect(3, Id::Lfo2, 0, Id::Filter, 1), nullptr));
    EXPECT_EQ(s.AddConnection(3, Id::Lfo2, 0, 0, Id::Filter, 1, 1, 0, 1), -1);
    EXPECT_EQ(s.connectionCount, kMaxConnections);
}

TEST(Schedule, IdsInputsAndIndexesOutsideTheCatalogueAreRefused)
{
    ModuleConnection storage[kMaxConnections];
    QuillonModuleManager s;
    uint32_t error = 0;
    s.SetErrorSink(&error);
    // Three records with one fault each in the first two: a bad id takes the record out of the
    // table, while a bad input leaves it in the table but out of the input counts. The third is
    // sound.
    storage[0] = Connect(3, 40, 0, Id::Filter, 1);          // source id above 31
    storage[1] = Connect(3, Id::Lfo1, 0, Id::Filter, 9);    // filter has five inputs
    storage[2] = Connect(3, Id::Lfo1, 0, Id::Filter, 1);
    ASSERT_EQ(s.LoadDescriptors(storage, 3), 0);
    EXPECT_EQ(s.connectionCount, 2); // the id above 31 left the table
    EXPECT_EQ(s.moduleCount, 1);
    int32_t total = 0;
    for (int32_t c : s.inputConnectionCounts)
        total += c;
    // Two records are in the table but one is counted, the sound one into filter input 1. Input 9
    // is past the filter's inputs and must not be counted under another module's.
    EXPECT_EQ(total, 1);
    uint8_t position = 255;
    EXPECT_FALSE(s.InsertConnection(position, Connect(3, 33, 0, Id::Filter, 1), nullptr));
    EXPECT_EQ(error, Error::IndexOutOfRange);
    // The table holds records 0 and 1, so index 2 is the first one past its end.
    EXPECT_EQ(s.SetAmountAt(2, 5), -1);
    EXPECT_EQ(s.RemoveConnectionAt(80, nullptr), -1);
    // A packed table of more than 80 records stops at 80.
    QuillonModuleManager loader;
    loader.SetErrorSink(&error);
    // A packed record takes 16 bytes, which is eight 16-bit words, and there is one record more
    // than the table holds.
    std::vector<uint16_t> packed(8 * 81);
    for (int i = 0; i < 81; ++i) {
        ConnectionWireRecord r = EncodeConnection(Connect(3, Id::Lfo1, 0, Id::Vco1, 0, static_cast<int16_t>(i)),
                                                  QuillonSlotCatalogue());
        std::memcpy(&packed[8 * i], r.bytes, 16);
    }
    error = 0;
    // The load reports failure by a negative result as well as by the error code, and the count
    // still stays within the table.
    EXPECT_LT(loader.LoadConnections(packed.data(), 81, true, 0, storage), 0);
    EXPECT_EQ(error, 0x70019u);
    EXPECT_LE(loader.connectionCount, kMaxConnections);
    // A packed connection naming oscillator instance 3 does not resolve.
    EXPECT_EQ(ResolveModule(kVoiceScope, Kind::Oscillator, 3), -1);
    // Instance 2, the sub oscillator, is accepted where instance 3 just above is not.
    EXPECT_EQ(ResolveModule(kVoiceScope, Kind::Oscillator, 2), Id::SubOsc);
}

// ---- input summation ---------------------------------------------------------

struct SumRig {
    // A module on the VCO1 record with one control source and one audio source, for driving the
    // summation by hand. The module's owner and record point into the globals, which the rig keeps
    // alive.
    std::unique_ptr<QuillonKernelGlobals> g = std::make_unique<QuillonKernelGlobals>();
    QuillonModule module;
    SignalItem control;
    SignalItem audio;
    SumRig()
    {
        module.owner = g.get();
        module.record = g->Record(Id::Vco1);
        // Byte 13 of a record is its scope. Voice scope is what lets the pressure source look up a
        // voice's own value.
        module.record[13] = kVoiceScope;
        control.flags = SignalItem::kShapeControl << 16;
        const float values[4] = {-0.5f, 0.0f, 0.25f, 0.5f};
        std::memcpy(control.data, values, sizeof(values));
        // The base is the offset that modes 0 and 2 work with; mode 1 does not use it.
        control.base = 0.5f;
        audio.flags = SignalItem::kShapeAudio << 16;
        for (int i = 0; i < 32; ++i)
            audio.data[i] = i < 16 ? 1.0f : 0.0f;
    }
};

TEST(InputSummation, ModesAmountsAndSources)
{
    SumRig rig;
    // The factor is the amount divided by 16256, so 8128 halves and -16256 negates. With the base
    // of 0.5, mode 0 adds the base (-0.5 gives 0.0), mode 2 subtracts the value from it (-0.5
    // gives 1.0), and mode 1 takes the value alone (-0.5 at 8128 gives -0.25).
    struct Case {
        uint32_t mode;
        int16_t amount;
        float expected[4];
    } const cases[] = {
        {0, 16256, {0.0f, 0.5f, 0.75f, 1.0f}},
        {2, 16256, {1.0f, 0.5f, 0.25f, 0.0f}},
        {1, -16256, {0.5f, 0.0f, -0.25f, -0.5f}},
        {1, 8128, {-0.25f, 0.0f, 0.125f, 0.25f}},
    };
    for (const Case& c : cases) {
        const ModuleConnection connection = Connect(3, Id::Lfo1, 0, Id::Vco1, 0, c.amount, c.mode);
        SignalItem* records[1] = {&rig.control};
        const int32_t counts[1] = {1};
        float sums[4];
        // The connections and source records run in parallel, counts says how many belong to each
        // input, and the result is the number of connections used up.
        EXPECT_EQ(SumModuleInputs(rig.module, &connection, records, counts, 1, sums, false), 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(sums[k], c.expected[k], 1e-6f) << "mode " << c.mode << " value " << k;
    }
    // No connections: zeros whatever the mode. No counts: zeros and 0.
    float sums[8];
    // Two inputs fill eight sums, four for each. With both counts at zero no connection or record
    // is read, so null is accepted for them.
    const int32_t none[2] = {0, 0};
    EXPECT_EQ(SumModuleInputs(rig.module, nullptr, nullptr, none, 2, sums, false), 0);
    for (float v : sums)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(SumModuleInputs(rig.module, nullptr, nullptr, nullptr, 2, sums, false), 0);

    // An audio source gives its block mean, or nothing for control-only callers.
    const ModuleConnection fromAudio = Connect(1, Id::Vco1, 0, Id::Filter, 1, 16256, 1);
    SignalItem* audioRecords[1] = {&rig.audio};
    const int32_t one[1] = {1};
    EXPECT_EQ(SumModuleInputs(rig.module, &fromAudio, audioRecords, one, 1, sums, false), 1);
    // Sixteen samples of 1.0 and sixteen of 0.0 have the mean 0.5, which is given to the first and
    // the last of the four sums alike.
    EXPECT_NEAR(sums[0], 0.5f, 1e-6f);
    EXPECT_NEAR(sums[3], 0.5f, 1e-6f);
    // The connection is still counted when its audio is left out. Otherwise the connections of
    // later inputs would be read from the wrong place.
    EXPECT_EQ(SumModuleInputs(rig.module, &fromAudio, audioRecords, one, 1, sums, true), 1);
    EXPECT_EQ(sums[0], 0.0f);
}

TEST(InputSummation, ProgramInputsSpecialSources)
{
    SumRig rig;
    SignalItem bend;
    bend.flags = SignalItem::kShapeControl << 16;
    bend.base = 0.5f;
    for (float& v : bend.data)
        v = -2.0f;
    // Output 4 at -2.0 is not routed: not even the offset is added.
    const ModuleConnection fromBend = Connect(3, Id::ProgInputs, 4, Id::Vco1, 0, 16256, 0);
    SignalItem* records[2] = {&bend, &rig.control};
    const ModuleConnection pair[2] = {fromBend, Connect(3, Id::Lfo1, 0, Id::Vco1, 0, 16256, 1)};
    const int32_t counts[1] = {2};
    float sums[4];
    // The bend connection is skipped but counted, so the second connection still meets its own
    // record. Had it been added, mode 0 would give -2.0 + 0.5 = -1.5 and the first sum would be
    // -2.0, not -0.5.
    EXPECT_EQ(SumModuleInputs(rig.module, pair, records, counts, 1, sums, false), 2);
    EXPECT_NEAR(sums[0], -0.5f, 1e-6f);
    EXPECT_NEAR(sums[3], 0.5f, 1e-6f);

    // Output 1 (pressure) in voice scope: the voice's own pressure replaces the values.
    const ModuleConnection fromPressure = Connect(3, Id::ProgInputs, 1, Id::Vco1, 0, 16256, 1);
    // The instance number in the flags is the index into voicePressure, here 5.
    rig.module.flags = 5u << ModuleFlags::kInstanceShift;
    rig.g->voicePressure[5] = 0.25f;
    SignalItem* pressure[1] = {&rig.control};
    const int32_t one[1] = {1};
    SumModuleInputs(rig.module, &fromPressure, pressure, one, 1, sums, false);
    for (float v : sums)
        EXPECT_NEAR(v, 0.25f, 1e-6f);
    // Without pressure of its own and header bit 27 set, the voice takes none.
    rig.g->voicePressure[5] = -0.5f;
    PutWord(rig.g->Record(Id::ProgramHeader), 4, 1u << 27);
    SumModuleInputs(rig.module, &fromPressure, pressure, one, 1, sums, false);
    for (float v : sums)
        EXPECT_NEAR(v, -0.5f, 1e-6f);
    // Outside voice scope the source values stand.
    rig.module.record[13] = kProgramScope;
    SumModuleInputs(rig.module, &fromPressure, pressure, one, 1, sums, false);
    // 0.25 is the third value of the rig's control record. The voice's own pressure is -0.5 by
    // now, so the two cannot be confused.
    EXPECT_NEAR(sums[2], 0.25f, 1e-6f);
}

TEST(GateDetection, EdgesOfAnyAndAll)
{
    SumRig rig;
    SignalItem a, b;
    a.flags = b.flags = SignalItem::kShapeControl << 16;
    SignalItem* records[2] = {&a, &b};
    // The previous levels are remembered between calls, so the sequence of calls is part of the
    // test: 0 means no edge, 1 a rise and 2 a fall.
    EXPECT_EQ(DetectGate(rig.module, records, 2), 0);
    a.data[0] = 1.0f;
    EXPECT_EQ(DetectGate(rig.module, records, 2), 1); // any rose
    b.data[0] = 1.0f;
    EXPECT_EQ(DetectGate(rig.module, records, 2), 1); // all rose
    a.data[0] = b.data[0] = 0.0f;
    EXPECT_EQ(DetectGate(rig.module, records, 2), 2);
    SignalItem* missing[2] = {&a, nullptr};
    // A null record is reported through the globals' error status and gives -1, a result distinct
    // from the three gate answers.
    EXPECT_EQ(DetectGate(rig.module, missing, 2), -1);
    EXPECT_EQ(rig.g->errorStatus, 0x16000Eu);
}

// ---- pools and delay memory ----------------------------------------------------

TEST(DelayMemory, BanksSlotsAndZones)
{
    auto memory = std::make_unique<QuillonDelayMemory>();
    uint32_t error = 0;
    memory->SetErrorSink(&error);
    // The first argument is the kind and the second the bank. Banks 0 and 1 are used below, and
    // bank 2 is refused with a code of its own.
    EXPECT_EQ(memory->Allocate(1, 2, 0), -1);
    EXPECT_EQ(error, 0x230024u);
    error = 0;
    for (int i = 0; i < 17; ++i)
        ASSERT_GE(memory->Allocate(9, 0, 0), 0) << i;
    // All 17 slots are taken, so the eighteenth request is refused. This code differs from the one
    // for a bad bank.
    EXPECT_EQ(memory->Allocate(9, 0, 0), -1);
    EXPECT_EQ(error, 0x23001Cu);
    for (int i = 0; i < 17; ++i)
        memory->Free(i);

    // Four kind-1 regions of 8,192 words, two kind-2 regions of 480,000 words, in their zones.
    const std::byte* base = memory->Base();
    for (int i = 0; i < 4; ++i) {
        const int32_t slot = memory->Allocate(1, 1, 0);
        const DelaySlot* s = memory->Slot(slot);
        ASSERT_NE(s->region, nullptr);
        EXPECT_EQ(s->length, 8192u);
        // A region of 8,192 words of four bytes spans 32,768 bytes, so the four regions lie back
        // to back from the start of their zone.
        EXPECT_EQ(reinterpret_cast<const std::byte*>(s->region) - base, 4505600 + 4364288 + 32768 * i);
        // The slot number ends up from bit 24 upwards. Slot 2, for example, gives 0x02000101, and
        // adding 0x10000 makes it 0x02010101.
        EXPECT_EQ(s->id, ((1u | static_cast<uint32_t>(slot) << 16) << 8 | 1u) + 0x10000u);
    }
    // The order of arguments is the reverse of Allocate's: bank first, then kind.
    EXPECT_EQ(memory->RegionsInUse(1, 1), 4u);
    // A full zone does not fail the call. The line still gets a slot, whose region is null, so a
    // user of the slot has to test the region.
    const int32_t fifth = memory->Allocate(1, 1, 0);
    EXPECT_EQ(memory->Slot(fifth)->region, nullptr); // zone full: the line plays silence
    const int32_t line = memory->Allocate(2, 0, 7);
    EXPECT_EQ(memory->Slot(line)->length, 480000u);
    EXPECT_EQ(memory->Slot(line)->value, 7u);
    memory->Free(line);
    EXPECT_EQ(memory->RegionsInUse(0, 2), 0u);
}

TEST(ModulePools, EightPoolsOfFixedSize)
{
    QuillonModulePools pools;
    const int32_t sizes[8] = {18, 96, 97, 66, 96, 32, 32, 32};
    for (uint32_t p = 0; p < 8; ++p)
        EXPECT_EQ(pools.FreeCount(p), sizes[p]);
    QuillonModule* taken[18];
    // Empties pool 0, whose size is 18, and keeps the pointers for the returns below.
    for (QuillonModule*& m : taken)
        ASSERT_NE(m = pools.Take(0), nullptr);
    EXPECT_EQ(pools.Take(0), nullptr);
    EXPECT_TRUE(pools.Return(0, taken[3]));
    EXPECT_FALSE(pools.Return(0, taken[3]));
    // A module goes back to the pool it came from and to no other; pool 1 refuses one taken from
    // pool 0.
    EXPECT_FALSE(pools.Return(1, taken[4]));
    // Three returns were tried and one was accepted, so one of the 18 is free.
    EXPECT_EQ(pools.FreeCount(0), 1);
    // Bit 30 of a header marks its module as free. The shift binds before the mask, so this reads
    // that one bit of module 3.
    EXPECT_EQ(pools.Pool(0).Header(3) >> 30 & 1, 1u);
}

TEST(SignalPool, RecordsAreTakenClearedAndReturned)
{
    auto g = std::make_unique<QuillonKernelGlobals>();
    auto pool = std::make_unique<QuillonSignalPool>(g.get());
    EXPECT_EQ(pool->AudioFree(), 200);
    EXPECT_EQ(pool->ControlFree(), 2560);
    SignalItem* r = pool->TakeControl();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->base, 0.5f);
    EXPECT_TRUE(r->flags & SignalItem::kPoolBit);
    EXPECT_FALSE(r->IsFree());
    // Leaves a value behind, so that the take after the return can show that old data does not
    // reach the next user.
    r->data[0] = 3.0f;
    EXPECT_TRUE(pool->Return(r));
    // The record is free again after the first return, so a second one is refused and cannot put
    // it in the pool twice.
    EXPECT_FALSE(pool->Return(r));
    EXPECT_EQ(pool->TakeControl()->data[0], 0.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_NE(pool->TakeAudio(), nullptr);
    EXPECT_EQ(pool->TakeAudio(), nullptr);
}

} // namespace
} // namespace Norvane::Quillon::Test
