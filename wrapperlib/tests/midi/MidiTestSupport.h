/*
 * Shared helpers that let the MIDI tests run without a real plugin or a real MIDI device. The file
 * helpers put everything below one scratch folder, and the log threshold scope uses them to write
 * the configuration it loads. The fake parameters hold values and listeners for code that follows
 * a parameter, but they do not notify by themselves. The fake ports take messages from the code
 * under test and store their bytes in the owning FakeMidiPorts, where a test reads them back. One
 * mutex guards these records, so sending and reading may happen on different threads.
 */
#pragma once
// Helpers of the MIDI tests: log thresholds set for the length of a test,
// scratch files, parameters that a MIDI output can follow, and MIDI outputs
// that record what they are sent.
#include "CLog.h"
#include "LogCapture.h"
#include "Midi/MidiOutputPorts.h"
#include "Params/IParamListener.h"
#include "Params/IParamManager.h"
#include "Params/ParamInterface.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace MidiTest {

using LogCapture = Norvane::Test::LogCapture;

// Creates the folder on each call, which does nothing if it exists. It is not emptied, so files
// written by other tests or earlier runs may still be there.
inline std::string ScratchFolder()
{
    const std::string folder = std::string(PV_TEST_BINARY_DIR) + "/midi_scratch";
    boost::filesystem::create_directories(folder);
    return folder;
}

// The name may contain subfolders, which are created first. An existing file is overwritten, and
// binary mode keeps line ends as given on every platform. The stream closes when the function
// returns, so the text is written out before the caller uses the path.
inline std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = ScratchFolder() + "/" + name;
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes for a missing file.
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
    // Takes effect at once and lasts until the object is destroyed, so it needs a named variable;
    // a temporary would end in the same statement.
    explicit ScopedLogThresholds(const std::string& conf)
    {
        CLog::GetInstance().LoadConfFile(WriteFile("log_thresholds.conf", conf), "");
    }
    // Loads a file without entries instead of whatever was loaded before. After an inner scope
    // ends, the file of an enclosing scope is not loaded again.
    ~ScopedLogThresholds() { CLog::GetInstance().LoadConfFile(WriteFile("log_defaults.conf", "\n"), ""); }
};

// One parameter of the fake owner below.
class FakeParam : public Norvane::WrapperLib::ParamInterface {
  public:
    // A valueNames of 0 makes the parameter continuous; any other number makes it discrete with
    // that many values.
    FakeParam(uint32_t id, float value, size_t valueNames) : mId(id), mValue(value), mValueNames(valueNames) {}
    // Listeners are plain pointers that are not owned. Adding the same one twice stores it twice.
    void AddListener(Norvane::WrapperLib::IParamListener* listener) override { mListeners.push_back(listener); }
    // Removes the first match only, so a listener added twice has to be removed twice. An unknown
    // listener gives false and changes nothing.
    bool RemoveListener(Norvane::WrapperLib::IParamListener* listener) override
    {
        const auto found = std::find(mListeners.begin(), mListeners.end(), listener);
        if (found == mListeners.end())
            return false;
        mListeners.erase(found);
        return true;
    }
    const Norvane::WrapperLib::ParamValue& GetValue() override { return mValue; }
    const std::string& GetName() const override { return mName; }
    uint32_t GetId() const override { return mId; }
    float GetDefaultNormalized() const override { return 0.0f; }
    bool IsDiscrete() const override { return mValueNames > 0; }
    uint64_t GetValueCount() const override { return mValueNames; }

    uint32_t mId;
    // Public, so a test can change the value directly. Doing so informs nobody: the test has to
    // call the entries of mListeners itself.
    Norvane::WrapperLib::ParamValue mValue;
    size_t mValueNames;
    std::string mName = "param";
    std::vector<Norvane::WrapperLib::IParamListener*> mListeners;
};

// The controller's parameters as far as the MIDI output uses them.
class FakeParamManager : public Norvane::WrapperLib::IParamManager {
  public:
    FakeParam& Add(uint32_t id, float value, size_t valueNames = 0)
    {
        // An identifier that is already present returns the existing parameter unchanged, and the
        // new value is ignored. The first id is the map key, the remaining arguments build the
        // FakeParam in place.
        return mParams.try_emplace(id, id, value, valueNames).first->second;
    }
    Norvane::WrapperLib::ParamInterface* GetParamInterface(uint32_t id) override
    {
        const auto found = mParams.find(id);
        // An unknown identifier throws instead of returning a null pointer, so code under test
        // that may ask for one has to handle the exception.
        if (found == mParams.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return &found->second;
    }

    // From here on the interface is only filled in: the calls do nothing and answer with null,
    // false or 0. A test that needs one of them to have an effect must extend this class.
    Norvane::WrapperLib::IMidiAssignmentTable* GetMidiAssignmentManager() override { return nullptr; }
    void SetLastSelectedParameterId(int32_t, bool, void*) override {}
    void BeginEdit(int32_t, uint32_t) override {}
    void EndEdit(int32_t, uint32_t) override {}
    bool SetParam(int32_t, uint32_t, const Norvane::WrapperLib::ParamValue&) override { return false; }
    void NotifyViewParamSet(uint32_t, void*) override {}
    void NotifyViewBeginEdit(uint32_t, void*) override {}
    void NotifyViewEndEdit(uint32_t, void*) override {}
    int32_t SetParamName(uint32_t, const std::string&) override { return 0; }
    void SetParamDefaultValue(uint32_t, double) override {}
    uint32_t RegisterListener(uint32_t, Norvane::WrapperLib::IParamListener*) override { return 0; }
    void UnregisterListener(uint32_t, Norvane::WrapperLib::IParamListener*) override {}
    void ChangeRegisteredController(Norvane::WrapperLib::IParamListener*, uint32_t, uint32_t) override {}
    Norvane::WrapperLib::ParamInterface* GetReservedParam(uint32_t) override { return nullptr; }
    Norvane::WrapperLib::ParamInterface* GetReservedVstParam(uint32_t) override { return nullptr; }
    Norvane::WrapperLib::ParamInterface* GetReservedInternalParam(uint32_t) override { return nullptr; }

    // A map keeps its elements in place, so references from Add and pointers from
    // GetParamInterface stay valid while further parameters are added.
    std::map<uint32_t, FakeParam> mParams;
};

using Bytes = std::vector<uint8_t>;

// Copies the bytes, since the raw data pointer is valid only as long as the message itself.
inline Bytes BytesOf(const juce::MidiMessage& message)
{
    return Bytes(message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// The system's MIDI outputs, made up; every opened port records into one list.
class FakeMidiPorts : public Norvane::WrapperLib::IMidiOutputPorts {
  public:
    explicit FakeMidiPorts(std::vector<std::string> names) : mNames(std::move(names)) {}

    // Reads mNames without taking the mutex, so a test should set the names before other threads
    // use the ports.
    std::vector<std::string> GetOutputNames() override { return mNames; }
    std::unique_ptr<Norvane::WrapperLib::IMidiOutputPort> OpenOutput(int index) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Recorded before the checks, so Opened also lists attempts that were refused, including
        // those with an index out of range.
        mOpened.push_back(index);
        if (mFailOpen || index < 0 || index >= static_cast<int>(mNames.size()))
            return nullptr;
        // The port gets its own copy of the name; changing mNames later does not rename a port
        // that is already open.
        return std::make_unique<Port>(*this, mNames[static_cast<size_t>(index)]);
    }

    // Returns a copy made under the lock, so the caller can look through it while other threads go
    // on sending.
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
    // Both lists are cleared under one lock because their entries belong together by index. The
    // record of opened ports stays.
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSent.clear();
        mSentTo.clear();
    }

    std::vector<std::string> mNames;
    // Set to true to make OpenOutput return null even for a valid index, as if the system refused
    // the port.
    bool mFailOpen = false;

  private:
    class Port : public Norvane::WrapperLib::IMidiOutputPort {
      public:
        // Keeps a reference to the owner, so the FakeMidiPorts object has to outlive each port it
        // has opened.
        Port(FakeMidiPorts& owner, std::string name) : mOwner(owner), mName(std::move(name)) {}
        void SendMessageNow(const juce::MidiMessage& message) override
        {
            // One lock covers both additions, so the message at index i in mSent went to the port
            // named at index i in mSentTo even when several ports send at once.
            std::lock_guard<std::mutex> lock(mOwner.mMutex);
            mOwner.mSent.push_back(BytesOf(message));
            mOwner.mSentTo.push_back(mName);
        }

      private:
        FakeMidiPorts& mOwner;
        std::string mName;
    };

    // Mutable so that the const readers can lock it.
    mutable std::mutex mMutex;
    std::vector<Bytes> mSent;
    std::vector<std::string> mSentTo;
    std::vector<int> mOpened;
};

} // namespace MidiTest
