#pragma once
// Shared fixtures of the engine-hosting tests: log capture, the recorder of
// what the test processor libraries report, and a factory loaded straight
// from a test library.
#include "CLog.h"
#include "DynamicLibrary.h"

#include <Processor/IProcessor.h>
#include <TestProcessorControl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace EngineTests {

namespace TP = Norvane::TestProcessor;
namespace NP = Norvane::Processor;

inline std::string TestProcessorDir()
{
    return NV_TEST_PROCESSOR_DIR;
}

inline std::string TestLibraryPath(const std::string& name)
{
    return TestProcessorDir() + "/" + name + ".so";
}

// Collects every line the logger emits while it lives, with the categories
// the engine code uses opened down to "debug".
class LogCapture : public CLog::Output {
  public:
    LogCapture()
    {
        const std::string conf = std::string(PV_TEST_BINARY_DIR) + "/engine_tests_log.conf";
        {
            std::ofstream file(conf);
            for (const char* category :
                 {"process", "parameters", "internal", "init", "state", "external", "description", "audio_engine"})
                file << category << " debug\n";
        }
        CLog::GetInstance().LoadConfFile(conf, "");
        CLog::GetInstance().SetOutput(this);
    }
    ~LogCapture() override { CLog::GetInstance().SetOutput(nullptr); }

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

    // Lines holding the text, in order.
    std::vector<std::string> Find(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    bool Has(const std::string& text) const { return !Find(text).empty(); }
    // True when a line holds the category, the level name and the text.
    bool Has(const std::string& category, const std::string& level, const std::string& text) const
    {
        for (const std::string& line : Find(text))
            if (line.find(" " + category + " ") != std::string::npos &&
                line.find("| " + level + " ") != std::string::npos)
                return true;
        return false;
    }
    // Index of the first line holding the text, or -1.
    int IndexOf(const std::string& text) const
    {
        const std::vector<std::string> lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

  private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Publishes a control block to the test libraries and records their events.
class EngineRecorder {
  public:
    EngineRecorder()
    {
        mEvents.reserve(1 << 16);
        mControl.mOnEvent = &EngineRecorder::OnEvent;
        mControl.mContext = this;
        TP::PublishControl(&mControl);
    }
    ~EngineRecorder() { TP::PublishControl(nullptr); }

    TP::Control& Control() { return mControl; }

    std::vector<TP::Event> Events() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }
    std::vector<TP::Event> Events(TP::EventKind kind) const
    {
        std::vector<TP::Event> found;
        for (const TP::Event& e : Events())
            if (e.mKind == kind)
                found.push_back(e);
        return found;
    }
    size_t Count(TP::EventKind kind) const { return Events(kind).size(); }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.clear();
    }

    // Called with each event before it is stored, on the engine's thread.
    std::function<void(const TP::Event&)> mHook;

  private:
    static void OnEvent(void* context, const TP::Event& event)
    {
        auto* self = static_cast<EngineRecorder*>(context);
        if (self->mHook)
            self->mHook(event);
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mEvents.push_back(event);
        // The library's own text goes when the library is unloaded.
        self->mEvents.back().mLibrary = self->mLibraries.insert(event.mLibrary).first->c_str();
    }

    TP::Control mControl;
    mutable std::mutex mMutex;
    std::vector<TP::Event> mEvents;
    std::set<std::string> mLibraries;
};

// A test library opened directly and its factory, for tests below the manager.
class LoadedFactory {
  public:
    explicit LoadedFactory(const std::string& name)
    {
        if (!mLibrary.Load(TestLibraryPath(name)))
            return;
        auto create = reinterpret_cast<NP::GetProcessorFactoryFunction>(mLibrary.GetSymbol(NP::kFactoryExportName));
        if (create)
            mFactory = create();
    }
    ~LoadedFactory()
    {
        delete mFactory;
        mLibrary.Unload();
    }
    NP::IProcessorFactory* Get() const { return mFactory; }

  private:
    Norvane::DynamicLibrary mLibrary;
    NP::IProcessorFactory* mFactory = nullptr;
};

// Host side of a process record: channel buffers of one block and its packets.
struct HostBlock {
    explicit HostBlock(uint32_t frames, uint32_t outputs = 2, uint32_t inputs = 0, uint32_t feedbacks = 1)
        : mOutputStore(outputs, std::vector<float>(frames, -999.0f)),
          mInputStore(inputs, std::vector<float>(frames, 0.0f)),
          mFeedbackStore(feedbacks, std::vector<float>(frames, -999.0f))
    {
        for (auto& channel : mOutputStore)
            mOutputs.push_back(channel.data());
        for (auto& channel : mInputStore)
            mInputs.push_back(channel.data());
        for (auto& channel : mFeedbackStore)
            mFeedbacks.push_back(channel.data());
        mRecord.mOutputs = mOutputs.data();
        mRecord.mInputs = inputs ? mInputs.data() : nullptr;
        mRecord.mFeedbacks = feedbacks ? mFeedbacks.data() : nullptr;
        mRecord.mNumOutputs = outputs;
        mRecord.mNumInputs = inputs;
        mRecord.mFeedbackCount = feedbacks;
        mRecord.mNumSamples = frames;
    }

    // Fills the record's packet lists from the vectors.
    NP::ProcessData_V3& Record()
    {
        mRecord.mParamPackets = mParams.data();
        mRecord.mParamCount = static_cast<uint32_t>(mParams.size());
        mRecord.mMidiPackets = mMidi.data();
        mRecord.mMidiCount = static_cast<uint32_t>(mMidi.size());
        mRecord.mDataPackets = mData.data();
        mRecord.mDataCount = static_cast<uint32_t>(mData.size());
        return mRecord;
    }

    static NP::NorvaneMIDIPacket NoteOn(uint8_t note, int32_t offset)
    {
        NP::NorvaneMIDIPacket packet;
        packet.mStatus = 0x90;
        packet.mData1 = note;
        packet.mData2 = 100;
        packet.mSampleOffset = offset;
        packet.mSize = 3;
        return packet;
    }

    std::vector<std::vector<float>> mOutputStore, mInputStore, mFeedbackStore;
    std::vector<float*> mOutputs;
    std::vector<const float*> mInputs;
    std::vector<float*> mFeedbacks;
    std::vector<NP::ParameterPacket> mParams;
    std::vector<NP::NorvaneMIDIPacket> mMidi;
    std::vector<NP::ParamDataPacket> mData;
    NP::ProcessData_V3 mRecord;
};

} // namespace EngineTests
