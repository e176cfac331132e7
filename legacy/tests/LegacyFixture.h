#pragma once
// A small instrument on the legacy adapter for the tests and the benchmark:
// it records what the adapter forwards, keeps a state block of kStateSize
// bytes (guarded on both sides) whose defaults are 1, 2, 3..., writes 0.5 to
// every output sample it renders, and knows the display texts of three
// parameters.
#include "ILegacyProcessor.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Norvane::Legacy::Test {

enum class Event { kStop, kDefaults, kApply, kRender };

template <uint32_t In, uint32_t Out, uint32_t N> class FixtureInstrument : public ILegacyProcessor<In, Out, N> {
  public:
    static constexpr size_t kStateSize = 40;
    static constexpr uint8_t kGuard = 0x5A;
    static constexpr uint32_t kParameterCount = 7;

    struct Note {
        int32_t note, velocity, channel;
    };
    struct Pressure {
        int32_t note, value;
    };
    struct Render {
        const float* const* inputs;
        float* const* outputs;
        int32_t frames;
        const ProcessHeader* header;
    };

    // The voice table only gives the note calls some work that grows with
    // the voice count (the benchmark's "voices"); nothing sounds.
    explicit FixtureInstrument(int voices = 1) : mVoiceNotes(static_cast<size_t>(voices > 0 ? voices : 1), -1)
    {
        mFront.fill(kGuard);
        mBack.fill(kGuard);
        mEvents.reserve(64);
        mNotes.reserve(64);
        mPressures.reserve(64);
    }

    // Recording of calls, off for the benchmark.
    bool mRecord = true;
    std::vector<Event> mEvents;
    std::vector<Note> mNotes;
    std::vector<Pressure> mPressures;
    std::vector<Render> mRenders;
    uint64_t mRenderCount = 0;
    uint64_t mNoteCount = 0;

    std::array<uint8_t, 16> mFront{};
    std::array<uint8_t, kStateSize> mBlock{};
    std::array<uint8_t, 16> mBack{};

    bool GuardsIntact() const
    {
        for (uint8_t b : mFront)
            if (b != kGuard)
                return false;
        for (uint8_t b : mBack)
            if (b != kGuard)
                return false;
        return true;
    }
    static std::array<uint8_t, kStateSize> Defaults()
    {
        std::array<uint8_t, kStateSize> d{};
        for (size_t i = 0; i < kStateSize; ++i)
            d[i] = static_cast<uint8_t>(i + 1);
        return d;
    }
    void ClearRecords()
    {
        mEvents.clear();
        mNotes.clear();
        mPressures.clear();
        mRenders.clear();
    }

    // Processor interface parts left to the instrument.
    bool Setup(float*) override { return true; }
    bool GetParameter(uint32_t, float*) override { return false; }
    bool SetParameter(uint32_t, float) override { return false; }
    bool GetParameterInfo(uint32_t, Processor::ParamInfo*) override { return false; }
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo*) override
    {
        *id = index;
        return index < kParameterCount;
    }
    uint32_t GetParameterCount() override { return kParameterCount; }

    // The instrument's slots.
    void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                      const ProcessHeader* header) override
    {
        ++mRenderCount;
        for (uint32_t ch = 0; ch < Out; ++ch)
            for (int32_t i = 0; i < frames; ++i)
                outputs[ch][i] = 0.5f;
        if (mRecord) {
            mEvents.push_back(Event::kRender);
            mRenders.push_back({inputs, outputs, frames, header});
        }
    }
    void StopSound() override
    {
        if (mRecord)
            mEvents.push_back(Event::kStop);
    }
    void LoadDefaults() override
    {
        mBlock = Defaults();
        if (mRecord)
            mEvents.push_back(Event::kDefaults);
    }
    void GetStateBlock(void** block, uint64_t* size) override
    {
        *block = mBlock.data();
        *size = kStateSize;
    }
    void ApplyState() override
    {
        if (mRecord)
            mEvents.push_back(Event::kApply);
    }
    void PlayNote(int32_t note, int32_t velocity, int32_t channel) override
    {
        ++mNoteCount;
        // Find the voice of the note, or a free one.
        size_t slot = mVoiceNotes.size();
        for (size_t v = 0; v < mVoiceNotes.size(); ++v)
            if (mVoiceNotes[v] == note || (slot == mVoiceNotes.size() && mVoiceNotes[v] < 0))
                slot = v;
        if (slot < mVoiceNotes.size())
            mVoiceNotes[slot] = velocity > 0 ? note : -1;
        if (mRecord)
            mNotes.push_back({note, velocity, channel});
    }
    void PolyPressure(int32_t note, int32_t value) override
    {
        if (mRecord)
            mPressures.push_back({note, value});
    }
    // Parameter 1 reads "440 Hz", 2 has no text, 3 a text of 300 characters.
    void FormatParameterText(uint32_t id) override
    {
        if (id == 1)
            std::snprintf(this->mParamText.data(), this->mParamText.size(), "%s", "440 Hz");
        else if (id == 3)
            this->mParamText.fill('x'); // not even terminated
        else
            this->mParamText[0] = '\0';
    }

  private:
    std::vector<int32_t> mVoiceNotes;
};

} // namespace Norvane::Legacy::Test
