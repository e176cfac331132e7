// The engine: the one implementation of CTyndal.
#pragma once

#include "CTyndal.h"
#include "TyndalOverallBlock.h"

namespace Tyndal {

class CTyndalWorker : public CTyndal {
public:
    explicit CTyndalWorker(TyndalOverallBlock* overall);
    ~CTyndalWorker() override;

    int GetNumParameters() override;
    const TyndalParamRow* GetParameterInfo(int index) override;
    int FindParameter(const char* name) override;
    const char* GetParameterName(int index) override;
    float GetParameterValue(int index) override;
    bool GetParameterData(int index, void* dst, int* size) override;
    void SetParameterValue(int index, float value) override;
    bool SetParameterData(int index, const void* src, int* size) override;
    int GetChangedParameters(int** ids, float** values) override;
    int GetChangedTexts(int** ids, const char*** data, int** sizes) override;
    bool GetState(int bank, void* buffer, int* size) override;
    bool SetState(int bank, const void* data, int size) override;
    void SetTempo(float bpm) override;
    float ValueToPlain(int index, float value) override;
    float PlainToValue(int index, float plain) override;
    int FormatPlain(int index, char* text, float plain, int intWidth, int totalExtra, int padWithSpaces) override;
    int FormatPlainDefault(int index, char* text, float plain) override;
    int GetParameterDisplay(int index, char* text) override;
    int GetMidiOut(const TyndalMidiOutEvent** events) override;
    void SetSampleRate(float rate) override;
    void Detach() override;
    void Render(float* left, float* right, int frames) override;
    void MidiEvent(int size, const uint8_t* message) override;

    // Appends one 3-byte message to the MIDI-out list; dropped when it is full.
    // Audio thread.
    void QueueMidiOut(uint8_t status, uint8_t data1, uint8_t data2);

    TyndalOverallBlock* overallBlock() const { return mOverall; }
    bool ready() const { return mReady; }

private:
    bool InRange(int index) const { return index >= 0 && index < mNumParameters; }
    // The text of a TimbreText row and its length without terminator.
    const char* RowText(const TyndalParamRow& row, int* length) const;

    TyndalOverallBlock* mOverall;
    int mNumParameters = 0;
    float mSampleRate = 44100.0f;
    bool mReady = false;

    TyndalMidiOutEvent mMidiOut[kTyndalMidiOutCapacity] = {};

    // Timbre name and description; the null-string row always reads empty.
    char mTimbreName[128 + 1] = {};
    int mTimbreNameLength = 0;
    char mTimbreDescription[1024 + 1] = {};
    int mTimbreDescriptionLength = 0;
};

} // namespace Tyndal
