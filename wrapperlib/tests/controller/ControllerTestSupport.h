/*
 * Lets a test drive the real controller with no audio workstation around it. PrepareProduct puts
 * the generated product on disk, turns logging on and points the resources singleton at the files;
 * ControllerFixture then creates a TestController, initialises it, gives it the recording handler
 * and connects the recording peer. What the controller does is read back from the recorders, the
 * service doubles and the captured log. The logger, the resources folder and the files are shared
 * by the whole process, and the id constants depend on the order of the parameters in the
 * generated XML.
 */
#pragma once
// A small VST3 host for the controller tests: the SDK's host application as
// context, a component handler and a processor-side peer that record what the
// controller sends, generated content files, and service doubles.
#include "CLog.h"
#include "Resources.h"
#include "Product/ProductTable.h"
#include "VST3/BaseController.h"
#include "VST3/InternalParamMessage.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace CtrlTest {

using namespace Norvane::WrapperLib;

// Installs itself as the output of the process-wide logger for as long as it lives. The destructor
// hands the logger null, not the output that was set before, so a second capture inside the life
// of a first one leaves the first without lines.
class LogCapture : public CLog::Output {
  public:
    LogCapture() { CLog::GetInstance().SetOutput(this); }
    ~LogCapture() override { CLog::GetInstance().SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        // The lock is needed because tests let worker threads call the controller, and their log
        // lines arrive on those threads while the test thread may be searching.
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
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int n = 0;
        for (const auto& line : mLines)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

  private:
    // Mutable so that the const searches can lock it.
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// The inode of a file: a file written anew (beside it and renamed) changes it.
inline uint64_t InodeOf(const std::string& path)
{
    // A file that cannot be examined gives 0, so two missing files compare as equal. A test that
    // compares inodes must first make sure that the file exists.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_ino) : 0;
}

// WriteFixtures deletes this whole folder on its first call, so nothing that has to survive a run
// may be kept below it. PV_TEST_BINARY_DIR has to be defined by the build.
inline std::string TestRoot()
{
    return std::string(PV_TEST_BINARY_DIR) + "/ctrltest";
}

// The product's folder: data/resources beside data/tmp.
inline std::string ResourcesFolder()
{
    return TestRoot() + "/data/resources/";
}

// The user's preferences and MIDI configurations that controllers of earlier
// tests left in the data folder.
inline void RemoveUserFiles()
{
    // Taking the error code keeps remove from throwing; a file that is not there is the normal
    // case for the first test.
    boost::system::error_code error;
    for (const auto what : {Norvane::UserData::kPreferences, Norvane::UserData::kMidiConfigurations})
        boost::filesystem::remove(Norvane::Resources::GetInstance().GetUserDataPath(what), error);
}

// Creates the missing parent folders, replaces earlier content and gives the path back, so that a
// call can be used directly as an argument, as EnableAllLogs does for its configuration file.
// Binary mode keeps the line ends as they are written here.
inline std::string WriteText(const std::string& path, const std::string& text)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

// A file that cannot be opened reads as an empty string, so a test sees it as text that was not
// found.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the six internal parameters that every generated content file here starts its internal
// section with. They take the indexes 0 to 5, so the first parameter a file adds after them has
// index 6. Adding or moving one here shifts the internal id constants and the ids that the slot
// tests compute.
inline const char* Mandatory(const char* processor)
{
    // The returned pointer leads into this static string, which the next call overwrites. Callers
    // must copy the text at once; here it is always concatenated into a std::string within the
    // same expression.
    static std::string text;
    const std::string p = processor;
    text =
        "<param name=\"PluginEnabled\" processor_instance=\"" + p +
        "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>\n"
        "<param name=\"MIDI Assign\" processor_instance=\"" +
        p +
        "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>\n"
        "<param name=\"CurrentParamIdSelectedForMidiCCAssignment\" processor_instance=\"" +
        p +
        "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>\n"
        "<param name=\"MIDI Channel\" processor_instance=\"" +
        p +
        "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></param>\n"
        "<param name=\"ParamIdMidiAssignmentChanged\" processor_instance=\"" +
        p +
        "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" datasize=\"24\" notsetmodified=\"1\"/>\n"
        "<param name=\"CPU\" processor_instance=\"" +
        p + "\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>\n";
    return text.c_str();
}

// Host parameter indexes and internal parameter ids of the product content.
constexpr uint32_t kGain = 0;
// Host parameters are numbered in the order of the vst section of pvtest.xml: Gain 0, Switch 1,
// Wide 2.
constexpr uint32_t kSwitch = 1;
constexpr uint32_t kWide = 2;
// Internal ids carry the top bit, and the low part counts through the internal section. After the
// six mandatory entries the SlotChoice block of two takes 6 and 7, so slot 1 has this id and slot
// 2 the next one.
constexpr uint32_t kSlotChoice1 = 0x80000006u;
constexpr uint32_t kSync = 0x80000008u;
constexpr uint32_t kGuiSize = 0x80000009u;
constexpr uint32_t kMono = 0x8000000Au;
// The step from 0xA to 0xC is right: EngineLoading has index 0xB in the XML and simply has no
// constant. Leaving it out of the file would move this id and the three after it.
constexpr uint32_t kBlob = 0x8000000Cu;
constexpr uint32_t kFeedback = 0x8000000Du;
constexpr uint32_t kQuiet = 0x8000000Eu;
constexpr uint32_t kPalette = 0x8000000Fu;

// Writes the content, GUI and actions files once per process.
inline void WriteFixtures()
{
    // Many tests call this; the flag keeps a later call from deleting files that the running
    // process still uses.
    static bool written = false;
    if (written)
        return;
    // Set before the work starts, so a call that throws on the way is not tried again by the next
    // test.
    written = true;
    const std::string r = ResourcesFolder();
    // Clears what an earlier run left. EnableAllLogs writes its log.conf below the same root,
    // which is why PrepareProduct calls it after this function and not before.
    boost::filesystem::remove_all(TestRoot());
    // The trailing space separates this attribute from the one that follows in the concatenated
    // text.
    const std::string m = "processor_instance=\"Mixer\" ";
    // The product's own content. The file name shares its stem with the "pvtest.so" that
    // TestController gives to SetXmlFileNames. The processorvalue of each instrument item (2, 3,
    // 4) is the product id that tests pass to SetSlotProduct, while the item's position gives the
    // value of the SlotChoice parameter: the first item, product 2, is stored as 0.0.
    WriteText(
        r + "pvtest.xml",
        std::string("<?xml version=\"1.0\"?>\n<rootnode version=\"1.0.0\" instrument_version_generated=\"\">\n"
                    "<processor instance=\"Mixer\" libname=\"mixer\" libpath=\"x\" libpath64=\"x64\" is_main=\"1\"/>\n"
                    "<processor instance=\"Synth\" libname=\"synth\" libpath=\"x\" libpath64=\"Synth\"/>\n"
                    "<item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
                    "<item_list name=\"Instruments\"><item text=\"Pelloran\" processorvalue=\"2\"/>"
                    "<item text=\"Tessaly\" processorvalue=\"3\"/><item text=\"Yarrow\" processorvalue=\"4\"/>"
                    "</item_list>\n<vst>\n"
                    "<param name=\"Gain\" " +
                    m +
                    "processor_paramname=\"SAME_AS_VST_NAME\" defaultvalnorm=\"0.5\"/>\n"
                    "<param name=\"Switch\" " +
                    m +
                    "processor_paramname=\"SAME_AS_VST_NAME\"><item_list name=\"OffOn\"/></param>\n"
                    "<param name=\"Wide\" " +
                    m +
                    "processor_paramname=\"SAME_AS_VST_NAME\" hide-on-mono=\"1\"/>\n"
                    "</vst>\n<internal>\n") +
            Mandatory("Mixer") + "<block name=\"SlotChoice\" nbblock=\"2\"><param name=\"\" " + m +
            "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"><item_list name=\"Instruments\"/></param></block>\n"
            "<param name=\"StateSynchronisation\" " +
            m +
            "processor_paramname=\"SAME_AS_VST_NAME\" defaultvalnorm=\"0\" notsetmodified=\"1\"/>\n"
            "<param name=\"GUI Size\" " +
            m +
            "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" transmittedtoprocessor=\"0\" defaultvalnorm=\"0\" "
            "savedinpreffile=\"1\"/>\n"
            "<param name=\"Mono\" " +
            m +
            "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"><item_list name=\"OffOn\"/></param>\n"
            "<param name=\"EngineLoading\" " +
            m +
            "processor_paramname=\"SAME_AS_VST_NAME\" defaultvalnorm=\"0\"/>\n"
            "<param name=\"Blob\" " +
            m +
            "processor_paramname=\"SAME_AS_VST_NAME\" datasize=\"16\"/>\n"
            "<param name=\"Feedback\" " +
            m +
            "processor_paramname=\"SAME_AS_VST_NAME\" defaultvalnorm=\"0\"/>\n"
            "<param name=\"Quiet\" " +
            m +
            "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" transmittedtoprocessor=\"0\" defaultvalnorm=\"0\"/>\n"
            "<param name=\"Palette\" " +
            m +
            "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" transmittedtoprocessor=\"0\" datasize=\"6\" "
            "savedinpreffile=\"1\"/>\n"
            "</internal>\n</rootnode>\n");
    // The database element names no instruments, so initialize has no list to check. The test for
    // an unknown instrument writes a GUI file of its own.
    WriteText(r + "pvtest_gui.xml", "<?xml version=\"1.0\"?>\n<rootnode><database/></rootnode>\n");
    // Parameters of the instrument files name the processor "Synth", although those files
    // themselves declare a processor called "Ignored".
    const std::string s = "processor_instance=\"Synth\" processor_paramname=\"SAME_AS_VST_NAME\" ";
    // Product 2, the instrument that loads without errors. In slot 1 its host parameters become
    // 60000 (Cutoff) and 60001 (Resonance), and Panic, which follows the six mandatory entries,
    // gets internal index 60006.
    WriteText(r + "Pelloran Zorv3.xml",
              std::string("<?xml version=\"1.0\"?>\n<rootnode version=\"3.0.1\">\n"
                          "<processor instance=\"Ignored\" libname=\"ignored\" libpath=\"x\" libpath64=\"x\"/>\n<vst>\n"
                          "<param name=\"Cutoff\" " +
                          s + "/>\n<param name=\"Resonance\" " + s + "/>\n</vst>\n<internal>\n") +
                  Mandatory("Synth") + "<param name=\"Panic\" " + s +
                  "defaultvalnorm=\"0\"/>\n</internal>\n</rootnode>\n");
    // Three kinds of element on purpose: param_linked must lead to one CreateParamAction call,
    // samplesmanager to a samples manager, and the unknown one to no action. The slot test expects
    // exactly one action from this file.
    WriteText(r + "Pelloran Zorv3_actions.xml",
              "<?xml version=\"1.0\"?>\n<rootnode><param_linked name=\"a\"/><samplesmanager/><unknown/></rootnode>\n");
    // A content file that does not parse, and an actions file without "rootnode".
    WriteText(r + "Tessaly Zorv3.xml", "<?xml version=\"1.0\"?>\n<rootnode><vst><param name=\"x\"</vst></rootnode>\n");
    // Product 4 has valid content with one host parameter, so that a failure on loading it can
    // come from its actions file alone.
    WriteText(r + "Yarrow Zorv3.xml",
              std::string("<?xml version=\"1.0\"?>\n<rootnode version=\"3.0.1\">\n"
                          "<processor instance=\"Ignored\" libname=\"ignored\" libpath=\"x\" libpath64=\"x\"/>\n<vst>\n"
                          "<param name=\"Drive\" " +
                          s + "/>\n</vst>\n<internal>\n") +
                  Mandatory("Synth") + "</internal>\n</rootnode>\n");
    WriteText(r + "Yarrow Zorv3_actions.xml", "<?xml version=\"1.0\"?>\n<notroot/>\n");
}

// Every category the controller logs in, at debug.
inline void EnableAllLogs()
{
    // The logger is set up once; later calls from other tests return at once and leave its
    // configuration as it is.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Held for the whole run: controllers going away never destroy the logger.
    CLog::InitFromConfFile();
    // Tests search the log for texts from many parts of the controller, so the categories those
    // lines belong to have to be on. Each line of the file is a category and its level.
    const std::string conf =
        WriteText(TestRoot() + "/log.conf", "init debug\nexit debug\nstate debug\ndescription debug\ninternal debug\n"
                                            "gui debug\npreset debug\nmidi debug\nmessage debug\nparameters debug\n"
                                            "param debug\naudio_engine debug\ncommon debug\nprocess debug\n");
    CLog::GetInstance().LoadConfFile(conf, "");
}

// Must run before a controller is made, because the description files are looked up before
// initialize is called. The first two steps do their work once per process, but the resources
// folder is set again each time.
inline void PrepareProduct()
{
    WriteFixtures();
    EnableAllLogs();
    Norvane::Resources::GetInstance().SetResourcesFolder(ResourcesFolder());
}

// Records the host notifications of the controller.
class RecordingHandler : public Steinberg::Vst::IComponentHandler {
  public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mBegins.push_back(id);
        return Steinberg::kResultOk;
    }
    // The edit is recorded even when the test has told the handler to refuse it, so mEdits shows
    // what was attempted and mAnswer decides what the controller is told.
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        mEdits.emplace_back(id, value);
        return mAnswer;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mEnds.push_back(id);
        return Steinberg::kResultOk;
    }
    // Keeps the flags as the raw combination. A test looking for one reason should test its bit,
    // unless it expects exactly that one flag.
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mRestarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        // On a match the SDK macro calls addRef, stores the cast pointer and returns from the
        // function, so the lines below the two macros run only for an interface that is not
        // offered.
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The counter never deletes the object: handlers are members of the fixture or local
    // variables. It starts at 1 for that owner, so balanced calls by the controller bring it back
    // to 1.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }

    std::vector<std::pair<Steinberg::Vst::ParamID, double>> mEdits;
    std::vector<Steinberg::Vst::ParamID> mBegins;
    std::vector<Steinberg::Vst::ParamID> mEnds;
    std::vector<Steinberg::int32> mRestarts;
    // Set it to kResultFalse to play a host that refuses an edit.
    Steinberg::tresult mAnswer = Steinberg::kResultOk;
    Steinberg::uint32 mRefs = 1;
};

// One decoded message: the parameter id and a copy of its bytes.
struct ReceivedValue {
    uint32_t mId;
    std::vector<uint8_t> mBytes;
    // Anything but four bytes reads as 0.0, so a test that expects zero has to check the size of
    // mBytes as well. The memcpy avoids reading a float through a pointer to bytes.
    float AsFloat() const
    {
        float x = 0.0f;
        if (mBytes.size() == 4)
            std::memcpy(&x, mBytes.data(), 4);
        return x;
    }
};

// The processor side of the connection: keeps every message it is sent.
class RecordingPeer : public Steinberg::Vst::IConnectionPoint {
  public:
    // Accepts without storing the other side. The peer does not send by itself; a test plays the
    // processor by calling the controller or through mOnValue.
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    // A message is first tried as an internal parameter value. If it is not one, but its
    // attributes hold the binary that the controller uses to pass its link, the length of that
    // binary is noted in mLinks. A message of neither kind leaves no trace, and the answer is
    // mAnswer in all three cases.
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        uint32_t id = 0;
        const void* payload = nullptr;
        uint64_t size = 0;
        if (GetInternalParamFromMessage(message, id, payload, size)) {
            const auto* bytes = static_cast<const uint8_t*>(payload);
            // The bytes are copied so that the entry stays valid after the message is gone. The
            // callback then gets a reference into the vector: if it makes the controller send
            // another value, the vector may grow and the reference become invalid, so it must take
            // what it needs first.
            mValues.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
            if (mOnValue)
                mOnValue(mValues.back());
        } else if (Steinberg::Vst::IAttributeList* attributes = message->getAttributes()) {
            const void* data = nullptr;
            Steinberg::uint32 n = 0;
            if (attributes->getBinary(kContToProcAttribute, data, n) == Steinberg::kResultOk)
                mLinks.push_back(n);
        }
        return mAnswer;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IConnectionPoint)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IConnectionPoint::iid, Steinberg::Vst::IConnectionPoint)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }

    // Searches from the newest entry back and gives null when the id was never received. The
    // pointer leads into mValues and may dangle after the next message, so tests ask again after
    // each send.
    const ReceivedValue* Last(uint32_t id) const
    {
        for (auto it = mValues.rbegin(); it != mValues.rend(); ++it)
            if (it->mId == id)
                return &*it;
        return nullptr;
    }

    std::vector<ReceivedValue> mValues;
    // One length per link message. It counts how often the controller introduced itself, which is
    // how the test for a second connect sees the link being sent again.
    std::vector<uint32_t> mLinks;
    Steinberg::tresult mAnswer = Steinberg::kResultOk;
    // Answers a value as the processor would, from inside the send.
    std::function<void(const ReceivedValue&)> mOnValue;
    Steinberg::uint32 mRefs = 1;
};

// A host with a chosen name, for behaviour that depends on which host is running. The name is kept
// as a pointer, so the text must live as long as the host.
class NamedHost : public Steinberg::Vst::HostApplication {
  public:
    explicit NamedHost(const char* name) : mName(name) {}
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        // String128 holds 128 units: at most 127 characters are copied and the last place is left
        // for the terminator. Widening character by character is right for ASCII names.
        size_t i = 0;
        for (; mName[i] && i < 127; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(mName[i]);
        name[i] = 0;
        return Steinberg::kResultOk;
    }

  private:
    const char* mName;
};

// Plays the preset service without loading anything. Tests set the flags and paths that describe a
// running load, and the calls the controller makes are kept in the lists.
class PresetManagerDouble : public IControllerPresetManager {
  public:
    class Browser : public IPresetBrowserFrontEnd {
      public:
        // An accepted program writes its own name as the path in flight: program 5 gives "program
        // 5". The controller can then tell whether the load it asked for is still the running one,
        // and a test takes its place by writing another path. A refused program is recorded but
        // leaves the path alone.
        bool SelectPresetViaCC(int32_t program) override
        {
            mPrograms.push_back(program);
            // The program's preset is the one the loader brings in now.
            if (mAnswer && mPathInFlight)
                *mPathInFlight = "program " + std::to_string(program);
            return mAnswer;
        }
        bool SelectPlaylistViaCC(uint32_t bank) override
        {
            mBanks.push_back(bank);
            return mAnswer;
        }
        std::vector<int32_t> mPrograms;
        std::vector<uint32_t> mBanks;
        bool mAnswer = true;
        // Points to the string of the surrounding manager, which therefore must not be copied or
        // moved once it is built; it is held through a unique_ptr.
        std::string* mPathInFlight = nullptr;
    };

    PresetManagerDouble() { mBrowser.mPathInFlight = &mPathInFlight; }

    bool IsPreloading() const override { return mPreloading; }
    bool IsPresetLoading() const override { return mPresetLoading; }
    // The stored path counts only while a load is in flight. Otherwise the answer is empty,
    // although mPathInFlight still holds the last program's name for the test to use.
    std::string GetPresetPathInFlight() const override { return IsLoadInFlight() ? mPathInFlight : std::string(); }
    std::string GetLoadedPresetPath() const override { return mLoadedPath; }
    bool IsApplying() const override { return false; }
    void NotifyChildSelected(uint32_t slot, int32_t) override { mModifiedSlots.push_back(slot); }
    void RemoveSlotFromCurrentPreset(uint32_t slot) override { mRemovedSlots.push_back(slot); }
    void ResetEngineLoading() override { ++mEngineResets; }
    void ApplyPendingPreset(float value) override { mApplied.push_back(value); }
    std::string GetPresetsFolder() const override { return TestRoot() + "/presets"; }
    void CreatePresetBrowserController(const std::string& path, const std::vector<std::string>& names,
                                       bool hostIsProduct) override
    {
        mDatabasePath = path;
        mInstrumentNames = names;
        mHostIsProduct = hostIsProduct;
    }
    // The front end is a member, so the pointer is valid as long as the manager and must not be
    // deleted.
    IPresetBrowserFrontEnd* GetPresetBrowserController() override { return &mBrowser; }
    int32_t GetCurrentMappingPage() const override { return 0; }

    // The two flags play different stages. While mPreloading is set the controller holds host
    // changes back; with mPresetLoading alone a new program still goes through at once. The double
    // does not change them itself, so a test must clear them before it reports the end of a load.
    bool mPreloading = false;
    bool mPresetLoading = false;
    std::string mPathInFlight;
    std::string mLoadedPath;
    std::vector<uint32_t> mModifiedSlots;
    std::vector<uint32_t> mRemovedSlots;
    std::vector<float> mApplied;
    int mEngineResets = 0;
    std::string mDatabasePath;
    std::vector<std::string> mInstrumentNames;
    bool mHostIsProduct = false;
    Browser mBrowser;
};

// A table with a single assignment: the entry at mChannel and mNumber. Tests fill these fields
// directly instead of loading a configuration.
class MidiTableDouble : public IMidiAssignmentTable {
  public:
    MidiAssignmentEntry GetEntry(bool defaultConfiguration, uint32_t channel, uint32_t number) const override
    {
        // Every other cell, and the whole default configuration, answers with a
        // default-constructed entry.
        MidiAssignmentEntry entry;
        if (!defaultConfiguration && channel == mChannel && number == mNumber)
            entry = mEntry;
        return entry;
    }
    bool FindFirstAssignment(int32_t param, int32_t& outChannel, int32_t& outNumber) const override
    {
        // The lookup in the other direction, from parameter to controller. Without an assigned
        // entry for this parameter the outputs stay untouched, so callers have to check the
        // result.
        if (!mEntry.mAssigned || param != mEntry.mParam)
            return false;
        outChannel = static_cast<int32_t>(mChannel);
        outNumber = static_cast<int32_t>(mNumber);
        return true;
    }
    // Passes the controller's value on unscaled, so a test can expect the target to take exactly
    // the value it sent.
    bool ApplyControllerValue(int32_t, int32_t, int32_t, float v, float& inOut) override
    {
        inOut = v;
        return true;
    }
    // Records the path and reports success without touching a file, as does the save.
    bool LoadMIDIConfigs(const std::string& path) override
    {
        mLoaded.push_back(path);
        return true;
    }
    bool SaveMIDIConfigs(const std::string& path) override
    {
        mSaved.push_back(path);
        return true;
    }

    MidiAssignmentEntry mEntry;
    uint32_t mChannel = 0;
    uint32_t mNumber = 0;
    std::vector<std::string> mLoaded;
    std::vector<std::string> mSaved;
};

// Has no samples to offer; the fixed text from GetInfo is how a test recognises that its query
// reached this object.
class SamplesDouble : public ISlotSamplesManager {
  public:
    std::vector<uint32_t> GetSampleParamIds() const override { return {}; }
    void SetSampleFromData(uint32_t, const void*, int32_t, bool) override {}
    void GetInfo(SamplesInfo& out) const override { out.mText = "samples"; }
};

// Does nothing when called, since tests look at how many actions a slot holds and under which
// names they were made.
class ActionDouble : public IParamAction {
  public:
    void OnParamChanged(uint32_t, const ParamValue&, uint32_t) override {}
};

// The controller of the test product "pvtest", with service doubles.
class TestController : public BaseController {
  public:
    TestController() { SetXmlFileNames("pvtest.so"); }
    // Has to be called before initialize, which reads the GUI file.
    void SetGuiXmlForTest(const std::string& path) { mGUIXML = path; }
    // Not owned. The base class holds the object through the unique_ptr returned below; this
    // pointer is null until then and must not be used after the base has let the object go.
    PresetManagerDouble* mPresets = nullptr;
    MidiTableDouble* mMidi = nullptr;
    std::vector<std::string> mActionsMade;
    // The controller's own samples manager in place of the double.
    bool mRealSamplesManager = false;

  protected:
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        auto presets = std::make_unique<PresetManagerDouble>();
        mPresets = presets.get();
        return presets;
    }
    std::unique_ptr<IMidiAssignmentTable> CreateMidiAssignmentTable() override
    {
        auto table = std::make_unique<MidiTableDouble>();
        // Keeps the first table that is made; a later call does not move the pointer that tests
        // write their assignment through.
        if (!mMidi)
            mMidi = table.get();
        return table;
    }
    std::unique_ptr<IParamAction> CreateParamAction(uint32_t, const std::string& name, const XmlElement*,
                                                    const ParamNameResolver&, const ActionArrayContext*) override
    {
        // Notes the element's name and accepts every name it is given, so the filtering of unknown
        // elements seen in the tests is done by the base class.
        mActionsMade.push_back(name);
        return std::make_unique<ActionDouble>();
    }
    std::unique_ptr<ISlotSamplesManager> CreateSamplesManager(const XmlElement* element,
                                                              const ParamNameResolver& resolver,
                                                              int32_t productId) override
    {
        if (mRealSamplesManager)
            return BaseController::CreateSamplesManager(element, resolver, productId);
        return std::make_unique<SamplesDouble>();
    }
};

// A product with samples: its id, content and actions files.
inline constexpr int32_t kSampler = 5;

// A product with one indexer, one sample and its processor-path parameter.
inline void WriteSamplerProduct()
{
    // Both files are named by the product's label, in the same way as the handwritten "Pelloran
    // Zorv3" files.
    const std::string label = GetProductLabel(kSampler);
    const std::string s = "processor_instance=\"Synth\" ";
    const std::string none = s + "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" ";
    // After the mandatory entries, Index, Sample and SamplePath take the internal indexes 6, 7 and
    // 8. The actions file refers to them by name, so a renamed parameter has to change in both
    // texts.
    WriteText(ResourcesFolder() + label + ".xml",
              std::string("<?xml version=\"1.0\"?>\n<rootnode version=\"3.0.1\">\n"
                          "<processor instance=\"Ignored\" libname=\"ignored\" libpath=\"x\" libpath64=\"x\"/>\n<vst>\n"
                          "<param name=\"Level\" " +
                          s + "processor_paramname=\"SAME_AS_VST_NAME\"/>\n</vst>\n<internal>\n") +
                  Mandatory("Synth") + "<param name=\"Index\" " + none +
                  "transmittedtoprocessor=\"0\" is_file_indexer=\"1\"/>\n<param name=\"Sample\" " + none +
                  "is_audio_sample_object=\"1\"/>\n<param name=\"SamplePath\" " + s +
                  "processor_paramname=\"SAME_AS_VST_NAME\" is_audio_sample_path=\"1\"/>\n</internal>\n</rootnode>\n");
    WriteText(ResourcesFolder() + label + "_actions.xml",
              "<?xml version=\"1.0\"?>\n<rootnode><samplesmanager><indexer param=\"Index\" extension=\".aif\"/>"
              "<sample param=\"Sample\" processor_param=\"SamplePath\"/></samplesmanager></rootnode>\n");
}

// Finds an internal parameter of a slot by its name, so that a test need not count XML entries.
// The id is the top bit plus slot times 60000 plus the index: in slot 1, index 6 is 0x80000000
// with 60006 in the low part. The first 64 indexes are searched and gaps are passed over.
inline uint32_t FindInternal(BaseController& c, uint32_t slot, const std::string& name)
{
    for (uint32_t k = 0; k < 64; ++k) {
        const uint32_t id = 0x80000000u | (slot * 60000u + k);
        if (BaseParameter* p = c.FindParameter(id); p && p->GetName() == name)
            return id;
    }
    // No match gives all bits set, which callers should test before using it as an id.
    return ~0u;
}

// A listener that keeps every change it hears.
class RecordingListener : public IParamListener {
  public:
    // The list has no lock. It relies on the controller calling listeners on the message thread,
    // which one of the tests checks.
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override
    {
        mChanges.push_back({id, value, origin});
    }
    struct Change {
        uint32_t mId;
        ParamValue mValue;
        uint32_t mOrigin;
    };
    std::vector<Change> mChanges;
};

// One initialised controller connected to a recording processor peer.
class ControllerFixture : public ::testing::Test {
  protected:
    // The order matters: files and folder first, then the controller that looks for them. A failed
    // assertion here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        PrepareProduct();
        // Saved preferences are applied by initialize, so a file left by an earlier test would
        // change the starting values this one expects.
        RemoveUserFiles();
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        mController = Steinberg::owned(new TestController());
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        // The handler is given after initialize, so edits made during start-up cannot be in its
        // lists. Restart flags may already be there when a test begins, so tests that compare them
        // exactly clear the list first.
        mController->setComponentHandler(&mHandler);
        ASSERT_EQ(mController->connect(&mPeer), Steinberg::kResultOk);
    }
    void TearDown() override
    {
        // Null when a test has already terminated and released the controller itself.
        if (mController) {
            mController->disconnect(&mPeer);
            mController->terminate();
        }
        // Released here, while the host, the peer and the handler still exist as members.
        mController = nullptr;
    }

    // Declared first, so it listens before SetUp creates the controller and is destroyed after the
    // other members.
    LogCapture mLog;
    RecordingHandler mHandler;
    RecordingPeer mPeer;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<TestController> mController;
};

} // namespace CtrlTest
