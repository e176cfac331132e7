#pragma once
// The shell's own stand-in for the AAX host interface: the basic types,
// result codes, MIDI packets, the algorithm's host objects (MIDI nodes,
// transport, controller, view container) and the chunk record. Only what the
// shell uses is here; the numbers are the ones the host and the shell agree on.
#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CParamID = const char*;
using AAX_CPropertyValue = int32_t;

enum : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    // A chunk whose content does not hold together (sizes past its end).
    AAX_ERROR_CHUNK_DAMAGED = -20008,
};

enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_Mono = 1,
    AAX_eStemFormat_Stereo = 0x10002,
};

enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Transport = 3,
};

enum AAX_EViewContainer_Type : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
    // This project's own type: the native window is an X11 window id.
    AAX_eViewContainer_Type_X11 = 100,
};

enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

enum AAX_EUpdateSource : int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
};

// Four characters as one 32-bit value, the first in the highest byte.
constexpr AAX_CTypeID AAX_FourChar(const char (&text)[5])
{
    return (AAX_CTypeID(uint8_t(text[0])) << 24) | (AAX_CTypeID(uint8_t(text[1])) << 16) |
           (AAX_CTypeID(uint8_t(text[2])) << 8) | AAX_CTypeID(uint8_t(text[3]));
}

// The controls chunk of the effect-parameters base class: every parameter's value.
constexpr AAX_CTypeID AAX_kControlsChunkID = AAX_FourChar("elck");
constexpr int32_t AAX_kDefaultNumberOfSteps = 128;

// One MIDI message of a block: sample offset in the block, byte count, up to
// four bytes (status first), and whether it is to be played at once.
struct AAX_CMidiPacket {
    uint32_t mTimestamp = 0;
    uint32_t mLength = 0;
    uint8_t mData[4] = {0, 0, 0, 0};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream {
    uint32_t mBufferSize = 0; // packets in mBuffer
    AAX_CMidiPacket* mBuffer = nullptr;
};

// The host's transport as an algorithm reads it during a block.
class AAX_ITransport {
  public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    // Ticks of 1/960000 quarter note.
    virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* sampleLocation) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
};

// A MIDI node of the algorithm context: the packets of this block (input
// nodes), posting (output nodes), and the transport (transport nodes).
class AAX_IMIDINode {
  public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    virtual AAX_ITransport* GetTransport() = 0;
};

// What the host tells an instance and what the instance tells the host.
class AAX_IController {
  public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* sampleRate) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    // A data-in packet for the algorithm's field (the host copies it into the
    // field's data before the next render call).
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
    // The automation side: the instance's edits of its own parameters.
    virtual void ParameterTouched(AAX_CParamID id) { (void)id; }
    virtual void ParameterEdited(AAX_CParamID id, double value) { (void)id, (void)value; }
    virtual void ParameterReleased(AAX_CParamID id) { (void)id; }
};

struct AAX_Point {
    float vert = 0.f;
    float horz = 0.f;
};

// The host's native window for the instance's editor.
class AAX_IViewContainer {
  public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0;
    virtual void* GetPtr() = 0;
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};

// A chunk as the host passes it: a 56-byte header whose first field is the
// data size, then the data.
struct AAX_SPlugInChunkHeader {
    int32_t fSize = 0;
    int32_t fVersion = 0;
    AAX_CTypeID fManID = 0;
    AAX_CTypeID fProdID = 0;
    AAX_CTypeID fPlugID = 0;
    AAX_CTypeID fChunkID = 0;
    char fName[32] = {};
};
static_assert(sizeof(AAX_SPlugInChunkHeader) == 56);

struct AAX_SPlugInChunk : AAX_SPlugInChunkHeader {
    char fData[1];
};
using AAX_SPlugInChunkPtr = AAX_SPlugInChunk*;

// Procedures an effect registers: object creation and the native render callback.
using AAX_CreateObjectProc = void* (*)();
using AAX_CProcessProc = void (*)(void* const* first, const void* last);
