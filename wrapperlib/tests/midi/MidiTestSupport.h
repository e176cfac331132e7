#pragma once
// Helpers of the MIDI tests: a log view that keeps every line, log thresholds
// set for the length of a test, scratch files, and MIDI outputs that record
// what they are sent.
#include "CLog.h"
#include "Midi/MidiOutputPorts.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MidiTest {

class LogCapture : public CLog::Output {
  public:
    LogCapture() { CLog::GetInstance().SetOutput(this); }
    ~LogCapture() override { CLog::GetInstance().SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string all;
        for (const auto& line : mLines)
            all += line;
        return all;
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

inline std::string ScratchFolder()
{
    const std::string folder = std::string(PV_TEST_BINARY_DIR) + "/midi_scratch";
    boost::filesystem::create_directories(folder);
    return folder;
}

inline std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = ScratchFolder() + "/" + name;
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(PV_MIDI_FIXTURES) + "/" + name;
}

// Category thresholds of log.conf for the scope's life (e.g. "internal assert\nmidi debug\n").
class ScopedLogThresholds {
  public:
    explicit ScopedLogThresholds(const std::string& conf)
    {
        CLog::GetInstance().LoadConfFile(WriteFile("log_thresholds.conf", conf), "");
    }
    ~ScopedLogThresholds() { CLog::GetInstance().LoadConfFile(WriteFile("log_defaults.conf", "\n"), ""); }
};

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const juce::MidiMessage& message)
{
    return Bytes(message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// The system's MIDI outputs, made up; every opened port records into one list.
class FakeMidiPorts : public Norvane::WrapperLib::IMidiOutputPorts {
  public:
    explicit FakeMidiPorts(std::vector<std::string> names) : mNames(std::move(names)) {}

    std::vector<std::string> GetOutputNames() override { return mNames; }
    std::unique_ptr<Norvane::WrapperLib::IMidiOutputPort> OpenOutput(int index) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpened.push_back(index);
        if (mFailOpen || index < 0 || index >= static_cast<int>(mNames.size()))
            return nullptr;
        return std::make_unique<Port>(*this, mNames[static_cast<size_t>(index)]);
    }

    std::vector<Bytes> Sent() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSent;
    }
    std::vector<std::string> SentTo() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSentTo;
    }
    std::vector<int> Opened() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOpened;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSent.clear();
        mSentTo.clear();
    }

    std::vector<std::string> mNames;
    bool mFailOpen = false;

  private:
    class Port : public Norvane::WrapperLib::IMidiOutputPort {
      public:
        Port(FakeMidiPorts& owner, std::string name) : mOwner(owner), mName(std::move(name)) {}
        void SendMessageNow(const juce::MidiMessage& message) override
        {
            std::lock_guard<std::mutex> lock(mOwner.mMutex);
            mOwner.mSent.push_back(BytesOf(message));
            mOwner.mSentTo.push_back(mName);
        }

      private:
        FakeMidiPorts& mOwner;
        std::string mName;
    };

    mutable std::mutex mMutex;
    std::vector<Bytes> mSent;
    std::vector<std::string> mSentTo;
    std::vector<int> mOpened;
};

} // namespace MidiTest
