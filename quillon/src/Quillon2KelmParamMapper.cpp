/*
 * Turns a changed product parameter into messages for the synth kernel. SetVstParamSpecialized and
 * SetInternalParamSpecialized choose a route by parameter id; the routes end in module record
 * writes, connection changes, switches or commands, and these go out through Post. Many routes
 * ignore the value passed in and read the parameter store instead, often together with related
 * parameters, so the store must hold the new value before either entry point runs. The mapper also
 * remembers which matrix pairs and column destinations it last connected, because the old
 * connections must be addressed after the store has moved on. Without a kernel the routes send
 * nothing and the message count stays put.
 */
#include "Quillon2KelmParamMapper.h"
#include "QuillonCatalogue.h"
#include "QuillonConnectionCatalogues.h"
#include "QuillonModuleMappers.h"
#include "QuillonSoftwareAudioKernel.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Norvane::Quillon {
namespace {

constexpr uint32_t kBypassId = 161;
constexpr uint32_t kMasterVolumeId = 0;
constexpr uint32_t kVco1CoarseId = 3;
constexpr uint32_t kSubOctaveId = 32;
// 3.5 times kOtherPitchScale, so the same negative amount reaches 3.5 times as far when an
// envelope is the source.
constexpr float kEnvelopePitchScale = 0.29166666f;
constexpr float kOtherPitchScale = 0.083333336f;
// Indexed by the value of parameter 222, so choice 4 gives 8. The bound of 9 checked in
// SetInternalParamSpecialized must match the length of this table.
constexpr uint32_t kPolyphonies[9] = {2, 3, 4, 6, 8, 10, 12, 16, 24};
// The fixed modulation connections carry amounts in this many steps per unit.
constexpr float kAmountSteps = 16256.0f;

// Module parameters travel as raw 32-bit words, so a float is passed by its bit pattern and not
// converted: 1.0f becomes 0x3F800000. The memcpy avoids the aliasing trouble of a pointer cast.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Module id of a modulation source choice: VCO1 uses ENV1, the others ENV2.
uint32_t SourceModule(int32_t choice, bool firstEnvelope)
{
    // Callers resolve the source before they send amounts, so a choice outside 0 to 2 throws with
    // nothing half sent.
    switch (choice) {
    case 0: return firstEnvelope ? Id::Env1 : Id::Env2;
    case 1: return Id::Lfo1;
    case 2: return Id::Offset1;
    default: throw std::out_of_range("Case does not exist");
    }
}

// The secondary channels of a voice-programmer or keyboard-follow
// destination, in sending order.
struct Secondaries {
    // Only the first count entries of channel are meaningful. The default count of 0 makes a loop
    // over the secondaries do nothing.
    uint32_t count = 0;
    uint32_t channel[2] = {};
};

// The six channels 0 to 5 are spread over five destinations, and destination 0 alone drives two of
// them. Unset (-1) and unconnected (24) assignments fall into the default and yield none, so
// callers can pass a stored assignment without testing it first.
Secondaries SecondariesOf(int32_t destination)
{
    switch (destination) {
    case 0: return {2, {4, 3}};
    case 1: return {1, {1}};
    case 2: return {1, {0}};
    case 14: return {1, {2}};
    case 17: return {1, {5}};
    default: return {};
    }
}

// Board values are laid out as 71 + 6 * board + column for eight boards of six columns, ids 71 to
// 118. The other bases below start runs of six ids, one per column.
constexpr uint32_t kFirstBoardValueId = 71;
constexpr uint32_t kFirstVoiceSwitchId = 127;
constexpr uint32_t kFirstFollowSwitchId = 133;
constexpr uint32_t kFirstCurveId = 162;
constexpr uint32_t kFirstVoiceAssignId = 169;
constexpr uint32_t kFirstVoiceMinId = 175;
constexpr uint32_t kFirstVoiceMaxId = 181;
constexpr uint32_t kFirstFollowAssignId = 187;
constexpr uint32_t kFirstFollowMinId = 193;
constexpr uint32_t kFirstFollowMaxId = 199;
constexpr int32_t kNoDestination = 24;
constexpr uint32_t kCurvePoints = 128;
// Curve slot s starts at word 21 + 128 * s of the keyboard-follow record. Slots 0 to 5 belong to
// the columns and 6 to 11 to the secondary channels, so the last curve ends at word 1556, inside
// the 2070 words that SendParamBlock sends.
constexpr uint32_t kFirstCurveWord = 21;

} // namespace

uint8_t KeyboardNoteVelocity(float value)
{
    // Written as a negated comparison so that NaN, which fails each ordered comparison, also gives
    // 0.
    if (!(value > 0.0f))
        return 0;
    // A very soft press must not round down to 0, which the caller treats as a release: 0.003
    // gives 0.381, rounds to 0 and is raised to 1. A value of 0.5 gives 63.5 and rounds to 64.
    const float v = std::round(value * 127.0f);
    return static_cast<uint8_t>(v < 1.0f ? 1.0f : v > 127.0f ? 127.0f : v);
}

// The base class is built before mKernel is set, so the globals come from the constructor
// argument. The kernel is held as a plain pointer and not deleted here; it has to outlive the
// mapper. A null kernel is accepted.
Quillon2KelmParamMapper::Quillon2KelmParamMapper(ParameterDescriptors_Quillon* descriptors,
                                                 QuillonSoftwareAudioKernel* kernel)
    : QuillonParamStore(nullptr, descriptors, kernel ? &kernel->QGlobals() : nullptr), mKernel(kernel)
{
}

float Quillon2KelmParamMapper::StoredFloat(uint32_t id) const
{
    return KernelFloat(id);
}

int32_t Quillon2KelmParamMapper::StoredIndex(uint32_t id) const
{
    // Reads the stored bits as signed, so 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(KernelIndex(id));
}

// The one place where mSent grows. Callers take the difference of mSent before and after their
// work to report how many messages went out, so a new kind of message should go through here too.
void Quillon2KelmParamMapper::Post(const uint32_t* words, uint32_t count)
{
    if (!mKernel)
        return;
    mKernel->Post(words, count);
    ++mSent;
}

// Updates the edit copy of the module's record, then sends the words that WriteModuleParam lists
// as touched. The record is written first because the message values are read back from it. An
// unresolvable module throws before anything is written.
void Quillon2KelmParamMapper::ModuleParam(uint32_t kind, uint32_t scope, uint32_t instance, uint32_t paramId,
                                          uint32_t valueBits)
{
    if (!mKernel)
        return;
    const int id = ResolveModule(scope, kind, instance);
    if (id < 0)
        throw std::out_of_range("Can't find Mapper for this module kind");
    QuillonKernelGlobals& g = mKernel->QGlobals();
    uint8_t* record = g.Record(static_cast<uint32_t>(id), true);
    if (!record)
        throw std::out_of_range("Can't find Mapper for this module kind");
    uint8_t words[kMaxParamWords];
    const int n = WriteModuleParam(kind, paramId, valueBits, record, RecordBytes(static_cast<uint32_t>(id)) / 4,
                                   g.sampleRate, words);
    // With no words to report there is nothing to send, and the caller's message count does not
    // move.
    if (n <= 0)
        return;
    // One message: the word numbers packed in the first payload word, their
    // values, then the cost pair (0: no change of the program's budget).
    uint32_t message[2 + kMaxParamWords + 1] = {};
    // The message is 3 + n words long: header, packed word numbers, n values and the closing cost
    // word.
    message[0] = MakeMessage(84, scope, static_cast<uint32_t>(id), static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        // One byte per word number, lowest first: words 5 and 6 pack as 0x0605. The 32-bit payload
        // word has room for four numbers, so kMaxParamWords must not grow past 4.
        message[1] |= static_cast<uint32_t>(words[i]) << (8 * i);
        std::memcpy(&message[2 + i], record + 4 * words[i], 4);
    }
    message[2 + n] = 0;
    Post(message, static_cast<uint32_t>(3 + n));
}

void Quillon2KelmParamMapper::ModuleParamFloat(uint32_t kind, uint32_t scope, uint32_t instance, uint32_t paramId,
                                               float value)
{
    ModuleParam(kind, scope, instance, paramId, Bits(value));
}

void Quillon2KelmParamMapper::ConnectionAmount(uint32_t source, uint32_t destination, uint32_t input, float amount)
{
    if (!mKernel)
        return;
    // An amount of 0.5 becomes 8128 steps and 1.0 becomes 16256. The 16-bit limit is reached a
    // little above 2.0, and the clamp must come before the cast because converting an out-of-range
    // float to int16_t is undefined.
    float steps = std::round(amount * kAmountSteps);
    steps = steps > 32767.0f ? 32767.0f : steps < -32768.0f ? -32768.0f : steps;
    const int16_t value = static_cast<int16_t>(steps);
    // Points at the connection table inside the edit copy of the program block, so the amounts
    // written below stay in the edit copy as well as going to the kernel.
    auto* area = reinterpret_cast<ModuleConnection*>(mKernel->QGlobals().ProgramBlock(true) +
                                                     RecordOffset(Id::ConnectionArea) + 4 * kConnectionAreaFirstWord);
    // The scan does not stop at the first hit: several entries may share source, destination and
    // input, and each match gets its own message. With no match nothing is sent.
    for (int i = 0; i < kMaxConnections; ++i) {
        ModuleConnection& c = area[i];
        if (c.SourceSlot() != source || c.destinationSlot != destination || c.destinationInput != input)
            continue;
        c.amount = value;
        // Connection message: operation 1 (amount) on the connection found by
        // its address in the running table.
        const uint32_t message[4] = {MakeMessage(1, 0), 1u << 8,
                                     c.SourceSlot() | c.SourcePort() << 8 | destination << 16 | input << 24,
                                     c.OrderField() | static_cast<uint32_t>(static_cast<uint16_t>(value)) << 8};
        Post(message, 4);
    }
}

// Goes straight to the kernel without writing a module record. Numbers 0 to 4 are in use, for
// parameters 58, 48, 70, 158 and 223 in that order.
void Quillon2KelmParamMapper::Switch(uint32_t number, uint32_t value)
{
    const uint32_t message[3] = {MakeMessage(2, 1), number, value};
    Post(message, 3);
}

void Quillon2KelmParamMapper::AddConnection(const ModuleConnection& descriptor)
{
    // The header takes word 0 and PackConnectionChange fills the three words after it.
    uint32_t message[4] = {MakeMessage(95, 1)};
    PackConnectionChange(descriptor, 0, message + 1);
    Post(message, 4);
}

void Quillon2KelmParamMapper::RemoveConnection(const ModuleConnection& c)
{
    // Operation 0 removes. The connection is named by the same address bytes as in an amount
    // message: source slot, source port, destination slot and destination input, from the lowest
    // byte up. The last word carries the order field with no amount above it.
    const uint32_t message[4] = {MakeMessage(1, 0), 0u << 8,
                                 c.SourceSlot() | c.SourcePort() << 8 | static_cast<uint32_t>(c.destinationSlot) << 16 |
                                     static_cast<uint32_t>(c.destinationInput) << 24,
                                 c.OrderField()};
    Post(message, 4);
}

void Quillon2KelmParamMapper::RouteMatrixSlot(uint32_t slot)
{
    constexpr uint32_t kMatrixOnId = 143, kFirstAmountId = 144, kFirstSourceId = 205, kFirstDestinationId = 213;
    // The old pair's connections go first.
    MatrixRecords oldRoom;
    // Built from the remembered pair, since the store may already hold the new source or
    // destination and could no longer address the connections that exist.
    const MatrixConnections old = BuildMatrixConnections(mMatrixSource[slot], mMatrixDestination[slot], slot, oldRoom);
    for (int i = 0; i < old.count; ++i)
        RemoveConnection(old.records[i]);
    const uint32_t source = KernelIndex(kFirstSourceId + slot);
    const uint32_t destination = KernelIndex(kFirstDestinationId + slot);
    // While the matrix is off the connections are still made, with amount 0. Turning it on then
    // needs only new amounts and no rerouting.
    const float amount = KernelIndex(kMatrixOnId) != 0 ? KernelFloat(kFirstAmountId + slot) : 0.0f;
    MatrixRecords room;
    const MatrixConnections now = BuildMatrixConnections(source, destination, slot, room);
    const int count = now.count;
    ModuleConnection* const records = now.records;
    // Remembered so that later MatrixAmount calls and the next reroute address the connections
    // added below.
    mMatrixSource[slot] = source;
    mMatrixDestination[slot] = destination;
    for (int i = 0; i < count; ++i) {
        // Truncates toward zero where ConnectionAmount rounds: 0.35 gives 5689.6, hence 5689 here
        // and 5690 there. MatrixAmount truncates too, so rerouting a slot and changing its amount
        // agree on the same value.
        float steps = std::trunc(amount * kAmountSteps);
        records[i].amount = static_cast<int16_t>(steps > 32767.0f ? 32767.0f : steps < -32768.0f ? -32768.0f : steps);
        AddConnection(records[i]);
    }
}

void Quillon2KelmParamMapper::MatrixAmount(uint32_t slot, float amount)
{
    MatrixRecords room;
    // Uses the remembered pair and not the stored one, so the addresses match the connections
    // RouteMatrixSlot last added.
    const MatrixConnections now = BuildMatrixConnections(mMatrixSource[slot], mMatrixDestination[slot], slot, room);
    float steps = std::trunc(amount * kAmountSteps);
    steps = steps > 32767.0f ? 32767.0f : steps < -32768.0f ? -32768.0f : steps;
    // The step through uint16_t keeps the sign bits of a negative amount out of the upper half:
    // -1.0 gives -16256, which is 0xC080 and occupies bits 8 to 23 after the shift.
    const uint32_t value = static_cast<uint16_t>(static_cast<int16_t>(steps));
    for (int i = 0; i < now.count; ++i) {
        const ModuleConnection& c = now.records[i];
        // Connection message: operation 1 (amount) on the connection found by
        // its address and modulation slot.
        const uint32_t message[4] = {MakeMessage(1, 0), 1u << 8,
                                     c.SourceSlot() | c.SourcePort() << 8 |
                                         static_cast<uint32_t>(c.destinationSlot) << 16 |
                                         static_cast<uint32_t>(c.destinationInput) << 24,
                                     c.OrderField() | value << 8};
        Post(message, 4);
    }
}

void Quillon2KelmParamMapper::KernelCommand(uint32_t word)
{
    // The word is a complete message by itself, header and content in one.
    Post(&word, 1);
}

bool Quillon2KelmParamMapper::SendParamBlock()
{
    // Reports success without a kernel, so the result does not tell whether a message went out.
    if (!mKernel)
        return true;
    const uint8_t* record = mKernel->QGlobals().Record(Id::KbdFollow, true);
    mBlockMessage[0] = 0x00010019u;
    mBlockMessage[1] = Id::KbdFollow;
    mBlockMessage[2] = kFollowBlockBytes;
    // Copies the whole edit block into a member buffer that each call overwrites. The length
    // passed to Post counts words, so kFollowBlockBytes has to stay a multiple of 4.
    std::memcpy(mBlockMessage + 3, record, kFollowBlockBytes);
    Post(mBlockMessage, 3 + kFollowBlockBytes / 4);
    return true;
}

// Sends one board value scaled into its column's range, to the secondary channels of the column's
// destination and to the column itself. It returns 1 however many messages that takes.
int32_t Quillon2KelmParamMapper::BoardValue(uint32_t board, uint32_t column)
{
    const float lo = StoredFloat(kFirstVoiceMinId + column);
    const float hi = StoredFloat(kFirstVoiceMaxId + column);
    const float v = StoredFloat(kFirstBoardValueId + 6 * board + column);
    // Maps -1..1 onto lo..hi and halves the result. With lo = -0.5 and hi = 1, a value of -1 gives
    // -0.25, 0 gives 0.125 and 1 gives 0.5.
    const float value = ((hi - lo) * (v + 1.0f) * 0.5f + lo) * 0.5f;
    const Secondaries secondaries = SecondariesOf(mVoiceAssign[column]);
    // A board spans 16 parameter ids, with columns at offsets 3 to 8 and secondary channels at 9
    // to 14. For board 2, column 1 is parameter 36 and secondary channel 4 is parameter 45.
    for (uint32_t k = 0; k < secondaries.count; ++k)
        ModuleParamFloat(Kind::VoiceModulator, kVoiceScope, 0, 16 * board + 9 + secondaries.channel[k], value);
    ModuleParamFloat(Kind::VoiceModulator, kVoiceScope, 0, 16 * board + 3 + column, value);
    return 1;
}

// Sends the stored switch to the column (139 to 144) and repeats it for the secondary channels
// (145 to 150) of the destination now assigned, so these go on and off together. It depends on
// mVoiceAssign being current.
void Quillon2KelmParamMapper::VoiceColumnSwitch(uint32_t column)
{
    const uint32_t on = KernelIndex(kFirstVoiceSwitchId + column);
    ModuleParam(Kind::VoiceModulator, kVoiceScope, 0, 139 + column, on);
    const Secondaries secondaries = SecondariesOf(mVoiceAssign[column]);
    for (uint32_t k = 0; k < secondaries.count; ++k)
        ModuleParam(Kind::VoiceModulator, kVoiceScope, 0, 145 + secondaries.channel[k], on);
}

// The keyboard-follow counterpart: columns at 2052 to 2057, secondary channels at 2058 to 2063,
// looked up through mFollowAssign.
void Quillon2KelmParamMapper::FollowColumnSwitch(uint32_t column)
{
    const uint32_t on = KernelIndex(kFirstFollowSwitchId + column);
    ModuleParam(Kind::KbdFollow, kVoiceScope, 0, 2052 + column, on);
    const Secondaries secondaries = SecondariesOf(mFollowAssign[column]);
    for (uint32_t k = 0; k < secondaries.count; ++k)
        ModuleParam(Kind::KbdFollow, kVoiceScope, 0, 2058 + secondaries.channel[k], on);
}

// Moves a column to another destination: the old primary and secondary connections are removed,
// the new ones added, then the switches are sent again. The result is 0 for no change, the number
// of messages for a disconnect, and 1 otherwise.
int32_t Quillon2KelmParamMapper::Assign(bool follow, uint32_t column, int32_t destination)
{
    bool& first = mFirstCall[(follow ? 6 : 0) + column];
    // The stored assignment stays at -1 here, so the next call connects even when it brings the
    // same destination, and finds nothing to remove.
    if (!first) {
        first = true;
        return 1;
    }
    int32_t& stored = (follow ? mFollowAssign : mVoiceAssign)[column];
    // Stops a repeated value from adding the same connections twice.
    if (destination == stored)
        return 0;
    const uint32_t before = mSent;
    const ModuleConnection* catalogue = GetVoiceProgrammerCatalogue();
    if (stored != -1) {
        ModuleConnection c;
        // A stored value outside the primary entries is not looked up in the catalogue; only its
        // secondaries, if it has some, are considered.
        if (stored >= 0 && stored < kPrimaryEntries) {
            CopyCatalogueEntry(catalogue, c, static_cast<uint32_t>(stored), column, follow);
            RemoveConnection(c);
        }
        const Secondaries secondaries = SecondariesOf(stored);
        for (uint32_t k = 0; k < secondaries.count; ++k) {
            // Secondary channels are numbered after the six columns, so channel 4 is passed as
            // column 10.
            CopySecondaryCatalogueEntry(catalogue, c, secondaries.channel[k], 6 + secondaries.channel[k], follow);
            RemoveConnection(c);
        }
    }
    // The old connections are already removed by now, so recording the value completes the
    // disconnect. No switch is sent.
    if (destination == kNoDestination) {
        stored = destination;
        return static_cast<int32_t>(mSent - before);
    }
    // An unknown destination throws "connection non connue" here, with the
    // old connections already gone and the stored assignment kept.
    ModuleConnection c;
    // A negative destination is replaced by kPrimaryEntries, the first index past the primary
    // entries, so it takes the unknown-destination path and is not cast to a huge index.
    CopyCatalogueEntry(catalogue, c, static_cast<uint32_t>(destination < 0 ? kPrimaryEntries : destination), column,
                       follow);
    AddConnection(c);
    const Secondaries secondaries = SecondariesOf(destination);
    for (uint32_t k = 0; k < secondaries.count; ++k) {
        CopySecondaryCatalogueEntry(catalogue, c, secondaries.channel[k], 6 + secondaries.channel[k], follow);
        AddConnection(c);
    }
    // Must be stored before the switches go out: the column switch functions look up the secondary
    // channels through this value and would otherwise address those of the old destination.
    stored = destination;
    // The new destination's switches follow the column's.
    if (follow)
        FollowColumnSwitch(column);
    else
        VoiceColumnSwitch(column);
    return 1;
}

// Scales the column's stored curve into its range, writes it to the edit copy and sends the block.
// The result is the number of points, 128, and not a message count, even when nothing is sent.
int32_t Quillon2KelmParamMapper::FollowCurve(uint32_t column)
{
    const ParamValue& stored = ConvertedInternal(kFirstCurveId + column);
    // The curve must be exactly 512 bytes, 128 floats, since that many are copied from it.
    // Anything else leaves the record as it was.
    if (!mKernel || stored.GetDataSize() != 4 * kCurvePoints || !stored.Bytes())
        return static_cast<int32_t>(kCurvePoints);
    const float lo = StoredFloat(kFirstFollowMinId + column);
    const float hi = StoredFloat(kFirstFollowMaxId + column);
    float curve[kCurvePoints];
    std::memcpy(curve, stored.Bytes(), sizeof(curve));
    // A point of 0 becomes lo / 2 and a point of 1 becomes hi / 2, the same halving as in
    // BoardValue. With lo = -1 and hi = 1, a point of 0.75 gives 0.25.
    for (float& point : curve)
        point = (hi * 0.5f - lo * 0.5f) * point + lo * 0.5f;
    uint8_t* record = mKernel->QGlobals().Record(Id::KbdFollow, true);
    std::memcpy(record + 4 * (kFirstCurveWord + kCurvePoints * column), curve, sizeof(curve));
    SendParamBlock();
    const Secondaries secondaries = SecondariesOf(mFollowAssign[column]);
    for (uint32_t k = 0; k < secondaries.count; ++k) {
        // The same scaled curve goes into the slot of each secondary channel, and the whole block
        // is sent again after each copy. A column on destination 0 therefore sends three blocks.
        std::memcpy(record + 4 * (kFirstCurveWord + kCurvePoints * (6 + secondaries.channel[k])), curve, sizeof(curve));
        SendParamBlock();
    }
    return static_cast<int32_t>(kCurvePoints);
}

void Quillon2KelmParamMapper::OutputGain()
{
    // Both the bypass and the volume come from the store, so a change of either gives the same
    // result and leaving bypass brings the volume back. The volume is in decibels: 0 gives a gain
    // of 1 and -20 gives 0.1.
    const float gain = StoredFloat(kBypassId) != 0.0f
                           ? 0.0f
                           : static_cast<float>(std::pow(10.0, StoredFloat(kMasterVolumeId) * 0.05));
    ModuleParamFloat(Kind::SynthOutput, kProgramScope, 0, 3, gain);
}

void Quillon2KelmParamMapper::Vco1Coarse(int32_t index)
{
    // Splits index + 45 into a step within the octave (parameter 5) and an octave (parameter 6):
    // index 0 gives 9 and 3, index 3 gives 0 and 4.
    ModuleParam(Kind::Oscillator, kVoiceScope, 0, 5, static_cast<uint32_t>((index + 45) % 12));
    ModuleParam(Kind::Oscillator, kVoiceScope, 0, 6, static_cast<uint32_t>((index + 45) / 12));
    // The sub oscillator's pitch is derived from this one and must be sent again with it.
    // SubOscOctave reads the coarse index from the store, not from the argument here.
    SubOscOctave(StoredIndex(kSubOctaveId));
}

void Quillon2KelmParamMapper::SubOscOctave(int32_t octave)
{
    if (octave != 0 && octave != 1)
        throw std::out_of_range("Case does not exist");
    const int32_t n = StoredIndex(kVco1CoarseId);
    // Choice 0 lies two octaves below VCO1 and choice 1 one octave below. For a coarse index of 3,
    // VCO1 is in octave 4 and the sub oscillator in 2 or 3. The result is held at 0 from below
    // when it is sent.
    const int32_t o = (n + 45) / 12 - 2 + octave;
    ModuleParam(Kind::Oscillator, kVoiceScope, 2, 6, static_cast<uint32_t>(o < 0 ? 0 : o));
    ModuleParam(Kind::Oscillator, kVoiceScope, 2, 5, static_cast<uint32_t>((n + 45) % 12));
}

// The sign of the amount picks the target: positive drives input 2 unscaled, negative drives input
// 0 by its size times the pitch scale, and the other input gets 0. With an envelope as source,
// -0.5 sends 0 to input 2 and about 0.146 to input 0.
void Quillon2KelmParamMapper::OscillatorModulation(uint32_t osc, bool withSub, float amount, int32_t source)
{
    const bool first = osc == Id::Vco1;
    const uint32_t selected = SourceModule(source, first);
    const float k = (selected == Id::Env1 || selected == Id::Env2) ? kEnvelopePitchScale : kOtherPitchScale;
    const float pulse = amount > 0.0f ? amount : 0.0f;
    const float pitch = amount < 0.0f ? -amount * k : 0.0f;
    // The sources that are not selected are sent 0, so changing the source also silences the
    // previous one.
    const uint32_t sources[3] = {Id::Lfo1, Id::Offset1, first ? Id::Env1 : Id::Env2};
    // 255 marks the absent second destination; with withSub set, the sub oscillator receives the
    // same amounts as the oscillator.
    for (uint32_t destination : {osc, withSub ? static_cast<uint32_t>(Id::SubOsc) : 255u}) {
        if (destination == 255u)
            continue;
        for (uint32_t input : {2u, 0u})
            for (uint32_t s : sources)
                ConnectionAmount(s, destination, input, s == selected ? (input == 2 ? pulse : pitch) : 0.0f);
    }
}

// Input 1 of the filter takes the amount with its sign and without scaling. As for the
// oscillators, the sources not chosen are set to 0.
void Quillon2KelmParamMapper::FilterModulation(float amount, int32_t source)
{
    const uint32_t selected = SourceModule(source, false);
    for (uint32_t s : {static_cast<uint32_t>(Id::Lfo1), static_cast<uint32_t>(Id::Offset1), static_cast<uint32_t>(Id::Env2)})
        ConnectionAmount(s, Id::Filter, 1, s == selected ? amount : 0.0f);
}

int32_t Quillon2KelmParamMapper::SetVstParamSpecialized(uint8_t flag, uint32_t id, uint64_t value)
{
    // Only the low 32 bits of the value count. They are kept as raw bits, as a float and as a
    // signed index, and each case uses the reading that suits its parameter.
    const uint32_t low = static_cast<uint32_t>(value);
    float v;
    std::memcpy(&v, &low, 4);
    const int32_t i = static_cast<int32_t>(low);
    const uint32_t before = mSent;
    constexpr uint32_t V = kVoiceScope, P = kProgramScope, G = kGlobalScope;
    switch (id) {
    case 0:
    case 161: OutputGain(); break;
    case 1: ModuleParam(Kind::GlobalSettings, G, 0, 6, low); break;
    case 2:
        ModuleParam(Kind::Oscillator, V, 0, 4, low);
        ModuleParam(Kind::Oscillator, V, 2, 4, low);
        break;
    case 3: Vco1Coarse(i); break;
    case 4: ModuleParam(Kind::Oscillator, V, 0, 3, low); break;
    // Amount and source are separate parameters with one combined effect, so a change of either
    // resends both from the store. Cases 9 and 28, and 20 and 29, work the same way.
    case 5:
    case 27: OscillatorModulation(Id::Vco1, true, StoredFloat(5), StoredIndex(27)); break;
    case 6: ModuleParam(Kind::Oscillator, V, 1, 4, low); break;
    case 7:
        ModuleParam(Kind::Oscillator, V, 1, 5, static_cast<uint32_t>((i + 45) % 12));
        ModuleParam(Kind::Oscillator, V, 1, 6, static_cast<uint32_t>((i + 45) / 12));
        break;
    case 8: ModuleParam(Kind::Oscillator, V, 1, 3, low); break;
    case 9:
    case 28: OscillatorModulation(Id::Vco2, false, StoredFloat(9), StoredIndex(28)); break;
    case 10: ModuleParam(Kind::Oscillator, V, 1, 9, low); break;
    case 11: ModuleParam(Kind::Envelope, V, 0, 8, low); break;
    case 14: ModuleParam(Kind::Envelope, V, 1, 8, low); break;
    case 12:
    case 15:
        // One value sets two parameters of the same envelope, so 9 and 10 stay equal.
        ModuleParam(Kind::Envelope, V, id == 12 ? 0 : 1, 9, low);
        ModuleParam(Kind::Envelope, V, id == 12 ? 0 : 1, 10, low);
        break;
    case 13: ModuleParam(Kind::Envelope, V, 0, 11, low); break;
    case 16: ModuleParam(Kind::Envelope, V, 1, 11, low); break;
    case 17: ModuleParam(Kind::Filter, V, 0, 5, low); break;
    case 18: {
        // Below 0.0875 parameter 3 is off. From there to 0.175 it is on with a value of 0, and
        // above that the rest is stretched so that 1.0 reaches 1.0: 0.825 * 1.2121212.
        const bool on = v >= 0.0875f;
        ModuleParam(Kind::Filter, V, 0, 3, on ? 1u : 0u);
        ModuleParamFloat(Kind::Filter, V, 0, 4, on ? (std::max(v, 0.175f) - 0.175f) * 1.2121212f : 0.0f);
        break;
    }
    case 19: ModuleParam(Kind::Filter, V, 0, 6, low); break;
    case 20:
    case 29: FilterModulation(StoredFloat(20), StoredIndex(29)); break;
    case 21: ModuleParam(Kind::Oscillator, V, 0, 7, low); break;
    case 22: ModuleParam(Kind::Oscillator, V, 1, 7, low); break;
    case 23: ModuleParam(Kind::Oscillator, V, 2, 7, low); break;
    case 24: ModuleParam(Kind::Lfo, V, 0, 8, low); break;
    case 25: ModuleParam(Kind::Lfo, V, 0, 11, low); break;
    case 26: ModuleParam(Kind::Lfo, V, 0, 12, low); break;
    case 30: ModuleParam(Kind::Oscillator, V, 2, 3, low); break;
    // The choices are reordered for the module, and a value outside 0 to 2 becomes 0 where case 35
    // throws.
    case 31: ModuleParam(Kind::Oscillator, V, 2, 8, i == 0 ? 3u : i == 1 ? 1u : i == 2 ? 2u : 0u); break;
    case 32: SubOscOctave(i); break;
    case 33: ModuleParam(Kind::Lfo, P, 0, 8, low); break;
    case 34: ModuleParam(Kind::Lfo, P, 0, 12, low); break;
    case 36: ModuleParam(Kind::Lfo, P, 0, 11, low); break;
    case 35:
        if (i < 0 || i > 2)
            throw std::out_of_range("Case does not exist");
        ModuleParam(Kind::Lfo, P, 0, 9, i == 0 ? 2u : i == 1 ? 0u : 1u);
        break;
    // The subtraction is done in signed arithmetic, so a choice of 12 is sent as the bit pattern
    // of -12.
    case 37: ModuleParam(Kind::GlobalSettings, G, 0, 5, static_cast<uint32_t>(i - 24)); break;
    case 38: ModuleParam(Kind::ProgramHeader, P, 0, 11, low); break;
    case 39: ModuleParam(Kind::ProgramHeader, P, 0, 12, low); break;
    case 40:
        // One choice drives two flags: 0 clears both, 1 sets only the first, and higher values set
        // both.
        ModuleParam(Kind::Arpeggio, P, 0, 7, i != 0 ? 1u : 0u);
        ModuleParam(Kind::Arpeggio, P, 0, 8, i > 1 ? 1u : 0u);
        break;
    case 41: ModuleParam(Kind::Arpeggio, P, 0, 13, low); break;
    case 42: ModuleParamFloat(Kind::Arpeggio, P, 0, 14, v * 15.0f); break;
    case 43: ModuleParam(Kind::Arpeggio, P, 0, 12, low); break;
    case 44: ModuleParam(Kind::Arpeggio, P, 0, 9, low); break;
    case 45: ModuleParam(Kind::Arpeggio, P, 0, 10, low); break;
    case 46: ModuleParam(Kind::Distortion, P, 0, 6, low); break;
    case 47: ModuleParam(Kind::Distortion, P, 0, 3, low); break;
    case 154: ModuleParam(Kind::Distortion, P, 0, 5, low); break;
    case 48: Switch(1, low); break;
    case 58: Switch(0, low); break;
    case 70: Switch(2, low); break;
    case 49: case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: {
        // Entry k is the module parameter for id 49 + k, so id 51 writes parameter 11. The order
        // must follow the ids, as in the delay table below.
        static constexpr uint32_t kWords[9] = {9, 16, 11, 14, 13, 10, 12, 15, 7};
        ModuleParam(Kind::Chorus, P, 0, kWords[id - 49], low);
        break;
    }
    case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 69: {
        static constexpr uint32_t kWords[11] = {9, 17, 10, 18, 11, 12, 16, 14, 13, 15, 7};
        ModuleParam(Kind::Delay, P, 0, kWords[id - 59], low);
        break;
    }
    case 139: {
        // Choices 3, 4 and 5 map to 5, 3 and 4; the first three pass unchanged.
        static constexpr uint32_t kModes[6] = {0, 1, 2, 5, 3, 4};
        if (i < 0 || i > 5)
            throw std::out_of_range("cette valeur est inconnue");
        ModuleParam(Kind::VoiceModulator, V, 0, 155, kModes[i]);
        break;
    }
    case 140: ModuleParam(Kind::VoiceModulator, V, 0, 156, low); break;
    case 141: ModuleParam(Kind::KbdFollow, V, 0, 3, low); break;
    case 142: ModuleParam(Kind::SynthOutput, P, 0, 5, low); break;
    case 152: ModuleParamFloat(Kind::Lfo, P, 0, 14, v * 0.001f); break;
    // Inverted: a stored 0 sends 1, and other values send 0.
    case 153: ModuleParam(Kind::Lfo, P, 0, 15, i == 0 ? 1u : 0u); break;
    // Shifts the value so that 0.5 becomes 0, as do the next two cases.
    case 155: ModuleParamFloat(Kind::ProgInputs, P, 0, 15, v - 0.5f); break;
    case 156: ModuleParamFloat(Kind::ProgInputs, P, 0, 13, v - 0.5f); break;
    case 157: ModuleParamFloat(Kind::ProgInputs, P, 0, 14, v - 0.5f); break;
    case 158: Switch(3, low); break;
    case 159:
    case 160:
        // Triggers: only a press (a value other than 0) releases the voices,
        // and a restored state or preset releases nothing.
        if (flag == 0 && low != 0)
            KernelCommand(49);
        break;
    default:
        if (id == 143) {
            // Every slot's amount, or 0 while the matrix is off.
            for (uint32_t slot = 0; slot < 8; ++slot)
                MatrixAmount(slot, low != 0 ? StoredFloat(144 + slot) : 0.0f);
            break;
        }
        if (id >= 144 && id <= 151) {
            // Kept in the store; sent only while the matrix is on.
            if (KernelIndex(143) != 0)
                MatrixAmount(id - 144, v);
            break;
        }
        if (id >= 119 && id <= 126) {
            ModuleParam(Kind::VoiceModulator, V, 0, id + 12, low);
            break;
        }
        // Recovers board and column from the id: 84 is 13 past the base, hence board 2, column 1.
        // The 1 from BoardValue is returned in place of a message count.
        if (id >= kFirstBoardValueId && id < kFirstBoardValueId + 48)
            return BoardValue((id - kFirstBoardValueId) / 6, (id - kFirstBoardValueId) % 6);
        if (id >= kFirstVoiceSwitchId && id < kFirstVoiceSwitchId + 6) {
            VoiceColumnSwitch(id - kFirstVoiceSwitchId);
            break;
        }
        if (id >= kFirstFollowSwitchId && id < kFirstFollowSwitchId + 6) {
            FollowColumnSwitch(id - kFirstFollowSwitchId);
            break;
        }
        throw std::out_of_range("[Quillon2KelmParamMapper::SetVstParamSpecialized] Parametre " +
                                GetDescriptor(mDescriptors, id).mName + " [idx:" + std::to_string(id) + "]");
    }
    return static_cast<int32_t>(mSent - before);
}

int32_t Quillon2KelmParamMapper::SetInternalParamSpecialized(uint8_t flag, uint32_t id, uint32_t size, const void* data)
{
    // Missing data or data under 4 bytes reads as 0. Longer data, such as a curve, is not parsed
    // here; FollowCurve takes it from the store.
    uint32_t w = 0;
    if (data && size >= 4)
        std::memcpy(&w, data, 4);
    const uint32_t before = mSent;
    if (id == 221) {
        // Inverted: 0 sends 4 and other values send 0.
        ModuleParam(Kind::Multi, kGlobalScope, 0, 14, w == 0 ? 4u : 0u);
    } else if (id == 222) {
        if (w >= 9)
            throw std::out_of_range("Case does not exist");
        ModuleParam(Kind::Multi, kGlobalScope, 0, 7, kPolyphonies[w]);
    } else if (id == 223) {
        Switch(4, w);
    } else if (id >= kFirstCurveId && id < kFirstCurveId + 6) {
        return FollowCurve(id - kFirstCurveId);
    } else if (id >= kFirstVoiceAssignId && id < kFirstVoiceAssignId + 6) {
        return Assign(false, id - kFirstVoiceAssignId, static_cast<int32_t>(w));
    } else if (id >= kFirstFollowAssignId && id < kFirstFollowAssignId + 6) {
        return Assign(true, id - kFirstFollowAssignId, static_cast<int32_t>(w));
    } else if (id >= kFirstVoiceMinId && id < kFirstVoiceMaxId + 6) {
        // A column's range: its eight board values again.
        const uint32_t column = (id - kFirstVoiceMinId) % 6;
        // The minimum and maximum ids are adjacent runs of six, so one remainder finds the column
        // for both: id 183 is 8 past the base, hence column 2.
        int32_t count = 0;
        for (uint32_t board = 0; board < 8; ++board)
            count += BoardValue(board, column);
        return count;
    } else if (id >= kFirstFollowMinId && id < kFirstFollowMaxId + 6) {
        // A column's range: its curve again.
        FollowCurve((id - kFirstFollowMinId) % 6);
        return 1;
    } else if (id >= 205 && id <= 220) {
        // Sources (205 to 212) and destinations (213 to 220) are adjacent runs of eight, so id 215
        // belongs to slot 2. Either change rebuilds the slot from both stored values.
        RouteMatrixSlot((id - 205) % 8);
    } else if (id >= 233 && id <= 360) {
        float value;
        std::memcpy(&value, &w, 4);
        const uint8_t velocity = KeyboardNoteVelocity(value);
        const uint32_t key = id - 233;
        // A restored state plays nothing, and a release without its press
        // (a preset or a host sending every row) leaves the key alone.
        if (flag == 0 && (velocity != 0 || mScreenKeys[key])) {
            // Records the press so that a later 0 for this key counts as its release; a second 0
            // then sends nothing.
            mScreenKeys[key] = velocity != 0;
            // 0x90 and 0x80 are the MIDI note-on and note-off status bytes; a release carries
            // velocity 0.
            KernelCommand(MakeMidiWord(18, velocity ? 0x90 : 0x80, key, velocity));
        }
    } else if (id >= 162 && id <= 363) {
        // Triggers, replies and the preset-loading flag: nothing to route.
        return 1;
    } else {
        // The name is looked up only for ids below 364. The index in the text counts from 162 and
        // is computed in 64 bits, so an id of 100 prints as -62 and does not wrap.
        throw std::out_of_range("[Quillon2KelmParamMapper::SetInternalParamSpecialized] Parametre " +
                                std::string(id < 364 ? GetDescriptor(mDescriptors, id).mName : "") + " [idx:" +
                                std::to_string(static_cast<int64_t>(id) - 162) + "] not processed");
    }
    return static_cast<int32_t>(mSent - before);
}

} // namespace Norvane::Quillon
