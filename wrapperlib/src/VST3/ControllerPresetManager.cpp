/*
 * Carries a preset from request to applied values, with the engine preload in front of it. Preload
 * returns false as long as the engines are still loading and true once the preset may be applied;
 * Load then raises the loading parameters, lets the base class do the work, lowers them and brings
 * host and screens up to date. ApplyPendingPreset does the same for a restored state, from the
 * preset kept in mPendingPreset. mPreloading and mPresetLoading are the shared state that decides
 * whether a new request starts, waits or goes through. User messages take a path of their own,
 * queued until a view with a popup can show them.
 */
#include "VST3/ControllerPresetManager.h"
#include "PathTools.h"

#include "CLog.h"
#include "DeclarativeUI/LifeToken.h"
#include "GUI/JucedUIBuilder.h"
#include "Params/IParamManager.h"
#include "Preset/PresetFolders.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "VST3/BaseController.h"
#include "VST3/BrowserFrontEnd.h"
#include "dialogs/MessagePopup.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>
#include <optional>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::PresetBrowserController;
using JuceNorvaneLib::PresetData;
using JuceNorvaneLib::PresetDataId;

namespace {

constexpr const char* kEngine = "audio_engine";
// Caps both message lists, the kept history and the queue of texts not shown yet.
constexpr size_t kKeptUserMessages = 16;

// Tells whether a finished preload also serves another preset. For slot 0 the children must match
// in number and order: children with instruments 5 and 7 do not serve a preset that needs 7 and 5.
bool SameInstruments(const PresetData& a, const PresetData& b, int32_t slot)
{
    // A single slot needs one engine only, so the instruments of the other slots do not matter.
    if (slot != 0)
        return a.GetSlotInstrumentId(slot) == b.GetSlotInstrumentId(slot);
    if (a.mChildrenIds.size() != b.mChildrenIds.size())
        return false;
    for (size_t i = 0; i < a.mChildrenIds.size(); ++i)
        if (a.mChildrenIds[i].mInstrumentId != b.mChildrenIds[i].mInstrumentId)
            return false;
    return true;
}

} // namespace

// The message popup that showed a user message: once it is hidden the next
// waiting text follows, from the message loop rather than inside the
// popup's own closing.
class PresetManager::PopupWatch : private juce::ComponentListener {
  public:
    PopupWatch(PresetManager& owner, JuceNorvaneLib::MessagePopup& popup) : mOwner(owner), mPopup(&popup)
    {
        popup.addComponentListener(this);
    }
    ~PopupWatch() override
    {
        // The call queued by componentVisibilityChanged can still be waiting in the message loop
        // when this object goes, and it uses mOwner; expiring the token its guard is tied to comes
        // before anything else.
        mLife.Expire();
        // The safe pointer is null once the interface has deleted its popup, and then there is
        // nothing left to unregister from.
        if (mPopup)
            mPopup->removeComponentListener(this);
    }
    PopupWatch(const PopupWatch&) = delete;
    PopupWatch& operator=(const PopupWatch&) = delete;

    // Null after the popup was deleted, which makes ShowNextUserMessage set up a new watch for the
    // popup of a rebuilt interface.
    JuceNorvaneLib::MessagePopup* Get() const { return mPopup.getComponent(); }

  private:
    void componentVisibilityChanged(juce::Component& component) override
    {
        // Opening the popup also arrives here and is ignored; only the change to hidden asks for
        // the next text.
        if (!component.isVisible())
            juce::MessageManager::callAsync(mLife.Guard([this] { mOwner.ShowNextUserMessage(); }));
    }

    PresetManager& mOwner;
    juce::Component::SafePointer<JuceNorvaneLib::MessagePopup> mPopup;
    JuceNorvaneLib::LifeToken mLife;
};

PresetManager::PresetManager(IParametersModifier* parameters, BaseController* controller) : mController(controller)
{
    auto wrapper = std::make_unique<PresetParamWrapper>(*this, parameters);
    // Starts with no parameter selected; ApplyPendingPreset makes its own selection before it
    // applies values.
    wrapper->SelectNoParameters();
    SetPresetParamWrapper(std::move(wrapper));

    Resources& resources = Resources::GetInstance();
    const std::string switchFile = resources.GetUserDataPath(UserData::kSoundDesignMode);
    std::string folder;
    // Either file is enough, and only its presence counts, not its content. The mode is settled
    // here for the lifetime of the manager.
    mSoundDesignMode = (!switchFile.empty() && CanOpenForReading(switchFile)) ||
                       resources.FindFile("sounddesignmode.txt", folder, false);
    mPresetState.mPresetData.mId.mInstrumentId = GetHostProductId();

    if (mController) {
        try {
            SetPresetsRoot(JuceNorvaneLib::GetPresetsFolder());
        } catch (const std::exception& e) {
            // A missing folder does not stop construction: the manager goes on without a presets
            // root set here.
            NV_LOG("preset", kLogError, "no presets folder: ", e.what());
        }
    }
}

PresetManager::~PresetManager()
{
    // The watch calls back into this object and the front end refers to the base class's browser
    // controller, so both go while those still exist.
    mPopupWatch.reset();
    mFrontEnd.reset();
    // The base class holds plain pointers to the adapters. Members are destroyed before the base
    // class, so the adapters must be unregistered here, not left to the vector's own destruction.
    for (const auto& adapter : mPresetListeners)
        RemoveListener(adapter.get());
}

void PresetManager::AddPresetListener(IPresetListener* listener)
{
    if (!listener)
        return;
    // A listener added twice is registered once, so one removal is always enough.
    for (const auto& adapter : mPresetListeners)
        if (adapter->mListener == listener)
            return;
    // Each adapter has its own allocation, so the pointer given to AddListener stays valid when
    // the vector grows.
    mPresetListeners.push_back(std::make_unique<PresetListenerAdapter>(listener));
    AddListener(mPresetListeners.back().get());
}

void PresetManager::RemovePresetListener(IPresetListener* listener)
{
    for (auto it = mPresetListeners.begin(); it != mPresetListeners.end(); ++it)
        if ((*it)->mListener == listener) {
            // Unregister first: erase destroys the adapter the base class still points to.
            RemoveListener(it->get());
            mPresetListeners.erase(it);
            return;
        }
}

int32_t PresetManager::SlotZeroInternal(uint32_t entry) const
{
    // The -1 answered without a controller is the same value that SetFloatParam ignores, so
    // callers may pass the result on unchecked.
    return mController ? mController->GetReservedInternalParamId(entry, 0) : -1;
}

void PresetManager::SetFloatParam(int32_t id, float value, int32_t origin)
{
    if (!mController || id == -1)
        return;
    mController->PostParameterChange(PostParamMessage::kSetParam, origin, id, ParamValue(value));
}

// ---------------------------------------------------------------------------
bool PresetManager::Preload(const PresetData& preset, int32_t slot)
{
    // True means that the preset can be applied now, false that the caller has to ask again later.
    // The end of a preload is noticed only by such a repeated call, which reads the EngineLoading
    // parameter.
    if (!mController)
        return true;
    const int32_t engineLoading = SlotZeroInternal(kRI_EngineLoading);
    if (engineLoading == -1 || preset.mId.mInstrumentId != 1)
        return true;
    // StartPreload set EngineLoading to the number of requests; it has to be back at 0 before the
    // preload counts as done.
    if (mPreloading) {
        int32_t size = 0;
        const void* data = nullptr;
        mController->GetInternalValue(static_cast<uint32_t>(engineLoading), size, data);
        float pending = 1.0f;
        if (data && size == sizeof(float))
            std::memcpy(&pending, data, sizeof(pending));
        // A value that is absent or of another size counts as still loading, never as done.
        // Written as a negated equality, the test also keeps waiting on a NaN.
        if (!data || size != sizeof(float) || !(pending == 0.0f))
            return false;
        mPreloading = false;
        NV_LOG(kEngine, kLogDebug, "[Controller] Preload done.");
        // The engines just loaded belong to the pending preset, which may not be the one asked for
        // now. If the instruments agree, the preset can be applied at once; otherwise control
        // falls through to StartPreload and the answer is false again. Example: the preload was
        // for instruments 5 and 7 and the call now brings 5 and 9, so a second preload starts.
        if (SameInstruments(GetPendingPreset(), preset, slot))
            return true;
        NV_LOG(kEngine, kLogNotice, "[Controller] Another preload has been asked.");
    } else if (mPresetLoading) {
        // No preload is running but a load is, so starting one now would change the engines under
        // the preset being applied.
        NV_LOG(kEngine, kLogNotice, "[Controller] Preset loading in progress, waiting...");
        return false;
    }
    try {
        StartPreload(preset, slot);
    } catch (const std::exception& e) {
        // A slot that cannot take its product: nothing is waited for, the
        // values are applied to what is there.
        NV_LOG_LOC(kEngine, kLogError, "preload failed: ", e.what());
        // StartPreload raises both flags before it asks for an engine, so a failure half way
        // leaves them up. With nothing to wait for, both are lowered before true is returned.
        ResetEngineLoading();
        mPresetLoading = false;
        ShowUserMessage("The instruments of the preset " + preset.mId.mName + " could not be loaded.");
        return true;
    }
    return false;
}

void PresetManager::StartPreload(const PresetData& preset, int32_t slot)
{
    NV_LOG(kEngine, kLogNotice, "[Controller] Preload on preset ", preset.IdToString());
    // Load counts as well, so a preset that needs a preload adds two. The counter shows that
    // something started, not how many presets were loaded.
    ++mLoadsStarted;
    // The preset a restored state preloads is the one already waiting: it is not copied again.
    if (!mPendingPreset || mPendingPreset.get() != &preset)
        mPendingPreset = std::make_shared<const PresetData>(preset);
    // Both flags are up before the first engine request, so code that runs during SetSlotProduct
    // already sees a load in flight.
    mPresetLoading = true;
    mPreloading = true;
    const int32_t engineLoading = SlotZeroInternal(kRI_EngineLoading);
    // One slot means one request: the count 1 is posted first, then the product of that slot
    // alone.
    if (slot != 0) {
        NV_LOG(kEngine, kLogNotice, "[Controller] set param EngineLoading to ", 1, " on slot ", slot);
        SetFloatParam(engineLoading, 1.0f, kOriginController);
        mController->SetSlotProduct(static_cast<uint32_t>(slot), preset.GetSlotInstrumentId(slot));
        return;
    }
    // The count is the number of engine requests that follow: the processor
    // answers only once it has seen that many.
    const size_t requests = std::min<size_t>(2, preset.mChildrenIds.size());
    NV_LOG(kEngine, kLogNotice, "[Controller] set param EngineLoading to ", requests);
    SetFloatParam(engineLoading, static_cast<float>(requests), kOriginController);
    // Slot n takes child n - 1. A preset with three children announces 2 and fills slots 1 and 2;
    // one without children announces 0 and requests nothing.
    for (uint32_t n = 1; n <= requests; ++n)
        mController->SetSlotProduct(n, preset.mChildrenIds[n - 1].mInstrumentId);
}

void PresetManager::PreloadTimedOut(const PresetData& preset, int32_t slot)
{
    // The engines never answered: the controller must not stay in its
    // preloading state, which refuses host automation.
    ResetEngineLoading();
    IPresetManager::PreloadTimedOut(preset, slot);
}

void PresetManager::ShowUserMessage(const std::string& text)
{
    // The text goes into two lists: mUserMessages keeps the history, mUnshownMessages is the queue
    // that the popup empties. Each drops its oldest entry at the 17th, so with no view open for
    // long the earliest texts are never shown.
    mUserMessages.push_back(text);
    if (mUserMessages.size() > kKeptUserMessages)
        mUserMessages.erase(mUserMessages.begin());
    mUnshownMessages.push_back(text);
    if (mUnshownMessages.size() > kKeptUserMessages)
        mUnshownMessages.pop_front();
    IPresetManager::ShowUserMessage(text);
    ShowNextUserMessage();
}

void PresetManager::OnViewOpening()
{
    // The browser's rows are read while the interface is built.
    if (JuceNorvaneLib::PresetBrowserController* browser = FindPresetBrowserController())
        browser->ReadBrowseCacheAhead();
}

void PresetManager::OnViewOpened()
{
    ShowNextUserMessage();
}

void PresetManager::ShowNextUserMessage()
{
    // The queue is left untouched here; OnViewOpened calls again once there is a view.
    if (mUnshownMessages.empty() || !mController || !mController->GetPlugView())
        return;
    JucedUIBuilder* builder = mController->GetUIBuilder(0);
    auto* popup =
        builder ? dynamic_cast<JuceNorvaneLib::MessagePopup*>(builder->FindComponent("MessagePopup")) : nullptr;
    if (!popup) {
        NV_LOG("gui", kLogWarning, "No MessagePopup in the interface: ", mUnshownMessages.size(),
               " user message(s) not shown");
        return;
    }
    // Set up before the visibility test below, so that a popup already open with another text is
    // watched too and its closing brings this one.
    if (!mPopupWatch || mPopupWatch->Get() != popup)
        mPopupWatch = std::make_unique<PopupWatch>(*this, *popup);
    // Another text is on screen: this one follows once the popup closes.
    if (popup->isVisible())
        return;
    // Taken off the queue before the popup is touched, so a call that comes back in here finds the
    // next text and not the same one again.
    const std::string text = std::move(mUnshownMessages.front());
    mUnshownMessages.pop_front();
    popup->Reset();
    popup->SetMessage(text);
    popup->Open({});
}

void PresetManager::SetPresetLoading(bool loading, int32_t slot)
{
    // The flag follows even without a controller; only the parameters need one.
    mPresetLoading = loading;
    if (!mController)
        return;
    const float v = loading ? 1.0f : 0.0f;
    int32_t vstLoading = -1;
    if (mController->GetReservedVstParamId(kRV_PresetLoading, vstLoading, 0) && vstLoading != -1) {
        NV_LOG(kEngine, kLogNotice, "[Controller] set param VST_PresetLoading to ", loading ? 1 : 0);
        SetFloatParam(vstLoading, v, kOriginController);
    }
    const int32_t internal = SlotZeroInternal(kRI_PresetLoading);
    if (internal != -1) {
        NV_LOG(kEngine, kLogNotice, "[Controller] set param internal PresetLoading to ", loading ? 1 : 0);
        SetFloatParam(internal, v, kOriginController);
    }
    // Slot 0 stands for the whole preset and reaches both parts, while slot 2 leaves part 1 alone.
    // The two slot 0 parameters above change in either case.
    for (uint32_t n = 1; n <= 2; ++n) {
        if (slot != 0 && static_cast<uint32_t>(slot) != n)
            continue;
        const int32_t id = mController->GetReservedInternalParamId(kRI_PresetLoading, n);
        if (id == -1)
            continue;
        NV_LOG(kEngine, kLogNotice, "[Controller] set param internal PresetLoading to ", loading ? 1 : 0, " on slot ",
               n);
        SetFloatParam(id, v, kOriginController);
    }
    // Restart requests are flushed only when loading ends, after the parameters have been lowered.
    if (!loading)
        mController->FlushHostRestart();
}

void PresetManager::UpdateSlotMode(int32_t slot)
{
    if (!mController || slot < 0 || slot > 2)
        return;
    const int32_t id = mController->GetReservedInternalParamId(kRI_PresetMode, static_cast<uint32_t>(slot));
    if (id == -1)
        return;
    const PresetData& current = mPresetState.mPresetData;
    // The preset's own mode is the fallback for a slot that has no child entry. With two children,
    // slot 2 reads the second one; with one child it takes the preset's mode.
    int32_t mode = current.mId.mMode;
    if (slot != 0 && static_cast<size_t>(slot - 1) < current.mChildrenIds.size())
        mode = current.mChildrenIds[static_cast<size_t>(slot - 1)].mMode;
    // Only mode 1 gives 1; any other mode number is stored as 0.
    SetFloatParam(id, mode == 1 ? 1.0f : 0.0f, kOriginPreset);
}

void PresetManager::LoadPresetOnSlot(const PresetData& preset, int32_t slot)
{
    IPresetManager::LoadPresetOnSlot(preset, slot);
    const PresetDataId& current = mPresetState.mPresetData.mId;
    // Read after the base call, so the choice depends on the preset as it stands then. For
    // instrument id 1 with mode 0, a load on slot 0 updates the mode parameter of slot 1; with
    // mode 1 it updates that of slot 0. Loads on slots 1 and 2 update their own.
    UpdateSlotMode(current.mInstrumentId == 1 && slot == 0 && current.mMode == 0 ? 1 : slot);
}

bool PresetManager::Load(const PresetData& preset, int32_t slot)
{
    ++mLoadsStarted;
    // Lives until the function is left, by return or by exception, so it spans the restart
    // requests below and the flush in SetPresetLoading. It is optional because without a
    // controller there is no host to hold back.
    std::optional<BaseController::HostRestartHold> hold;
    if (mController) {
        hold.emplace(*mController);
        SetPresetLoading(true, slot);
    }
    bool result = false;
    try {
        result = IPresetManager::Load(preset, slot);
    } catch (...) {
        // The loading parameters must not stay raised after a failure, since Preload refuses to
        // start while mPresetLoading is set. The exception still reaches the caller.
        if (mController) {
            SetPresetLoading(false, slot);
            mController->OnPresetLoadEnded();
        }
        throw;
    }
    if (!mController)
        return result;
    TellHostMidiAssignmentsChanged();
    // The split belongs to the whole preset, so loading a single part leaves it as it is.
    if (slot == 0)
        mController->GetTwoPartParams().ResetSplitState();
    // Asks the host to read the parameter values again, needed only when the load succeeded; the
    // assignments above are announced in both cases.
    if (result)
        mController->RestartHost(Steinberg::Vst::kParamValuesChanged);
    SetPresetLoading(false, slot);
    if (result)
        mController->NotifySamplesPresetChanged();
    // A load that changes the instruments deselects the slot and removes the
    // screen of its old product; the slot page on screen edits its slot again
    // and shows the screen of what now runs there.
    for (uint32_t n = 1; n <= 2; ++n)
        if (mController->IsSlotViewShown(n))
            SetSelectedSlot(static_cast<int32_t>(n));
    mController->OnPresetLoadEnded();
    return result;
}

void PresetManager::TellHostMidiAssignmentsChanged()
{
    if (!mController || GetHostProductId() != 1)
        return;
    mController->CallHandler([](Steinberg::Vst::IComponentHandler& handler) {
        return handler.restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged);
    });
}

bool PresetManager::MayConvert(const char* refusal) const
{
    if (!mPresetLoader.HasPendingPreset())
        return true;
    NV_LOG("preset", kLogWarning, refusal);
    return false;
}

bool PresetManager::ConvertSingleOnSlot1ToMulti()
{
    if (!MayConvert("Cannot convert to multi during a preset load"))
        return false;
    IPresetManager::ConvertSingleOnSlot1ToMulti();
    // MayConvert has just made sure that nothing was pending, so this can only drop what the
    // conversion itself left with the loader.
    mPresetLoader.ResetPendingPreset();
    TellHostMidiAssignmentsChanged();
    return true;
}

bool PresetManager::ComeBackToSingle(int32_t slot)
{
    if (!MayConvert("Cannot come back to single during a preset load"))
        return false;
    IPresetManager::ComeBackToSingle(slot);
    // As in the conversion to multi, only something set during the conversion can be dropped here.
    mPresetLoader.ResetPendingPreset();
    TellHostMidiAssignmentsChanged();
    return true;
}

void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart)
{
    IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(copyFirstPart);
    // Also when the preset was multi already: the slot's mode parameter
    // follows the preset in every case.
    UpdateSlotMode(GetSelectedSlot());
}

void PresetManager::SetSelectedSlot(int32_t slot)
{
    IPresetManager::SetSelectedSlot(slot);
    // Slot 0 is the whole preset and has no slot screen to update.
    if (mController && (slot == 1 || slot == 2))
        mController->UpdateSlotGui(static_cast<uint32_t>(slot));
}

void PresetManager::OnEditedPartChanged(uint32_t part)
{
    if (!mController)
        return;
    TwoPartParams& parts = mController->GetTwoPartParams();
    // Both flags are written each time, so at most one part is on: part 2 gives off and on, part 0
    // gives off and off.
    parts.SetPartFlag(1, part == 1);
    parts.SetPartFlag(2, part == 2);
}

bool PresetManager::SaveCurrentPreset(const PresetData& preset, int32_t slot, bool flag)
{
    // A copy, because the fields cleared below must stay intact in the caller's preset.
    PresetData s = preset;
    if (mController && slot >= 0 && slot < 3) {
        // The build number is posted ahead of the base call that saves. A slot without this
        // parameter yields -1, which SetFloatParam skips.
        const int32_t build = mController->GetReservedInternalParamId(kRI_BuildNumber, static_cast<uint32_t>(slot));
        SetFloatParam(build, kBuildNumberValue, kOriginController);
    }
    s.mId.mProductIds.clear();
    s.mId.mExtraText.clear();
    for (PresetDataId& child : s.mChildrenIds) {
        child.mProductIds.clear();
        child.mExtraText.clear();
    }
    return IPresetManager::SaveCurrentPreset(s, slot, flag);
}

bool PresetManager::GetPreference(const std::string& name, float& value)
{
    if (!mController)
        return false;
    // A name that is not found leaves value as the caller set it and answers false, so a default
    // put there beforehand survives.
    for (const auto& [key, stored] : mController->GetPreferences().GetValues())
        if (key == name) {
            value = stored;
            return true;
        }
    return false;
}

void PresetManager::SetPreference(const std::string& name, float value)
{
    if (mController)
        mController->GetPreferences().SetValue(name, value);
}

std::string PresetManager::GetParameterName(const std::string& displayName) const
{
    if (!mController)
        return std::string();
    const InstrumentParamDescProxy& proxy = mController->mParamDescriptors;
    // The loop index doubles as the parameter id, so slot 0's parameters are expected under ids 0
    // to count - 1. The first descriptor with the display name wins; without a match the name is
    // empty.
    const uint64_t count = proxy.GetVstParamCount(0);
    for (uint32_t i = 0; i < count; ++i) {
        const ParamDescriptor& descriptor = proxy.GetDescriptorFromId(i);
        if (descriptor.mDisplayName == displayName)
            return descriptor.mName;
    }
    return std::string();
}

void PresetManager::CollectFilesToExport(PresetData&, std::vector<JuceNorvaneLib::FileToExport>&) {}

void PresetManager::InstallImportedFiles(PresetData&, std::vector<JuceNorvaneLib::FileToImport>&) {}

// ---------------------------------------------------------------------------
void PresetManager::NotifyChildSelected(uint32_t slot, int32_t child)
{
    IPresetManager::NotifyChildSelected(static_cast<int32_t>(slot), child);
}

void PresetManager::RemoveSlotFromCurrentPreset(uint32_t slot)
{
    PresetData& current = mPresetState.mPresetData;
    // A current preset without a name or without a pack is left unchanged. ApplyPendingPreset uses
    // the same test before it makes a state's preset the current one.
    if (!current.mId.mName.empty() && !current.mId.mPack.empty())
        current.RemoveSlot(static_cast<int32_t>(slot));
}

void PresetManager::ResetEngineLoading()
{
    // Cleared before the checks below, so the preload ends even when there is no controller or no
    // such parameter.
    mPreloading = false;
    const int32_t engineLoading = SlotZeroInternal(kRI_EngineLoading);
    if (!mController || engineLoading == -1)
        return;
    NV_LOG(kEngine, kLogNotice, "[Controller] reset param EngineLoading to 0");
    // Origin 3 changes the controller's copy only.
    const float zero = 0.0f;
    mController->PostParameterChange(PostParamMessage::kStoreOnly, 3, engineLoading, ParamValue(zero));
}

void PresetManager::ApplyPendingPreset(float value)
{
    PresetParamWrapper* wrapper = GetParamWrapper();
    if (!wrapper)
        return;
    wrapper->SelectStateParameters();
    // Lowers mApplyingState on every way out, including an exception from LoadPresetOnSlot. The
    // flag spans the rest of the method, whereas mApplying is up only while the values are
    // applied.
    struct StateScope {
        bool& mFlag;
        explicit StateScope(bool& flag) : mFlag(flag) { mFlag = true; }
        ~StateScope() { mFlag = false; }
    } applyingState(mApplyingState);
    SetPresetLoading(true, 0);
    mApplying = true;
    // Held here: a preset set while this one is applied does not take it away mid-way.
    const std::shared_ptr<const PresetData> applying = mPendingPreset;
    try {
        // With nothing pending, the empty preset is applied.
        wrapper->ApplyPresetData(applying ? *applying : JuceNorvaneLib::EmptyPresetData(), 0);
    } catch (const std::exception& e) {
        NV_LOG_LOC("preset", kLogError, "state not applied whole: ", e.what());
    }
    mApplying = false;
    // Asked for again rather than taken from the held pointer: a preset set during the apply is
    // the one considered from here on.
    const PresetData& pending = GetPendingPreset();
    // Only the value 1 together with a name and a pack makes the pending preset the current one.
    // Otherwise the parameter values are applied and the current preset keeps its identity.
    if (value == 1.0f && !pending.mId.mName.empty() && !pending.mId.mPack.empty()) {
        // The state's own mark does not belong to the preset.
        PresetData applied = pending;
        applied.mStringValues.erase(BaseController::kModifiedMarkName);
        applied.mStringValues.erase(BaseController::kSlotModifiedMarksName);
        LoadPresetOnSlot(applied, 0);
        // Fetched anew because LoadPresetOnSlot may have replaced the pending preset, which would
        // leave the earlier reference dangling. Its child lists then overwrite whatever the load
        // put into the current preset.
        const PresetData& waiting = GetPendingPreset();
        mPresetState.mPresetData.mChildrenIds = waiting.mChildrenIds;
        mPresetState.mPresetData.mGrandChildrenIds = waiting.mGrandChildrenIds;
    }
    SetPresetLoading(false, 0);
}

void PresetManager::CreatePresetBrowserController(const std::string& databasePath,
                                                  const std::vector<std::string>& instrumentNames, bool)
{
    // The front end was built on a reference to the browser controller, so it has to go before
    // that controller is replaced.
    mFrontEnd.reset();
    SetPresetBrowserController(nullptr);
    // A new browser starts on the whole preset.
    OnEditedPartChanged(0);
    // An empty path closes the old browser and opens no new one.
    if (databasePath.empty())
        return;
    try {
        if (mController)
            JuceNorvaneLib::PlaylistFile::InitPlaylistPaths(GetPresetsRoot());
        SetPresetBrowserController(IPresetManager::CreatePresetBrowserController(databasePath, instrumentNames));
        // Reached only when the browser controller was created; after an exception mFrontEnd stays
        // null and GetPresetBrowserController answers null.
        mFrontEnd = std::make_unique<BrowserFrontEnd>(*FindPresetBrowserController());
    } catch (const std::exception& e) {
        // Presets still load and save; the database is not kept up to date.
        NV_LOG("database", kLogError, "the preset database could not be opened: ", databasePath, " : ", e.what());
    }
}

} // namespace Norvane::WrapperLib
