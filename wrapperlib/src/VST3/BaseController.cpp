/*
 * Runs the life of the VST3 edit controller, from finding its XML descriptions to saving
 * preferences and MIDI configurations at close. Initialize builds in dependency order: GUI
 * framework, services, content, parameters, units and programs, presets, then listeners and
 * hardware; terminate takes this down while the objects being saved still exist. The host's
 * parameter queries don't touch the working state but read an immutable published list, which is
 * replaced as a whole. The GUI framework registry and the product folder list are shared by all
 * controllers in the process.
 */
#include "VST3/BaseController.h"
#include "Params/HostText.h"

#include "CException.h"
#include "CLog.h"
#include "Midi/HardwareControllerSetup.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "Params/XmlDocument.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedUIBuilder.h"
#include "LookAndFeel/GuiFramework.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <boost/filesystem.hpp>

#include "FixedString256.h"

#include <algorithm>

namespace Norvane::WrapperLib {

namespace {

// Instances that joined the interface framework; message thread only.
std::vector<void*>& GuiRegistry()
{
    // Built on first use and shared by the whole process. Whether it is empty decides when the GUI
    // framework starts and stops.
    static std::vector<void*> registry;
    return registry;
}

// The user's MIDI configurations file at initialize: true when what the
// controller writes at terminate may replace it (it read, it is missing or
// empty, or a copy of its unreadable bytes is kept beside it).
bool UserMidiFileMayBeReplaced(IMidiAssignmentTable& table, const std::string& path)
{
    // With no path there is no file whose contents could be lost.
    if (path.empty())
        return true;
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
        NV_LOG("midi", kLogError, "The MIDI configurations file ", path,
               " is a link out of the data folder: it is not read and not replaced at close");
        return false;
    }
    boost::system::error_code error;
    const auto status = boost::filesystem::status(path, error);
    if (!boost::filesystem::exists(status))
        return true;
    // The size is asked for only after the regular-file test, and error is read after the size
    // call has set it. A size that could not be read is thus not taken for an empty file.
    if (boost::filesystem::is_regular_file(status) && boost::filesystem::file_size(path, error) == 0 && !error)
        return true;
    // Reaching the lines below means that the file has content but could not be opened or parsed,
    // so its bytes must be kept before terminate may write over them.
    if (CanOpenForReading(path) && table.LoadMIDIConfigs(path))
        return true;
    std::string errorText;
    // An empty name means that no copy was made; the answer is then false and the file on disk
    // stays as the user left it.
    const std::string kept = KeepUnreadableFile(path, errorText);
    if (kept.empty()) {
        NV_LOG("midi", kLogError, "The MIDI configurations file ", path,
               " cannot be read and no copy of it can be kept (", errorText, "): it is not replaced at close");
        return false;
    }
    NV_LOG("midi", kLogError, "The MIDI configurations file ", path, " cannot be read: kept as ", kept,
           "; the configurations in use are written to ", path, " at close");
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
BaseController::BaseController()
    : IParametersModifier(0), mHostAttributeList(Steinberg::owned(new Steinberg::Vst::HostAttributeList()))
{
    NV_LOG_LOC("init", kLogDebug, "In : ", static_cast<const void*>(this));
    // Counted use of the log configuration, given back by ReleaseConfFile at the end of the
    // destructor.
    CLog::InitFromConfFile();
    std::string name = GetFileName(GetDyLibFullPath());
    // The XML files are named after the module without its "lib" prefix: "libSynth.so" becomes
    // "Synth.so" here, and SetXmlFileNames cuts it to "Synth".
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    SetXmlFileNames(name);
    HostCalls::AddOwnPeer(this);
}

BaseController::~BaseController()
{
    // The message thread is held before anything is taken apart, and the controller leaves the
    // host call bookkeeping before its members go.
    mMessageThread.HoldForDestruction();
    HostCalls::RemoveOwnPeer(this);
    HostCalls::Forget(this);
    NV_LOG_LOC("exit", kLogDebug, "In : ", static_cast<const void*>(this), " FirstCtorLastDtor::Id ",
               CLog::GetConfUseCount());
    NV_LOG_ASSERT("gui", mPlugView == 0, "the view should have been released in terminate");
    // The listener was given a pointer to this controller, so it is detached before the object
    // behind that pointer disappears.
    if (mMessageListener)
        mMessageListener->Detach();
    mColorUpdater.reset();
    ReleaseGui();
    WithdrawControllerLink();
    if (mMappingStillRead) {
        // A block may still read it: it lives on rather than being freed under it.
        NV_LOG("exit", kLogError, "the mapping manager is kept: a block still read it when it was withdrawn");
        (void)mMacroMapping.release();
    }
    // Parameters of the instrument slots go before the services they may call.
    for (auto& slot : mSlots) {
        slot.mParamActions.clear();
        slot.mSamplesManager.reset();
    }
    // Comes after the last log call of the destructor, since it gives up the configuration taken
    // in the constructor.
    CLog::ReleaseConfFile();
}

void BaseController::SetXmlFileNames(const std::string& pluginFileName)
{
    // Cuts at the last dot alone: "Synth.2.vst3" gives "Synth.2", and a name without a dot is used
    // whole.
    const size_t dot = pluginFileName.rfind('.');
    const std::string base = dot == std::string::npos ? pluginFileName : pluginFileName.substr(0, dot);
    Resources& resources = Resources::GetInstance();
    std::string folder;

    mParamXML.clear();
    bool fileStatus = resources.FindFile(base + ".xml", folder, true);
    if (fileStatus)
        mParamXML = folder + base + ".xml";
    NV_LOG_ASSERT("description", fileStatus, "content XML not found for ", base);

    mActionsXML.clear();
    // The folder is an output that gets reused, so it is emptied before each further search. File
    // names are appended to it directly, which means it has to come back with its trailing
    // separator.
    folder.clear();
    if (resources.FindFile(base + "_actions.xml", folder, false))
        mActionsXML = folder + base + "_actions.xml";
    else
        NV_LOG("description", kLogNotice, "There's no parameter actions XML.");

    mHardwareControllerXML.clear();
    if (!mParamXML.empty()) {
        // Hardware descriptions are looked for beside the content XML. The main file wins over the
        // common one, and with neither the name stays empty, which keeps StartHardwareOutput from
        // doing anything.
        const std::string contentFolder = GetParentFolder(mParamXML);
        const std::string main = contentFolder + "/controllers/controllers.prefmidi.xml";
        const std::string common = contentFolder + "/controllers/controllers-common.prefmidi.xml";
        if (CanOpenForReading(main))
            mHardwareControllerXML = main;
        else if (CanOpenForReading(common))
            mHardwareControllerXML = common;
    }

    mGUIXML.clear();
    folder.clear();
    fileStatus = resources.FindFile(base + "_gui.xml", folder, true);
    if (fileStatus)
        mGUIXML = folder + base + "_gui.xml";
    NV_LOG_ASSERT("description", fileStatus, "GUI XML not found for ", base);
}

std::string BaseController::GetHostName(Steinberg::FUnknown* context)
{
    if (!context)
        return std::string();
    Steinberg::Vst::IHostApplication* application = nullptr;
    if (context->queryInterface(Steinberg::Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) !=
            Steinberg::kResultOk ||
        !application)
        return std::string();
    // Zeroed so that the buffer holds an empty string before the host writes to it. If getName
    // fails, the result stays empty.
    Steinberg::Vst::String128 name = {};
    std::string result;
    if (application->getName(name) == Steinberg::kResultOk)
        result = Utf16ToUtf8(name, 128);
    // Balances the reference that a successful queryInterface added; it is released whether or not
    // the name could be read.
    application->release();
    return result;
}

bool BaseController::HostKeepsFirstTitles(const std::string& hostName)
{
    // An exact, case-sensitive match. The answer is stored in initialize and decides in
    // PublishParameters whether a parameter's own current name replaces its title.
    return hostName == "Ardour";
}

void BaseController::AcquireGuiFramework(void* instance)
{
    // The first controller in the process starts the framework and later ones just join. An entry
    // is added per call, so each successful call needs one matching release.
    auto& registry = GuiRegistry();
    if (registry.empty()) {
        NV_LOG("gui", kLogNotice, "JUCE INITIALIZE GUI");
        JuceNorvaneLib::StartGuiFramework();
    } else
        NV_LOG("gui", kLogError, "JUCE already initialized, ", registry.size(), " running.");
    registry.push_back(instance);
}

void BaseController::ReleaseGuiFramework(void* instance)
{
    auto& registry = GuiRegistry();
    const auto it = std::find(registry.begin(), registry.end(), instance);
    // Remembered before the erase, because an empty registry alone does not justify a stop: a
    // controller that never joined, or has already left, would otherwise shut down a framework
    // that it doesn't hold.
    const bool registered = it != registry.end();
    if (registered)
        registry.erase(it);
    if (registry.empty()) {
        NV_LOG("gui", kLogNotice, "JUCE SHUTDOWN GUI ", registry.size(), " instance");
        if (registered)
            JuceNorvaneLib::StopGuiFramework();
    } else
        NV_LOG("gui", kLogError, "JUCE shutdowned asked, still ", registry.size(), " running.");
}

int32_t BaseController::GetGuiFrameworkInstanceCount()
{
    return static_cast<int32_t>(GuiRegistry().size());
}

void BaseController::CreateServices()
{
    // The services are made once per controller. A later call, for instance from an initialize
    // that follows a failed one, keeps those already there.
    if (mServicesCreated)
        return;
    mServicesCreated = true;
    mMacroMapping = CreateMacroMapping();
    mMidiTable = CreateMidiAssignmentTable();
    mHardwareOutput = CreateHardwareOutput();
    mHardwareDisplay = CreateHardwareDisplay();
}

Steinberg::tresult PLUGIN_API BaseController::queryInterface(const Steinberg::TUID iid, void** obj)
{
    // The macro returns from this function when the id matches, with a reference added for the
    // caller; other ids go on to the base class.
    QUERY_INTERFACE(iid, obj, Steinberg::Vst::IMidiMapping::iid, Steinberg::Vst::IMidiMapping)
    return EditControllerEx1::queryInterface(iid, obj);
}

// ---------------------------------------------------------------------------
Steinberg::tresult PLUGIN_API BaseController::initialize(Steinberg::FUnknown* context)
{
    const MessageThreadGuard onMessageThread;
    HostCalls::MarkUiThread();
    NV_LOG_LOC("init", kLogDebug, "In : ", static_cast<const void*>(this));
    NV_LOG("description", kLogNotice, "VST3 64 bits");
    // A second initialize changes nothing: no registration, no listener.
    if (hostContext)
        return Steinberg::kResultFalse;

    bool joined = false;
    // Shared by the failure paths below. The joined flag keeps it from leaving the framework when
    // joining itself threw, and clearing hostContext lets a later initialize get past the check
    // above.
    auto undo = [&] {
        if (joined)
            ReleaseGuiFramework(this);
        hostContext = nullptr;
    };
    try {
        AcquireGuiFramework(this);
        joined = true;
        mMessageListener = std::make_unique<BaseControllerMessageListener>(this);
        if (EditControllerEx1::initialize(context) != Steinberg::kResultOk) {
            undo();
            return Steinberg::kResultFalse;
        }
        mRunLoopPump.Attach(context);
        // Settled before the first list is published, because the choice of titles in that list
        // depends on it.
        mHostKeepsFirstTitles = HostKeepsFirstTitles(GetHostName());
        CreateServices();

        std::vector<std::string> controllerNames;
        // The names stay empty without a hardware file or output; the loader is given the empty
        // list and the content still loads.
        if (!mHardwareControllerXML.empty() && mHardwareOutput)
            controllerNames = mHardwareOutput->ParseControllerNames(mHardwareControllerXML);

        {
            // The inner block destroys the loader as soon as loading is over. Only kLoadFailed
            // ends initialize here; other results carry on.
            ContentLoader loader(0, controllerNames);
            if (loader.Load(mParamXML, GetHostName()) == MultiThreadLoader::kLoadFailed) {
                undo();
                return Steinberg::kResultFalse;
            }
        }

        // The bundle folder (and with it the factory presets) is known before
        // the featured presets are looked for.
        const std::string contentFolder = GetParentFolder(mParamXML);
        NV_LOG("description", kLogNotice, "Set Resources Folder to : ", contentFolder);
        Resources::GetInstance().SetResourcesFolder(contentFolder);

        mSlots[0].mProductId = GetHostProductId();
        mSlots[0].mProductLabel = GetProductLabel(mSlots[0].mProductId);
        LoadFeaturedPresets();

        // Parameters have to exist before the units: the program list takes its names from the
        // program-change descriptor and then sets the unit of that host parameter.
        CreateAndAddAllParameters(0, 0);
        CreateUnitsAndProgramList();
        CheckSlotChoiceNames();

        const std::string resources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().PrepareUserFile(UserData::kTemporaryFolder);

        AddProductResourceFolders();

        mPresetManager = CreatePresetManager();
        InitPresetBrowser();
        // The watcher captures this controller, so terminate clears it before the preset manager
        // is dropped. The direct call that follows covers the names as they stand now, before the
        // watcher has had a reason to run.
        if (IPresetBrowserFrontEnd* browser = mPresetManager ? mPresetManager->GetPresetBrowserController() : nullptr)
            browser->SetProgramsWatcher([this] { UpdateProgramNames(); });
        UpdateProgramNames();
        CreateAndAddAllParamActions(0, std::string());

        if (mMidiTable) {
            // Shipped configurations are read first and the user's file after them. A missing
            // shipped file is passed over without failing initialize.
            const std::string shipped = resources.empty() ? std::string() : FactoryMidiConfigPath(resources);
            if (!shipped.empty() && CanOpenForReading(shipped))
                mMidiTable->LoadMIDIConfigs(shipped);
            // Kept until terminate, which writes the user's file only if this is true.
            mUserMidiFileReplaceable = UserMidiFileMayBeReplaced(*mMidiTable, UserMidiConfigPath());
        }

        if (mMacroMapping) {
            // The mapping receives a plain pointer to the preset manager, which therefore has to
            // be created first. Without a manager the pointer is null and page 0 is loaded.
            mMacroMapping->Init(mPresetManager.get());
            mMacroMapping->LoadMainMapping(mPresetManager ? mPresetManager->GetCurrentMappingPage() : 0);
        }

        ApplyInitialPreset();

        // This parameter is required: without it the whole initialize is undone, although
        // everything before it succeeded.
        if (!FindParameter(kParamIdMidiAssignmentChanged)) {
            NV_LOG("internal", kLogError,
                   "The parameter kParamIdMidiAssignmentChanged could not be retrieved. param file = ", mParamXML);
            undo();
            return Steinberg::kResultFalse;
        }
        // A record that stands for no assignment. Three int32 values of -1 fill bytes 0 to 11, the
        // floats 0 and 1 fill bytes 12 to 19, and the last four bytes stay zero from the
        // initializer.
        uint8_t record[24] = {};
        const int32_t none[3] = {-1, -1, -1};
        const float range[2] = {0.0f, 1.0f};
        std::memcpy(record, none, sizeof(none));
        std::memcpy(record + 12, range, sizeof(range));
        ParamValue empty;
        empty.SetData(record, sizeof(record));
        PostParameterChange(PostParamMessage::kSetParam, kOriginController,
                            static_cast<int32_t>(kParamIdMidiAssignmentChanged), empty);

        LoadPreferences();
        // Matched by the call with false in terminate, which walks the same ids.
        RegisterReservedListeners(true);
        if (BaseParameter* midiAssign = FindParameter(kParamIdMidiAssign))
            midiAssign->RegisterListener(this);

        StartHardwareOutput();

        if (mPresetManager)
            mPresetManager->ResetEngineLoading();
        // Comes after the units, titles and preset are in place, so that the list the host reads
        // from here on already describes the finished parameters.
        PublishParameters();
        mInitialised = true;
    } catch (const std::exception& e) {
        // Exceptions must not cross into the host, so both handlers log, roll back and turn them
        // into a failed result.
        NV_LOG_ASSERT("init", false, e.what());
        undo();
        return Steinberg::kResultFalse;
    } catch (...) {
        NV_LOG_ASSERT("internal", false, "unknown exception in initialize");
        undo();
        return Steinberg::kResultFalse;
    }
    NV_LOG_LOC("init", kLogDebug, "Out : ", static_cast<const void*>(this));
    return Steinberg::kResultOk;
}

void BaseController::StartHardwareOutput()
{
    // Without a hardware description or an output object nothing is started and the controller
    // parameter keeps its value.
    if (mHardwareControllerXML.empty() || !mHardwareOutput)
        return;
    // The system's MIDI outputs are looked up once per process, off this
    // path: the output starts once they are known.
    if (!mHardwareOutput->IsSystemKnown()) {
        mHardwareWatch.startTimer(HardwareWatch::kIntervalMs);
        return;
    }
    mHardwareWatch.stopTimer();
    std::string device = mHardwareOutput->Start(mHardwareControllerXML);
    int32_t controllerParam = -1;
    if (GetReservedInterfaceParamId(kRF_MidiController, controllerParam, 0)) {
        // Start gives the device it opened. If that is empty, the configured controller's name is
        // shown instead; a name that is not among the parameter's items changes nothing.
        if (device.empty())
            device = mHardwareOutput->GetConfiguredControllerName();
        SetFromItemName(static_cast<uint32_t>(controllerParam), device);
    }
}

bool BaseController::ItemNamePosition(uint32_t id, const std::string& name, float& position) const
{
    // Searches the item names exactly as written. When the name is missing, position is left
    // untouched and the result is false, so callers must test the result.
    const auto& items = mParamDescriptors.GetDescriptorFromId(id).mValueNames;
    const auto it = std::find(items.begin(), items.end(), name);
    if (it == items.end())
        return false;
    const size_t n = items.size();
    // Spreads the items evenly from 0 to 1: the third of four items is 2 / 3, about 0.667. A
    // single item gets 0, which avoids dividing by zero.
    position = n <= 1 ? 0.0f : static_cast<float>(it - items.begin()) / static_cast<float>(n - 1);
    return true;
}

void BaseController::SetFromItemName(uint32_t id, const std::string& name)
{
    float value = 0.0f;
    if (ItemNamePosition(id, name, value))
        PostParameterChange(PostParamMessage::kSetParam, kOriginController, static_cast<int32_t>(id),
                            ParamValue(value));
}

void BaseController::CreateUnitsAndProgramList()
{
    Steinberg::Vst::String128 name;
    Steinberg::UString(name, 128).fromAscii("Root");
    // The base class takes over the unit created here, and likewise the program list passed to
    // addProgramList below, so neither is deleted in this method.
    addUnit(new Steinberg::Vst::Unit(name, Steinberg::Vst::kRootUnitId, Steinberg::Vst::kNoParentUnitId, 0));
    Steinberg::UString(name, 128).fromAscii("ProgramList");
    auto* list = new Steinberg::Vst::ProgramList(name, 0, Steinberg::Vst::kRootUnitId);
    // One program per step of the program-change parameter, named as its
    // steps, so that a host choosing a program and one setting the parameter
    // select the same preset.
    int32_t programChange = -1;
    std::vector<std::string> programs;
    if (GetReservedVstParamId(kRV_ProgramChange, programChange, 0))
        programs = mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(programChange)).mValueNames;
    // Keeps the program list from being empty when there is no program-change parameter or it has
    // no named steps.
    if (programs.empty())
        programs.push_back("ProgramChange");
    std::vector<std::string> names;
    for (size_t i = 0; i < programs.size(); ++i) {
        // Without the parameter, the fallback text itself is the program name; otherwise the name
        // is built from the step's position.
        names.push_back(programChange == -1 ? programs[i] : ProgramName(static_cast<int32_t>(i), std::string()));
        CopyUtf8ToHostString(names.back(), name);
        list->addProgram(name);
    }
    addProgramList(list);
    // Shared and constant, so that published lists can hold the names without copying them. New
    // names need a new vector, never an edit of this one, because host threads may be reading it.
    mProgramNames = std::make_shared<const std::vector<std::string>>(std::move(names));
    if (programChange != -1) {
        // Puts the parameter in the unit that owns the program list, which is how a host connects
        // the two. The id doubles as the position in the vector, hence the range check.
        const auto& hostParameters = *mSlots[0].mVstParameters;
        if (static_cast<size_t>(programChange) < hostParameters.size())
            hostParameters[static_cast<size_t>(programChange)]->SetUnitId(Steinberg::Vst::kRootUnitId);
    }
}

void BaseController::RegisterReservedListeners(bool add)
{
    // Handles a run of consecutive ids: a first id of 40 with a run of 3 covers 40, 41 and 42. A
    // first id of -1 means that the parameter is not present in this product, and gaps within a
    // run are skipped.
    auto apply = [&](int32_t first, uint32_t run) {
        if (first == -1)
            return;
        for (uint32_t k = 0; k < run; ++k) {
            BaseParameter* parameter = FindParameter(static_cast<uint32_t>(first) + k);
            if (!parameter)
                continue;
            if (add)
                parameter->RegisterListener(this);
            else
                parameter->UnregisterListener(this);
        }
    };
    for (uint32_t e = 0; e < kReservedInternalCount; ++e)
        apply(mReservedInternalIds[0][e], GetReservedInternalRunLength(e));
    for (uint32_t e = 0; e < kReservedVstCount; ++e)
        apply(mReservedVstIds[0][e], 1);
    for (uint32_t e = 0; e < kReservedInterfaceCount; ++e)
        apply(mReservedInterfaceIds[0][e], GetReservedInterfaceRunLength(e));
}

void BaseController::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin)
{
    mParamListener.OnParameterChanged(id, value, origin);
}

// ---------------------------------------------------------------------------
Steinberg::tresult PLUGIN_API BaseController::terminate()
{
    const MessageThreadGuard onMessageThread;
    try {
        NV_LOG_LOC("exit", kLogDebug, "In : ", static_cast<const void*>(this));
        // Timers stop before the state they work on is cleared, so that no tick acts on a
        // half-closed controller.
        mStateSyncFallback.stopTimer();
        mHardwareWatch.stopTimer();
        mComponentStateWatch.stopTimer();
        mComponentState.reset();
        mHeldChangesWatch.stopTimer();
        mHeldHostValues.clear();
        // The reset comes before publishing, so that what other readers see is the absence of a
        // held program rather than the old one.
        mHeldProgram.reset();
        PublishHeldProgram();
        if (mHardwareDisplay) {
            mHardwareDisplay->Stop();
            mHardwareDisplay->SendText(std::string());
        }
        // Parameters stop reporting to this controller before the hardware output and the GUI are
        // taken down.
        RegisterReservedListeners(false);
        if (mHardwareOutput)
            mHardwareOutput->Stop();
        WithdrawControllerLink();
        if (mMacroMapping)
            mMacroMapping->ReloadAllSlots();

        // The host keeps the references it holds on the view; the view only loses its content.
        mColorUpdater.reset();
        // The view is told to let go of the controller before the pointer to it is dropped, since
        // the host may keep the view object alive after this call.
        if (JucedBaseView* view = GetJucedView())
            view->DetachFromController();
        mPlugView = nullptr;
        RemoveSlotGui(1);
        RemoveSlotGui(2);
        ReleaseGui();

        // The flag was decided in initialize, so a file that could be neither read nor copied is
        // not overwritten. An empty path from PrepareUserFile also skips the save.
        if (mMidiTable && mUserMidiFileReplaceable) {
            const std::string user = Resources::GetInstance().PrepareUserFile(UserData::kMidiConfigurations);
            if (!user.empty())
                mMidiTable->SaveMIDIConfigs(user);
        }
        // -1 saves the whole set of preference parameters. It runs before the base class is
        // terminated, while the parameter values can still be read.
        SavePreferences(-1);

        // Sample managers and parameter actions go before the preset manager, which is released a
        // few lines below.
        for (auto& slot : mSlots) {
            slot.mSamplesManager.reset();
            slot.mParamActions.clear();
        }
        // Clears the callback that captured this controller, so that the browser cannot call back
        // while its manager is being released.
        if (IPresetBrowserFrontEnd* browser = mPresetManager ? mPresetManager->GetPresetBrowserController() : nullptr)
            browser->SetProgramsWatcher(nullptr);
        mPresetManager.reset();
        mRunLoopPump.Detach();
        HostCalls::Forget(this);
        NV_LOG_LOC("exit", kLogDebug, "Out : ", static_cast<const void*>(this));
        // The base class gives up the host context, which is what allows a new initialize. Its
        // result is held while the framework is left, and then returned.
        const Steinberg::tresult result = EditControllerEx1::terminate();
        mInitialised = false;
        ReleaseGuiFramework(this);
        return result;
    } catch (const std::exception& e) {
        NV_LOG("internal", kLogError, "could not terminate with exception : ", e.what());
    } catch (...) {
        NV_LOG("internal", kLogError, "could not terminate");
    }
    return Steinberg::kResultFalse;
}

// ---------------------------------------------------------------------------
int64_t BaseController::PublishedParameters::Find(Steinberg::Vst::ParamID id) const
{
    // Ids are positions in the list: with three entries, id 2 gives 2 and id 3 gives -1. Callers
    // test for a negative result before indexing.
    return id < mEntries.size() ? static_cast<int64_t>(id) : -1;
}

void BaseController::PublishParameters()
{
    // Cleared before the list is built, so that a change flagged during the build is still seen
    // afterwards.
    mParametersChanged = false;
    auto list = std::make_unique<PublishedParameters>();
    // The list keeps its own handle on the parameter vector, because its entries hold plain
    // pointers to the parameters and may be read after the slot has moved on.
    list->mParameters = mSlots[0].mVstParameters;
    const auto& hostParameters = *list->mParameters;
    list->mEntries.reserve(hostParameters.size());
    for (size_t i = 0; i < hostParameters.size(); ++i) {
        const VstParam& parameter = *hostParameters[i];
        // Host ids of slot 0 are the positions.
        NV_LOG_ASSERT("internal", parameter.GetId() == i, NV_LOG_WATCH(parameter.GetId()), NV_LOG_WATCH(i));
        // The host shows the interface's name of the parameter (a macro's
        // current name once it has one, where the host reads titles again);
        // ids and internal names stay.
        const SharedParamInfo& shared = parameter.GetSharedInfo();
        // Falls back to the internal name when the description gives no title.
        const std::string* title = shared.mTitle.empty() ? &shared.mName : &shared.mTitle;
        if (parameter.HasOwnName() && !mHostKeepsFirstTitles) {
            // The name is copied so that later renames don't reach a list in use. Each copy has
            // its own allocation, so the pointers kept in the entries stay valid when mTitles
            // grows.
            list->mTitles.push_back(std::make_unique<const std::string>(parameter.GetName()));
            title = list->mTitles.back().get();
        }
        list->mEntries.push_back(
            {&parameter, title, parameter.GetHostDefault(), parameter.GetFlags(), parameter.GetUnitId()});
    }
    list->mProgramNames = mProgramNames;
    const uint32_t program = ProgramChangeParamId();
    if (program < hostParameters.size())
        list->mProgramParameter = static_cast<int64_t>(program);
    // Makes the finished list visible in a single step. It must not be changed after this, as host
    // threads can be reading it without a lock.
    mPublished.store(list.get());
    // Replaced lists are kept for readers still inside them and dropped at a publish that finds
    // none: with A, B and C stored and no reader, A and B go and C stays. The reader count must be
    // tested after the store, both in the default sequentially consistent order, or a list could
    // be freed under a reader.
    mPublishedLists.push_back(std::move(list));
    // A reader that entered after the store reads the new list.
    if (mPublishedReaders.load() == 0)
        mPublishedLists.erase(mPublishedLists.begin(), mPublishedLists.end() - 1);
}

// The queries below are the host's from any thread: no guard, no lock. On the
// host's UI thread outside every guard they also make the host calls that wait.
Steinberg::int32 PLUGIN_API BaseController::getParameterCount()
{
    HostCalls::Drain();
    return ReadPublished([](const PublishedParameters* list) {
        // Before the first publish there is no list, and the host is told there are no parameters.
        return list ? static_cast<Steinberg::int32>(list->mEntries.size()) : 0;
    });
}

Steinberg::tresult PLUGIN_API BaseController::getParameterInfo(Steinberg::int32 index,
                                                               Steinberg::Vst::ParameterInfo& info)
{
    HostCalls::Drain();
    return ReadPublished([&](const PublishedParameters* list) {
        // The negative test has to come before the cast, which would turn -1 into a huge unsigned
        // index.
        if (!list || index < 0 || static_cast<size_t>(index) >= list->mEntries.size())
            return Steinberg::kResultFalse;
        const PublishedParameters::Entry& entry = list->mEntries[static_cast<size_t>(index)];
        // Cleared first so that a field left unset by FillInfo does not carry over the host's old
        // contents.
        info = {};
        entry.mParameter->FillInfo(info, *entry.mTitle, entry.mDefault, entry.mFlags, entry.mUnitId);
        return Steinberg::kResultTrue;
    });
}

Steinberg::tresult PLUGIN_API BaseController::getParamStringByValue(Steinberg::Vst::ParamID id,
                                                                    Steinberg::Vst::ParamValue value,
                                                                    Steinberg::Vst::String128 text)
{
    return ReadPublished([&](const PublishedParameters* list) {
        const int64_t at = list ? list->Find(id) : -1;
        if (at < 0)
            return Steinberg::kResultFalse;
        const VstParam& parameter = *list->mEntries[static_cast<size_t>(at)].mParameter;
        // The program-change parameter's steps are the programs, named as the program list names them.
        if (at == list->mProgramParameter && list->mProgramNames && text) {
            // toPlain turns the normalized value into a step number, used here as the program's
            // position. A step beyond the known names falls through to the parameter's own text.
            const auto program = static_cast<size_t>(parameter.toPlain(value));
            if (program < list->mProgramNames->size()) {
                CopyUtf8ToHostString((*list->mProgramNames)[program], text);
                return Steinberg::kResultTrue;
            }
        }
        parameter.toString(value, text);
        return Steinberg::kResultTrue;
    });
}

Steinberg::tresult PLUGIN_API BaseController::getParamValueByString(Steinberg::Vst::ParamID id,
                                                                    Steinberg::Vst::TChar* text,
                                                                    Steinberg::Vst::ParamValue& value)
{
    return ReadPublished([&](const PublishedParameters* list) {
        const int64_t at = list ? list->Find(id) : -1;
        if (at < 0)
            return Steinberg::kResultFalse;
        return list->mEntries[static_cast<size_t>(at)].mParameter->fromString(text, value) ? Steinberg::kResultTrue
                                                                                  : Steinberg::kResultFalse;
    });
}

Steinberg::Vst::ParamValue PLUGIN_API BaseController::normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                             Steinberg::Vst::ParamValue value)
{
    return ReadPublished([&](const PublishedParameters* list) {
        const int64_t at = list ? list->Find(id) : -1;
        // An unknown id gives the value back unchanged, as this call has no way to report an
        // error; plainParamToNormalized does the same.
        return at < 0 ? value : list->mEntries[static_cast<size_t>(at)].mParameter->toPlain(value);
    });
}

Steinberg::Vst::ParamValue PLUGIN_API BaseController::plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                             Steinberg::Vst::ParamValue plain)
{
    return ReadPublished([&](const PublishedParameters* list) {
        const int64_t at = list ? list->Find(id) : -1;
        return at < 0 ? plain : list->mEntries[static_cast<size_t>(at)].mParameter->toNormalized(plain);
    });
}

// ---------------------------------------------------------------------------
bool BaseController::InitPresetBrowser()
{
    // An unreadable GUI XML gives false, which initialize does not treat as a failure. An unknown
    // instrument name throws instead, and that does make initialize fail.
    XMLReader reader(mGUIXML);
    if (!reader.mOk) {
        NV_LOG("init", kLogError, "GUI XML file not found for database initialization ", mGUIXML);
        return false;
    }
    std::string databasePath;
    if (mPresetManager) {
        // The path stays empty if either condition fails; the browser controller is still created,
        // with no database file.
        const std::string presets = mPresetManager->GetPresetsFolder();
        // Without a writable data folder (reported once) there is no database to keep.
        if (!presets.empty() && Resources::GetInstance().IsUserDataWritable())
            databasePath = (boost::filesystem::path(presets) / "db.db3").string();
    }
    const std::string hostName = GetProductName(GetHostProductId());
    std::vector<std::string> names;
    const XmlTools::NamedNode database = XmlTools::GetChildNode(reader.mRoot, "database");
    if (database.mNode) {
        const XmlTools::NamedNode instruments = XmlTools::GetChildNode(database.mNode, "instruments");
        if (instruments.mNode) {
            std::vector<std::string> parts;
            // The node's text is taken with its length, so it does not have to end in a zero.
            // Empty parts between commas are skipped in the loop.
            SplitString(std::string(instruments.mNode->value(), instruments.mNode->value_size()), parts, ",", true);
            for (const auto& name : parts) {
                if (name.empty())
                    continue;
                // A name is accepted if it is either a product's name or its label; 0 from both
                // lookups means that it is unknown.
                if (GetProductIdFromName(name) == 0 && GetProductIdFromLabel(name) == 0)
                    throw Norvane::CException("Error: Unknown instrument name '" + name + "' in gui xml. ", __FILE__,
                                              __LINE__);
                names.push_back(name);
            }
        } else if (!hostName.empty()) {
            // A database node without an instrument list falls back to the host product, which
            // must then be known by name.
            if (GetProductIdFromName(hostName) == 0)
                throw Norvane::CException("Error: Unknown default instrument name '" + hostName +
                                              "' for browser config. ",
                                          __FILE__, __LINE__);
            names.push_back(hostName);
        }
    } else if (!hostName.empty()) {
        names.push_back(hostName);
    } else {
        // With neither a database node nor a product name there is nothing to list, so no database
        // is opened either.
        databasePath.clear();
    }
    if (mPresetManager)
        mPresetManager->CreatePresetBrowserController(databasePath, names, GetHostProductId() == 1);
    return true;
}

float BaseController::UpgradeStoredGuiSize(uint32_t id, float stored)
{
    // The window sizes were once 70 %, 85 % and 100 %, stored as 0, 0.5 and 1.
    // With the larger sizes 0.5 lies between two of the new items: it was
    // written by the three-size list and means 85 %. 0 and 1 keep meaning
    // 70 % and 100 % (the first and the last item).
    BaseParameter* parameter = FindParameter(id);
    // Comparing floats exactly is sound here, as 0.5 has an exact binary form. Any other stored
    // value, or a missing parameter, is passed through as it is.
    if (stored != 0.5f || !parameter)
        return stored;
    // Looks 85% up by its text, so the result follows the item wherever it sits. If it were at
    // index 3 of 6, those two numbers would give the new value instead of 0.5. Without that item
    // the stored value is kept.
    const std::vector<std::string>& names = parameter->GetValueNames();
    const auto old = std::find(names.begin(), names.end(), "85%");
    if (names.size() < 2 || old == names.end())
        return stored;
    return IndexToNormalized(static_cast<int>(old - names.begin()), static_cast<int>(names.size()));
}

bool BaseController::LoadPreferences()
{
    // If nothing could be loaded, the parameters keep the values they have.
    if (!mPreferences.Load())
        return false;
    for (const auto& [name, value] : mPreferences.GetValues()) {
        // Preferences are stored by parameter name, so ids may change between sessions. A name
        // that the descriptors no longer know is skipped, and a found one is turned into the
        // global id of slot 0.
        int32_t local = -1;
        if (!mParamDescriptors.FindParamId(0, name, local))
            continue;
        const uint32_t id = InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local));
        PostParameterChange(PostParamMessage::kSetParam, kOriginController, static_cast<int32_t>(id),
                            ParamValue(name == "GUI Size" ? UpgradeStoredGuiSize(id, value) : value));
    }
    for (const auto& [name, bytes] : mPreferences.GetDatas()) {
        int32_t local = -1;
        if (!mParamDescriptors.FindParamId(0, name, local))
            continue;
        const uint32_t id = InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local));
        ParamValue value;
        // Data preferences are handed over as raw bytes with their length, without the size
        // upgrade applied to float values.
        value.SetData(bytes.data(), bytes.size());
        PostParameterChange(PostParamMessage::kSetParam, kOriginController, static_cast<int32_t>(id), value);
    }
    return true;
}

bool BaseController::SavePreferences(int32_t index)
{
    // The descriptor's default decides between a float and a data entry, not the current value. A
    // parameter that does not exist writes nothing.
    auto store = [&](uint32_t id, const ParamDescriptor& descriptor) {
        BaseParameter* parameter = FindParameter(id);
        if (!parameter)
            return;
        const ParamValue& value = parameter->GetValue();
        if (descriptor.mData.IsFloat()) {
            mPreferences.SetValue(descriptor.mName, value.GetFloat());
        } else if (descriptor.mData.IsData()) {
            const void* bytes = nullptr;
            int32_t size = 0;
            value.GetData(&bytes, &size);
            // A size of zero or less is stored as 0, since converting a negative one to unsigned
            // would give an enormous length.
            mPreferences.SetData(descriptor.mName, bytes, size > 0 ? static_cast<uint64_t>(size) : 0);
        } else {
            NV_LOG("internal", kLogError, "type is wrong");
            mPreferences.SetData(descriptor.mName, nullptr, 0);
        }
    };
    // -1 sweeps the parameters marked for the preference file. Any other index stores that one
    // parameter, whether marked or not.
    if (index == -1) {
        const uint64_t internalCount = mParamDescriptors.GetInternalParamCount(0);
        for (uint32_t i = 0; i < internalCount; ++i) {
            // Internal parameters share the id space with the host's, told apart by this bit:
            // position 5 becomes 5 with the bit set, while host ids are plain positions.
            const uint32_t id = i | kInternalParamBit;
            const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
            if (!descriptor.HasFlag(kFlagSavedInPrefFile))
                continue;
            BaseParameter* parameter = FindParameter(id);
            if (!parameter)
                continue;
            // A float that still equals its default is passed over when its descriptor asks for
            // that. Data values do not get this shortcut, nor do the host parameters below.
            if (descriptor.mData.IsFloat() && descriptor.HasFlag(kFlagOptimizeSave) &&
                parameter->GetValue() == descriptor.mData)
                continue;
            store(id, descriptor);
        }
        const uint64_t vstCount = mParamDescriptors.GetVstParamCount(0);
        for (uint32_t i = 0; i < vstCount; ++i) {
            const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(i);
            if (descriptor.HasFlag(kFlagSavedInPrefFile))
                store(i, descriptor);
        }
    } else {
        const auto id = static_cast<uint32_t>(index);
        store(id, mParamDescriptors.GetDescriptorFromId(id));
    }
    // The file is written on each call, also when just one parameter was stored.
    return mPreferences.Save();
}

// ---------------------------------------------------------------------------
bool BaseController::GetProductFolder(const std::string& resourcesFolder, std::string& outProductFolder)
{
    // For "/p/data/resources" the parent is named "data", so the product folder is "/p" and the
    // result is true. For "/p/resources" it is also "/p", but the result is false.
    const std::string parent = GetParentFolder(resourcesFolder);
    if (GetFileName(parent) == "data") {
        outProductFolder = GetParentFolder(parent);
        return true;
    }
    outProductFolder = parent;
    return false;
}

namespace {
std::vector<std::string>& ProductFolders()
{
    // One list for the process, replaced as a whole by AddProductResourceFolders and searched from
    // its front by FindProductFile.
    static std::vector<std::string> folders;
    return folders;
}
} // namespace

const std::vector<std::string>& BaseController::GetProductResourceFolders()
{
    return ProductFolders();
}

void BaseController::AddProductResourceFolders()
{
    // Product 1 alone searches the folders of the other products; for the rest the list stays as
    // it was.
    if (GetHostProductId() != 1)
        return;
    Resources& resources = Resources::GetInstance();
    const std::string kept = resources.GetResourcesFolder();
    NV_LOG("init", kLogNotice, "Polyvault Resources Folder : ", kept);
    std::string productFolder;
    const bool underData = GetProductFolder(kept, productFolder);
    NV_LOG("init", kLogNotice, "Polyvault Product Folder : ", productFolder);
    // Later additions are searched first, as a list that grows at its front.
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        NV_LOG("init", kLogNotice, "Polyvault : add new resources path : ", folder);
        // An earlier copy is removed before the folder goes to the front, so adding A, B and then
        // A again gives A, B without a duplicate.
        folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
        folders.insert(folders.begin(), folder);
    };
    // Starts at 2 because product 1 is the one running this. Since additions go to the front, the
    // highest product id ends up being searched first.
    for (int32_t id = 2; id < kProductCount; ++id) {
        const std::string label = GetProductLabel(id);
        if (!underData)
            add(GetParentFolder(productFolder) + "/" + label + "data/resources/");
        add(RemoveTrailingSeparators(kept) + "/" + label + "/resources/");
    }
    ProductFolders() = std::move(folders);
    resources.SetResourcesFolder(kept);
}

bool BaseController::FindProductFile(const std::string& name, std::string& outFolder)
{
    // The product's own resources win over those of the other products. outFolder is meaningful
    // only when the result is true.
    if (Resources::GetInstance().FindFile(name, outFolder, false))
        return true;
    for (const auto& folder : ProductFolders()) {
        // The error code overload keeps an unreadable folder from throwing: it counts as not found
        // and the search goes on. Name and folder are joined directly, which relies on the folders
        // being stored with a trailing slash.
        boost::system::error_code error;
        if (boost::filesystem::exists(folder + name, error)) {
            outFolder = folder;
            return true;
        }
    }
    return false;
}

void BaseController::LoadPrefMidiForSlot(uint32_t slot, const std::string& engineName)
{
    LoadMidiControllerLinks(slot, engineName);
}

} // namespace Norvane::WrapperLib
