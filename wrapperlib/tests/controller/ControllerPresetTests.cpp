// The controller's preset manager on the test product: the preload handshake
// with the processor, preset application through the central setter, saving,
// bundles, the controller state with its handshake, and the initial preset.
#include "ControllerTestSupport.h"

#include "Preset/PresetFolders.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Product/ProductTable.h"
#include "VST3/ControllerPresetManager.h"
#include "VST3/FeaturedPresets.h"
#include "MessageLoop.h"

#include <public.sdk/source/common/memorystream.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;
using Norvane::JuceNorvaneLib::PresetData;
using Norvane::JuceNorvaneLib::PresetDataId;

namespace {

// These are the ids under which the tests read the preset entries "_Slot1_Cutoff" and
// "_Slot2_Cutoff": the 0.3 of TwoSlotPreset has to show up at 60000 and its 0.7 at 120000.
constexpr uint32_t kCutoff1 = 60000;
constexpr uint32_t kCutoff2 = 120000;
constexpr int32_t kPelloran = 2;

// The test product under a content file of its own. The content tables are
// process-wide: these tests run before the fixtures of other products.
inline void WritePresetProduct()
{
    PrepareProduct();
    const std::string r = ResourcesFolder();
    // With a list parameter whose items changed between two versions of the product.
    std::string content = ReadText(r + "pvtest.xml");
    // A list value is stored as index / (items - 1), so the two versions give one item different
    // numbers. "C" is item 2 of 4 in WavesOld, saved as 2/3, and item 4 of 6 in WavesNew, read as
    // 4/5. "D" exists in WavesOld alone, which gives the tests an item that is gone.
    const std::string lists = "<item_list name=\"WavesOld\"><item text=\"A\"/><item text=\"B\"/><item text=\"C\"/>"
                              "<item text=\"D\"/></item_list>\n<item_list name=\"WavesNew\"><item text=\"F\"/>"
                              "<item text=\"E\"/><item text=\"X\"/><item text=\"Y\"/><item text=\"C\"/>"
                              "<item text=\"Z\"/></item_list>\n<vst>";
    // The version on each list tells which items a saved number refers to: a preset marked 1.0.0
    // is read with WavesOld. BadPresetsAreReportedAndKeepWhatIsLoaded reads this parameter as id
    // 3.
    const std::string wave =
        "<param name=\"Wave\" processor_instance=\"Mixer\" processor_paramname=\"SAME_AS_VST_NAME\">"
        "<item_list name=\"WavesOld\" version=\"1.0.0\"/>"
        "<item_list name=\"WavesNew\" version=\"2.0.0\"/></param>\n</vst>";
    // The inserted text ends with the tag it replaces, here "<vst>" and below "</vst>" and
    // "</internal>", so the document keeps its structure. The counts 5, 6 and 11 are the lengths
    // of those tags. Should pvtest.xml lose one of them, find gives npos and replace throws
    // std::out_of_range.
    content.replace(content.find("<vst>"), 5, lists);
    content.replace(content.find("</vst>"), 6, wave);
    // The multi-mode state of the whole preset.
    content.replace(content.find("</internal>"), 11,
                    "<param name=\"PresetMode\" processor_instance=\"Mixer\" "
                    "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" defaultvalnorm=\"0\"/>\n</internal>");
    // The result goes to a file name of its own, so pvtest.xml keeps its content for the tests
    // that use it directly.
    WriteText(r + "pvpreset.xml", content);
    // The GUI description has to carry the same base name as the content file. The last test
    // overwrites this copy and calls the function again to put it back.
    WriteText(r + "pvpreset_gui.xml", ReadText(r + "pvtest_gui.xml"));
}

// A controller that runs on the files written by WritePresetProduct and has the base class's
// preset manager, which the tests reach by a dynamic_cast to PresetManager.
class PresetController : public TestController {
  public:
    // The names are set in the constructor because initialize, which the tests call right after
    // construction, already works with the product's content.
    PresetController() { SetXmlFileNames("pvpreset.so"); }

  protected:
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        // The qualified call goes straight to BaseController, past any override in TestController.
        // With another manager type the fixture's dynamic_cast would give null and each of its
        // tests would stop in SetUp.
        return BaseController::CreatePresetManager();
    }
};

// Records what the manager tells the database.
class DatabaseDouble : public Norvane::JuceNorvaneLib::IPresetDatabase {
  public:
    // Rows are keyed by file path, so saving to the same path again replaces the row. The name and
    // pack sets only grow: a name stays taken even when its row is replaced by another.
    void AddOrUpdatePreset(const PresetDataId& id, const std::string& path) override
    {
        mRows[path] = id;
        mNames.insert(id.mName);
        mPacks.insert(id.mPack);
    }
    // A linear search that compares name, pack and instrument and ignores the other fields of the
    // id. With several matches the first in path order wins; without one the result is an empty
    // string.
    std::string GetPresetFilePath(const PresetDataId& id) override
    {
        for (const auto& [path, row] : mRows)
            if (row.mName == id.mName && row.mPack == id.mPack && row.mInstrumentId == id.mInstrumentId)
                return path;
        return {};
    }
    // This and PackExists answer from what AddOrUpdatePreset recorded, not from the disk, so a
    // name counts as taken once the manager has reported its save.
    bool PresetNameExists(const std::string& name) override { return mNames.count(name) != 0; }
    bool PackExists(const std::string& name) override { return mPacks.count(name) != 0; }
    // Playlist calls are accepted and dropped; playlists are tested with the real browser in
    // ReadOnlyInstall.
    void CreateOrRenamePlaylist(const std::string&, int32_t) override {}
    void SetPlaylistEntry(const std::string&, int32_t, int32_t) override {}
    void RefreshLists() override { ++mRefreshes; }

    std::map<std::string, PresetDataId> mRows;
    std::set<std::string> mNames;
    std::set<std::string> mPacks;
    int mRefreshes = 0;
};

// Counts preset notices and keeps the thread of the latest one. The object lives on a test's
// stack, so the test has to call RemoveListener before it returns.
class CountingListener : public Norvane::JuceNorvaneLib::IPresetManager::IListener {
  public:
    void PresetChanged() override
    {
        ++mChanged;
        mThread = std::this_thread::get_id();
    }
    int mChanged = 0;
    std::thread::id mThread;
};

// Announces its whole length but ends eight bytes early.
class ShortReadStream : public Steinberg::MemoryStream {
  public:
    // The stream works on the string's own memory, hence the const_cast, and the string must
    // outlive it. The string needs at least 8 bytes: one of 100 bytes is announced as 100 but
    // delivers 92.
    ShortReadStream(const std::string& bytes)
        : Steinberg::MemoryStream(const_cast<char*>(bytes.data()), bytes.size()), mLeft(bytes.size() - 8)
    {
    }
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 n, Steinberg::int32* done) override
    {
        // The request is cut to what is left, so a read across the early end returns part of the
        // bytes and later ones return none.
        const auto wanted = static_cast<Steinberg::int32>(std::min<int64_t>(n, mLeft));
        // The result code stays that of the base stream, so a reader notices the shortage from the
        // byte count and not from an error code.
        const Steinberg::tresult result = Steinberg::MemoryStream::read(buffer, wanted, done);
        // The count pointer may be null in this interface; the bytes asked for are then taken as
        // read.
        mLeft -= done ? *done : wanted;
        return result;
    }

  private:
    int64_t mLeft;
};

// A stream that cannot seek: it is read to its end all the same.
class NoSeekStream : public Steinberg::MemoryStream {
  public:
    NoSeekStream(const std::string& bytes) : Steinberg::MemoryStream(const_cast<char*>(bytes.data()), bytes.size()) {}
    // The refusal leaves the read position where it was, so a reader that ignores or tolerates the
    // failed seek still gets the bytes from the start.
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
    {
        return Steinberg::kResultFalse;
    }
};

// The folder belongs to the process-wide Resources object and is shared by all tests here, which
// is why they empty it before they rely on its content.
std::string PresetsRoot()
{
    return Norvane::Resources::GetInstance().GetProgramDataFolder() + "/Norvane/Presets";
}

// A missing parameter and one that holds no float both give -100, far from the 0 to 1 values used
// here, so an equality check fails instead of passing by chance. An inequality check would pass on
// it, so the tests pair those with an equality check later on.
float FloatOf(BaseController& c, uint32_t id)
{
    BaseParameter* p = c.FindParameter(id);
    return p && p->GetValue().IsFloat() ? p->GetValue().GetFloat() : -100.0f;
}

// Timers and posted notices are delivered while this runs the message loop on the calling thread.
// Without it a test would wait for them in vain.
void Dispatch(int milliseconds)
{
    Norvane::Test::RunDispatchLoopFor(milliseconds);
}

// Builds a host-product preset in multi mode, with one child per slot and slot values under the
// "_Slot1_" and "_Slot2_" prefixes. Passing an empty pack gives a preset that Load refuses and
// that the loader does not count as a pending load.
PresetData TwoSlotPreset(const std::string& name, const std::string& pack)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = pack;
    preset.mId.mInstrumentId = 1;
    preset.mId.mMode = 1;
    PresetDataId child;
    child.mInstrumentId = kPelloran;
    child.mName = "Part";
    // Both slots ask for the same instrument, so a preload sends two engine requests. Tests that
    // need one request remove the last child, and tests that need a name or another instrument
    // change the first.
    preset.mChildrenIds = {child, child};
    preset.mFloatValues["Gain"] = 0.25f;
    preset.mFloatValues["Switch"] = 1.0f;
    preset.mFloatValues["_Slot1_Cutoff"] = 0.3f;
    preset.mFloatValues["_Slot2_Cutoff"] = 0.7f;
    return preset;
}

// EXPECT is used because ASSERT needs a function that returns void. The string is built with an
// explicit length, so it does not depend on a closing zero in the stream, and two states can be
// compared byte for byte.
std::string StateOf(BaseController& controller)
{
    Steinberg::MemoryStream stream;
    EXPECT_EQ(controller.getState(&stream), Steinberg::kResultOk);
    return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}

// Gives each test an initialized controller, connected to a recording handler and peer, with the
// database double behind its preset manager. The peer stands for the processor but answers nothing
// by itself, so a test decides when a preload or a state handshake gets its reply.
class PresetFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The product files have to be in place before initialize reads them, and the presets
        // folder is emptied so that no preset of an earlier test can become the initial one.
        WritePresetProduct();
        boost::filesystem::remove_all(PresetsRoot());
        boost::filesystem::create_directories(PresetsRoot());
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        mController = Steinberg::owned(new PresetController());
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
        ASSERT_EQ(mController->connect(&mPeer), Steinberg::kResultOk);
        mManager = dynamic_cast<PresetManager*>(mController->GetPresetManager());
        ASSERT_NE(mManager, nullptr);
        // This comes after initialize, so from here on saves are recorded in the double and name
        // lookups are answered by it.
        mManager->SetPresetDatabase(&mDatabase);
        // The lookup gives -1 when the product has no such parameter. It is checked before the
        // cast, which would turn -1 into the ordinary-looking id 4294967295.
        ASSERT_NE(mController->GetReservedInternalParamId(kRI_EngineLoading, 0), -1);
        mEngineLoading = static_cast<uint32_t>(mController->GetReservedInternalParamId(kRI_EngineLoading, 0));
        // Whatever start-up sent to the host and the peer is dropped, so a test sees and counts
        // the traffic it causes itself.
        mHandler.mEdits.clear();
        mPeer.mValues.clear();
    }
    void TearDown() override
    {
        if (mController) {
            // The manager was given the address of the fixture's member. It is taken back before
            // the controller shuts down, so that terminate cannot reach the double.
            mManager->SetPresetDatabase(nullptr);
            mController->disconnect(&mPeer);
            mController->terminate();
        }
        // The fixture's reference is released here, while the host, handler and peer still exist.
        mController = nullptr;
    }

    // Sends a 4-byte float zero to the engine-loading parameter, the processor's word that no
    // engine is left to load. The size matters: the same zero sent as an 8-byte double does not
    // complete a preload.
    void ProcessorReportsEnginesLoaded()
    {
        const float zero = 0.0f;
        ASSERT_TRUE(mController->ApplyParameterFromProcessor(&zero, 4, mEngineLoading));
    }
    // The browser's road: preload, the processor's answer, then the values.
    void LoadThroughLoader(const PresetData& preset)
    {
        // The first Step sends the engine requests and leaves the loader waiting; the second finds
        // the preload answered and applies the values. The final check matters because a preset
        // left waiting would make later value checks read the old values.
        Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
        loader.SetPendingPreset(preset, 0);
        loader.Step();
        ProcessorReportsEnginesLoaded();
        loader.Step();
        ASSERT_FALSE(loader.IsWaiting());
    }
    // True when at least one edit of this id reached the host, whatever its value was.
    bool HostWasToldOf(uint32_t id) const
    {
        for (const auto& [edited, value] : mHandler.mEdits)
            if (edited == id)
                return true;
        return false;
    }
    int CountSent(uint32_t id) const
    {
        int n = 0;
        for (const auto& value : mPeer.mValues)
            n += value.mId == id;
        return n;
    }

    // Members are destroyed in reverse order, so the controller goes before the host, the
    // database, the peer, the handler and the log it may still use.
    LogCapture mLog;
    RecordingHandler mHandler;
    RecordingPeer mPeer;
    DatabaseDouble mDatabase;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<PresetController> mController;
    PresetManager* mManager = nullptr;
    uint32_t mEngineLoading = 0;
};

} // namespace

// ---------------------------------------------------------------------------
TEST_F(PresetFixture, TwoSlotPresetIsAppliedOnlyAfterTheProcessorLoadedBothEngines)
{
    const PresetData preset = TwoSlotPreset("Pads", "Bank");
    Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
    // The second Step finds the preload unanswered, which logs the waiting message and must not
    // apply the preset.
    loader.SetPendingPreset(preset, 0);
    loader.Step();
    loader.Step();

    // Both engines asked for, the count of requests first.
    ASSERT_NE(mPeer.Last(mEngineLoading), nullptr);
    // Two children mean two engine requests, so 2 is sent, and the processor reports 0 once they
    // are done. The count has to be known before the requests arrive, or the processor could
    // report completion after the first engine.
    EXPECT_EQ(mPeer.Last(mEngineLoading)->AsFloat(), 2.0f);
    ASSERT_NE(mPeer.Last(kSlotChoice1), nullptr);
    ASSERT_NE(mPeer.Last(kSlotChoice1 + 1), nullptr);
    EXPECT_EQ(mController->GetSlot(1).mProductId, kPelloran);
    EXPECT_EQ(mController->GetSlot(2).mProductId, kPelloran);
    EXPECT_TRUE(mManager->IsPreloading());
    EXPECT_TRUE(mLog.Contains("Waiting for preload to succeed"));

    // Nothing applied while the processor has not answered; host events wait too.
    EXPECT_NE(FloatOf(*mController, kGain), 0.25f);
    EXPECT_FALSE(HostWasToldOf(kGain));
    // The host gets kResultOk although the value is held back. It is kept and applied after the
    // preset, which is why Gain ends at 0.9 and not at the preset's 0.25.
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.9), Steinberg::kResultOk);
    EXPECT_NE(FloatOf(*mController, kGain), 0.9f);

    ProcessorReportsEnginesLoaded();
    loader.Step();
    EXPECT_TRUE(mLog.Contains("[Controller] Preload done."));
    EXPECT_FALSE(loader.IsWaiting());
    EXPECT_FALSE(mManager->IsPreloading());
    EXPECT_FALSE(mManager->IsPresetLoading());
    // The host's value came last: it is applied over the preset's.
    EXPECT_EQ(FloatOf(*mController, kGain), 0.9f);
    EXPECT_EQ(FloatOf(*mController, kSwitch), 1.0f);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kCutoff1), 0.3f);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kCutoff2), 0.7f);
    EXPECT_TRUE(HostWasToldOf(kGain));
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Pads");
    EXPECT_EQ(mManager->GetModifiedMarker(), "");
    // The host maps its controllers again, and reads the values again once,
    // after the whole preset is in place.
    const auto& restarts = mHandler.mRestarts;
    // Each restart flag is expected once for the whole preset, not once per slot or per value. The
    // value notice comes last so that the host reads finished values.
    EXPECT_EQ(std::count(restarts.begin(), restarts.end(), Steinberg::Vst::kMidiCCAssignmentChanged), 1);
    EXPECT_EQ(std::count(restarts.begin(), restarts.end(), Steinberg::Vst::kParamValuesChanged), 1);
    ASSERT_FALSE(restarts.empty());
    EXPECT_EQ(restarts.back(), Steinberg::Vst::kParamValuesChanged);
}

TEST_F(PresetFixture, SlotConversionsWaitForTheBrowserLoadAndTellTheHost)
{
    PresetData single = TwoSlotPreset("Solo", "Bank");
    // The preset is made a single, and its first child gets a name of its own, so that coming back
    // to single on part 1 can be recognised later by the name "Lead".
    single.mId.mMode = 0;
    single.mChildrenIds[0].mName = "Lead";
    mManager->LoadPresetOnSlot(single, 0);
    Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
    const auto midiRestarts = [this] {
        const auto& restarts = mHandler.mRestarts;
        return std::count(restarts.begin(), restarts.end(), Steinberg::Vst::kMidiCCAssignmentChanged);
    };
    // The load above may have asked for restarts too. They are dropped so that midiRestarts counts
    // the conversions alone: 0 after the refusals, then 1, then 2.
    mHandler.mRestarts.clear();

    // A preset waiting to be applied: neither conversion runs.
    loader.SetPendingPreset(TwoSlotPreset("Next", "Bank"), 0);
    EXPECT_FALSE(mManager->ConvertSingleOnSlot1ToMulti());
    EXPECT_TRUE(mLog.Contains("Cannot convert to multi during a preset load"));
    EXPECT_EQ(mManager->GetCurrentPresetId().mMode, 0);
    // ComeBackToSingle is tried on a multi preset, so the mode is set by hand. The refusal has to
    // leave it at 1, and it is put back to 0 afterwards for the conversion that is meant to
    // succeed.
    mManager->GetPresetState().mPresetData.mId.mMode = 1;
    EXPECT_FALSE(mManager->ComeBackToSingle(1));
    EXPECT_TRUE(mLog.Contains("Cannot come back to single during a preset load"));
    EXPECT_EQ(mManager->GetCurrentPresetId().mMode, 1);
    EXPECT_TRUE(loader.HasPendingPreset());
    EXPECT_EQ(midiRestarts(), 0);
    mManager->GetPresetState().mPresetData.mId.mMode = 0;

    // A pending preset without a bank is no load: the conversion runs and
    // the loader forgets it.
    loader.SetPendingPreset(TwoSlotPreset("Next", ""), 0);
    ASSERT_TRUE(mManager->ConvertSingleOnSlot1ToMulti());
    EXPECT_EQ(mManager->GetCurrentPresetId().mMode, 1);
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "New Multi");
    EXPECT_EQ(mManager->GetModifiedMarker(), "*");
    // The converted preset must not be overwritten by the one that was pending, so the loader's
    // entry has to be empty after the conversion.
    EXPECT_TRUE(loader.GetPendingPreset().mId.mName.empty());
    EXPECT_EQ(midiRestarts(), 1);

    ASSERT_TRUE(mManager->ComeBackToSingle(1));
    EXPECT_EQ(mManager->GetCurrentPresetId().mMode, 0);
    // Part 1 is the first child, so the single takes its name from mChildrenIds[0]. The two
    // children themselves stay in the preset.
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Lead");
    EXPECT_EQ(midiRestarts(), 2);
    // Values and slots are as they were.
    EXPECT_EQ(mManager->GetPresetState().mPresetData.mChildrenIds.size(), 2u);
}

TEST_F(PresetFixture, PartConversionsSetTheMultiModeParameter)
{
    // The parameter exists because WritePresetProduct adds "PresetMode" to the internal section;
    // -1 would mean it was not found.
    const int32_t mode = mController->GetReservedInternalParamId(kRI_PresetMode, 0);
    ASSERT_NE(mode, -1);
    const auto modeId = static_cast<uint32_t>(mode);
    // Loading a multi preset already sets the parameter to 1. The conversions below then have to
    // move it to 0 and back to 1 along with the preset's mode.
    ASSERT_TRUE(mManager->Load(TwoSlotPreset("Pads", "Bank"), 0));
    EXPECT_EQ(FloatOf(*mController, modeId), 1.0f);

    mManager->ConvertCurrentEditedPresetFromMultiToSingle();
    EXPECT_EQ(mManager->GetCurrentPresetId().mMode, 0);
    EXPECT_EQ(FloatOf(*mController, modeId), 0.0f);

    // Already multi: the preset stays as it is, the parameter follows it.
    mManager->GetPresetState().mPresetData.mId.mMode = 1;
    mManager->ConvertCurrentEditedPresetFromSingleToMulti(false);
    EXPECT_EQ(FloatOf(*mController, modeId), 1.0f);
    const PresetData& current = mManager->GetPresetState().mPresetData;
    ASSERT_EQ(current.mChildrenIds.size(), 2u);
    EXPECT_EQ(current.mChildrenIds[0].mInstrumentId, kPelloran);
}

TEST_F(PresetFixture, PreloadStartsAgainWhenAnotherPresetWasAskedFor)
{
    // False means that the requests are out and no answer has come. The caller asks again later
    // with the same preset.
    EXPECT_FALSE(mManager->Preload(TwoSlotPreset("A", "Bank"), 0));
    ProcessorReportsEnginesLoaded();
    PresetData other = TwoSlotPreset("B", "Bank");
    other.mChildrenIds.pop_back();
    // Requests of the first preload are dropped, so the checks below see what the second one
    // sends. A leftover count of 2 or a leftover choice for slot 2 would spoil them.
    mPeer.mValues.clear();
    // The report above answered preset A. B is another preset, so that answer must not count for
    // it: the preload starts over and returns false.
    EXPECT_FALSE(mManager->Preload(other, 0));
    EXPECT_TRUE(mLog.Contains("[Controller] Another preload has been asked."));
    // One engine request follows, so the count asked for is one.
    ASSERT_NE(mPeer.Last(mEngineLoading), nullptr);
    EXPECT_EQ(mPeer.Last(mEngineLoading)->AsFloat(), 1.0f);
    EXPECT_EQ(CountSent(kSlotChoice1 + 1), 0);

    // Not a host-product preset, or an 8-byte zero: never a completed preload.
    PresetData single = other;
    // With an instrument other than the host product there are no slots to prepare, so Preload has
    // nothing to wait for and returns true at once.
    single.mId.mInstrumentId = kPelloran;
    EXPECT_TRUE(mManager->Preload(single, 0));
    const double wide = 0.0;
    // All eight bytes are zero, so reading the first four as a float would also give 0. The
    // message has to be turned down by its size, and the preload stays unfinished.
    mController->ApplyParameterFromProcessor(&wide, 8, mEngineLoading);
    EXPECT_FALSE(mManager->Preload(other, 0));
}

TEST_F(PresetFixture, PreloadTimeOutIsToldAndLeavesTheControllerUsable)
{
    CountingListener listener;
    mManager->AddListener(&listener);
    Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
    loader.SetPendingPreset(TwoSlotPreset("Late", "Bank"), 0);
    // No report is sent, so each Step is a refused preload. After kMaxPreloadCalls of them the
    // values are still untouched, and it takes one more Step to give up waiting.
    for (int i = 0; i < Norvane::JuceNorvaneLib::PresetLoader::kMaxPreloadCalls; ++i)
        loader.Step();
    EXPECT_NE(FloatOf(*mController, kGain), 0.25f);
    // The poll after the last refused preload applies the preset without asking again.
    loader.Step();

    EXPECT_FALSE(loader.IsWaiting());
    EXPECT_FALSE(mManager->IsPreloading());
    EXPECT_FALSE(mManager->IsPresetLoading());
    ASSERT_FALSE(mManager->GetUserMessages().empty());
    EXPECT_NE(mManager->GetUserMessages().back().find("could not be loaded in time"), std::string::npos);
    // Applied all the same, and the host is heard again.
    EXPECT_EQ(FloatOf(*mController, kGain), 0.25f);
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.6), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kGain), 0.6f);
    // Giving up and applying the preset amounts to one change for listeners, even after all the
    // polls that went before.
    EXPECT_EQ(listener.mChanged, 1);
    mManager->RemoveListener(&listener);
}

TEST_F(PresetFixture, SlotThatCannotTakeItsInstrumentEndsThePreloadAtOnce)
{
    PresetData preset = TwoSlotPreset("Broken", "Bank");
    preset.mChildrenIds[0].mInstrumentId = 4; // its actions file has no "rootnode"
    Norvane::JuceNorvaneLib::PresetLoader& loader = mManager->GetLoader();
    // A single Step is enough here and no processor report is sent. A slot that failed on the
    // controller's side would get no answer, so waiting for one would run into the time-out.
    loader.SetPendingPreset(preset, 0);
    loader.Step();
    EXPECT_FALSE(loader.IsWaiting());
    EXPECT_FALSE(mManager->IsPreloading());
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_NE(mManager->GetUserMessages().back().find("could not be loaded"), std::string::npos);
    EXPECT_EQ(FloatOf(*mController, kGain), 0.25f);
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.6), Steinberg::kResultOk);
}

TEST_F(PresetFixture, BadPresetsAreReportedAndKeepWhatIsLoaded)
{
    PresetData good = TwoSlotPreset("Good", "Bank");
    // The block is filled with 'a' so that the cases below can tell old bytes from new: any 'a'
    // left after another load is a remainder of this preset.
    good.mStringValues["Blob"] = std::string(16, 'a');
    ASSERT_TRUE(mManager->Load(good, 0));

    // No bank: refused, nothing applied.
    PresetData nameless = TwoSlotPreset("NoBank", "");
    nameless.mFloatValues["Gain"] = 0.9f;
    EXPECT_FALSE(mManager->Load(nameless, 0));
    EXPECT_TRUE(mLog.Contains("can not load a preset that has no bank nor preset name"));
    EXPECT_EQ(FloatOf(*mController, kGain), 0.25f);
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Good");

    // A value of a parameter that no longer exists is passed over; a data value
    // of the wrong size is cut or padded with its message.
    struct Case {
        size_t mSize;
        const char* mMessage;
    } cases[] = {{20, "Data size too big for parameter Blob"}, {10, "Unexpected data size for parameter Blob"}};
    for (const Case& c : cases) {
        PresetData odd = TwoSlotPreset("Odd", "Bank");
        odd.mFloatValues["Gone"] = 0.5f;
        odd.mStringValues["Blob"] = std::string(c.mSize, 'b');
        ASSERT_TRUE(mManager->Load(odd, 0)) << c.mSize;
        EXPECT_TRUE(mLog.Contains(c.mMessage)) << c.mSize;
        int32_t size = 0;
        const void* data = nullptr;
        mController->GetInternalValue(kBlob, size, data);
        ASSERT_EQ(size, 16);
        const std::string stored(static_cast<const char*>(data), 16);
        EXPECT_EQ(stored.substr(0, std::min<size_t>(c.mSize, 16)), std::string(std::min<size_t>(c.mSize, 16), 'b'));
        EXPECT_EQ(stored.find('a'), std::string::npos);
    }

    // A number saved when the block was a number: told, the block takes its
    // default rather than keeping the last preset's bytes.
    PresetData number = TwoSlotPreset("Number", "Bank");
    number.mFloatValues["Blob"] = 0.5f;
    ASSERT_TRUE(mManager->Load(number, 0));
    EXPECT_TRUE(mLog.Contains("Blob has been changed from Float to Data: its value is ignored"));
    {
        int32_t size = 0;
        const void* data = nullptr;
        mController->GetInternalValue(kBlob, size, data);
        ASSERT_EQ(size, 16);
        // The previous case left 'b' bytes in the block, so finding none shows that the default
        // was written and the old content is gone.
        EXPECT_EQ(std::string(static_cast<const char*>(data), 16).find('b'), std::string::npos);
    }

    // A list value saved by an older version is mapped by its item's text; an
    // item that is gone leaves the parameter as it is.
    const uint32_t wave = 3;
    struct ListCase {
        float mSaved;
        float mExpected;
        // The order of the two cases matters. The first saves 2/3, item 2 of WavesOld, which is
        // "C" and becomes 4/5. The second saves 1.0, item 3, which is "D" and has no place in
        // WavesNew, so the parameter keeps the 4/5 of the first case.
        const char* mItem;
    } lists[] = {{2.0f / 3.0f, 4.0f / 5.0f, nullptr}, {1.0f, 4.0f / 5.0f, "[D]"}};
    for (const ListCase& c : lists) {
        PresetData old = TwoSlotPreset("Old", "Bank");
        // The version on the preset selects the old list; without it the saved number could not be
        // tied to an item's text.
        old.mId.mProductVersion = "1.0.0";
        old.mFloatValues["Wave"] = c.mSaved;
        ASSERT_TRUE(mManager->Load(old, 0));
        EXPECT_FLOAT_EQ(FloatOf(*mController, wave), c.mExpected) << c.mSaved;
        if (c.mItem) {
            EXPECT_TRUE(mLog.Contains(std::string("Had value ") + c.mItem +
                                      " for parameter [Wave] which does not exist anymore."));
        }
    }

    // A preset file of a newer archive version is unreadable for the loader.
    std::ostringstream text;
    Norvane::JuceNorvaneLib::SavePresetDataToStream(text, good);
    std::string archive = text.str();
    const size_t header = archive.find("serialization::archive 10 0 7 ");
    ASSERT_NE(header, std::string::npos);
    // The searched text is 30 characters long and its replacement has the same length, so only the
    // archive version changes, from 7 to 8, and the rest of the file stays readable.
    archive.replace(header, 30, "serialization::archive 10 0 8 ");
    const std::string path = WriteText(PresetsRoot() + "/Polyvault 3/User/Bank/Newer", archive);
    EXPECT_EQ(mManager->GetLoader().InitPresetToLoad(0, path, 0, 1, 1), 2);
    EXPECT_TRUE(mLog.Contains("Invalid preset"));
    EXPECT_FALSE(mManager->GetLoader().HasPendingPreset());
    // "Old" is the last preset that loaded. The unreadable file leaves neither a pending preset
    // nor a change to the current one.
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Old");
}

// The part the browser edits takes the hardware controls: its part flag is
// on, the other part's off; the whole preset leaves both off, and split
// learning (slot 0's flag) is never switched on from here.
TEST_F(PresetFixture, ThePartFlagsFollowThePartTheBrowserEdits)
{
    auto* browser = mManager->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    // The browser's update task finishes with the help of the message loop. The wait is limited to
    // 500 turns of 10 ms, about five seconds, so a stuck task cannot hang the test.
    for (int i = 0; i < 500 && browser->IsUpdateTaskRunning(); ++i)
        Dispatch(10);
    TwoPartParams& parts = mController->GetTwoPartParams();
    // The parts are visited in an order that covers a direct change from 1 to 2 and back, the same
    // part twice, and the way over the whole preset. The list ends on part 1, so a flag is on when
    // the browser is made again and its clearing can be seen.
    struct Case {
        uint32_t mPart;
        bool mFirst;
        bool mSecond;
    } cases[] = {{1, true, false}, {2, false, true}, {2, false, true}, {0, false, false},
                 {2, false, true}, {1, true, false}, {0, false, false}, {1, true, false}};
    for (const Case& c : cases) {
        browser->SetMultiEditMode(c.mPart);
        EXPECT_EQ(browser->GetEditedPart(), c.mPart);
        EXPECT_EQ(parts.GetPartFlag(1), c.mFirst) << c.mPart;
        EXPECT_EQ(parts.GetPartFlag(2), c.mSecond) << c.mPart;
        EXPECT_FALSE(parts.GetPartFlag(0)) << c.mPart;
    }

    // A browser made again starts on the whole preset.
    mManager->CreatePresetBrowserController("", {}, false);
    EXPECT_FALSE(parts.AnyPartFlag());
}

TEST_F(PresetFixture, SavedPresetIsWrittenInItsFolderReadsBackAndIsRecorded)
{
    ASSERT_TRUE(mManager->Load(TwoSlotPreset("Base", "Bank"), 0));
    // An edit with the host as its origin marks the preset as modified. Saving has to clear the
    // marker and write 0.4, not the 0.25 that was loaded.
    mController->SetParam(kOriginHost, kGain, ParamValue(0.4f));
    EXPECT_EQ(mManager->GetModifiedMarker(), "*");

    PresetData target = mManager->GetPresetState().mPresetData;
    target.mId.mName = "Saved";
    target.mId.mPack = "Mine";
    // These product ids must not reach the file: the preset read back is expected to have none.
    target.mId.mProductIds = {3, 4};
    target.mId.mExtraText = "extra";
    ASSERT_TRUE(mManager->SaveCurrentPreset(target, 0, false));

    const std::string path = PresetsRoot() + "/Polyvault 3/User/Mine/Saved";
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, true, true));
    EXPECT_EQ(read.mId.mName, "Saved");
    EXPECT_EQ(read.mId.mPack, "Mine");
    EXPECT_FALSE(read.mId.mIsFactory);
    EXPECT_TRUE(read.mId.mProductIds.empty());
    EXPECT_EQ(read.mId.mProductVersion, "3.2.0.1509");
    // The file is compared with the live state, so a value that was lost or rounded on its way to
    // disk shows up for any parameter, not just the two checked by name.
    EXPECT_TRUE(read.HasSameFloatValues(mManager->GetPresetState().mPresetData));
    EXPECT_FLOAT_EQ(read.mFloatValues.at("Gain"), 0.4f);
    EXPECT_FLOAT_EQ(read.mFloatValues.at("_Slot2_Cutoff"), 0.7f);
    ASSERT_EQ(mDatabase.mRows.count(path), 1u);
    EXPECT_EQ(mManager->GetModifiedMarker(), "");

    // Names already taken get a number.
    EXPECT_EQ(mManager->UniquePresetName("Saved"), "Saved_1");
    EXPECT_EQ(mManager->UniquePresetName("Saved_2"), "Saved_2_1");
    EXPECT_EQ(mManager->UniquePresetName("Other_X"), "Other_X");
    EXPECT_EQ(mManager->UniquePackName("Mine"), "Mine_1");
}

TEST_F(PresetFixture, ExportThenImportGivesBackThePresets)
{
    ASSERT_TRUE(mManager->Load(TwoSlotPreset("One", "Bank"), 0));
    ASSERT_TRUE(mManager->SaveCurrentPreset(mManager->GetPresetState().mPresetData, 0, false));
    PresetData second = TwoSlotPreset("Two", "Bank");
    // The two presets differ in Gain, 0.25 against 0.75, so a bundle that wrote one preset twice
    // or mixed them up would fail the comparison below.
    second.mFloatValues["Gain"] = 0.75f;
    ASSERT_TRUE(mManager->Load(second, 0));
    ASSERT_TRUE(mManager->SaveCurrentPreset(mManager->GetPresetState().mPresetData, 0, false));

    std::vector<PresetData> presets(2);
    ASSERT_TRUE(PresetData::ReadPresetFile(PresetsRoot() + "/Polyvault 3/User/Bank/One", presets[0], true, true));
    ASSERT_TRUE(PresetData::ReadPresetFile(PresetsRoot() + "/Polyvault 3/User/Bank/Two", presets[1], true, true));
    // A copy is kept for the comparison, so it does not depend on what ExportPresets does with the
    // vector it is given.
    const std::vector<PresetData> exported = presets;
    const std::string bundle = TestRoot() + "/bundle.zip";
    ASSERT_TRUE(mManager->ExportPresets(bundle, presets, {}));

    std::vector<PresetData> imported;
    ASSERT_TRUE(mManager->ImportPresets(bundle, imported));
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(mManager->GetUserMessages().back(), "Presets imported successfully.");
    for (size_t i = 0; i < imported.size(); ++i) {
        // The pack was taken already: the copies go to a pack of their own.
        EXPECT_EQ(imported[i].mId.mPack, "Bank_1");
        EXPECT_EQ(imported[i].mId.mName, exported[i].mId.mName);
        PresetData onDisk;
        ASSERT_TRUE(PresetData::ReadPresetFile(PresetsRoot() + "/Polyvault 3/User/Bank_1/" + exported[i].mId.mName,
                                               onDisk, true, true));
        EXPECT_TRUE(onDisk.HasSameFloatValues(exported[i]));
        EXPECT_EQ(onDisk.mChildrenIds.size(), 2u);
    }

    // A file that is not a bundle: told, nothing saved.
    const std::string junk = WriteText(TestRoot() + "/junk.zip", "not a zip");
    std::vector<PresetData> none;
    EXPECT_FALSE(mManager->ImportPresets(junk, none));
    EXPECT_EQ(mManager->GetUserMessages().back(), "An error occured while importing " + junk);
    EXPECT_TRUE(none.empty());
}

// ---------------------------------------------------------------------------
TEST_F(PresetFixture, HostStateRoundTripRestoresPresetValuesAndModifiedMark)
{
    // The way through the loader puts the instruments into the slots first. The modified marks,
    // one digit per slot, start from "00" after it.
    LoadThroughLoader(TwoSlotPreset("Stated", "Bank"));
    EXPECT_EQ(mManager->GetSlotModifiedText(), "00");
    mController->SetParam(kOriginHost, kGain, ParamValue(0.8f));
    EXPECT_EQ(mManager->GetSlotModifiedText(), "00") << "the mixer's gain is no slot's part";
    // Slot 2's cutoff already is 0.7, then goes to 0.75 and back to 0.7. The mark is set all the
    // same: it tells that the slot was edited, not that its value differs from the preset now.
    mController->SetParam(kOriginHost, kCutoff2, ParamValue(0.7f));
    mController->SetParam(kOriginHost, kCutoff2, ParamValue(0.75f));
    mController->SetParam(kOriginHost, kCutoff2, ParamValue(0.7f));
    EXPECT_EQ(mManager->GetSlotModifiedText(), "01");
    const std::string saved = StateOf(*mController);
    EXPECT_NE(saved.find("__STATE__RESERVED__MODIFIED"), std::string::npos);

    // Everything the state has to bring back is first set to something else: both values, the
    // modified flag, and the slot marks as the opposite "10". A setState that restored nothing
    // could not pass.
    mController->SetParam(kOriginController, kGain, ParamValue(0.1f));
    mController->SetParam(kOriginController, kCutoff2, ParamValue(0.2f));
    mManager->GetPresetState().mIsModified = false;
    mManager->SetSlotModifiedText("10");
    mPeer.mValues.clear();

    // The stream works on the memory of the saved string, so that string has to stay alive and
    // unchanged until the last setState of this test.
    Steinberg::MemoryStream stream(const_cast<char*>(saved.data()), static_cast<Steinberg::TSize>(saved.size()));
    EXPECT_EQ(mController->setState(&stream), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kGain), 0.8f);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kCutoff2), 0.7f);
    EXPECT_EQ(mManager->GetCurrentPresetId().mName, "Stated");
    EXPECT_EQ(mManager->GetModifiedMarker(), "*");
    EXPECT_EQ(mManager->GetSlotModifiedText(), "01") << "each slot's mark comes back with the state";
    // Saving again right after the restore must give the same bytes, which covers whatever the
    // state holds beyond the values checked above.
    EXPECT_EQ(StateOf(*mController), saved);

    // The handshake with a processor whose state is not in yet: announced, and
    // the controller waits for the processor's report, which here never
    // comes, until its grace period ends.
    const auto syncValues = [&] {
        std::vector<float> sync;
        for (const auto& value : mPeer.mValues)
            if (value.mId == kSync)
                sync.push_back(value.AsFloat());
        return sync;
    };
    EXPECT_EQ(syncValues(), std::vector<float>{0.1f});
    EXPECT_TRUE(mController->IsSettingState());
    EXPECT_EQ(mController->GetSynchronisationPhase(), 2);
    // The loop runs 200 ms past the grace period so that the timer which ends the wait has time to
    // fire.
    Dispatch(BaseController::kStateSyncGraceMs + 200);
    EXPECT_EQ(syncValues(), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_TRUE(mLog.Contains("[SYNCHRO] no processor state came: the controller ends the handshake"));
    EXPECT_FALSE(mController->IsSettingState());
    EXPECT_EQ(mController->GetSynchronisationPhase(), 5);
    EXPECT_FALSE(mManager->IsPreloading());
    EXPECT_FALSE(mManager->IsPresetLoading());
    // The host reads its copies of the values again.
    ASSERT_FALSE(mHandler.mRestarts.empty());
    EXPECT_EQ(mHandler.mRestarts.back(), Steinberg::Vst::kParamValuesChanged);

    // A processor whose own state came first answers the announcement at
    // once: the controller ends the handshake as soon as its state is applied.
    mPeer.mValues.clear();
    // The answer is given from inside the peer's receive call, so 0.4 reaches the controller while
    // setState is still running. The controller must remember it and finish by itself: 0.2 is
    // expected below without any run of the message loop.
    mPeer.mOnValue = [&](const ReceivedValue& value) {
        if (value.mId == kSync && value.AsFloat() == 0.1f) {
            const float done = 0.4f;
            mController->ApplyParameterFromProcessor(&done, sizeof(done), kSync);
        }
    };
    mController->SetParam(kOriginController, kGain, ParamValue(0.1f));
    NoSeekStream unseekable(saved);
    EXPECT_EQ(mController->setState(&unseekable), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kGain), 0.8f);
    EXPECT_EQ(syncValues(), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(mController->GetSynchronisationPhase(), 5);
    EXPECT_FALSE(mController->IsSettingState());
    // The automatic answer is removed; otherwise it would also end the next handshake, which is
    // meant to wait for a report sent by hand.
    mPeer.mOnValue = nullptr;

    // A processor state that comes after the controller's ends the wait with its report.
    mPeer.mValues.clear();
    Steinberg::MemoryStream again(const_cast<char*>(saved.data()), static_cast<Steinberg::TSize>(saved.size()));
    EXPECT_EQ(mController->setState(&again), Steinberg::kResultOk);
    EXPECT_EQ(syncValues(), std::vector<float>{0.1f});
    const float done = 0.4f;
    // Here the report comes after setState has returned, and the closing 0.2 follows within this
    // call, without waiting for the grace period.
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&done, sizeof(done), kSync));
    EXPECT_EQ(syncValues(), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_FALSE(mController->IsSettingState());

    // Null and empty streams change nothing.
    EXPECT_EQ(mController->setState(nullptr), Steinberg::kResultOk);
    Steinberg::MemoryStream empty;
    EXPECT_EQ(mController->setState(&empty), Steinberg::kResultOk);
    EXPECT_EQ(StateOf(*mController), saved);
}

TEST_F(PresetFixture, StateReadInPartKeepsThePreviousState)
{
    LoadThroughLoader(TwoSlotPreset("First", "Bank"));
    const std::string first = StateOf(*mController);
    Steinberg::MemoryStream whole(const_cast<char*>(first.data()), static_cast<Steinberg::TSize>(first.size()));
    // A complete state is taken in first, with Gain at 0.25, so that there is a valid previous
    // state which the two refused reads could damage.
    ASSERT_EQ(mController->setState(&whole), Steinberg::kResultOk);
    ASSERT_TRUE(mController->IsStatePresetValid());

    // The second state has to differ from the first. If bytes of a broken read got through, the
    // stored Gain would no longer be 0.25, or the live value would leave 0.6.
    mController->SetParam(kOriginController, kGain, ParamValue(0.6f));
    const std::string second = StateOf(*mController);
    ShortReadStream cut(second);
    EXPECT_EQ(mController->setState(&cut), Steinberg::kResultFalse);
    EXPECT_TRUE(mLog.Contains("error while reading in IBstream"));
    EXPECT_FLOAT_EQ(mController->GetStatePreset().mFloatValues.at("Gain"), 0.25f);
    EXPECT_FLOAT_EQ(FloatOf(*mController, kGain), 0.6f);

    // A corrupt archive is refused the same way.
    const std::string corrupt = second.substr(0, second.size() / 2);
    Steinberg::MemoryStream half(const_cast<char*>(corrupt.data()), static_cast<Steinberg::TSize>(corrupt.size()));
    EXPECT_EQ(mController->setState(&half), Steinberg::kResultFalse);
    EXPECT_FLOAT_EQ(mController->GetStatePreset().mFloatValues.at("Gain"), 0.25f);
    // A refused state must not leave the controller waiting for a handshake, since IsSettingState
    // would otherwise stay true with no state on its way.
    EXPECT_FALSE(mController->IsSettingState());
}

TEST_F(PresetFixture, NotificationsFromOtherThreadsArriveOnTheMessageThread)
{
    CountingListener listener;
    mManager->AddListener(&listener);
    std::thread worker(
        [&] { mManager->PostNotification(Norvane::JuceNorvaneLib::IPresetManager::kNotifyPresetChanged); });
    // The worker has finished posting before the count is checked. It is still 0 because this
    // thread has not run its message loop yet, so the notice can only be queued.
    worker.join();
    EXPECT_EQ(listener.mChanged, 0);
    for (int i = 0; i < 100 && listener.mChanged == 0; ++i)
        Dispatch(10);
    EXPECT_EQ(listener.mChanged, 1);
    EXPECT_EQ(listener.mThread, std::this_thread::get_id());
    mManager->RemoveListener(&listener);
}

// ---------------------------------------------------------------------------
TEST(FeaturedPresets, UnversionedListIsIgnoredAndTheInitialPresetStillLoads)
{
    WritePresetProduct();
    LogCapture log;
    boost::filesystem::remove_all(PresetsRoot());
    PresetData initial = TwoSlotPreset("Init", "Factory");
    std::ostringstream text;
    Norvane::JuceNorvaneLib::SavePresetDataToStream(text, initial);
    // The preset is written where the browser's folder layout expects it: product, then "Factory",
    // then the pack, which is called "Factory" too.
    WriteText(PresetsRoot() + "/Polyvault 3/Factory/Factory/Init", text.str());
    WriteText(PresetsRoot() + "/presets.featured.xml",
              "<rootnode version=\"2\"><item path=\"Polyvault 3/Factory/Factory/Init\"/></rootnode>");
    // The product's own list names another preset. If a list without a version were accepted,
    // "Other" would come back instead of "Init".
    WriteText(PresetsRoot() + "/Polyvault 3/presets.featured.xml",
              "<rootnode><item path=\"Polyvault 3/Factory/Factory/Other\"/></rootnode>");

    EXPECT_EQ(FindInitPresetPath("Polyvault 3", PresetsRoot(), "presets.featured.xml"),
              "Polyvault 3/Factory/Factory/Init");
    EXPECT_TRUE(log.Contains("featured presets list without version ignored"));
    // The list names presets inside the presets folder only.
    PresetData outside;
    // A readable preset is put one level above the presets folder, exactly where "Polyvault
    // 3/../../Init" leads. The refusal therefore comes from the path check and not from a missing
    // file.
    WriteText(PresetsRoot() + "/../Init", text.str());
    EXPECT_FALSE(LoadInitPreset(PresetsRoot(), "Polyvault 3/../../Init", outside));
    EXPECT_TRUE(log.Contains("Path outside the presets folder"));
    EXPECT_TRUE(LoadInitPreset(PresetsRoot(), "Polyvault 3/Factory/Factory/Init", outside));
    // The form the preset database appends to the presets folder names the same file.
    PresetData listed;
    EXPECT_TRUE(LoadInitPreset(PresetsRoot(), "/Polyvault 3/Factory/Factory/Init", listed));
    EXPECT_EQ(listed.mId.mName, "Init");
    EXPECT_FALSE(LoadInitPreset(PresetsRoot(), "/Polyvault 3/../../Init", listed));

    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto controller = Steinberg::owned(new PresetController());
    ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk);
    EXPECT_EQ(controller->GetInitialPreset().mId.mName, "Init");
    // No peer is connected and no loader is stepped here: initialize alone applies the initial
    // preset and leaves no preload or state handshake open.
    EXPECT_EQ(FloatOf(*controller, kGain), 0.25f);
    EXPECT_FALSE(controller->IsSettingState());
    auto* manager = dynamic_cast<PresetManager*>(controller->GetPresetManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetCurrentPresetId().mName, "Init");
    EXPECT_FALSE(manager->IsPreloading());
    controller->terminate();

    // A newer product list replaces the root copy.
    WriteText(PresetsRoot() + "/Polyvault 3/presets.featured.xml",
              "<rootnode version=\"3\"><item path=\"Polyvault 3/Factory/Factory/Other\"/></rootnode>");
    // Version 3 beats the root copy's 2. No file "Other" was written, so the lookup gives the path
    // named by the list without checking that the preset exists.
    EXPECT_EQ(FindInitPresetPath("Polyvault 3", PresetsRoot(), "presets.featured.xml"),
              "Polyvault 3/Factory/Factory/Other");
}

// Each featured item is a start-up candidate that may be tried and logged: a
// list of junk items is read up to its cap, and the items past it are not tried.
TEST(FeaturedPresets, AListOfManyItemsIsReadUpToItsCap)
{
    WritePresetProduct();
    LogCapture log;
    boost::filesystem::remove_all(PresetsRoot());
    std::string list = "<rootnode version=\"2\">";
    for (int i = 0; i < 1500; ++i)
        list += "<item path=\"Polyvault 3/Factory/Factory/Junk " + std::to_string(i) + "\"/>";
    WriteText(PresetsRoot() + "/presets.featured.xml", list + "</rootnode>");
    // Item numbers start at 0, so the 1000 accepted paths end with "Junk 999". None of the files
    // exists, and the empty last argument means there is no bundle list to add to the result.
    const std::vector<std::string> paths = FindInitPresetPaths("Polyvault 3", PresetsRoot(), "presets.featured.xml", {});
    ASSERT_EQ(paths.size(), 1000u);
    EXPECT_EQ(paths.back(), "Polyvault 3/Factory/Factory/Junk 999");
    EXPECT_TRUE(log.Contains("featured presets list of more than 1000 items: the rest is ignored"));
}

// Every instance starts on the same featured preset: it is read once and held
// by all of them (its value maps cost megabytes per copy), the waiting preset
// of a load is that one and not a copy, and a file whose bytes change is read
// again while the instances on the old preset keep theirs.
TEST(FeaturedPresets, InstancesShareTheInitialPresetReadFromOneFile)
{
    WritePresetProduct();
    boost::filesystem::remove_all(PresetsRoot());
    const std::string listed = "Polyvault 3/Factory/Factory/Init";
    // Writes the listed preset with a chosen Gain. Calling it again with another value is how the
    // test makes the bytes of the file change.
    const auto writePreset = [&](float gain) {
        PresetData initial = TwoSlotPreset("Init", "Factory");
        initial.mFloatValues["Gain"] = gain;
        std::ostringstream text;
        Norvane::JuceNorvaneLib::SavePresetDataToStream(text, initial);
        WriteText(PresetsRoot() + "/" + listed, text.str());
    };
    writePreset(0.25f);
    WriteText(PresetsRoot() + "/presets.featured.xml",
              "<rootnode version=\"2\"><item path=\"" + listed + "\"/></rootnode>");

    std::shared_ptr<const PresetData> first, second;
    ASSERT_TRUE(LoadInitPreset(PresetsRoot(), listed, first));
    // The leading slash names the same file, so it has to lead to the same shared object and not
    // to a second one.
    ASSERT_TRUE(LoadInitPreset(PresetsRoot(), "/" + listed, second));
    EXPECT_EQ(first.get(), second.get());
    PresetData copy;
    ASSERT_TRUE(LoadInitPreset(PresetsRoot(), listed, copy));
    EXPECT_EQ(copy.mFloatValues, first->mFloatValues);
    EXPECT_EQ(copy.mId, first->mId);

    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    std::vector<Steinberg::IPtr<PresetController>> controllers;
    for (int i = 0; i < 2; ++i) {
        controllers.push_back(Steinberg::owned(new PresetController()));
        ASSERT_EQ(controllers.back()->initialize(host.get()), Steinberg::kResultOk);
        // Addresses are compared, not values: an equal copy would pass a value check but would
        // cost its memory once per instance.
        EXPECT_EQ(&controllers.back()->GetInitialPreset(), first.get());
        EXPECT_EQ(FloatOf(*controllers.back(), kGain), 0.25f);
        auto* manager = dynamic_cast<PresetManager*>(controllers.back()->GetPresetManager());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(&manager->GetPendingPreset(), first.get());
        EXPECT_EQ(manager->GetCurrentPresetId().mName, "Init");
    }

    // A restored state waits as the state read, not as a copy of it.
    const std::string state = StateOf(*controllers[0]);
    Steinberg::MemoryStream stream(const_cast<char*>(state.data()), static_cast<Steinberg::TSize>(state.size()));
    ASSERT_EQ(controllers[1]->setState(&stream), Steinberg::kResultOk);
    auto* manager = dynamic_cast<PresetManager*>(controllers[1]->GetPresetManager());
    // The waiting preset is the controller's own state object, so the controller's state preset
    // has to live as long as the manager refers to it.
    EXPECT_EQ(&manager->GetPendingPreset(), &controllers[1]->GetStatePreset());
    EXPECT_EQ(controllers[1]->GetStatePreset().mFloatValues.at("Gain"), 0.25f);

    // Same length, another value: the file is read again; the preset held stays as it was.
    writePreset(0.75f);
    std::shared_ptr<const PresetData> changed;
    ASSERT_TRUE(LoadInitPreset(PresetsRoot(), listed, changed));
    EXPECT_NE(changed.get(), first.get());
    EXPECT_EQ(changed->mFloatValues.at("Gain"), 0.75f);
    EXPECT_EQ(first->mFloatValues.at("Gain"), 0.25f);
    // The shared preset is immutable for its holders. A changed file gives a new object, and
    // instances that started earlier go on with theirs.
    EXPECT_EQ(controllers[0]->GetInitialPreset().mFloatValues.at("Gain"), 0.25f);
    // Controllers are shut down while the host still exists; it was created before the vector and
    // is destroyed after it.
    for (auto& controller : controllers)
        controller->terminate();
}

// The initial preset plays whenever one can be read: a damaged or missing copy
// in the presets folder is replaced from the bundle, a featured item that no
// copy can give is passed over, and a folder that cannot be written starts
// on the bundle's files as they are.
TEST(FeaturedPresets, TheInitialPresetFallsBackToTheBundleAndTheNextItem)
{
    namespace fs = boost::filesystem;
    WritePresetProduct();
    const std::string folder = TestRoot() + "/initial-fallback";
    const std::string init = "Polyvault 3/Factory/Factory/Init";
    const std::string next = "Polyvault 3/Factory/Factory/Second";
    const std::string junk = "Polyvault 3/Factory/Factory/Junk";
    // Gives the bytes of a valid preset file, used both to write files and to compare them
    // afterwards. Half of them make a copy that starts well but cannot be read to its end.
    auto bytesOf = [](const std::string& name) {
        std::ostringstream text;
        Norvane::JuceNorvaneLib::SavePresetDataToStream(text, TwoSlotPreset(name, "Factory"));
        return text.str();
    };
    const std::string initBytes = bytesOf("Init");
    const std::string truncated = initBytes.substr(0, initBytes.size() / 2);
    // Items are written with a leading slash, so these cases also cover that form of path.
    auto list = [](const std::vector<std::string>& items) {
        std::string text = "<rootnode version=\"1\">";
        for (const std::string& item : items)
            text += "<item path=\"/" + item + "\"/>";
        return text + "</rootnode>";
    };
    // A case describes what stands in the presets folder at the start, whether writing is allowed,
    // and which preset has to come from which folder. The last member has a default, so cases with
    // ordinary files leave it out.
    struct Case {
        const char* name;
        std::vector<std::string> rootList; // empty: no list
        std::map<std::string, std::string> rootFiles;
        bool rootExists;
        bool writable;
        std::string expectedName;
        std::string expectedFolder; // "root" or "bundle"
        std::string repairedDamage;  // bytes kept beside the repaired file
        const char* atInit = "";     // what stands at the initial preset's path in place of a file
    };
    // The order tried shows in the unwritable cases. With Init truncated and Second intact, Init
    // cannot be repaired, so Second is taken from the root although the bundle has a good Init.
    // When Init is the only item listed, the root has nothing left and the bundle's Init is used.
    const Case cases[] = {
        {"a truncated copy", {init, next}, {{init, truncated}, {next, bytesOf("Second")}}, true, true, "Init", "root",
         truncated},
        {"a missing copy", {init, next}, {}, true, true, "Init", "root", ""},
        {"a junk first item", {junk, init}, {{junk, "junk"}, {init, initBytes}}, true, true, "Init", "root", ""},
        {"an unwritable empty folder", {}, {}, false, false, "Init", "bundle", ""},
        {"a truncated copy in an unwritable folder", {init, next}, {{init, truncated}, {next, bytesOf("Second")}},
         true, false, "Second", "root", ""},
        {"nothing readable in an unwritable folder", {init}, {{init, truncated}}, true, false, "Init", "bundle", ""},
        // Never read (a FIFO would block the start, /dev/zero fill the memory) nor replaced.
        {"a folder at the initial preset", {init, next}, {{next, bytesOf("Second")}}, true, true, "Second", "root", "",
         "folder"},
        {"a FIFO at the initial preset", {init, next}, {{next, bytesOf("Second")}}, true, true, "Second", "root", "",
         "fifo"},
        {"a link to /dev/zero at the initial preset", {init, next}, {{next, bytesOf("Second")}}, true, true, "Second",
         "root", "", "zero"},
        {"a FIFO at the only item", {init}, {}, true, true, "Init", "bundle", "", "fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a FIFO, a link or a repaired file behind, so each case
        // starts from an empty folder.
        fs::remove_all(folder);
        const std::string bundle = folder + "/bundle/preset";
        const std::string root = folder + "/root";
        WriteText(bundle + "/" + init, initBytes);
        WriteText(bundle + "/" + next, bytesOf("Second"));
        WriteText(bundle + "/" + junk, "junk");
        // The bundle's own list starts with a junk item, so a start from the bundle has to pass
        // over an unreadable entry as well.
        WriteText(bundle + "/presets.featured.xml", list({junk, init, next}));
        if (c.rootExists)
            fs::create_directories(root);
        if (!c.rootList.empty())
            WriteText(root + "/presets.featured.xml", list(c.rootList));
        for (const auto& [relative, bytes] : c.rootFiles)
            WriteText(root + "/" + relative, bytes);
        const std::string atInit = c.atInit;
        const std::string initPath = root + "/" + init;
        if (!atInit.empty())
            fs::create_directories(fs::path(initPath).parent_path());
        if (atInit == "folder")
            fs::create_directories(initPath);
        else if (atInit == "fifo")
            ASSERT_EQ(::mkfifo(initPath.c_str(), 0600), 0);
        else if (atInit == "zero")
            fs::create_symlink("/dev/zero", initPath);

        const std::vector<std::string> candidates =
            FindInitPresetPaths("Polyvault 3", root, "presets.featured.xml", bundle);
        PresetData preset;
        std::string chosen;
        // Whether the folder can be written is told by an argument; the permissions on disk are
        // not changed. The checks below therefore rest on LoadInitialPreset respecting that flag.
        ASSERT_TRUE(LoadInitialPreset(root, bundle, c.writable, candidates, preset, &chosen));
        EXPECT_EQ(preset.mId.mName, c.expectedName);
        // rfind with position 0 tests whether the chosen path begins with the expected folder.
        EXPECT_EQ(chosen.rfind(c.expectedFolder == "root" ? root : bundle, 0), 0u) << chosen;
        if (c.writable && c.expectedFolder == "root" && c.name != std::string("a junk first item") && atInit.empty()) {
            EXPECT_EQ(ReadText(root + "/" + init), initBytes) << "the copy is replaced from the bundle";
        }
        if (!atInit.empty()) {
            // symlink_status looks at the link itself. Plain status would follow it to the device
            // and could not tell that the link is still there.
            const fs::file_status left = fs::symlink_status(initPath);
            EXPECT_EQ(left.type(), atInit == "folder" ? fs::directory_file
                                   : atInit == "fifo" ? fs::fifo_file
                                                      : fs::symlink_file)
                << "left as it is";
            EXPECT_FALSE(fs::exists(root + "/Polyvault 3/Factory/Factory/.Init.damaged"));
        }
        if (!c.repairedDamage.empty()) {
            // A repair does not throw the damaged bytes away: they are kept in the same folder
            // under ".Init.damaged", and only then stands the good copy in their place.
            EXPECT_EQ(ReadText(root + "/Polyvault 3/Factory/Factory/.Init.damaged"), c.repairedDamage);
        }
        if (!c.writable && c.rootExists && c.rootFiles.count(init)) {
            EXPECT_EQ(ReadText(root + "/" + init), c.rootFiles.at(init)) << "nothing is written";
        }
        // A presets folder that did not exist must not be created when writing is not allowed.
        if (!c.rootExists) {
            EXPECT_FALSE(fs::exists(root));
        }
    }
    fs::remove_all(folder);
}

// ---------------------------------------------------------------------------
namespace {

// Path, size and modification time of every entry below a folder.
std::string Listing(const std::string& folder)
{
    std::vector<std::string> lines;
    for (boost::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it) {
        boost::system::error_code error;
        // Entries other than regular files count as size 0, since file_size fails on a folder.
        const auto size = boost::filesystem::is_regular_file(it->path()) ? boost::filesystem::file_size(it->path()) : 0;
        lines.push_back(it->path().string() + " " + std::to_string(size) + " " +
                        std::to_string(boost::filesystem::last_write_time(it->path(), error)));
    }
    // A directory iterator gives entries in no fixed order; without the sort two listings of an
    // unchanged folder could differ.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Takes write permission away from a folder tree for its lifetime.
class WriteProtected {
  public:
    explicit WriteProtected(std::string folder) : mFolder(std::move(folder)) { Set(false); }
    ~WriteProtected() { Set(true); }

  private:
    void Set(bool writable)
    {
        namespace fs = boost::filesystem;
        const fs::perms write = fs::owner_write | fs::group_write | fs::others_write;
        // The folder itself is on the list, because its own permission decides whether entries can
        // be created in it. The paths are gathered before anything is changed, so the walk does
        // not run over entries whose permissions are changing.
        std::vector<fs::path> entries{mFolder};
        for (fs::recursive_directory_iterator it(mFolder), end; it != end; ++it)
            entries.push_back(it->path());
        // add_perms and remove_perms change the write bits alone and leave reading and searching
        // as they were, so the product can still be loaded.
        for (const auto& entry : entries)
            fs::permissions(entry, (writable ? fs::add_perms : fs::remove_perms) | write);
    }
    std::string mFolder;
};

} // namespace

// The product folder (resources and all) of a read-only installation: the
// controller saves a user preset, edits a playlist, writes its preferences and
// MIDI configurations and keeps its state, and the folder is never written.
TEST(ReadOnlyInstall, EverythingTheControllerWritesGoesToTheDataFolder)
{
    WritePresetProduct();
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    boost::filesystem::remove_all(PresetsRoot());
    RemoveUserFiles();
    const std::string product = TestRoot() + "/data";
    LogCapture log;
    std::string before;
    {
        // The guard is the first object of this block and so the last to be destroyed: the folder
        // stays protected until the controller and the host are gone.
        WriteProtected guard(product);
        // The listing is a second check beside the permissions. A process that may write
        // regardless of them, such as one run by root, would still be caught by a changed size,
        // time or entry.
        before = Listing(product);
        RecordingHandler handler;
        RecordingPeer peer;
        auto host = std::make_unique<Steinberg::Vst::HostApplication>();
        auto controller = Steinberg::owned(new PresetController());
        ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk);
        controller->setComponentHandler(&handler);
        ASSERT_EQ(controller->connect(&peer), Steinberg::kResultOk);
        auto* manager = dynamic_cast<PresetManager*>(controller->GetPresetManager());
        ASSERT_NE(manager, nullptr);
        auto* browser = manager->FindPresetBrowserController();
        ASSERT_NE(browser, nullptr);
        // The browser's update has to finish before presets and playlists are changed, so that it
        // does not run into them. The limit of about five seconds turns a stuck task into a
        // failure.
        for (int i = 0; i < 500 && browser->IsUpdateTaskRunning(); ++i)
            Dispatch(10);
        ASSERT_FALSE(browser->IsUpdateTaskRunning());

        ASSERT_TRUE(manager->Load(TwoSlotPreset("Base", "Bank"), 0));
        controller->SetParam(kOriginHost, kGain, ParamValue(0.4f));
        PresetData target = manager->GetPresetState().mPresetData;
        target.mId.mName = "Saved";
        target.mId.mPack = "Mine";
        ASSERT_TRUE(manager->SaveCurrentPreset(target, 0, false));
        const std::string saved = PresetsRoot() + "/Polyvault 3/User/Mine/Saved";
        browser->CreateOrRenamePlaylist("Live", 0);
        browser->SetPlaylistEntry(saved, 0, 0);

        const std::string state = StateOf(*controller);
        Steinberg::MemoryStream stream(const_cast<char*>(state.data()), static_cast<Steinberg::TSize>(state.size()));
        // Gain is moved to 0.9 after the state was taken, so the 0.4 checked below can only come
        // from setState.
        controller->SetParam(kOriginHost, kGain, ParamValue(0.9f));
        EXPECT_EQ(controller->setState(&stream), Steinberg::kResultOk);
        EXPECT_FLOAT_EQ(FloatOf(*controller, kGain), 0.4f);
        EXPECT_EQ(manager->GetCurrentPresetId().mName, "Saved");

        MidiTableDouble* midi = controller->mMidi;
        ASSERT_NE(midi, nullptr);
        // Shutting down is part of what is tested, as the MIDI configurations are saved by then.
        // The table is still read afterwards, which works because the test holds its reference to
        // the controller.
        controller->disconnect(&peer);
        EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
        ASSERT_EQ(midi->mSaved.size(), 1u);
        EXPECT_EQ(midi->mSaved[0], resources.GetUserDataPath(Norvane::UserData::kMidiConfigurations));

        PresetData read;
        EXPECT_TRUE(PresetData::ReadPresetFile(saved, read, true, true));
        EXPECT_FLOAT_EQ(read.mFloatValues.at("Gain"), 0.4f);
        EXPECT_TRUE(boost::filesystem::is_regular_file(PresetsRoot() + "/db.db3"));
        const std::string playlists = ReadText(resources.GetUserDataPath(Norvane::UserData::kPlaylists));
        EXPECT_NE(playlists.find("name=\"Live\""), std::string::npos) << playlists;
        EXPECT_NE(playlists.find("/Polyvault 3/User/Mine/Saved"), std::string::npos) << playlists;
        EXPECT_TRUE(boost::filesystem::is_regular_file(resources.GetUserDataPath(Norvane::UserData::kPreferences)));
        // The comparison comes last, after loading, saving, the playlist, the state and the
        // shutdown, and while the guard still holds.
        EXPECT_EQ(Listing(product), before);
    }
}

TEST(PresetDatabase, AFirstStartFillsInstrumentsWithEveryInstrumentOfTheProductTable)
{
    WritePresetProduct();
    boost::filesystem::remove_all(PresetsRoot());
    boost::filesystem::create_directories(PresetsRoot());
    std::string labels;
    std::vector<std::string> keys;
    // The labels for the GUI file and the ids expected in the database are gathered in one loop,
    // so both follow the product table. The ids ascend, which matches the ORDER BY of the query.
    for (int32_t id = 1; id < kProductCount; ++id) {
        if (GetProductGeneration(id) == 0)
            continue; // no instrument
        labels += (labels.empty() ? "" : ",") + GetProductLabel(id);
        keys.push_back(std::to_string(id));
    }
    // This replaces the GUI description with one that holds just the instrument list, so the rows
    // of the table can be traced to it and the product table.
    WriteText(ResourcesFolder() + "pvpreset_gui.xml", "<?xml version=\"1.0\"?>\n<rootnode><database><instruments>" +
                                                          labels + "</instruments></database></rootnode>\n");

    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto controller = Steinberg::owned(new PresetController());
    ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk);
    controller->terminate();
    // The controller is released before the test opens the same database file itself, so that two
    // users of it do not meet.
    controller = nullptr;

    Norvane::JuceNorvaneLib::Database database(PresetsRoot() + "/db.db3");
    std::vector<std::string> stored;
    database.Execute("SELECT key_id FROM Instruments ORDER BY key_id",
                     &Norvane::JuceNorvaneLib::Database::AppendAllValues, &stored);
    EXPECT_EQ(stored, keys);
    std::string pelloran;
    database.Execute("SELECT name || '|' || version || '|' || category_id FROM Instruments WHERE key_id = 2",
                     &Norvane::JuceNorvaneLib::Database::StoreSingleValue, &pelloran);
    EXPECT_EQ(pelloran, GetProductLabel(2) + "|3|1");
    // The resources folder is shared within the process, so the full GUI description is put back
    // for tests that run later.
    WritePresetProduct();
}
