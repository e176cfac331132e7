#include "CTyndalWorker.h"

#include "TyndalParamTable.h"
#include "TyndalValueMap.h"

#include <cstring>

namespace Tyndal {

namespace {
constexpr int kFrameRecordSize = 448;
constexpr int kEnvelopeCaptureSize = 288;
} // namespace

CTyndalWorker::CTyndalWorker(TyndalOverallBlock* overall) : mOverall(overall)
{
    const TyndalParamRow* rows = ParamTable();
    while (rows[mNumParameters].name != nullptr)
        ++mNumParameters;
}

CTyndalWorker::~CTyndalWorker() = default;

int CTyndalWorker::GetNumParameters()
{
    return mNumParameters;
}

const TyndalParamRow* CTyndalWorker::GetParameterInfo(int index)
{
    return &ParamTable()[index];
}

int CTyndalWorker::FindParameter(const char* name)
{
    if (name == nullptr)
        return 0;
    const TyndalParamRow* rows = ParamTable();
    for (int i = 0; i < mNumParameters; ++i)
        if (std::strcmp(rows[i].name, name) == 0)
            return i;
    return 0;
}

const char* CTyndalWorker::GetParameterName(int index)
{
    return InRange(index) ? ParamTable()[index].name : nullptr;
}

float CTyndalWorker::GetParameterValue(int index)
{
    if (!InRange(index) || ParamTable()[index].kind != kTyndalKindValue)
        return 0.0f;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.family == kFamilyOverall && mOverall != nullptr)
        return mOverall->values[row.index];
    return 0.0f;
}

const char* CTyndalWorker::RowText(const TyndalParamRow& row, int* length) const
{
    switch (row.index) {
    case 0:
        *length = mTimbreNameLength;
        return mTimbreName;
    case 1:
        *length = mTimbreDescriptionLength;
        return mTimbreDescription;
    default:
        *length = 0;
        return "";
    }
}

bool CTyndalWorker::GetParameterData(int index, void* dst, int* size)
{
    if (size == nullptr)
        return false;
    if (!InRange(index)) {
        *size = 0;
        return false;
    }
    const TyndalParamRow& row = ParamTable()[index];
    if (row.kind == kTyndalKindValue) {
        if (dst == nullptr || *size < 4) {
            *size = 4;
            return false;
        }
        const float value = GetParameterValue(index);
        std::memcpy(dst, &value, 4);
        *size = 4;
        return true;
    }
    switch (row.family) {
    case kFamilyFrameData:
    case kFamilyEnvelopeCapture: {
        const int needed = row.family == kFamilyFrameData ? kFrameRecordSize : kEnvelopeCaptureSize;
        if (dst == nullptr || *size < needed) {
            *size = needed;
            return false;
        }
        std::memset(dst, 0, static_cast<size_t>(needed));
        *size = needed;
        return true;
    }
    case kFamilyTimbreText: {
        int length = 0;
        const char* text = RowText(row, &length);
        if (dst != nullptr && *size >= length) {
            std::memcpy(dst, text, static_cast<size_t>(length));
            *size = length;
            return true;
        }
        *size = length;
        return false;
    }
    case kFamilyAudioCapture:
        // Captured audio comes only through GetChangedTexts.
        *size = 0;
        return true;
    default:
        *size = 0;
        return false;
    }
}

void CTyndalWorker::SetParameterValue(int index, float value)
{
    if (!InRange(index) || ParamTable()[index].kind != kTyndalKindValue)
        return;
    const TyndalParamRow& row = ParamTable()[index];
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    if (row.family == kFamilyOverall && mOverall != nullptr)
        mOverall->values[row.index] = value;
}

bool CTyndalWorker::SetParameterData(int index, const void* src, int* size)
{
    if (size == nullptr)
        return false;
    if (!InRange(index) || (src == nullptr && *size > 0)) {
        *size = 0;
        return false;
    }
    const TyndalParamRow& row = ParamTable()[index];
    if (row.kind == kTyndalKindValue) {
        if (*size != 4) {
            *size = 0;
            return false;
        }
        float value;
        std::memcpy(&value, src, 4);
        SetParameterValue(index, value);
        return true;
    }
    switch (row.family) {
    case kFamilyTimbreText:
        if (*size < 0 || *size > row.dataSize || row.index > 1) {
            *size = 0;
            return false;
        }
        if (row.index == 0) {
            mTimbreNameLength = *size;
            std::memcpy(mTimbreName, src, static_cast<size_t>(mTimbreNameLength));
            mTimbreName[mTimbreNameLength] = 0;
        } else {
            mTimbreDescriptionLength = *size;
            std::memcpy(mTimbreDescription, src, static_cast<size_t>(mTimbreDescriptionLength));
            mTimbreDescription[mTimbreDescriptionLength] = 0;
        }
        return true;
    case kFamilyFrameData:
        if (*size != kFrameRecordSize) {
            *size = 0;
            return false;
        }
        return true;
    case kFamilyAudioCapture:
    case kFamilyEnvelopeCapture:
        return true;
    default:
        *size = 0;
        return false;
    }
}

int CTyndalWorker::GetChangedParameters(int** ids, float** values)
{
    paramsChanged = false;
    return 0;
}

int CTyndalWorker::GetChangedTexts(int** ids, const char*** data, int** sizes)
{
    textsChanged = false;
    captureReady = false;
    return 0;
}

bool CTyndalWorker::GetState(int bank, void* buffer, int* size)
{
    if (size != nullptr)
        *size = 0;
    return false;
}

bool CTyndalWorker::SetState(int bank, const void* data, int size)
{
    return false;
}

void CTyndalWorker::SetTempo(float bpm)
{
    tempoBpm = bpm;
    tempoBps = bpm * 0.016666668f;
}

float CTyndalWorker::ValueToPlain(int index, float value)
{
    if (!InRange(index))
        return value;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.stepCount == 0)
        return value;
    return FamilyToPlain(row.family, row.index, value, true);
}

float CTyndalWorker::PlainToValue(int index, float plain)
{
    if (!InRange(index))
        return plain;
    const TyndalParamRow& row = ParamTable()[index];
    if (row.stepCount == 0)
        return plain;
    return FamilyToValue(row.family, row.index, plain, true);
}

int CTyndalWorker::FormatPlain(int index, char* text, float plain, int intWidth, int totalExtra, int padWithSpaces)
{
    if (text == nullptr)
        return 0;
    if (!InRange(index)) {
        std::memset(text, 0, kTyndalTextSize);
        return 0;
    }
    return FormatPlainText(text, plain, ParamDecimals(index), intWidth, totalExtra, padWithSpaces);
}

int CTyndalWorker::FormatPlainDefault(int index, char* text, float plain)
{
    return FormatPlain(index, text, plain, 0, 0, 0);
}

int CTyndalWorker::GetParameterDisplay(int index, char* text)
{
    CTyndal* self = this; // each step through the table of virtual operations
    return self->FormatPlainDefault(index, text, self->ValueToPlain(index, self->GetParameterValue(index)));
}

int CTyndalWorker::GetMidiOut(const TyndalMidiOutEvent** events)
{
    if (events != nullptr)
        *events = mMidiOut;
    const int count = midiOutCount;
    midiOutCount = 0;
    return count;
}

void CTyndalWorker::QueueMidiOut(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (midiOutCount >= kTyndalMidiOutCapacity)
        return;
    TyndalMidiOutEvent& e = mMidiOut[midiOutCount];
    e.length = 3;
    e.bytes[0] = status;
    e.bytes[1] = data1;
    e.bytes[2] = data2;
    e.bytes[3] = 0;
    ++midiOutCount;
}

void CTyndalWorker::SetSampleRate(float rate)
{
    mSampleRate = rate;
    mReady = true;
}

void CTyndalWorker::Detach()
{
    mReady = false;
    detached = true;
    attached = false;
}

void CTyndalWorker::Render(float* left, float* right, int frames)
{
    if (frames <= 0)
        return;
    if (left != nullptr)
        std::memset(left, 0, sizeof(float) * static_cast<size_t>(frames));
    if (right != nullptr)
        std::memset(right, 0, sizeof(float) * static_cast<size_t>(frames));
}

void CTyndalWorker::MidiEvent(int size, const uint8_t* message) {}

} // namespace Tyndal
