/*
 * Wraps one loaded plug-in for the host: it activates the buses, restores and saves the states,
 * embeds the editor view in the program's window and turns MIDI controllers into parameter edits.
 * The constructor fetches component and controller from the loader, InitController connects them
 * and restores the states, SetPluginWindow attaches the view, and the destructor undoes all this
 * and writes the states. A parameter change travels two ways, through mHandler to the processor
 * side and through mGuiParamQueue to the controller. Exceptions thrown by the plug-in during
 * creation, initialisation, attaching and shut-down are caught and logged, so the host goes on.
 */
#include "Vst3Plugin.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace Norvane::Standalone {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Serves the view's run loop from the program's JUCE message loop.
class RunLoopPump : public juce::Timer {
  public:
    // Same 10 ms tick as the host's pump, but for the run loop that the view gets through its
    // frame. The loop is held by reference and has to outlive the pump.
    explicit RunLoopPump(::Norvane::Vst3Host::RunLoop& loop) : mLoop(loop) { startTimer(10); }
    ~RunLoopPump() override { stopTimer(); }
    void timerCallback() override { mLoop.Serve(0); }

  private:
    ::Norvane::Vst3Host::RunLoop& mLoop;
};

// The states the program keeps are those a host would: at most what a plug-in state may hold.
constexpr uint64_t kMaxStateFileBytes = 64ull << 20;

// On success the stream holds the whole file with its position back at 0, since writing leaves it
// at the end and the plug-in would then read nothing. An empty file gives an empty stream and
// still counts as read. The cap of 64 MiB, 67108864 bytes, keeps the size within the int32 that
// write takes.
bool ReadFileToStream(const std::string& path, MemoryStream& stream)
{
    std::string bytes, errorText;
    if (Resources::GetInstance().ReadOwnFile(path, kMaxStateFileBytes, bytes, errorText) != FileReadStatus::kRead) {
        NV_LOG_LOC("init", kLogError, "The state file is not read: ", errorText);
        return false;
    }
    int32 written = 0;
    if (!bytes.empty())
        stream.write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    int64 at = 0;
    stream.seek(0, IBStream::kIBSeekSet, &at);
    return true;
}

// A state file the plug-in refused is kept beside itself before the states of
// this session replace it at close; false (logged) when no copy can be made.
bool KeepRefusedState(const std::string& path, const char* why = "was refused")
{
    // The return value decides about saving: when it is false the callers clear mStatesReplaceable
    // or report the file as not replaceable, and SaveStates then leaves the files on disk alone.
    std::string errorText;
    const std::string kept = KeepUnreadableFile(path, errorText);
    if (kept.empty()) {
        NV_LOG_LOC("init", kLogError, "The state file ", path, " ", why, " and no copy of it can be kept (", errorText,
                   "): the states are not written at close");
        return false;
    }
    NV_LOG_LOC("init", kLogError, "The state file ", path, " ", why, ": kept as ", kept,
               "; the states of this session are written to ", path, " at close");
    return true;
}

// A state file at start that the states of this session may replace at
// close: nothing is there, or a regular file that reads, or one whose bytes
// are kept beside it (a file past the cap is moved there unread). A FIFO, a
// folder or a device, a link to nothing or out of the data folder, and a file
// that neither reads nor can be kept stay as they are (logged).
bool StateFileMayBeReplaced(const std::string& path)
{
    std::string target, errorText;
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
        NV_LOG_LOC("init", kLogError, "The state file ", path,
                   " is a link out of the data folder: the states are not written at close");
        return false;
    }
    if (!ResolveWriteTarget(path, target, errorText)) {
        NV_LOG_LOC("init", kLogError, errorText, ": the states are not written at close");
        return false;
    }
    std::string bytes;
    const FileReadStatus status = ReadRegularFile(target, kMaxStateFileBytes, bytes, errorText);
    // Missing and readable files pass at once. Any other status goes on to KeepRefusedState, so
    // the evaluation order matters: a copy is made only for a file that could not be read.
    return status == FileReadStatus::kMissing || status == FileReadStatus::kRead ||
           KeepRefusedState(path, "cannot be read");
}

// The stream position stands for the length, so this has to be called while the position is still
// where getState left it. After a seek to 0 it would return an empty string.
std::string StreamBytes(MemoryStream& stream)
{
    int64 end = 0;
    stream.tell(&end);
    return std::string(stream.getData(), static_cast<size_t>(end));
}

} // namespace

Vst3Plugin::Vst3Plugin(std::unique_ptr<Vst3PluginLoader> loader) : mLoader(std::move(loader))
{
    // The handler is created outside the try block, so mHandler is set whatever the plug-in does;
    // the other methods and the destructor use it without a null check.
    mHandler = new Vst3PluginHandler();
    // Nothing the plug-in throws leaves start-up: the record, and the host goes on.
    try {
        AttachComponents();
        // Skipped when AttachComponents throws. The object is then complete all the same, with
        // component and controller set or null depending on how far it got, which is why later
        // methods test both.
        mHandler->SetMaxParameters(mController ? mController->getParameterCount() : 0);
    } catch (const std::exception& e) {
        NV_LOG_LOC("init", kLogError, "HOST exception while creating the plug-in: ", e.what());
    } catch (...) {
        NV_LOG_LOC("init", kLogError, "HOST unknown exception while creating the plug-in");
    }
}

void Vst3Plugin::AttachComponents()
{
    if (!mLoader)
        return;
    // Both pointers are borrowed: this class does not release them, and they are used only until
    // the loader terminates the plug-in.
    mComponent = mLoader->getComponent();
    mController = mLoader->getController();
    if (mComponent) {
        // A bus the plug-in does not have is refused by it.
        mComponent->activateBus(kAudio, kInput, 0, true);
        mComponent->activateBus(kEvent, kInput, 0, true);
        mComponent->activateBus(kAudio, kOutput, 0, true);
    }
    if (mController) {
        void* obj = nullptr;
        // A successful query adds a reference, which the "terminate" step of the destructor gives
        // back before the loader shuts the controller down.
        if (mController->queryInterface(IMidiMapping::iid, &obj) == kResultOk && obj)
            mMidiMapping = static_cast<IMidiMapping*>(obj);
    }
}

Vst3Plugin::~Vst3Plugin()
{
    NV_LOG_LOC("exit", kLogDebug, "In : ");
    // Every step runs even when the plug-in threw in an earlier one: a failed
    // save must not leave the plug-in unterminated.
    ShutDownStep("disconnect", [this] {
        if (!mComponent || !mController)
            return;
        void* a = nullptr;
        void* b = nullptr;
        // The second query runs only when the first succeeded, so b may be null while a is set.
        // Each pointer is therefore tested and released on its own below.
        if (mComponent->queryInterface(IConnectionPoint::iid, &a) == kResultOk && a &&
            mController->queryInterface(IConnectionPoint::iid, &b) == kResultOk && b) {
            static_cast<IConnectionPoint*>(a)->disconnect(static_cast<IConnectionPoint*>(b));
            static_cast<IConnectionPoint*>(b)->disconnect(static_cast<IConnectionPoint*>(a));
        }
        if (a)
            static_cast<IConnectionPoint*>(a)->release();
        if (b)
            static_cast<IConnectionPoint*>(b)->release();
    });
    // Stays false when SaveStates throws, so an exception is also logged as a failed save.
    bool saved = false;
    ShutDownStep("save", [this, &saved] {
        const std::string folder = StateFolder();
        NV_LOG_LOC("exit", kLogNotice, "ControllerStateFile = ", folder + kControllerStateFile);
        NV_LOG_LOC("exit", kLogNotice, "ProcessorStateFile = ", folder + kProcessorStateFile);
        saved = SaveStates();
    });
    if (saved)
        NV_LOG_LOC("exit", kLogNotice, "save succeeded");
    else
        NV_LOG_LOC("exit", kLogError, "save failed");

    // Stopped before the view is taken down, so no timer tick can reach the view's handlers in the
    // middle of it.
    mRunLoopPump.reset();
    ShutDownStep("view", [this] {
        if (mView) {
            DetachView();
            mView->release();
            mView = nullptr;
        }
    });
    NV_LOG_LOC("exit", kLogDebug, "TERMINATE PLUGIN");
    // Comes after the view step, because the view was created by the controller and must be gone
    // before the controller is terminated.
    ShutDownStep("terminate", [this] {
        if (mMidiMapping) {
            mMidiMapping->release();
            mMidiMapping = nullptr;
        }
        if (mLoader)
            mLoader->Terminate();
    });
    mHandler->release();
    mLoader.reset();
    NV_LOG_LOC("exit", kLogDebug, "Out : ");
}

// Runs the step at once, so lambdas that capture locals by reference, such as saved, are fine
// here. An exception skips only the rest of its own step; the name in step tells the log which one
// it was.
void Vst3Plugin::ShutDownStep(const char* step, const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        NV_LOG_LOC("exit", kLogError, "shut-down, ", step, ": ", e.what());
    } catch (...) {
        NV_LOG_LOC("exit", kLogError, "shut-down, ", step, ": unknown exception");
    }
}

tresult PLUGIN_API Vst3Plugin::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // The program's run loop, for the view's timers and file descriptors.
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return mRunLoop.queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3Plugin::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API Vst3Plugin::release()
{
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

std::string Vst3Plugin::StateFolder()
{
    // Always the per-user data folder: never the resources folder (read-only
    // once installed) nor the system's temporary folder.
    const std::string folder = Resources::GetInstance().PrepareUserFile(UserData::kTemporaryFolder);
    if (folder.empty())
        return {};
    // Unlike Vst3Host::SettingsFolder this always ends in a slash, so callers append the file name
    // directly: "/data/tmp" becomes "/data/tmp/". Empty means that there is no writable folder,
    // and callers test for it before touching files.
    return folder.back() == '/' ? folder : folder + "/";
}

bool Vst3Plugin::InitController()
{
    try {
        return ConnectAndRestore();
    } catch (const std::exception& e) {
        NV_LOG_LOC("init", kLogError, "HOST exception while initialising the controller: ", e.what());
    } catch (...) {
        NV_LOG_LOC("init", kLogError, "HOST unknown exception while initialising the controller");
    }
    // Reached only after an exception. ConnectAndRestore may have been left before its own
    // SetController call, so the handler gets the controller here and later edits still have their
    // target.
    mHandler->SetController(mController);
    return false;
}

bool Vst3Plugin::ConnectAndRestore()
{
    if (!mController || !mComponent) {
        NV_LOG_LOC("init", kLogError, "HOST - no controller or component to initialise");
        return false;
    }
    // Tells only whether component and controller were connected to each other. The states are
    // restored either way, so InitController can return false for a plug-in that has its states
    // back.
    bool connected = false;
    if (mController->setComponentHandler(mHandler) == kResultOk) {
        void* a = nullptr;
        void* b = nullptr;
        if (mComponent->queryInterface(IConnectionPoint::iid, &a) == kResultOk && a &&
            mController->queryInterface(IConnectionPoint::iid, &b) == kResultOk && b) {
            static_cast<IConnectionPoint*>(a)->connect(static_cast<IConnectionPoint*>(b));
            static_cast<IConnectionPoint*>(b)->connect(static_cast<IConnectionPoint*>(a));
            connected = true;
        }
        if (a)
            static_cast<IConnectionPoint*>(a)->release();
        if (b)
            static_cast<IConnectionPoint*>(b)->release();
    }

    const std::string folder = StateFolder();
    const std::string controllerFile = folder + kControllerStateFile;
    const std::string processorFile = folder + kProcessorStateFile;
    // Done before the files are opened for the restore, because the check may move a file past the
    // cap aside; such a file then counts as not found below. If the processor file fails the
    // check, the controller file is no longer examined: one failure already rules out saving the
    // pair.
    if (!folder.empty() && (!StateFileMayBeReplaced(processorFile) || !StateFileMayBeReplaced(controllerFile)))
        mStatesReplaceable = false;
    const bool haveController = !folder.empty() && CanOpenForReading(controllerFile);
    const bool haveProcessor = !folder.empty() && CanOpenForReading(processorFile);
    if (!haveController)
        NV_LOG_LOC("exit", kLogError, "Failed to find ", controllerFile);
    if (!haveProcessor)
        NV_LOG_LOC("exit", kLogError, "Failed to find ", processorFile);
    // The two files are restored as a pair. If only one is there neither is loaded, so the plug-in
    // does not mix a saved half with a default half.
    if (haveController && haveProcessor) {
        MemoryStream streamP;
        if (ReadFileToStream(processorFile, streamP)) {
            const bool set = mComponent->setState(&streamP) == kResultOk;
            NV_LOG_ASSERT("init", set, "mProcessor->setState(&stream_p) == Steinberg::kResultOk");
            int64 at = 0;
            // setState has moved the position, and the controller has to read the same processor
            // state from its start. Without the rewind it would see an empty stream.
            streamP.seek(0, IBStream::kIBSeekSet, &at);
            const bool setComponent = mController->setComponentState(&streamP) == kResultOk;
            NV_LOG_ASSERT("init", setComponent, "Steinberg::kResultOk== mController->setComponentState(&stream_p)");
            // Only the component's own refusal leads to a copy being kept. A controller that does
            // not take setComponentState is logged, and the file stays replaceable.
            if (!set && !KeepRefusedState(processorFile))
                mStatesReplaceable = false;
        }
        MemoryStream streamC;
        if (ReadFileToStream(controllerFile, streamC)) {
            const bool set = mController->setState(&streamC) == kResultOk;
            NV_LOG_ASSERT("init", set, "Steinberg::kResultOk== mController->setState(&stream_c)");
            if (!set && !KeepRefusedState(controllerFile))
                mStatesReplaceable = false;
        }
    } else {
        NV_LOG_LOC("exit", kLogNotice, "No states files recorded");
    }
    // Comes after the restore, so the handler has no controller from this class while the states
    // are being set.
    mHandler->SetController(mController);
    return connected;
}

bool Vst3Plugin::SaveStates()
{
    // mStatesReplaceable is cleared when a state file could neither be used nor kept as a copy;
    // giving up here is what protects that file from being overwritten.
    if (!mComponent || !mController || !mStatesReplaceable)
        return false;
    const std::string folder = StateFolder();
    if (folder.empty())
        return false;
    MemoryStream streamP, streamC;
    // Both states are needed. If either call returns anything but kResultOk, nothing is written
    // and the files of the last session remain.
    if (mComponent->getState(&streamP) != kResultOk || mController->getState(&streamC) != kResultOk)
        return false;
    // Both new files are complete before either replaces its old one, so a
    // failure keeps the previous pair as it was.
    const std::string paths[2] = {folder + kProcessorStateFile, folder + kControllerStateFile};
    const std::string bytes[2] = {StreamBytes(streamP), StreamBytes(streamC)};
    // A link of the user's stays a link: the file it leads to is replaced.
    std::string targets[2];
    for (int i = 0; i < 2; ++i) {
        std::string error;
        if (!ResolveWriteTarget(paths[i], targets[i], error)) {
            NV_LOG_LOC("exit", kLogError, error);
            return false;
        }
    }
    std::string temps[2];
    for (int i = 0; i < 2; ++i) {
        // The temporary lies in the same folder as its target, so the rename below stays within
        // one file system and replaces the old file in one step.
        temps[i] = TemporaryPathBeside(targets[i]);
        std::string error;
        if (!WriteFileReplacing(temps[i], bytes[i], error)) {
            NV_LOG_LOC("exit", kLogError, "cannot write ", temps[i], ": ", error);
            boost::system::error_code ec;
            // Removes the temporaries written so far, including the partial one: a failure at i =
            // 1 removes both. No target has been touched yet.
            for (int j = 0; j <= i; ++j)
                boost::filesystem::remove(temps[j], ec);
            return false;
        }
    }
    bool ok = true;
    // A failed rename does not end the loop; the other file still gets its turn and the result
    // becomes false. The message is logged before remove, which reuses ec and would overwrite the
    // reason.
    for (int i = 0; i < 2; ++i) {
        boost::system::error_code ec;
        boost::filesystem::rename(temps[i], targets[i], ec);
        if (ec) {
            NV_LOG_LOC("exit", kLogError, "cannot replace ", targets[i], ": ", ec.message());
            boost::filesystem::remove(temps[i], ec);
            ok = false;
        }
    }
    return ok;
}

// Replaces the JUCE lookups for scale and title bar height. An empty function brings the JUCE
// lookup back, since both users test the function before calling it.
void Vst3Plugin::SetDisplayMetrics(std::function<double()> scale, std::function<int()> titleBarHeight)
{
    mDisplayScale = std::move(scale);
    mTitleBarHeight = std::move(titleBarHeight);
}

int Vst3Plugin::TitleBarHeight() const
{
    if (mTitleBarHeight)
        return mTitleBarHeight();
    if (!mWindow)
        return 0;
    // JUCE's own rule: 0 with the native title bar, else at most the height - 4.
    if (auto* document = dynamic_cast<juce::DocumentWindow*>(&mWindow->GetWindowComponent()))
        return document->getTitleBarHeight();
    return 0;
}

void Vst3Plugin::AdjustViewRect(ViewRect& rect) const
{
    rect.bottom = (rect.bottom - rect.top) + TitleBarHeight();
    double scale = 1.0;
    if (mDisplayScale)
        scale = mDisplayScale();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = display->scale;
    if (scale > 1.001) {
        rect.right = static_cast<int32>(rect.right * (1.0 / scale));
        rect.bottom = static_cast<int32>(rect.bottom * (1.0 / scale));
    }
}

void Vst3Plugin::DetachView()
{
    if (!mView || !mViewAttached)
        return;
    // Cleared before the call, so removed() is not called twice, even if it throws or leads back
    // here. A view whose attached() failed never had the flag set and is not told to go.
    mViewAttached = false;
    const bool removed = mView->removed() == kResultOk;
    NV_LOG_ASSERT("exit", removed, "Steinberg::kResultOk == mView->removed()");
}

void Vst3Plugin::ReleaseView()
{
    DetachView();
    if (mView) {
        // The view holds this object as its frame. Clearing that before the release matters when
        // something else keeps the view alive longer, since it could otherwise call back into a
        // deleted frame.
        mView->setFrame(nullptr);
        mView->release();
        mView = nullptr;
    }
    mWindow = nullptr;
}

void Vst3Plugin::SetPluginWindow(IPluginWindow* window)
{
    NV_LOG_LOC("init", kLogDebug, "In : ");
    // Passing null only forgets the window, after which resizeView does nothing; the view itself
    // is let go by ReleaseView.
    mWindow = window;
    if (!window)
        return;
    juce::Component& component = window->GetWindowComponent();
    // What the editor throws leaves the window without it, as when there is no view.
    try {
        AttachView(component);
    } catch (const std::exception& e) {
        NV_LOG_LOC("init", kLogError, "HOST exception while attaching the view: ", e.what());
        DropFailedView();
    } catch (...) {
        NV_LOG_LOC("init", kLogError, "HOST unknown exception while attaching the view");
        DropFailedView();
    }
    NV_LOG_LOC("init", kLogDebug, "In : ", " set view visible");
    // Runs whether or not a view was attached, so a plug-in without an editor, or with one that
    // failed, still gets a visible window.
    component.setVisible(true);
    window->SetPlugin(this);
}

void Vst3Plugin::AttachView(juce::Component& component)
{
    if (mController)
        mView = mController->createView(kViewName);
    if (!mView)
        return;
    void* handle = nullptr;
    // A component that is not on the desktop has no peer, and handle then stays null.
    if (auto* peer = component.getPeer())
        handle = peer->getNativeHandle();
    ViewRect rect{};
    mView->getSize(&rect);
    AdjustViewRect(rect);
    component.setSize(rect.right - rect.left, rect.bottom - rect.top);
    NV_LOG_LOC("init", kLogDebug, "In : ", " Attach View");
    // The view may register timers and file descriptors during attached(), so its run loop is
    // pumped and made current before that call. A pump left from an earlier view is reused.
    if (!mRunLoopPump)
        mRunLoopPump = std::make_unique<RunLoopPump>(mRunLoop);
    mRunLoop.MakeCurrent();
    // The X11 id of the window, which the view embeds itself into.
    mViewAttached = mView->attached(handle, kPlatformTypeX11EmbedWindowID) == kResultOk;
    mView->setFrame(this);
    // Asked again because the view may settle on another size once it is attached. The rect is
    // cleared first: it holds window units by now, and a getSize that writes nothing would
    // otherwise have them adjusted a second time.
    rect = ViewRect{};
    mView->getSize(&rect);
    AdjustViewRect(rect);
    component.setSize(rect.right - rect.left, rect.bottom - rect.top);
}

void Vst3Plugin::DropFailedView()
{
    // The members are cleared before the plug-in is called, so even if letting go throws, the
    // destructor finds no view and does not touch it again. When attached() itself threw, the flag
    // is still false and removed() is left out; when a later call threw, removed() comes first.
    IPlugView* view = mView;
    mView = nullptr;
    const bool attached = mViewAttached;
    mViewAttached = false;
    if (!view)
        return;
    try {
        if (attached)
            view->removed();
        view->release();
    } catch (...) {
        NV_LOG_LOC("init", kLogError, "HOST the failed view could not be let go");
    }
}

tresult PLUGIN_API Vst3Plugin::resizeView(IPlugView*, ViewRect* newSize)
{
    // The window's own resize may come back here.
    if (mResizing || !newSize || !mWindow)
        return kResultOk;
    // Works on a copy because two sizes are needed: the window gets the adjusted one, while onSize
    // below gets the plug-in's own numbers back unchanged.
    ViewRect adjusted = *newSize;
    AdjustViewRect(adjusted);
    mResizing = true;
    juce::Component& component = mWindow->GetWindowComponent();
    component.setBounds(component.getX(), component.getY(), adjusted.right - adjusted.left,
                        adjusted.bottom - adjusted.top);
    if (mView)
        mView->onSize(newSize);
    mResizing = false;
    return kResultOk;
}

// Every call swaps the handler's edit buffers before returning the front one, so calling it has an
// effect beyond reading. The buffer still belongs to the handler, and the caller must not release
// it.
IParameterChanges* Vst3Plugin::GetInputParameterChanges()
{
    mHandler->SwapEditionBuffers();
    return &mHandler->GetFrontBuffer();
}

void Vst3Plugin::MidiCCToParameter(int channel, int controller, double value)
{
    if (!mMidiMapping) {
        NV_LOG("midi", kLogError, "could not resolve Steinberg::Vst::IMidiMapping interface on VST3 Controller");
        return;
    }
    // The mapping is asked for event bus 0. A controller number that the plug-in assigns to no
    // parameter ends here without a log entry, as this is an ordinary case.
    ParamID id = kNoParamId;
    if (mMidiMapping->getMidiControllerAssignment(0, static_cast<int16>(channel), static_cast<CtrlNumber>(controller),
                                                  id) != kResultTrue)
        return;
    CLog& log = CLog::GetInstance();
    // The level is tested first, so the text is formatted only when it will be logged.
    if (log.IsLogged("midi", kLogDebug)) {
        char text[96];
        std::snprintf(text, sizeof(text), "send midi cc %u, chan %u : val%f --> id%X",
                      static_cast<unsigned>(controller), static_cast<unsigned>(channel), value, id);
        log.LogAccepted("midi", kLogDebug, text);
    }
    if (value < 0.0 || value > 1.0)
        NV_LOG("midi", kLogError, "out of range value");
    // The component handler expects this order of begin, perform and end for one edit. Each MIDI
    // value is a complete gesture of its own.
    mHandler->beginEdit(id);
    mHandler->performEdit(id, value);
    mHandler->endEdit(id);
    // The controller is not called from here: the value waits in the queue until
    // DispatchParamsToController passes it on, so the editor follows the MIDI input.
    mGuiParamQueue.Push({id, value});
}

void Vst3Plugin::DispatchParamsToController()
{
    if (!mController)
        return;
    GuiParamQueue::Entry entry;
    // Takes at most kMaxDispatchPerCall entries, so a flood of MIDI values cannot hold up the
    // caller; the rest waits for the next call. The limit is tested before Pop, because the other
    // order would take one more entry out of the queue and lose it.
    for (int i = 0; i < kMaxDispatchPerCall && mGuiParamQueue.Pop(entry); ++i)
        mController->setParamNormalized(entry.mId, entry.mValue);
}

} // namespace Norvane::Standalone
