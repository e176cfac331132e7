/*
 * Runs the synthesizer as an audio processor: it turns host calls into commands for the Tessaly
 * engine and formats values for display. A host value goes through SetParameter to Set, which
 * writes the block and then calls Handle; Handle reads the block again, fills the shared mCommand
 * and sends it, often once for each of 32 lanes. ApplyState replays the whole block along the same
 * path. Each rendered block first follows the tempo, then renders, then picks up a finished motion
 * recording. The GetOutput methods report what the engine has changed meanwhile.
 */
#include "TessalyProcessor.h"

#include "CLog.h"
#include "LegacyLog.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Norvane::TessalyProcessorLib {

using Tessaly::kNoteOff;
using Tessaly::kNoteOn;

namespace {

// Commands and connections meant for the voices are repeated for lanes 0 to 31, whatever voice
// count is chosen.
constexpr int32_t kLanes = 32;

// Processors of this library alive; the library's logger goes with the last.
std::atomic<int32_t> sProcessors{0};
// Also the value kept in mMatrixDestination, mMatrixSource and mRecorderDestination while nothing
// is connected.
constexpr int32_t kNone = -1;

// Engine destination of each routing choice 0-35 (32: none).
constexpr int32_t kDestinations[36] = {2,  3,  26, 7,  6,  27, 12, 11, 28, 29, 30, 16, 17, 40, 42, 38, 44, 41,
                                       43, 39, 45, 54, 55, 56, 33, 34, 35, 57, 59, 58, 60, 61, kNone, 62, 67, 68};
// Engine source of each matrix input choice 0-15 (12: none).
constexpr int32_t kSources[16] = {3, 7, 8, 16, 13, 15, 17, 14, 18, 11, 28, 27, kNone, 29, 30, 31};

// This table and the five below are indexed by oscillator, 0 to 2, and must stay in step.
constexpr int32_t kOscSource[3] = {0, 2, 3};
constexpr int32_t kOscDestination[3] = {19, 20, 21};
constexpr int32_t kOscOn[3] = {131, 132, 133};
constexpr int32_t kOscWaveId[3] = {123, 124, 125};
constexpr int32_t kOscRangeId[3] = {120, 121, 122};
constexpr int32_t kOscWidthOffset[3] = {24, 28, 32};

// A number in fixed notation, in the C locale whatever the process's locale.
struct Num {
    // Callers use text within the same statement, because a temporary Num does not live beyond it.
    char text[64] = {};
    Num(double v, int precision)
    {
        if (!std::isfinite(v)) {
            std::snprintf(text, sizeof(text), "%s", std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
            return;
        }
        // One byte is held back for the closing zero, which to_chars does not write.
        auto r = std::to_chars(text, text + sizeof(text) - 1, v, std::chars_format::fixed, precision);
        *r.ptr = '\0';
    }
};

} // namespace

Processor::IProcessor* TessalyProcessorFactory::CreateProcessor()
{
    // An exception from the constructor becomes a null result, so none crosses the factory's
    // interface.
    try {
        return new TessalyProcessor();
    } catch (...) {
        return nullptr;
    }
}

// The order matters: block and table are filled before a parameter is looked up, and the engine
// exists before the first Send and before its recorders are given their curves.
TessalyProcessor::TessalyProcessor()
{
    // The block's Reset leaves this float alone, so it gets its value here.
    mBlock.Set(7200, 0.0f);
    mEngine = std::make_unique<Tessaly::CTessaly>();
    for (auto& p : mDataPackets) {
        p.mId = static_cast<uint32_t>(-1);
        p.mSize = 0;
        p.mData = nullptr;
    }
    for (auto& p : mParamPackets) {
        p.mId = static_cast<uint32_t>(-1);
        p.mSampleOffset = 0;
        p.mValue = 0.0f;
    }
    mBlock.Reset();
    mTable.Build();

    mCommand.voiceCount = 2;
    // The result is kept for Initialize, as a constructor cannot return it.
    mInitResult = mEngine->Init(mCommand);
    mCommand.sampleRate = 44100.0f;
    Send(2);
    mTempo = 120.0;
    for (int k = 0; k < 8; ++k) {
        mMatrixDestination[k] = -1;
        mMatrixSource[k] = -1;
        mRecorderDestination[k] = -1;
    }
    // Marks external source 28 and the noise as connected. ExternalRouting and Route act only on a
    // change, so without these marks a first setting to off would send no disconnects.
    mExternalState = 1;
    mNoiseRouted = 1;
    mApplying = 0;

    // Pairs of parameter id and routing choice. RecordingEnd uses them to aim a finished recording
    // at the parameter that was recorded: id 26 gives choice 11, which kDestinations turns into
    // 16.
    static const int16_t kMap[25][2] = {{21, 1},  {18, 2},  {16, 3},  {22, 4},  {19, 5},  {17, 6},  {23, 7},
                                        {20, 8},  {24, 9},  {25, 10}, {26, 11}, {27, 12}, {29, 13}, {30, 14},
                                        {31, 15}, {28, 16}, {32, 17}, {33, 18}, {34, 19}, {0, 20},  {100, 21},
                                        {15, 22}, {13, 23}, {14, 24}, {35, 25}};
    for (const auto& pair : kMap)
        mRecordingDestination.emplace(pair[0], pair[1]);

    // Packets 4 to 7 keep pointers into these buffers, so the vectors must not be resized later.
    for (int r = 0; r < 4; ++r) {
        mRemanence[r].assign(kRemanenceBytes, 0);
        mDataPackets[4 + r].mId = static_cast<uint32_t>(167 + r);
        mDataPackets[4 + r].mSize = kRemanenceBytes;
        mDataPackets[4 + r].mData = mRemanence[r].data();
    }
    mCompare.assign(kRemanenceBytes, 0.0f);
    // The recorders write their curves into the block, which is the state.
    for (int r = 0; r < 4; ++r)
        if (mEngine->recorders[r])
            mEngine->recorders[r]->SetCurve(mBlock.Curve(r));
    mEngine->SetHostNotifier(GetHostNotifier());
    // Counted last: if the constructor throws earlier, the destructor does not run and the count
    // stays right.
    sProcessors.fetch_add(1);
}

TessalyProcessor::~TessalyProcessor()
{
    mEngine->Free();
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // processor.
    if (sProcessors.fetch_sub(1) == 1 && CLog::HasInstance())
        CLog::DestroyInstance();
}

// ---------------------------------------------------------------------------
// Interface

bool TessalyProcessor::Setup(float* sampleRate)
{
    if (!sampleRate)
        return false;
    // Works on a copy, so the host's value stays as it is although the helper takes a pointer. NaN
    // is treated as 0, which passes the next test; negative and infinite rates are refused.
    float rate = *sampleRate;
    if (std::isnan(rate))
        rate = 0.0f;
    if (rate < 0.0f || std::isinf(rate))
        return false;
    mCommand.sampleRate = Legacy::SampleRateForSetup(&rate);
    Send(2);
    return true;
}

bool TessalyProcessor::Initialize(Processor::IProcessorHandler* handler, bool legacyInfo)
{
    // The base is initialised even when the engine's Init failed; only the return value tells the
    // host.
    ILegacyProcessor::Initialize(handler, legacyInfo);
    return mInitResult == 0;
}

bool TessalyProcessor::Reset()
{
    // The sound is stopped before the defaults go in. Only the block changes here; no parameter is
    // re-sent.
    StopSound();
    mBlock.Reset();
    return true;
}

void TessalyProcessor::NotesOff()
{
    // A command of its own, so the fields in mCommand are left alone. Note -1 names no single key,
    // as in the case of parameter 163.
    EngineCommand off;
    std::memset(static_cast<void*>(&off), 0, sizeof(off));
    off.value = kNoteOff;
    off.note = -1;
    mEngine->HandleMessage(off, 1);
}

void TessalyProcessor::StopSound()
{
    NotesOff();
    mEngine->Reset();
}

bool TessalyProcessor::SetState(const void* data, uint64_t size)
{
    if (!data)
        return false;
    return ILegacyProcessor::SetState(data, size);
}

void TessalyProcessor::GetStateBlock(void** block, uint64_t* size)
{
    // Hands out the live block, not a copy: a write through the pointer changes the stored values
    // at once, and the engine learns of it only when the parameters are re-sent.
    if (block)
        *block = mBlock.Bytes();
    if (size)
        *size = kBlockBytes;
}

float TessalyProcessor::Stored(int32_t id) const
{
    // Data parameters, the hold pedal and unknown ids read as 0.
    float v = 0.0f;
    mTable.GetStoredValue(id, mBlock, &v);
    return v;
}

float TessalyProcessor::NormalisedStored(int32_t id) const
{
    const TessalyParamDesc* d = mTable.Find(id);
    if (!d || d->data)
        return 0.0f;
    // The pedal has no place in the block, and its member already holds a value of 0..1.
    if (id == 172)
        return mHoldControl;
    return mTable.Normalize(id, Stored(id));
}

bool TessalyProcessor::GetParameter(uint32_t id, float* value)
{
    float stored = 0.0f;
    const bool ok = mTable.GetStoredValue(static_cast<int32_t>(id), mBlock, &stored);
    if (static_cast<int32_t>(id) == 172)
        stored = mHoldControl;
    if (value)
        *value = mTable.Normalize(static_cast<int32_t>(id), stored);
    return ok;
}

void TessalyProcessor::ApplyState()
{
    // A negative value is the default mark for a wave not yet chosen. The value at 436 is then
    // scaled by 6/7 into the first six of the seven bands: 0.6 becomes 0.514, which LfoWave reads
    // as square.
    float& waveExt = *mBlock.At(7184);
    if (waveExt < 0.0f) {
        waveExt = mBlock.Get(436) * 0.85714287f;
        // A full 1.0 would land on the bound of the seventh band, so it is moved back just inside
        // the sixth.
        if (waveExt >= 0.85714287f)
            waveExt = 0.8471429f;
    }
    for (int r = 0; r < 4; ++r)
        if (Tessaly::MotionRecorder* rec = mEngine->recorders[r]) {
            std::memset(rec->trail, 0, sizeof(rec->trail));
            // Without the new count GetOutputParamData would take the cleared trail for an
            // unchanged one and skip it.
            ++rec->trailWrites;
        }
    // Set ignores ids that the table does not know, so both loops may run across the holes.
    for (int32_t id = 0; id <= 47; ++id)
        Resend(id);
    // While this is set, OscillatorBlock keeps the stored widths instead of putting in the shape's
    // reset width. Only ids 120 to 133 reach that method, and they all lie in this second range.
    mApplying = 1;
    for (int32_t id = 100; id <= 370; ++id)
        Resend(id);
    mApplying = 0;
}

bool TessalyProcessor::GetParameterInfo(uint32_t id, Processor::ParamInfo* info)
{
    if (!info)
        return false;
    // mType and mDataSize are written only for data parameters; for the others the caller's values
    // stand.
    const bool ok = mTable.GetName(static_cast<int32_t>(id), info->mName);
    if (id >= 167 && id <= 170) {
        info->mType = Processor::ParamInfo::kType_Data;
        info->mDataSize = kRemanenceBytes;
    } else if (id == 192 || id == 204 || id == 216 || id == 228) {
        info->mType = Processor::ParamInfo::kType_Data;
        info->mDataSize = kCurveBytes;
    } else if (id == 369) {
        info->mType = Processor::ParamInfo::kType_Data;
        info->mDataSize = kTooltipBytes;
    }
    return ok;
}

bool TessalyProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info)
{
    if (index >= mTable.Count() || !info)
        return false;
    uint32_t found = 0;
    const bool ok = mTable.GetByIndex(index, &found, info->mName);
    if (id)
        *id = found;
    // The details go into a scratch copy first, so that info takes over a type and size only from
    // a data parameter.
    Processor::ParamInfo scratch;
    GetParameterInfo(found, &scratch);
    info->mType = scratch.mType == Processor::ParamInfo::kType_Data ? scratch.mType : info->mType;
    if (scratch.mType == Processor::ParamInfo::kType_Data)
        info->mDataSize = scratch.mDataSize;
    return ok;
}

void TessalyProcessor::PlayNote(int32_t note, int32_t velocity, int32_t /*channel*/)
{
    mCommand.note = note;
    mCommand.velocity = velocity;
    // Velocity 0 or below counts as a release, so a note-on with velocity 0 ends the note.
    if (velocity > 0) {
        mCommand.value = kNoteOn;
        Send(1);
        // Slots whose input choice is 5 (engine source 15) have their output disconnected and
        // connected again after each note-on, provided that the matrix switch 119 is on.
        if (Stored(119) > 0.5f)
            for (int32_t k = 0; k < 8; ++k)
                if (mBlock.Get(kMatrixOffset + kSlotBytes * k + 4) == 5.0f)
                    Resend(175 + 2 * k);
    } else {
        mCommand.value = kNoteOff;
        Send(1);
    }
}

void TessalyProcessor::PolyPressure(int32_t note, int32_t value)
{
    mCommand.note = note;
    // The factor is 1/127, so 127 becomes 1. Code 81 also carries parameter 162, there with note
    // -1.
    mCommand.pressure = static_cast<float>(value) * 0.007874016f;
    Send(81);
}

// ---------------------------------------------------------------------------
// Blocks

void TessalyProcessor::FollowTempo(const Processor::ProcessHeader* header)
{
    // NaN compares unequal to every number and would pass as a new tempo, hence its own test.
    if (header && !std::isnan(header->mTempo) && static_cast<double>(header->mTempo) != mTempo) {
        // A tempo of 0 is replaced by 0.0001 so that mTempo stays above zero.
        mTempo = header->mTempo == 0.0f ? static_cast<double>(0.0001f) : static_cast<double>(header->mTempo);
        // These are the three sync switches; re-sending each makes its sender run TempoSync again
        // with the new tempo.
        Resend(107);
        Resend(116);
        Resend(147);
    }
}

void TessalyProcessor::ProcessAudio(const float* const* inputs, float* const* outputs, int32_t /*frames*/,
                                    const Processor::ProcessHeader* header)
{
    // The tempo comes first so that synchronised settings are in place when the block is rendered;
    // the recorder queue is read after it. inputs may be null, but outputs must hold two channels.
    FollowTempo(header);
    mEngine->Render(inputs ? inputs[0] : nullptr, inputs ? inputs[1] : nullptr, outputs[0], outputs[1]);
    RecordingEnd();
}

bool TessalyProcessor::IsResting()
{
    return mEngine->Resting();
}

// A skipped block moves on the engine's clocks. One that brings a new tempo
// is rendered (into scratch buffers, as it is silence): the re-sent
// synchronised settings take effect in it as in a block that ran.
void TessalyProcessor::SkipBlock(const Processor::ProcessData_V3* data)
{
    const Processor::ProcessHeader* header = data ? &data->mHeaderV3 : nullptr;
    // The same test as in FollowTempo; the two must be changed together, or a skipped block could
    // miss a new tempo.
    if (header && !std::isnan(header->mTempo) && static_cast<double>(header->mTempo) != mTempo) {
        float left[kBlockSize] = {}, right[kBlockSize] = {};
        float* outputs[2] = {left, right};
        ProcessAudio(nullptr, outputs, static_cast<int32_t>(kBlockSize), header);
        return;
    }
    mEngine->Skip();
    RecordingEnd();
}

void TessalyProcessor::RecordingEnd()
{
    // An entry holds a kind, a recorder number and a parameter id. One entry is taken per call,
    // and an entry of another kind than 1 is dropped.
    int32_t entry[4] = {};
    if (!mEngine->queue.Read(entry) || entry[0] != 1)
        return;
    // The mask keeps the index within the four recorders.
    const int32_t r = entry[1] & 3;
    const int32_t base = 192 + 12 * r;
    // Ends the recording through the ordinary setting path, so block and engine stay in agreement:
    // recording off, writing off, reading on.
    SetParameter(171, 0.0f);
    SetParameter(static_cast<uint32_t>(base + 10), 0.0f);
    SetParameter(static_cast<uint32_t>(base + 9), 1.0f);
    const float end = mEngine->notifications ? mEngine->notifications[r + 2] : 1.0f;
    // SetParameter expects 0..1, so the value is normalised first: an end point of 0.5 in -1..1 is
    // passed as 0.75.
    SetParameter(static_cast<uint32_t>(base + 3), mTable.Normalize(base + 3, end));
    const auto it = mRecordingDestination.find(static_cast<int16_t>(entry[2]));
    // A recorded parameter that is not in the map leaves the recorder's destination unchanged.
    if (it != mRecordingDestination.end())
        SetParameter(static_cast<uint32_t>(base + 1), mTable.Normalize(base + 1, static_cast<float>(it->second)));
}

// ---------------------------------------------------------------------------
// Data parameters and outputs

bool TessalyProcessor::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    // size is the room in buffer on entry and the full size on return. A stated 100 for a curve
    // copies 100 bytes and reports 1536; a stated 0 copies the full size, so buffer must then be
    // large enough.
    const uint32_t stated = *size;
    const void* source = nullptr;
    uint32_t needed = 0;
    if (id >= 167 && id <= 170) {
        const Tessaly::MotionRecorder* rec = mEngine->recorders[id - 167];
        source = rec ? static_cast<const void*>(rec->trail) : nullptr;
        needed = kRemanenceBytes;
    } else if (id == 192 || id == 204 || id == 216 || id == 228) {
        source = mBlock.Curve(static_cast<int32_t>((id - 192) / 12));
        needed = kCurveBytes;
    } else if (id == 369) {
        source = mTooltipText.data();
        needed = kTooltipBytes;
    } else {
        *size = 0;
        return false;
    }
    *size = needed;
    // A null buffer only asks for the size.
    if (buffer) {
        const uint32_t n = stated != 0 && stated < needed ? stated : needed;
        // Without a recorder the trail reads as zeros, so the buffer is filled in either case.
        if (source)
            std::memcpy(buffer, source, n);
        else
            std::memset(buffer, 0, n);
    }
    return true;
}

bool TessalyProcessor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    uint32_t needed = 0;
    if (id >= 167 && id <= 170)
        needed = kRemanenceBytes;
    else if (id == 192 || id == 204 || id == 216 || id == 228)
        needed = kCurveBytes;
    else if (id == 369)
        needed = kTooltipBytes;
    else
        return false;
    // The size must match exactly. A mismatch or null data is logged, whereas an id that is not a
    // data parameter returned false above without a log line.
    if (!size || *size != needed || !data) {
        Legacy::LogParameterSizeFailed(id, size ? *size : 0);
        return false;
    }
    // The three sizes differ, so the size alone identifies a curve. The bytes go into the block
    // first, because the recorder is then handed the block's copy.
    if (needed == kCurveBytes) {
        const int32_t r = static_cast<int32_t>((id - 192) / 12);
        std::memcpy(mBlock.Curve(r), data, kCurveBytes);
        if (mEngine->recorders[r])
            mEngine->recorders[r]->SetCurve(mBlock.Curve(r));
    }
    // The 1 is only a signal; Set stores no value for a data parameter.
    SetParameter(id, 1.0f);
    return true;
}

bool TessalyProcessor::GetOutputParameters(Processor::ParameterPacket** list, int32_t* count)
{
    if (count)
        *count = 0;
    Tessaly::Mixer& mixer = mEngine->mixer;
    // Read and then cleared, so each call covers the time since the one before.
    const float overload = static_cast<float>(mixer.clipIndicator);
    mixer.clipIndicator = 0;
    // Setting the overload flag only stores it: a value it already holds
    // needs no setting.
    const float held = overload < 0.0f ? 0.0f : (overload > 1.0f ? 1.0f : overload);
    if (Stored(166) != mTable.Denormalize(166, held))
        SetParameter(166, overload);

    bool changed = false;
    mParamPackets[0].mId = 44;
    mParamPackets[1].mId = 45;
    if (const Tessaly::FormantFilter* f = mEngine->formant) {
        // mValue serves as the memory of the last position seen, with a tolerance of 0.001. It is
        // updated even when the call ends in false, so a move skipped now is not reported later.
        const float pad[2] = {f->padX, f->padY};
        for (int i = 0; i < 2; ++i)
            if (std::fabs(pad[i] - mParamPackets[i].mValue) > 0.001f) {
                mParamPackets[i].mValue = pad[i];
                changed = true;
            }
    }
    if (mBlock.Get(804) == 0.0f || !changed || !mEngine->formant)
        return false;
    const bool moved = mEngine->formant->rotationMoved != 0;
    // Cleared as it is read, so one movement is reported once.
    mEngine->formant->rotationMoved = 0;
    if (!moved)
        return false;
    if (list)
        *list = mParamPackets;
    if (count)
        *count = 2;
    return true;
}

bool TessalyProcessor::GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count)
{
    if (count)
        *count = 0;
    // Packets 0 to 3 are the curves, 4 to 7 the trails and 8 the tooltip. The curve packets point
    // straight into the block and so show its current contents.
    for (int r = 0; r < 4; ++r) {
        mDataPackets[r].mId = static_cast<uint32_t>(192 + 12 * r);
        mDataPackets[r].mSize = kCurveBytes;
        mDataPackets[r].mData = reinterpret_cast<const uint8_t*>(mBlock.Curve(r));
    }
    mDataPackets[8].mId = 369;
    mDataPackets[8].mSize = kTooltipBytes;
    mDataPackets[8].mData = reinterpret_cast<const uint8_t*>(mTooltipText.data());

    bool changed = false;
    for (int r = 0; r < 4; ++r) {
        // A trail nobody has written since the last look copies to the same
        // bytes: nothing to copy or compare.
        const Tessaly::MotionRecorder* rec = mEngine->recorders[r];
        // mTrailSeen is empty until the first look, so the first call copies the trail of each
        // recorder whatever its count is.
        if (rec && mTrailSeen[r] && *mTrailSeen[r] == rec->trailWrites)
            continue;
        if (rec)
            mTrailSeen[r] = rec->trailWrites;
        // The old copy is saved before GetParameterData overwrites it, because the comparison
        // below needs both.
        std::memcpy(mCompare.data(), mRemanence[r].data(), kRemanenceBytes);
        uint32_t size = kRemanenceBytes;
        GetParameterData(static_cast<uint32_t>(167 + r), mRemanence[r].data(), &size);
        mDataPackets[4 + r].mSize = size;
        const float* now = reinterpret_cast<const float*>(mRemanence[r].data());
        for (uint32_t i = 0; i < size / 4; ++i)
            if (std::fabs(now[i] - mCompare[i]) > 0.001f) {
                changed = true;
                // Leaves only the loop over the floats; the remaining trails are still copied.
                break;
            }
    }
    if (changed) {
        if (list)
            *list = mDataPackets;
        // Curves and trails go out together, even if a single trail changed. A changed tooltip
        // keeps its flag and waits for a call in which no trail has changed.
        if (count)
            *count = 8;
        return true;
    }
    if (mTooltipChanged) {
        mTooltipChanged = false;
        if (list)
            *list = &mDataPackets[8];
        if (count)
            *count = 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Setting

void TessalyProcessor::SendPerLane(int32_t code)
{
    // One command for each lane; the other fields of mCommand must be filled before the call.
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mCommand.voice = lane;
        Send(code);
    }
}

bool TessalyProcessor::SetParameter(uint32_t id, float value)
{
    return Set(static_cast<int32_t>(id), value, true);
}

void TessalyProcessor::Resend(int32_t id)
{
    Set(id, NormalisedStored(id), false);
}

bool TessalyProcessor::Set(int32_t id, float x, bool fromHost)
{
    const TessalyParamDesc* d = mTable.Find(id);
    // Not a number changes nothing; an identifier the table does not know
    // changes nothing either (no recording may bind to it).
    if (!d || std::isnan(x))
        return false;
    // The host's values are held to 0..1; the processor's own re-sends of a
    // stored value keep it as the chunk has it.
    if (fromHost && id != 370)
        x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    const float plain = d->minimum + (d->maximum - d->minimum) * x;
    // Stored before Handle runs, because Handle and its senders read most values back from the
    // block.
    if (!d->data) {
        if (id == 172)
            mHoldControl = x;
        else
            mTable.Store(id, mBlock, plain);
    }
    // Recording takes ids below 100 except the two pad coordinates, and only while both the start
    // switch 171 and the recorder switch 174 are on. The recorders get the stored form of the
    // value, not the host's 0..1.
    if (id < 100 && id != 44 && id != 45 && Stored(171) != 0.0f && Stored(174) != 0.0f)
        for (int r = 0; r < 4; ++r)
            if (mEngine->recorders[r])
                mEngine->recorders[r]->RecordValue(id, plain);
    if (id == 370) {
        // Here x is an id and not a fraction, which is why it was spared the clamp above: 26
        // publishes the text of CUT_OFF.
        if (x >= 0.0f && x <= static_cast<float>(kLastId))
            PublishParameterText(static_cast<uint32_t>(static_cast<int32_t>(x)));
        return true;
    }
    Handle(id, plain);
    return true;
}

void TessalyProcessor::Route(uint8_t& flag, float on, int32_t source, int32_t destination)
{
    // Acts only when the switch crosses 0.5; flag remembers what is connected. Mind the argument
    // order: Disconnect takes the destination first, Connect the source first.
    if (on < 0.5f && flag) {
        for (int32_t lane = 0; lane < kLanes; ++lane)
            mEngine->Disconnect(destination, source, lane);
        flag = 0;
    } else if (on >= 0.5f && !flag) {
        for (int32_t lane = 0; lane < kLanes; ++lane)
            mEngine->Connect(source, destination, lane);
        flag = 1;
    }
}

// Routing, range and wave are sent together for one oscillator, as a change of its switch, range,
// tuning or wave ends up here.
void TessalyProcessor::OscillatorBlock(int32_t n)
{
    Route(mOscRouted[n], Stored(kOscOn[n]), kOscSource[n], kOscDestination[n]);
    const float range = Stored(kOscRangeId[n]);
    // Oscillator 1 has no coarse tuning; 0.5 decodes to 0 semitones.
    const float coarse = n == 0 ? 0.5f : Stored(n == 1 ? 126 : 127);
    const float wave = Stored(kOscWaveId[n]);
    // While a state or preset is loaded the stored width must survive the new wave, so the width
    // reset is turned off.
    const bool loading = mApplying || mPresetLoading;
    const int32_t reset = loading ? 0 : 1;
    const float previous = loading ? 0.0f : mPreviousWave[n];
    float* width = mBlock.At(kOscWidthOffset[n]);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mCommand.voice = lane;
        if (n == 2)
            Osc3Range(range, coarse, mCommand, nullptr);
        else
            OscRange(range, coarse, mCommand, nullptr);
        // Sent before the wave is decoded, because for oscillator 3 both decoders write
        // mCommand.flag.
        Send(4 + n);
        if (n == 2)
            Osc3Wave(wave, width, reset, previous, mCommand, nullptr);
        else
            OscWave(wave, width, reset, previous, mCommand, nullptr);
        Send(16 + n);
    }
    // Updated after the loop, so that all lanes compare with the same previous wave. It is also
    // kept during loading, ready for the next move by the host.
    mPreviousWave[n] = wave;
}

void TessalyProcessor::ExternalRouting()
{
    // Destination 23 has three states: 0 is no source, 1 is source 28 (shown as On) and 2 is
    // source 27 (shown as Out). The old source is disconnected before the other is connected, and
    // a repeated state sends nothing.
    const float on = Stored(135);
    auto perLane = [&](bool connect, int32_t source) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            if (connect)
                mEngine->Connect(source, 23, lane);
            else
                mEngine->Disconnect(23, source, lane);
        }
    };
    if (static_cast<double>(on) < 1.0 / 3.0) {
        if (mExternalState == 1)
            perLane(false, 28);
        else if (mExternalState == 2)
            perLane(false, 27);
        mExternalState = 0;
    } else if (static_cast<double>(on) < 2.0 / 3.0) {
        if (mExternalState == 1) {
            perLane(false, 28);
            perLane(true, 27);
        } else if (mExternalState == 0) {
            perLane(true, 27);
        }
        mExternalState = 2;
    } else {
        if (mExternalState == 2) {
            perLane(false, 27);
            perLane(true, 28);
        } else if (mExternalState == 0) {
            perLane(true, 28);
        }
        mExternalState = 1;
    }
}

void TessalyProcessor::SendDetune()
{
    // Polyphony wins over unison. With d = 0.5 codes 256 and 274 get 0.6 and 0.51 in polyphony,
    // 0.51 and 1.1 in unison, 0.1 and 1.01 otherwise. Both read mCommand.amount, so each value is
    // set just before its Send.
    const float d = Stored(3);
    if (On(142)) {
        mCommand.amount = d + 0.1f;
        Send(256);
        mCommand.amount = d + 0.01f;
        Send(274);
    } else if (On(143)) {
        mCommand.amount = 2.0f * d + 0.1f;
        Send(274);
        mCommand.amount = d + 0.01f;
        Send(256);
    } else {
        mCommand.amount = 0.1f;
        Send(256);
        mCommand.amount = 2.0f * d + 0.01f;
        Send(274);
    }
}

void TessalyProcessor::SendVoiceMode()
{
    const float legato = Stored(141);
    // The codes do not follow the knob: the middle third sends 2 and the upper third 1, shown as
    // On and Glide.
    mCommand.legatoMode = legato < 0.33333334f ? 0 : (legato < 0.6666667f ? 2 : 1);
    const float v = Stored(144);
    int32_t n = 1;
    // Choices 0 to 7 mean 1 to 8 voices; 8 and 9 are tested for exactly and mean 16 and 32.
    if (v < 8.0f)
        n = static_cast<int32_t>(v + 1.0f);
    else if (v == 8.0f)
        n = 16;
    else if (v == 9.0f)
        n = 32;
    if (On(142)) {
        mCommand.voiceMode = 1;
        mCommand.voiceCount = n;
    } else {
        // Without polyphony the zone picks mode 4, 5 or 6, and the chosen voice count applies only
        // in unison.
        const int32_t zone = static_cast<int32_t>(Stored(140));
        mCommand.voiceMode = zone == 0 ? 4 : (zone == 1 ? 5 : 6);
        mCommand.voiceCount = On(143) ? n : 1;
    }
    SendDetune();
    Send(21);
    Send(82);
}

void TessalyProcessor::SendMixerLevels()
{
    // Engine slots 0 to 4 in order: three oscillators, noise, external input. All five are sent
    // because the soft switch picks the level table for all of them.
    static const int32_t kLevels[5] = {18, 19, 20, 24, 25};
    const float soft = Stored(145);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mCommand.voice = lane;
        for (int32_t slot = 0; slot < 5; ++slot) {
            mCommand.slot = slot;
            mCommand.level = MixerLevel(Stored(kLevels[slot]), soft);
            Send(87);
        }
    }
}

void TessalyProcessor::SendFilter()
{
    const float e = Stored(27);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mCommand.voice = lane;
        mCommand.cutoff = CutoffHz(Stored(26));
        // Clamped to 0..1 with NaN as 0, then scaled so that the full knob gives 5.333.
        mCommand.emphasis = (e >= 1.0f ? 1.0f : (e >= 0.0f ? e : 0.0f)) * 5.333f;
        Send(3);
        mCommand.param1 = Stored(28);
        Send(33);
    }
}

void TessalyProcessor::SendEnvelope(int32_t slot)
{
    const bool amp = slot == 1;
    const float attack = EnvelopeTimeMs(Stored(amp ? 32 : 29), amp ? EnvelopeUse::AmpAttack : EnvelopeUse::FilterAttack);
    const float decayStored = Stored(amp ? 33 : 30);
    const float decay = EnvelopeTimeMs(decayStored, amp ? EnvelopeUse::AmpDecay : EnvelopeUse::FilterDecay);
    // The release equals the decay, except when the amplifier's decay is stored as exactly 1: the
    // negative time then goes with the text Note Hold that is shown for parameter 33.
    const float release = amp && decayStored == 1.0f ? -28000.0f : decay;
    const float sustain = SustainLevel(Stored(amp ? 34 : 31), nullptr);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mCommand.voice = lane;
        mCommand.slot = slot;
        mCommand.envelope[0] = attack;
        mCommand.envelope[1] = decay;
        mCommand.envelope[2] = release;
        mCommand.envelope[3] = 0.0f;
        mCommand.envelope[4] = 1.0f;
        mCommand.envelope[5] = sustain;
        Send(55);
    }
}

void TessalyProcessor::TempoSync(int32_t syncId, float division)
{
    // Both branches fill all three fields, since mCommand may still hold those of another sender.
    if (On(syncId)) {
        mCommand.syncOn = 1;
        mCommand.tempo = static_cast<float>(mTempo);
        mCommand.division = division;
    } else {
        mCommand.syncOn = 0;
        mCommand.tempo = 120.0f;
        mCommand.division = 1.0f;
    }
}

void TessalyProcessor::SendLfo()
{
    // The wave is read from 161 even when 146 brought the call here.
    LfoWave(Stored(161), mCommand, nullptr);
    // One knob serves twice: as a free rate in Hz and, through TempoSync, as a tempo step when 147
    // is on.
    mCommand.rate = LfoRateHz(Stored(35));
    TempoSync(147, TempoDivision(Stored(35)));
    Send(262);
}

void TessalyProcessor::SendArpeggiator()
{
    // Five equal bands become 1 to 5: 0.5 gives 3.
    auto five = [](double v) { return v < 0.2 ? 1 : (v < 0.4 ? 2 : (v < 0.6 ? 3 : (v < 0.8 ? 4 : 5))); };
    mCommand.arpeggioOn = On(110) ? 1 : 0;
    const double hold = Stored(108);
    mCommand.arpeggioHold = hold < 1.0 / 3.0 ? 0 : (hold < 2.0 / 3.0 ? 2 : 1);
    const double mode = Stored(105);
    // The bands count down, from 4 for the lowest to 0 for the highest.
    mCommand.arpeggioMode = mode < 0.2 ? 4 : (mode < 0.4 ? 3 : (mode < 0.6 ? 2 : (mode < 0.8 ? 1 : 0)));
    mCommand.arpeggioRepeats = five(Stored(111));
    mCommand.arpeggioOctaves = five(Stored(109));
    // The knob is a speed but the command carries a time, so the knob is turned round: 0 gives
    // 5000 ms and 1 gives 0.2 ms.
    mCommand.timeMs = TimeMs(1.0f - Stored(106));
    TempoSync(107, TempoDivisionReversed(1.0f - Stored(106)));
    Send(96);
}

void TessalyProcessor::SendChorus()
{
    mCommand.flag = On(113) ? 1 : 0;
    const float type = Stored(114);
    // waveCode carries the chorus type here, one code for each third of the range.
    mCommand.waveCode = type < 0.33333334f ? 0 : (type < 0.6666667f ? 1 : 2);
    mCommand.rate = ChorusRateHz(Stored(4));
    mCommand.param1 = Stored(5);
    mCommand.param3 = Stored(6);
    Send(80);
}

void TessalyProcessor::SendDelayTime(bool left)
{
    // The value sent as level has the id after the speed: 8 on the left, 10 on the right.
    const int32_t speed = left ? 7 : 9;
    TempoSync(116, TempoDivision(Stored(speed)));
    mCommand.timeMs = TimeMs(Stored(speed));
    mCommand.level = Stored(speed + 1);
    Send(left ? 265 : 264);
}

void TessalyProcessor::RouteMatrixOutput(int32_t k, int32_t destination)
{
    // Slot k is source 19 + k to the engine, and its own input is destination 46 + k. The
    // remembered destination is the one to disconnect, so it may be replaced only after the loop
    // has gone through all lanes.
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mEngine->Disconnect(mMatrixDestination[k], 19 + k, lane);
        if (destination != kNone)
            mEngine->Connect(19 + k, destination, lane);
    }
    mMatrixDestination[k] = static_cast<int16_t>(destination);
}

void TessalyProcessor::RouteMatrixInput(int32_t k, int32_t source)
{
    // The mirror image of RouteMatrixOutput: here the slot is the destination and the remembered
    // number is the source.
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mEngine->Disconnect(46 + k, mMatrixSource[k], lane);
        if (source != kNone)
            mEngine->Connect(source, 46 + k, lane);
    }
    mMatrixSource[k] = static_cast<int16_t>(source);
}

void TessalyProcessor::RouteRecorder(int32_t r, int32_t destination)
{
    // Recorder r is source 32 + r; choosing none leaves it disconnected.
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        mEngine->Disconnect(mRecorderDestination[r], 32 + r, lane);
        if (destination != kNone)
            mEngine->Connect(32 + r, destination, lane);
    }
    mRecorderDestination[r] = destination;
}

void TessalyProcessor::ArmFirstEmptyRecorder()
{
    // Empty means that all 384 steps are 0. The first such recorder gets its write parameter set
    // (202, 214, 226 or 238); if all four hold a curve, none is armed.
    for (int32_t r = 0; r < 4; ++r) {
        const float* curve = mBlock.Curve(r);
        bool empty = true;
        for (int32_t i = 0; i < kCurveSteps && empty; ++i)
            empty = curve[i] == 0.0f;
        if (empty) {
            SetParameter(static_cast<uint32_t>(202 + 12 * r), 1.0f);
            return;
        }
    }
}

void TessalyProcessor::RecorderParameter(int32_t id, float plain)
{
    // Id 223 gives r = 2 and k = 7. Settings 4, 5 and 9 have no case below: they stay in the block
    // and change nothing in the engine here.
    const int32_t r = (id - 192) / 12;
    const int32_t k = (id - 192) % 12;
    Tessaly::MotionRecorder* rec = mEngine->recorders[r];
    switch (k) {
    case 1: {
        const int32_t choice = static_cast<int32_t>(plain);
        if (choice >= 0 && choice <= 35)
            RouteRecorder(r, kDestinations[choice]);
        break;
    }
    case 2:
        if (rec)
            rec->startPoint = plain;
        break;
    case 3:
        if (rec)
            rec->endPoint = plain;
        break;
    case 6:
        if (rec)
            rec->loop = plain > 0.5f ? 1 : 0;
        break;
    case 7: {
        // In the order of the words /16 to /2 in FormatParameterText; choice 0 passes 0, shown as
        // Off.
        static const float kDivisions[8] = {0, 16, 12, 8, 6, 4, 3, 2};
        const int32_t q = static_cast<int32_t>(plain);
        mEngine->SetRecorderDivision(r, q >= 1 && q <= 7 ? kDivisions[q] : 0.0f);
        break;
    }
    case 8:
        // Exponential, so the middle is neutral: 0 gives 1/8, 0.5 gives 1 and 1 gives 8.
        if (rec)
            rec->speed = std::pow(8.0f, 2.0f * plain - 1.0f);
        break;
    case 10:
        if (rec)
            rec->mode = plain > 0.5f ? 1 : 0;
        break;
    case 11:
        if (rec)
            rec->level = plain;
        break;
    default:
        break;
    }
}

void TessalyProcessor::Handle(int32_t id, float plain)
{
    Tessaly::FormantFilter* formant = mEngine->formant;
    // Many cases read Stored instead of plain, because one command gathers several parameters and
    // must carry the current value of each.
    switch (id) {
    case 120: case 123: case 131:
        OscillatorBlock(0);
        return;
    case 121: case 124: case 126: case 132:
        OscillatorBlock(1);
        return;
    case 122: case 125: case 127: case 133:
        OscillatorBlock(2);
        return;
    case 21: case 22: case 23: {
        // A change of width: reset is 0, so the wave decoder passes the new width on instead of
        // replacing it.
        const int32_t n = id - 21;
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            mCommand.voice = lane;
            if (n == 2)
                Osc3Wave(Stored(125), mBlock.At(kOscWidthOffset[2]), 0, 0.0f, mCommand, nullptr);
            else
                OscWave(Stored(kOscWaveId[n]), mBlock.At(kOscWidthOffset[n]), 0, 0.0f, mCommand, nullptr);
            Send(16 + n);
        }
        return;
    }
    case 16: case 17:
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            mCommand.voice = lane;
            mCommand.amount = FineTuneRatio(Stored(id));
            Send(id == 16 ? 8 : 9);
        }
        return;
    case 128: case 129: case 137: case 148: case 15: {
        // Code 20 carries all five settings, so each send fills them all. The amount 15 goes to
        // each lane, while the four switches are sent once, with voice 31.
        auto fill = [&] {
            mCommand.oscModOn = On(129) ? 1 : 0;
            mCommand.value = On(137) ? 1 : 0;
            mCommand.osc3KeyboardOn = On(128) ? 1 : 0;
            mCommand.osc2KeyboardOn = On(148) ? 1 : 0;
            mCommand.mixModAmount = Stored(15);
        };
        if (id == 15) {
            for (int32_t lane = 0; lane < kLanes; ++lane) {
                mCommand.voice = lane;
                fill();
                Send(20);
            }
        } else {
            mCommand.voice = 31;
            fill();
            Send(20);
        }
        return;
    }
    case 130:
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            mCommand.voice = lane;
            mCommand.osc2Sync = On(130) ? 1 : 0;
            Send(261);
        }
        return;
    case 134: case 136:
        Route(mNoiseRouted, Stored(134), 4, 22);
        // 3 goes with the text White and 5 with Pink.
        mCommand.value = Stored(136) < 0.5f ? 3 : 5;
        Send(257);
        return;
    case 135:
        ExternalRouting();
        return;
    case 2:
        mCommand.amount = MasterTuneRatio(Stored(2));
        Send(258);
        return;
    case 3:
        SendDetune();
        return;
    case 18: case 19: case 20: case 24: case 25:
        SendMixerLevels();
        return;
    case 145:
        mCommand.flag = On(145) ? 1 : 0;
        for (int32_t slot = 0; slot < 5; ++slot) {
            mCommand.slot = slot;
            Send(260);
        }
        // The levels must follow, because the soft switch also changes the table that MixerLevel
        // reads.
        SendMixerLevels();
        return;
    case 0:
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            mCommand.voice = lane;
            // The volume ignores the soft switch and keeps the table that reaches 6.
            mCommand.level = MixerLevel(Stored(0), 0.0f);
            Send(39);
        }
        return;
    case 26: case 27: case 28:
        SendFilter();
        return;
    case 29: case 30: case 31:
        SendEnvelope(0);
        return;
    case 32: case 33: case 34:
        SendEnvelope(1);
        return;
    case 35: case 146: case 147: case 161:
        SendLfo();
        return;
    case 36: case 37: case 38: case 39: case 40: case 41: case 42: case 43:
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            mCommand.voice = lane;
            mCommand.slot = id - 36;
            mCommand.level = MatrixAmount(mBlock.Get(kMatrixOffset + kSlotBytes * (id - 36) + 8));
            Send(51);
        }
        return;
    case 119:
        // Off removes the connections but leaves the choices in the block; on re-sends them, which
        // connects the slots again.
        if (Stored(119) < 0.5f) {
            for (int32_t k = 0; k < 8; ++k) {
                for (int32_t lane = 0; lane < kLanes; ++lane) {
                    mEngine->Disconnect(mMatrixDestination[k], 19 + k, lane);
                    mEngine->Disconnect(46 + k, mMatrixSource[k], lane);
                }
                mMatrixDestination[k] = -1;
                mMatrixSource[k] = -1;
            }
        } else {
            for (int32_t k = 0; k < 8; ++k) {
                Resend(175 + 2 * k);
                Resend(176 + 2 * k);
            }
        }
        return;
    case 140: case 141: case 142: case 143: case 144:
        SendVoiceMode();
        return;
    case 1:
        mCommand.glideTime = GlideTimeMs(Stored(1), nullptr);
        mCommand.flag = 0;
        mCommand.value = On(100) ? 1 : 0;
        Send(52);
        return;
    case 100: case 102:
        mCommand.value = On(100) ? 1 : 0;
        mCommand.flag = On(102) ? 1 : 0;
        Send(259);
        return;
    case 101: case 103:
        mCommand.value = On(101) ? 1 : 0;
        mCommand.flag = On(103) ? 1 : 0;
        Send(272);
        return;
    case 104:
        mCommand.value = On(104) ? 1 : 0;
        Send(273);
        return;
    case 117: case 118:
        mCommand.value = On(118) ? 1 : 0;
        mCommand.bend = Stored(117);
        Send(103);
        return;
    case 138: case 139: {
        const bool first = On(138), second = On(139);
        // The first switch counts 4 and the second 8, which makes 12 with both on.
        mCommand.param1 = first ? (second ? 12.0f : 4.0f) : (second ? 8.0f : 0.0f);
        mCommand.value = first || second ? 1 : 0;
        Send(56);
        return;
    }
    case 12:
        // Turns 0..1 into -1..1, with the wheel at rest at 0.5.
        mCommand.bend = 2.0f * Stored(12) - 1.0f;
        Send(86);
        return;
    case 13:
        mCommand.controller = Stored(13);
        Send(85);
        return;
    case 14:
        mCommand.controller = Stored(14);
        Send(275);
        return;
    case 162:
        mCommand.note = -1;
        mCommand.pressure = Stored(162);
        Send(81);
        return;
    case 172:
        // Uses plain, since the pedal is not in the block and Stored(172) would give 0.
        mCommand.value = plain >= 0.5f ? 1 : 0;
        Send(98);
        return;
    case 105: case 106: case 107: case 108: case 109: case 110: case 111:
        SendArpeggiator();
        return;
    case 4: case 5: case 6: case 113: case 114:
        SendChorus();
        return;
    case 7: case 8:
        SendDelayTime(true);
        return;
    case 9: case 10:
        SendDelayTime(false);
        return;
    case 11:
        mCommand.flag = On(115) ? 1 : 0;
        mCommand.param1 = Stored(11);
        Send(263);
        return;
    case 115: case 116:
        mCommand.flag = On(115) ? 1 : 0;
        // Neither SendDelayTime nor TempoSync writes flag, so the value set above still stands
        // when code 263 is sent.
        SendDelayTime(true);
        SendDelayTime(false);
        mCommand.param1 = Stored(11);
        Send(263);
        return;
    case 44: case 45:
        if (formant) {
            // Index 5 is the listener's position; the vowels further down use 0 to 4.
            if (id == 44)
                formant->SetVowelX(5, plain);
            else
                formant->SetVowelY(5, plain);
        }
        return;
    case 46:
        if (formant && formant->bank)
            formant->bank->mixTarget = plain < 0.0f ? 0.0f : (plain > 1.0f ? 1.0f : plain);
        return;
    case 47:
        if (formant && formant->bank)
            formant->SetBandwidth((1.0f - (plain < 0.0f ? 0.0f : (plain > 1.0f ? 1.0f : plain))) * 5.0f + 0.05f);
        return;
    case 159:
        if (formant)
            formant->SetRotationSpeed(plain);
        return;
    case 160:
        if (formant)
            formant->rotationOn = plain > 0.5f ? 1 : 0;
        return;
    case 173:
        if (formant)
            formant->enabled = static_cast<int32_t>(plain);
        return;
    case 174:
        mEngine->recordersOn = plain > 0.5f ? 1 : 0;
        return;
    case 171:
        // Set records only while 174 is on as well, so starting a recording switches it on first.
        // Only a full 1 looks for a recorder to arm.
        if (Stored(174) == 0.0f && plain > 0.0f)
            SetParameter(174, 1.0f);
        if (plain == 1.0f)
            ArmFirstEmptyRecorder();
        return;
    case 163:
        mCommand.note = -1;
        mCommand.velocity = 0;
        mCommand.value = kNoteOff;
        Send(1);
        return;
    case 164:
        if (plain == 1.0f)
            mEngine->Panic();
        return;
    case 165:
        // OscillatorBlock reads this flag and keeps the stored widths while it is set.
        mPresetLoading = plain == 1.0f ? 1 : 0;
        return;
    default:
        break;
    }
    if (id >= 149 && id <= 158) {
        if (formant) {
            // The ids come in pairs of X and Y: 154 - 149 = 5 gives k = 2 and, being odd, Y.
            const int32_t k = (id - 149) / 2;
            if ((id - 149) % 2)
                formant->SetVowelY(k, plain);
            else
                formant->SetVowelX(k, plain);
        }
        return;
    }
    if (id >= 175 && id <= 190) {
        // With the matrix switched off the choice is only stored; switching 119 on connects it
        // later.
        if (!On(119))
            return;
        // Odd ids are outputs and even ids are inputs: 179 and 180 both belong to slot 2.
        if ((id - 175) % 2 == 0) {
            const int32_t k = (id - 175) / 2;
            const int32_t choice = static_cast<int32_t>(mBlock.Get(kMatrixOffset + kSlotBytes * k));
            if (choice >= 0 && choice <= 35)
                RouteMatrixOutput(k, kDestinations[choice]);
        } else {
            const int32_t k = (id - 176) / 2;
            const float stored = mBlock.Get(kMatrixOffset + kSlotBytes * k + 4);
            const int32_t choice = static_cast<int32_t>(stored);
            if (stored >= 0.0f && choice <= 15) {
                RouteMatrixInput(k, kSources[choice]);
            } else {
                // An input choice outside 0 to 15 is replaced in the block by 12, none, so that
                // the stored choice and the route agree.
                mBlock.Set(kMatrixOffset + kSlotBytes * k + 4, 12.0f);
                RouteMatrixInput(k, kNone);
            }
        }
        return;
    }
    if (id >= 192 && id <= 239)
        RecorderParameter(id, plain);
}

// ---------------------------------------------------------------------------
// Display texts

void TessalyProcessor::FormatParameterText(uint32_t idIn)
{
    char* out = mParamText.data();
    const size_t n = mParamText.size();
    std::memset(out, 0, n);
    const int32_t id = static_cast<int32_t>(idIn);
    // Unknown ids and those from 240 up leave the text empty.
    if (id < 0 || id >= 240 || !mTable.Find(id))
        return;
    const float v = Stored(id);
    auto onOff = [&](float x) { std::snprintf(out, n, "%s", x != 0.0f ? "On" : "Off"); };
    // Level 0 has no logarithm, so a fixed text stands for it. A full knob is a factor of 6 and
    // shows 15.56 dB.
    auto dB = [&](float level) {
        if (level > 0.0f)
            std::snprintf(out, n, "%s dB", Num(20.0 * std::log10(MixerLevel(level, 0.0f)), 2).text);
        else
            std::snprintf(out, n, "-200 dB");
    };
    // -3 prints Tempo/3.0, 1.5 prints Tempo*1.5 and 1 prints Tempo alone.
    auto timeForm = [&](float d) {
        if (d >= 0.0f && d != 1.0f)
            std::snprintf(out, n, "Tempo*%s", Num(d, 1).text);
        else if (d == 1.0f)
            std::snprintf(out, n, "Tempo");
        else
            std::snprintf(out, n, "Tempo/%s", Num(-d, 1).text);
    };
    // The factors stretch one semitone to 100 percent: 0.0594631 * 1681.715 upward and 0.0561257 *
    // 1781.715 downward both give 100.
    auto fine = [&](float f, char* buf, size_t size) {
        if (f == 0.0f)
            std::snprintf(buf, size, "-100 %%");
        else if (f < 0.5f)
            std::snprintf(buf, size, "-%s %%", Num((1.0f - FineTuneRatio(f)) * 1781.71537451, 4).text);
        else if (f >= 1.0f)
            std::snprintf(buf, size, "+100 %%");
        else
            std::snprintf(buf, size, "+%s %% ", Num((FineTuneRatio(f) - 1.0f) * 1681.71537451, 4).text);
    };
    auto accord = [&](int32_t coarseId, int32_t fineId) {
        const float c = Stored(coarseId);
        int32_t coarse = static_cast<int32_t>(c >= 0.5f ? 24.0f * c - 11.5f : 24.0f * c - 12.5f);
        // The two lowest ranges of oscillator 3 tune over 48 semitones each way. The bound must
        // match the one in Osc3Range, or the text and the sent tuning part ways.
        if (coarseId == 127 && Stored(122) < 0.2857143f)
            coarse = static_cast<int32_t>(c >= 0.5f ? 96.0f * c - 47.5f : 96.0f * c - 48.5f);
        char fineText[96] = {};
        fine(Stored(fineId), fineText, sizeof(fineText));
        std::snprintf(out, n, "%d semi-tone, Fine : %s", coarse, fineText);
    };
    auto wave = [&](int32_t osc) {
        EngineCommand scratch;
        // The decoders get a local copy of the width and a scratch command, so showing a text
        // changes neither the block nor mCommand.
        float width = mBlock.Get(kOscWidthOffset[osc]);
        const char* shape = nullptr;
        const float w = Stored(kOscWaveId[osc]);
        if (osc == 2)
            Osc3Wave(w, &width, 0, 0.0f, scratch, &shape);
        else
            OscWave(w, &width, 0, 0.0f, scratch, &shape);
        const char* fixed = FixedWidthWord(w, osc == 2);
        char widthText[64];
        if (fixed)
            std::snprintf(widthText, sizeof(widthText), "%s", fixed);
        else
            std::snprintf(widthText, sizeof(widthText), "%s ", Num(width, 2).text);
        std::snprintf(out, n, "%s, Width : %s", shape, widthText);
    };
    auto plain2 = [&](double x, const char* suffix) { std::snprintf(out, n, "%s%s", Num(x, 2).text, suffix); };
    auto fiveWay = [&](const char* const* words) {
        const double x = v;
        std::snprintf(out, n, "%s", words[x < 0.2 ? 0 : (x < 0.4 ? 1 : (x < 0.6 ? 2 : (x < 0.8 ? 3 : 4)))]);
    };
    const Tessaly::FormantFilter* formant = mEngine->formant;
    EngineCommand scratch;
    const char* word = nullptr;
    float knob = 0.0f;
    switch (id) {
    case 0: case 18: case 19: case 20: case 24: case 25:
        dB(v);
        return;
    case 1:
        GlideTimeMs(v, &knob);
        plain2(knob, " ");
        return;
    case 2:
        std::snprintf(out, n, "%s ", Num((v - 0.5f) * 10.0f, 4).text);
        return;
    case 3: case 5: case 8: case 10: case 15:
        plain2(v, " ");
        return;
    case 4:
        plain2(ChorusRateHz(v), " Hz");
        return;
    case 6: case 11: {
        char wet[64];
        std::snprintf(wet, sizeof(wet), "%s", Num(100.0f * v, 2).text);
        std::snprintf(out, n, "Wet:%s %% Dry:%s %% ", wet, Num(100.0f * (1.0f - v), 2).text);
        return;
    }
    case 7: case 9:
        // The knob reads as milliseconds or as a tempo step, depending on the sync switch 116.
        if (Stored(116) < 0.5f)
            plain2(TimeMs(v), " ms");
        else
            timeForm(TempoDivision(v));
        return;
    case 12:
        plain2(2.0f * v - 1.0f, " ");
        return;
    case 13:
        plain2(v, v != 0.0f ? " " : " no-modulation");
        return;
    case 16:
        accord(126, 16);
        return;
    case 17:
        accord(127, 17);
        return;
    case 21: case 22: case 23:
        wave(id - 21);
        return;
    case 26: {
        const float c = v >= 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
        char first[64];
        std::snprintf(first, sizeof(first), "%s", Num(10.0f * c - 5.0f, 2).text);
        std::snprintf(out, n, "%s : %s Hz", first, Num(CutoffHz(v), 2).text);
        return;
    }
    case 27:
        plain2(10.0f * (v >= 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f)), " ");
        return;
    case 28:
        plain2(100.0f * v, " %");
        return;
    case 29:
        plain2(EnvelopeTimeMs(v, EnvelopeUse::FilterAttack), " ms");
        return;
    case 30:
        plain2(EnvelopeTimeMs(v, EnvelopeUse::FilterDecay), " ms");
        return;
    case 32:
        plain2(EnvelopeTimeMs(v, EnvelopeUse::AmpAttack), " ms");
        return;
    case 33:
        if (v == 1.0f)
            std::snprintf(out, n, "Note Hold");
        else
            plain2(EnvelopeTimeMs(v, EnvelopeUse::AmpDecay), " ms");
        return;
    case 31: case 34:
        SustainLevel(v, &knob);
        plain2(knob, " ");
        return;
    case 35:
        if (Stored(147) < 0.5f)
            plain2(LfoRateHz(v), " Hz");
        else
            timeForm(TempoDivision(v));
        return;
    case 36: case 37: case 38: case 39: case 40: case 41: case 42: case 43:
        std::snprintf(out, n, "%s ", Num(MatrixAmount(v), 4).text);
        return;
    case 46:
        // Shows the engine's own target and not the stored value; without a formant bank the text
        // stays empty.
        if (formant && formant->bank)
            std::snprintf(out, n, "%s ", Num(formant->bank->mixTarget, 4).text);
        return;
    case 47:
        std::snprintf(out, n, "%s ", Num((1.0f - (v >= 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f))) * 5.0f + 0.05f, 4).text);
        return;
    case 100: case 101: case 102: case 103: case 104: case 107: case 110: case 113: case 115: case 116:
    case 118: case 119: case 128: case 129: case 130: case 131: case 132: case 133: case 134: case 137:
    case 138: case 139: case 142: case 143: case 145: case 147: case 148: case 174: case 198: case 210:
    case 222: case 234:
        onOff(v);
        return;
    case 160:
        if (formant)
            onOff(static_cast<float>(formant->rotationOn));
        return;
    case 173:
        if (formant)
            onOff(static_cast<float>(formant->enabled));
        return;
    case 105: {
        static const char* const kWords[5] = {"key match ", "Random ", "backward-forward ", "decreasing ",
                                              "increassing"};
        fiveWay(kWords);
        return;
    }
    case 106:
        // Turned round in the same way as in SendArpeggiator, so the text names the time or step
        // that is sent.
        if (Stored(107) < 0.5f)
            plain2(TimeMs(1.0f - v), " ms ");
        else
            timeForm(TempoDivisionReversed(1.0f - v));
        return;
    case 108: {
        const double x = v;
        std::snprintf(out, n, "%s", x < 1.0 / 3.0 ? "Off" : (x < 2.0 / 3.0 ? "Legato" : "On"));
        return;
    }
    case 109: {
        static const char* const kWords[5] = {"1 octave  ", "2 octaves ", "3 octaves ", "4 octaves ", "5 octaves "};
        fiveWay(kWords);
        return;
    }
    case 111: {
        static const char* const kWords[5] = {"1 Repeat ", "2 Repeat ", "3 Repeat ", "4 Repeat ", "5 Repeat "};
        fiveWay(kWords);
        return;
    }
    case 117:
        // Rounds to whole semitones and prints at least two digits: 0.25 gives 03.
        std::snprintf(out, n, "%.2ld semi tone", static_cast<long>(12.0f * v + 0.5f));
        return;
    case 120:
        OscRange(v, 0.5f, scratch, &word);
        std::snprintf(out, n, "%s", word);
        return;
    case 121:
        OscRange(v, Stored(126), scratch, &word);
        std::snprintf(out, n, "%s", word);
        return;
    case 122:
        Osc3Range(v, Stored(127), scratch, &word);
        std::snprintf(out, n, "%s", word);
        return;
    case 123: case 124: case 125:
        wave(id - 123);
        return;
    case 126:
        accord(126, 16);
        return;
    case 127:
        accord(127, 17);
        return;
    case 135: {
        const double x = v;
        std::snprintf(out, n, "%s", x < 1.0 / 3.0 ? "Off" : (x >= 2.0 / 3.0 ? "On" : "Out"));
        return;
    }
    case 136:
        std::snprintf(out, n, "%s", v != 0.0f ? "Pink" : "White");
        return;
    case 141:
        std::snprintf(out, n, "%s", v < 0.33333334f ? "Off" : (v < 0.6666667f ? "On" : "Glide"));
        return;
    case 146: case 161:
        LfoWave(Stored(161), scratch, &word);
        std::snprintf(out, n, "%s", word);
        return;
    case 159:
        if (formant)
            std::snprintf(out, n, "%s", Num(formant->rotationSpeed, 2).text);
        return;
    case 199: case 211: case 223: case 235: {
        static const char* const kWords[8] = {"Off", "/16", "/12", "/8", "/6", "/4", "/3", "/2"};
        const int32_t q = static_cast<int32_t>(v);
        // A choice outside 0 to 7 leaves the text empty and keeps the index inside kWords.
        if (v >= 0.0f && q <= 7)
            std::snprintf(out, n, "%s", kWords[q]);
        return;
    }
    case 200: case 212: case 224: case 236: case 203: case 215: case 227: case 239:
        std::snprintf(out, n, "%s", Num(v, 1).text);
        return;
    default:
        return;
    }
}

} // namespace Norvane::TessalyProcessorLib
