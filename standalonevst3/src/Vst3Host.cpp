/*
 * Brings the standalone program up and down around one plug-in. commandLineRun fills mOptions and
 * calls run, which opens the settings, has startup load the library, create the plug-in and start
 * audio, then builds the window and registers the host on the plug-in. Window, device manager and
 * plug-in hold plain pointers to one another's data, so both quit and the destructor release them
 * in a fixed order, with the library unloaded only after the plug-in is deleted. Two timers run
 * beside this: one reports audio notes, the other ends the program.
 */
#include "Vst3Host.h"

#include "HostIOManager.h"
#include "HostWindow.h"
#include "StandaloneApplication.h"
#include "Vst3Plugin.h"
#include "Vst3PluginLoader.h"

#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "xml_tools.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Norvane::Standalone {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Serves the host context's run loop from the program's message loop, so the
// plug-in's deferred work runs on the message thread.
class HostRunLoopPump : public juce::Timer {
  public:
    // Ticks every 10 ms on the JUCE message thread. The loop is held by reference and must outlive
    // this object, which is why the pump is reset while the host's mRunLoop member still exists.
    explicit HostRunLoopPump(::Norvane::Vst3Host::RunLoop& loop) : mLoop(loop) { startTimer(10); }
    ~HostRunLoopPump() override { stopTimer(); }
    void timerCallback() override { mLoop.Serve(0); }

  private:
    ::Norvane::Vst3Host::RunLoop& mLoop;
};

} // namespace

Vst3Host::Vst3Host() = default;

// Reached through release, since the destructor is private. After a complete quit the pointers are
// already null and each step does nothing; after a failed start-up it frees whatever startup had
// created by then.
Vst3Host::~Vst3Host()
{
    stopTimer(kSuicideTimer);
    stopTimer(kAudioNotesTimer);
    // What quit did not reach (a host never quit, or one that stopped at the
    // "--valgrind-test" exit), in quit's order.
    mWindow.reset();
    mSettings.reset();
    mDeviceManager.reset();
    // The plug-in's code lives in the library, so its destructor, which still calls into
    // component, controller and view, has to finish before Unload.
    delete mPlugin;
    mPlugin = nullptr;
    if (mLibrary)
        mLibrary->Unload();
    mLibrary.reset();
    mRunLoopPump.reset();
}

namespace {

// The settings file at start, looked at without waiting on what is there:
// the file the settings of this session are read from and written to (a link
// there leads to it and stays a link), or none when nothing may replace what
// is at the path: a FIFO, a folder or a device, a link to nothing or out of
// the data folder, or a file that cannot be read and of which no copy can be
// kept. Only a regular file within the cap is handed on to be read.
juce::File SettingsFileToUse(const std::string& path)
{
    std::string target, errorText;
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
        NV_LOG_LOC("init", kLogError, "[STANDALONE] the settings file ", path,
                   " is a link out of the data folder: it is not read and the settings are not saved");
        return {};
    }
    // From here on target is the file a link finally leads to. Handing target, not path, to JUCE
    // makes a save replace that file and leaves the link in place.
    if (!ResolveWriteTarget(path, target, errorText)) {
        NV_LOG_LOC("init", kLogError, "[STANDALONE] ", errorText, ": the settings are not read and not saved");
        return {};
    }
    std::string bytes;
    const FileReadStatus status = ReadRegularFile(target, kMaxSettingsFileBytes, bytes, errorText);
    if (status == FileReadStatus::kMissing)
        return juce::File(target);
    if (status == FileReadStatus::kRead) {
        // A file of nothing but white space counts as settings with no entries, not as a damaged
        // file. This is what lets the empty file made by CreateEmptyWhereNothingIs pass without a
        // copy being kept.
        if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
            return juce::File(target);
        const std::unique_ptr<juce::XmlElement> xml =
            juce::parseXML(juce::String::fromUTF8(bytes.data(), int(bytes.size())));
        // PROPERTIES is the root tag JUCE writes in its XML format. Other well-formed XML, like
        // text that does not parse at all, falls through to KeepUnreadableFile, so it is not
        // overwritten without a copy.
        if (xml && xml->hasTagName("PROPERTIES"))
            return juce::File(target);
    }
    const std::string kept = KeepUnreadableFile(path, errorText);
    if (kept.empty()) {
        NV_LOG_LOC("init", kLogError, "[STANDALONE] the settings file ", path,
                   " cannot be read and no copy of it can be kept (", errorText, "): the settings are not saved");
        return {};
    }
    NV_LOG_LOC("init", kLogError, "[STANDALONE] the settings file ", path, " cannot be read: kept as ", kept,
               "; the settings of this session are written to ", path);
    // A copy is kept (a file past the cap was moved there, unread): what the
    // session sets replaces the file.
    return juce::File(target);
}

// Creates an empty file where nothing at all is (never through a link, never
// opening what is there).
void CreateEmptyWhereNothingIs(const std::string& path)
{
    // O_CREAT with O_EXCL makes the check and the creation one step: if anything has the name,
    // even a dangling link, open fails and nothing is touched. The failure is not reported,
    // because SettingsFileToUse accepts a missing file too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::string Vst3Host::SettingsFolder()
{
    // The resources folder is read-only once installed: the settings live in
    // the per-user data folder instead, under the same relative name
    // "tmp/standalone.pref".
    std::string folder = Resources::GetInstance().PrepareUserFile(UserData::kTemporaryFolder);
    // run puts its own "/" before the file name, so one trailing slash is dropped: "/data/tmp/"
    // becomes "/data/tmp" and then "/data/tmp/standalone.pref". An empty result means that there
    // is no writable folder.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

int Vst3Host::commandLineRun(const std::string& commandLine)
{
    const std::string fileName = std::string(kDisplayName) + ".vst3";
    NV_LOG_LOC("description", kLogNotice, "Standalone 32 bits");
    std::string folder;
    // The default path is set before ParseHostOptions receives mOptions. A file that is not found
    // is only logged here; the start goes on, and it is the Load in startup that decides whether
    // it fails.
    if (Resources::GetInstance().FindFile(fileName, folder, true))
        mOptions.mPluginPath = folder + fileName;
    else
        NV_LOG_LOC("init", kLogError, "Failed to find ", fileName);
    ParseHostOptions(commandLine, mOptions);
    // Whoever started the program from a terminal sees what it did not take.
    for (const std::string& token : mOptions.mIgnored)
        std::fprintf(stderr, "%s: unknown option ignored: %s (%s lists the options)\n", kDisplayName, token.c_str(),
                     kOptionHelp.c_str());
    return run();
}

int Vst3Host::run()
{
    NV_LOG_LOC("init", kLogInfo);
    const std::string folder = SettingsFolder();
    if (folder.empty())
        NV_LOG_LOC("init", kLogError, "[STANDALONE] no writable per-user data folder: the settings are not kept");
    mSettingsPath = (folder.empty() ? std::string("tmp") : folder) + "/" + kSettingsFileName;
    // A file that exists but cannot be opened counts as a first start as well, and
    // CreateEmptyWhereNothingIs then leaves it alone. This has to come before SettingsFileToUse,
    // which may already find the new empty file.
    if (!CanOpenForReading(mSettingsPath)) {
        NV_LOG_LOC("init", kLogError, "[STANDALONE]", "FIRST START - Cannot find Standalone pref file - ",
                   mSettingsPath);
        if (!folder.empty())
            CreateEmptyWhereNothingIs(mSettingsPath);
        mFirstStart = true;
    }
    juce::PropertiesFile::Options options;
    options.applicationName = {};
    options.filenameSuffix = {};
    options.folderName = {};
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    // Without a data folder, or when SettingsFileToUse refuses the path, file is an empty
    // juce::File. That turns on doNotSave in the next line, and the settings of this session then
    // live in memory only.
    const juce::File file = folder.empty() ? juce::File() : SettingsFileToUse(mSettingsPath);
    options.doNotSave = file == juce::File();
    // JUCE saves this long after a change, so several quick changes end in one write. What is
    // still pending is written when the PropertiesFile is destroyed.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    mSettings = std::make_unique<juce::PropertiesFile>(file, options);

    // A return of 0 guarantees that mPlugin and mDeviceManager are set, and the code below uses
    // both unchecked. On failure nothing is undone here: quit or the destructor releases what
    // exists.
    if (startup() != 0) {
        NV_LOG_LOC("init", kLogError, "HOST returning -1...");
        return -1;
    }

    // The look and feel is filled and made the default before HostWindow is constructed, so the
    // window's components find it from their first layout and paint.
    ReadLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel(&JuceNorvaneLib::ALookAndFeel::GetInstance());

    NV_LOG_LOC("init", kLogDebug, "HOST Create HostWindow");
    mWindow = std::make_unique<HostWindow>(kDisplayName, mSettings.get());
    NV_LOG_LOC("init", kLogDebug, "HOST setting HostIOManager");
    mWindow->SetDeviceManager(mDeviceManager.get());
    NV_LOG_LOC("init", kLogDebug, "HOST Setting Plugin Window");
    if (mPlugin->GetController()) {
        mPlugin->SetPluginWindow(mWindow.get());
    } else {
        NV_LOG_LOC("init", kLogError, "HOST the plug-in has no controller: no editor view is shown");
        NV_LOG_LOC("init", kLogError, "HOST the plug-in has no controller: no parameter dispatch runs");
        mWindow->setSize(480, 120);
        mWindow->setVisible(true);
    }

    if (mOptions.mValgrindTest || mOptions.mDeadLine >= 1) {
        NV_LOG_LOC("init", kLogDebug, "lauching suicide timer ", mOptions.mDeadLine, " sec");
        // The option is in seconds, the timer in milliseconds: 5 gives 5000. With
        // "--valgrind-test" and a dead line of 0 the product is 0, which is raised to 1 ms, so the
        // program ends almost as soon as the message loop runs.
        startTimer(kSuicideTimer, std::max(1, mOptions.mDeadLine * 1000));
    }
    RegisterOnPlugin();
    if (mFirstStart)
        mWindow->ShowSettings();
    return 0;
}

void Vst3Host::ReadLookAndFeel()
{
    const std::string fileName = std::string(kDisplayName) + "_gui.xml";
    std::string folder;
    if (!Resources::GetInstance().FindFile(fileName, folder, true))
        return;
    const std::string path = folder + fileName;
    NV_LOG_LOC("gui", kLogNotice, "[XML] Standalone : Parse file ", path);
    try {
        rapidxml::xml_document<char> document;
        // rapidxml parses in place and its nodes point into this string, so text has to stay alive
        // and unchanged until InitFromXML has returned.
        std::string text;
        bool parsed = false;
        try {
            parsed = ReadFileToString(path, document, text, false);
        } catch (const rapidxml::parse_error&) {
            parsed = false;
        }
        rapidxml::xml_node<char>* root = parsed ? document.first_node("rootnode") : nullptr;
        // A file that could not be read, one with a syntax error and one without the root node all
        // end here as a missing "rootnode". The outer handler logs the error and the start
        // continues without this file's look.
        if (!root)
            XmlTools::ThrowMissingNode(__FILE__, __LINE__, "rootnode", path);
        JuceNorvaneLib::DeclarativeUI::UIBuilderContext context;
        JuceNorvaneLib::ALookAndFeel::GetInstance().InitFromXML(root->first_node("lookandfeel"), context);
    } catch (...) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on parse file ", path);
    }
}

void Vst3Host::RegisterOnPlugin()
{
    using JuceNorvaneLib::IStandaloneHostListener;
    using JuceNorvaneLib::StandaloneHostNotifier;
    if (IEditController* controller = mPlugin->GetController()) {
        // The interfaces are looked up by C++ type, not through queryInterface, so a plug-in that
        // does not derive from them gives null. For the controller that is passed over silently,
        // for the view it is logged; neither stops the start.
        if (auto* notifier = dynamic_cast<StandaloneHostNotifier*>(controller))
            notifier->SetStandaloneHost(this);
        if (auto* listener = dynamic_cast<IStandaloneHostListener*>(controller))
            AddListener(listener);
    }
    if (IPlugView* view = mPlugin->GetView()) {
        if (auto* notifier = dynamic_cast<StandaloneHostNotifier*>(view))
            notifier->SetStandaloneHost(this);
        else
            NV_LOG_LOC("init", kLogError,
                       "The PluginView should inherit StandaloneHostNotifier so that the Host can register on it");
    } else {
        NV_LOG_LOC("init", kLogError, "HOST no editor view to register on");
    }
}

int Vst3Host::startup()
{
    NV_LOG_LOC("init", kLogDebug);
    // Made current and given its pump before the library is loaded, so the run loop is already
    // being served when plug-in code first runs. The null check keeps a repeated startup from
    // adding a second pump.
    if (mOffersRunLoop && !mRunLoopPump) {
        mRunLoop.MakeCurrent();
        mRunLoopPump = std::make_unique<HostRunLoopPump>(mRunLoop);
    }
    mLibrary = std::make_unique<::Norvane::Vst3Host::PluginModule>();
    std::string error;
    if (!mLibrary->Load(mOptions.mPluginPath, error)) {
        NV_LOG_LOC("process", kLogNotice, "Library not found - Path = ", mOptions.mPluginPath);
        NV_LOG_LOC("process", kLogError, "ERROR : ", error);
        return -1;
    }
    NV_LOG_LOC("process", kLogNotice, "Loaded.");
    NV_LOG_LOC("process", kLogNotice, "Factory Create Ptr found.");
    IPluginFactory* factory = mLibrary->GetFactory();
    const int32 count = factory->countClasses();
    // Ends at the first class that fits, because mPlugin is then set; later processor classes in
    // the factory are not looked at.
    for (int32 i = 0; i < count && !mPlugin; ++i) {
        PClassInfo info; // zeroed by its constructor
        if (factory->getClassInfo(i, &info) != kResultOk)
            continue;
        // The comparison covers the terminating zero, so the whole name has to match: "Component
        // Controller Class" is skipped, and so would be a longer name that merely starts with
        // "Audio Module Class". The size limit covers a category that fills its array.
        if (std::strncmp(info.category, kAudioModuleClass, PClassInfo::kCategorySize) != 0)
            continue;
        auto loader = std::make_unique<Vst3PluginLoader>(factory, info, static_cast<IHostApplication*>(this));
        // mLoader is only a view of the loader and is taken before the move: Vst3Plugin owns it,
        // and quit clears this pointer once the plug-in is deleted.
        mLoader = loader.get();
        mPlugin = new Vst3Plugin(std::move(loader));
    }
    if (!mPlugin) {
        // Nothing to host: treated like a library without a factory.
        NV_LOG_LOC("process", kLogError, "ERROR : ", "the factory of ", mOptions.mPluginPath,
                   " offers no class of category ", kAudioModuleClass);
        return -1;
    }

    mDeviceManager = std::make_unique<HostIOManager>(mSettings.get(), mPlugin, this);
    startTimer(kAudioNotesTimer, kAudioNotesPeriodMs);
    // From here on failures are logged and startup still returns 0, so the window opens even
    // without a working audio device and the user can pick another one in the settings.
    if (mPlugin->GetComponent() && mPlugin->GetController()) {
        if (mDeviceManager->StartDefault()) {
            NV_LOG_LOC("init", kLogDebug, "Connecting the audio processor to the audio device");
            if (mDeviceManager->ConnectPlugin())
                NV_LOG_LOC("init", kLogInfo, "Audio processor connected to the audio device");
            else
                NV_LOG_LOC("init", kLogError, "The audio processor could not be connected to the audio device");
        } else {
            // The first device the settings open connects the processor (RECONNECT).
            NV_LOG_LOC("init", kLogError, "No audio device could be opened");
        }
        NV_LOG_LOC("init", kLogInfo, "Initialising the controller");
        if (!mPlugin->InitController())
            NV_LOG_LOC("init", kLogError, "Error when initializing controller");
    } else {
        const char* missing = mPlugin->GetComponent() ? "controller" : "component";
        NV_LOG_LOC("init", kLogError, "HOST the plug-in has no ", missing, ": the audio device start is skipped");
        NV_LOG_LOC("init", kLogError, "HOST the plug-in has no ", missing,
                   ": the controller initialisation is skipped");
    }
    return 0;
}

void Vst3Host::quit()
{
    NV_LOG_LOC("exit", kLogNotice, "In : ");
    stopTimer(kSuicideTimer);
    stopTimer(kAudioNotesTimer);
    // One last report after the timer has stopped; otherwise what was counted since the last 500
    // ms tick would be lost.
    if (mDeviceManager)
        mDeviceManager->GetStreamer().ReportAudioNotes();
    // The window was given raw pointers to the settings and the device manager, so it goes before
    // both.
    mWindow.reset();
    // Destroying the PropertiesFile writes changes still waiting for their delay. It stands before
    // the "--valgrind-test" exit, so settings are kept on that path too, unlike the plug-in's
    // states.
    mSettings.reset();
    if (mOptions.mValgrindTest && !mStoppedAtExit) {
        // At once: nothing of the plug-in is torn down and no state is written.
        mStoppedAtExit = true;
        // std::_Exit runs no destructors or exit handlers and need not flush stdio, so the log and
        // the open streams are flushed by hand first.
        CLog::GetInstance().FlushBuffers();
        std::fflush(nullptr);
        if (mExitProcess)
            mExitProcess(0);
        else
            std::_Exit(0);
        return;
    }
    mDeviceManager.reset();
    delete mPlugin;
    mPlugin = nullptr;
    mLoader = nullptr;
    // Moving the pointer out leaves mLibrary null, so the destructor does not unload the library a
    // second time.
    if (auto library = std::move(mLibrary))
        library->Unload();
    mRunLoopPump.reset();
    NV_LOG_LOC("exit", kLogDebug, "Out : ");
    CLog::GetInstance().StopFlushTask();
    // JUCE must stop referring to the look and feel before the singleton behind it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    JuceNorvaneLib::ALookAndFeel::DestroyInstance();
    JuceNorvaneLib::NorvaneImageManager::DestroyInstance();
}

void Vst3Host::timerCallback(int timerID)
{
    if (timerID == kAudioNotesTimer) {
        if (mDeviceManager)
            mDeviceManager->GetStreamer().ReportAudioNotes();
        return;
    }
    // An id that is neither of the two known ones is stopped, so a stray timer fires once at most.
    if (timerID != kSuicideTimer) {
        stopTimer(timerID);
        return;
    }
    NV_LOG_LOC("exit", kLogDebug, "Suicide callback");
    stopTimer(kSuicideTimer);
    // A quit action set from outside comes first. Otherwise this program's own application has its
    // message loop ended directly, while any other JUCE application is asked and may handle the
    // request its own way.
    if (mQuitAction)
        mQuitAction();
    else if (dynamic_cast<StandaloneVST3Application*>(juce::JUCEApplicationBase::getInstance()))
        juce::JUCEApplicationBase::quit();
    else if (juce::JUCEApplicationBase* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    NV_LOG_LOC("exit", kLogDebug, "juce application instance quiting");
}

tresult PLUGIN_API Vst3Host::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IHostApplication::iid)) {
        addRef();
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    // The run loop is a separate object that answers for itself, so the pointer handed out is not
    // this host. After SetOffersRunLoop(false) the query falls through to kNoInterface.
    if (mOffersRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return mRunLoop.queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3Host::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API Vst3Host::release()
{
    // The count is copied because mRefCount is gone after delete. The creator's reference counts
    // as 1, so a single release by it, with no other holders, deletes the host.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API Vst3Host::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    UString(name, 128).fromAscii(kHostName);
    return kResultOk;
}

tresult PLUGIN_API Vst3Host::createInstance(TUID cid, TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // Class and interface id must name the same interface; a mixed pair gets kResultFalse and a
    // null pointer. The new object's first reference belongs to the caller, who releases it.
    if (FUnknownPrivate::iidEqual(cid, IMessage::iid) && FUnknownPrivate::iidEqual(iid, IMessage::iid)) {
        *obj = static_cast<IMessage*>(new HostMessage);
        return kResultTrue;
    }
    if (FUnknownPrivate::iidEqual(cid, IAttributeList::iid) && FUnknownPrivate::iidEqual(iid, IAttributeList::iid)) {
        *obj = static_cast<IAttributeList*>(new HostAttributeList);
        return kResultTrue;
    }
    return kResultFalse;
}

int Vst3Host::HandleRequest(int code, const char* data)
{
    if (code == kRequestOpenAudioSettings) {
        if (mWindow)
            mWindow->ShowSettings();
    } else if (code == kRequestEnableMidiInput && data) {
        // Start-up can fail before the device manager exists, and such a request is then dropped.
        // The result is 0 in that case too, as it is for unknown codes and a null name.
        if (mDeviceManager) {
            mDeviceManager->EnableMidiDevice(data, true, false);
            NV_LOG_LOC("init", kLogDebug, "HOST MIDI device ENABLE:  ", data);
        }
    }
    return 0;
}

} // namespace Norvane::Standalone
