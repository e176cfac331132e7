/*
 * Drives the preset toolbar: it steps through the browser's results, loads presets through the
 * manager's loader and reports the edited preset to other components by named signals. A step
 * moves the browser's selection first, then StartReload either loads at once or lets the timer
 * load the last selection, and LoadPreset hands the path to the loader. The manager's listener
 * calls then refresh names, arrows and selection. Receivers of a signal may destroy the toolbar,
 * so a LifeWatch is tested between emissions. Only the main toolbar looks up the buttons, browser
 * and popups; on slot toolbars those pointers stay null, and shared methods test them.
 */
#include "PresetBrowser/BrowserToolbarPreset.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ToolbarTypeButton.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/ButtonControlled.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <ctime>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCategory = "preset";
// Compared with the host product id once the children are loaded; a match turns the preset button
// into a passive, transparent one.
constexpr int32_t kHostInstrument = 1;
// Next or previous with nothing to step to.
constexpr float kDimmedStepAlpha = 0.35f;

// Emits a (text, int) signal of another component by its name.
void EmitTextIntSignal(SmartComponent& source, const std::string& name, const std::string& text, int value)
{
    // The lookup happens at run time and fails silently: an unknown name returns here, and a
    // signal of another signature makes the pointer form of any_cast give null below. A misspelt
    // name therefore shows up only as a receiver that never reacts.
    TypedEntry entry;
    if (!source.GetSignal(name, entry))
        return;
    if (auto** signal = boost::any_cast<Signal<void(const std::string&, int)>*>(&entry.mContent))
        (**signal)(text, value);
}

void EmitIntSignal(SmartComponent& source, const std::string& name, int value)
{
    // Same lookup as in EmitTextIntSignal, for signals that carry a single int; the signature has
    // to match exactly for anything to be sent.
    TypedEntry entry;
    if (!source.GetSignal(name, entry))
        return;
    if (auto** signal = boost::any_cast<Signal<void(int)>*>(&entry.mContent))
        (**signal)(value);
}

std::string VariationName(int32_t instrumentId, int32_t variation)
{
    // An entry with two names answers for variations 0 and 1; -1, 2 or an instrument without an
    // entry falls through to the id written as text, so the result is never empty.
    const VariationEntry* entry = FindVariationEntry(instrumentId);
    if (entry && variation >= 0 && static_cast<size_t>(variation) < entry->mNames.size())
        return entry->mNames[static_cast<size_t>(variation)];
    return std::to_string(instrumentId);
}

} // namespace

// ---------------------------------------------------------------------------
SToolbarAttributes BrowserToolbarPreset::ReadAttributes(XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    SToolbarAttributes attributes;
    attributes.mExtension = read.Resolved("extension");
    attributes.mInlineDelete = read.Bool("inline-delete", false);
    // A missing attribute keeps the default of mShowPlaylistIO. A present one must be 0 or 1 after
    // trimming, so " 1 " is accepted while "true" stops the building of the interface with an
    // exception.
    if (read.Has("show-playlist-io")) {
        const std::string value = boost::algorithm::trim_copy(read.Resolved("show-playlist-io"));
        if (value != "0" && value != "1")
            NV_THROW("Attribute (show-playlist-io) of " + read.ElementName() + " must be 0 or 1, not " + value);
        attributes.mShowPlaylistIO = value == "1";
    }
    return attributes;
}

SmartComponent* BrowserToolbarPreset::Create(XmlNode* node, const std::string& name, UIBuilder& builder, bool simple)
{
    // Both toolbar classes keep the manager by reference, so a missing one has to be refused
    // before construction. The new object is stored nowhere here; it belongs to whoever called
    // Create.
    IPresetManager* manager = builder.GetPresetManager();
    if (!manager)
        NV_THROW("browser toolbar " + name + " needs the preset manager");
    const SToolbarAttributes attributes = ReadAttributes(node, builder);
    if (simple)
        return new SimpleBrowserToolbarPreset(name, *manager, builder.GetSlotIndex(), builder, attributes);
    return new BrowserToolbarPreset(name, *manager, builder.GetSlotIndex(), builder, attributes);
}

BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, IPresetManager& presetManager, int32_t builderSlot,
                                           UIBuilder& builder, const SToolbarAttributes& attributes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mBuilderSlot(builderSlot), mBuilder(builder), mAttributes(attributes), mPresetPopupMenu(presetManager, 2, true),
      mSettingsMenu(std::make_unique<ToolbarSettingsMenu>(*this))
{
    // Signals and slots exist before the manager learns of this listener, so a notification can't
    // meet a toolbar whose signals are still unregistered.
    RegisterSignalsAndSlots();
    mPresetManager.AddListener(this);
}

BrowserToolbarPreset::~BrowserToolbarPreset()
{
    // The timer, the manager and the buttons can all call back into this object, so each tie is
    // cut here before the members are destroyed. Callbacks left in the message popup are covered
    // by their LifeWatch instead.
    EndLife();
    stopTimer();
    mPresetManager.RemoveListener(this);
    DetachButtons();
}

void BrowserToolbarPreset::RegisterSignalsAndSlots()
{
    // The names are the contract with other components, which connect by string. "GetNext",
    // "GetPrevious" and "ResultListChanged" are also connected in this file: a name changed in one
    // place only makes Connect fail, which throws for the arrows and is merely logged for the
    // results.
    RegisterSignal<void()>("LoadPreset", &mLoadPreset);
    RegisterSignal<void()>("LoadPresetMulti", &mLoadPresetMulti);
    RegisterSignal<void(const std::string&)>("ChangeCurrentPresetName", &mChangeCurrentPresetName);
    RegisterSignal<void(const std::string&)>("ChangeCurrentPresetMultiName", &mChangeCurrentPresetMultiName);
    RegisterSignal<void(const std::string&)>("ChangeCurrentInstrumentName", &mChangeCurrentInstrumentName);
    RegisterSignal<void(const std::string&, int)>("SlotX_PresetNameChanged", &mSlotPresetNameChanged);
    RegisterSignal<void(const std::string&, int)>("SlotX_InstrumentNameChanged", &mSlotInstrumentNameChanged);
    RegisterSignal<void(int, int)>("SlotX_VariationChanged", &mSlotVariationChanged);
    RegisterSignal<void(const std::string&, int)>("SlotX_VariationNameChanged", &mSlotVariationNameChanged);
    // Start and stop signals work in pairs: LoadPreset emits a start signal once the loader
    // accepts, and OnCurrentPresetChanged emits the stop signal of the same kind, chosen by
    // mLoadingMulti.
    RegisterSignal<void()>("StartLoadPreset", &mStartLoadPreset);
    RegisterSignal<void()>("StartLoadPresetMulti", &mStartLoadPresetMulti);
    RegisterSignal<void()>("StopLoadPreset", &mStopLoadPreset);
    RegisterSignal<void()>("StopLoadPresetMulti", &mStopLoadPresetMulti);
    RegisterSignal<void()>("StartLoadingSinglePolyvaultOnAnotherInstrument", &mStartLoadingOnAnotherInstrument);
    RegisterSignal<void()>("OpenAudioSettings", &mOpenAudioSettings);
    RegisterSignal<void()>("OpenAbout", &mOpenAbout);
    RegisterSignal<void()>("ImportSuccessful", &mImportSuccessful);
    RegisterSignal<void(int)>("Save", &mSave);

    RegisterSlot<void(int)>("SetAudioSettingsEnabled", [this](int value) { mAudioSettingsEnabled = value > 0; });
    RegisterSlot<void(double)>("GetNext", [this](double value) { GetNext(value); });
    RegisterSlot<void(double)>("GetPrevious", [this](double value) { GetPrevious(value); });
    RegisterSlot<void()>("ResultListChanged", [this] {
        UpdateTypeButtonText();
        UpdateStepButtons();
    });
    RegisterSlot<void(const std::string&, int)>(
        "NewPresetToLoad", [this](const std::string& path, int slot) { NewPresetToLoad(path, slot); });
    RegisterSlot<void()>("ConvertSingleToMulti",
                         [this] { mPresetManager.ConvertCurrentEditedPresetFromSingleToMulti(true); });
    RegisterSlot<void()>("ConvertSingleToMultiWithoutDuplicatingChild",
                         [this] { mPresetManager.ConvertCurrentEditedPresetFromSingleToMulti(false); });
    RegisterSlot<void()>("ConvertMultiToSingle",
                         [this] { mPresetManager.ConvertCurrentEditedPresetFromMultiToSingle(); });
    RegisterSlot<void()>("ConvertSingleToMultiUsingSlots", [this] { ConvertSingleToMultiUsingSlots(); });
    RegisterSlot<void(int)>("ConvertMultiToSingleRemovingSlot",
                            [this](int slot) { ConvertMultiToSingleRemovingSlot(slot); });
    // An empty path for a non-zero slot is passed on to the loader. For slot 0 LoadPreset returns
    // kNothingAsked, so this slot has no effect on the main preset.
    RegisterSlot<void(int)>("ResetSlot", [this](int slot) { LoadPreset(slot, "", false); });
    RegisterSlot<void(int)>("SetHotswappedSlot", [this](int slot) { SetHotswappedSlot(slot); });
    RegisterSlot<void(int)>("SetSlotEdited", [this](int slot) { mPresetManager.SetSelectedSlot(slot); });
    RegisterSlot<void(const std::string&, int)>(
        "SetPresetName", [this](const std::string& name, int slot) { mPresetManager.SetSlotPresetName(name, slot); });
    RegisterSlot<void()>("Save", [this] { Save(false, 0); });
    RegisterSlot<void()>("SaveAs", [this] { Save(true, 0); });
    RegisterSlot<void(int)>("SaveSlot", [this](int slot) { Save(true, slot); });
    RegisterSlot<void(int)>("CopySlot", [this](int slot) { CopySlot(slot); });
}

void BrowserToolbarPreset::DetachButtons()
{
    // The pointers are null on a slot toolbar, or when the children were never loaded. The legacy
    // button is left out because the toolbar never listens to it.
    for (Button* button : {mTypeButton, mPresetButton, mSettingsButton, mPreviousButton, mNextButton})
        if (button)
            button->RemoveListener(this);
}

PresetBrowserController* BrowserToolbarPreset::GetBrowserController() const
{
    return mPresetManager.FindPresetBrowserController();
}

std::string BrowserToolbarPreset::GetTemporaryFolder() const
{
    return AppendPathComponent(mPresetManager.GetPresetsRoot(), kTmpFolder);
}

// ---------------------------------------------------------------------------
bool BrowserToolbarPreset::IsMandatoryButtonsDefined(std::initializer_list<const Button*> buttons)
{
    // Stops at the first null pointer, so one log line is written however many buttons are
    // missing.
    for (const Button* button : buttons)
        if (!button) {
            NV_LOG_LOC("internal", kLogError, "Missing mandatory button in toolbar. ");
            return false;
        }
    return true;
}

void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    // The base class runs first and for both kinds of toolbar. What follows the IsMainToolbar test
    // is for the main toolbar alone.
    SmartComponent::UpdateAfterChildrenLoading();
    if (!IsMainToolbar())
        return;
    const auto find = [this](const char* name) { return GetChildComponent(name, true, -1); };
    mTypeButton = dynamic_cast<Button*>(find(kTypeButton));
    mPresetButton = dynamic_cast<Button*>(find(kPresetButton));
    mSettingsButton = dynamic_cast<Button*>(find(kSettingsButton));
    mPreviousButton = dynamic_cast<Button*>(find(kPreviousButton));
    mNextButton = dynamic_cast<Button*>(find(kNextButton));
    // The one optional button: it is not part of the mandatory check below, so later uses have to
    // allow for null.
    mShowLegacyButton = dynamic_cast<ButtonControlled*>(find(kShowLegacyButton));
    if (!IsMandatoryButtonsDefined({mTypeButton, mPresetButton, mSettingsButton, mPreviousButton, mNextButton}))
        NV_THROW("Missing at least one mandatory button");

    // An arrow that is a ButtonControlled can also step through its parameter. That value goes to
    // GetNext or GetPrevious, which check the hardware switches, while a mouse click goes straight
    // to Step. A plain Button is skipped here and only steps by click.
    const struct {
        Button* mButton;
        const char* mName;
        const char* mSlot;
    } steps[] = {{mNextButton, "Next", "GetNext"}, {mPreviousButton, "Previous", "GetPrevious"}};
    for (const auto& step : steps)
        if (auto* controlled = dynamic_cast<ButtonControlled*>(step.mButton))
            if (!SignalConnector(controlled, this).Connect("ParameterValueChanged", step.mSlot))
                NV_THROW(std::string("Cannot connect signal ParameterValueChanged from ButtonControlled ") +
                         step.mName + " to slot " + step.mSlot + " from BrowserToolbarPreset");

    // No null test is needed in this loop, since the mandatory check above has already thrown for
    // a missing button.
    for (Button* button : {mTypeButton, mPresetButton, mSettingsButton, mPreviousButton, mNextButton})
        button->AddListener(this);
    mTypeButton->SetText(PresetPopupMenu::kAllTypesMenu);
    mTypeButton->repaint();

    mSettingsMenu->LoadMenuImages();

    // Kept so that OnPresetManagerChanged can put the same image back whenever the manager reports
    // a change.
    mSettingsImagePath = mSettingsButton->GetImageAttributeValue();

    if (ProductTableAccess::GetHostProductId() == kHostInstrument) {
        // The host shows the names in its own fields: the button draws no background.
        const juce::Colour transparentWhite(0x00ffffffu);
        mPresetButton->setEnabled(false);
        mPresetButton->SetBackgroundColorInactive(transparentWhite);
        mPresetButton->mBgColour = transparentWhite;
        // Gives the controller its starting state from the legacy button; without that button the
        // legacy products are switched off.
        if (PresetBrowserController* controller = GetBrowserController())
            controller->SetShowLegacyProducts(mShowLegacyButton && mShowLegacyButton->GetToggleState());
    }
}

void BrowserToolbarPreset::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    // These components are not among the toolbar's children, so they are searched from the root
    // view, which is complete only at this stage. A null root finds nothing and ends in the first
    // exception below.
    SmartComponent::InitAfterAllGUILoaded(rootView);
    if (IsMainToolbar()) {
        const auto find = [rootView](const char* name) {
            return rootView ? FindSmartDescendant(*rootView, name) : nullptr;
        };
        mBrowser = dynamic_cast<PresetBrowser*>(find("Smart_preset_browser"));
        if (!mBrowser)
            throw std::runtime_error("Mandatory component preset browser not found in BrowserToolbarPreset");
        mSavePopup = dynamic_cast<PresetSavePopup*>(find("PresetSavePopup"));
        if (!mSavePopup)
            throw std::runtime_error("Mandatory component preset save popup not found in BrowserToolbarPreset");
        mMessagePopup = dynamic_cast<MessagePopup*>(find("MessagePopup"));
        if (!mMessagePopup)
            throw std::runtime_error("Mandatory component MessagePopup not found  in BrowserToolbarPreset");
        mBrowser->SetSoundDesignerSearchVisible(mPresetManager.IsSoundDesignMode());
        // Made only now because it needs the browser and the type button. Until then mTypeMenu is
        // null and the type menu calls do nothing. A path chosen in the menu goes through
        // StartReload, so it shares the waiting rule of the arrows.
        mTypeMenu =
            std::make_unique<ToolbarTypeButton>(*mTypeButton, mBrowser, GetBrowserController(), mPresetPopupMenu,
                                                [this](const std::string& path) { StartReload(path); });
        // The arrows follow what the results leave to step to.
        if (!SignalConnector(mBrowser, this).Connect("ResultsChanged", "ResultListChanged"))
            NV_LOG_LOC(kCategory, kLogError, "the browser's results do not reach the toolbar's arrows");
    }
    // Called by hand once to fill in names, arrows and image without waiting for the manager's
    // first notification. It runs after the browser has been found, because the refresh uses it.
    OnPresetManagerChanged();
    const PresetBrowserController* controller = GetBrowserController();
    // A missing controller counts as an unusable database. Slot toolbars have no message popup, so
    // only a visible main toolbar shows this error.
    if (isVisible() && mMessagePopup && !(controller && controller->IsDatabaseUsable())) {
        mMessagePopup->Reset();
        if (Button* title = mMessagePopup->GetTitle())
            title->SetText("Error");
        mMessagePopup->SetMessage("Some critical files are corrupted. Please reinstall your plugin.");
        mMessagePopup->Open({});
    }
}

void BrowserToolbarPreset::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Needed for more than form: on a slot toolbar the button pointers are null, so a null
    // component would compare equal to mSettingsButton and the null button would then be used.
    if (!component)
        return;
    if (component == mSettingsButton) {
        // The click that switches the toggle off opens nothing; only the one that switches it on
        // shows the menu.
        if (mSettingsButton->GetToggleState())
            ShowSettingsMenu();
    } else if (component == mNextButton) {
        // A click has no parameter value, so 1.0 stands for a press and passes the test for a
        // positive value in Step.
        Step(true, 1.0);
    } else if (component == mPreviousButton) {
        Step(false, 1.0);
    } else if (component == mTypeButton) {
        ShowTypeMenu();
    } else if (component == mPresetButton) {
        ShowPresetNamePopup();
    }
}

// ---------------------------------------------------------------------------
bool BrowserToolbarPreset::IsSteppingAllowed() const
{
    const PresetBrowserController* controller = GetBrowserController();
    if (!controller) {
        NV_LOG_LOC(kCategory, kLogError, "no browser controller: no previous or next preset");
        return false;
    }
    // The hardware controller's browse switches own the stepping while they are down.
    return !controller->GetHardwareSwitch(PresetBrowserController::kPreviousSwitch) &&
           !controller->GetHardwareSwitch(PresetBrowserController::kNextSwitch);
}

void BrowserToolbarPreset::GetNext(double value)
{
    if (IsSteppingAllowed())
        Step(true, value);
}

void BrowserToolbarPreset::GetPrevious(double value)
{
    if (IsSteppingAllowed())
        Step(false, value);
}

void BrowserToolbarPreset::Step(bool next, double value)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values:
    // a value of 0.0, as opposed to 1.0, makes no step. An open save popup or an unanswered
    // "Unsaved changes" question blocks stepping as well.
    if (!(value > 0.0) || (mSavePopup && mSavePopup->isVisible()) || !mBrowser || mAskingToLeave)
        return;
    NV_LOG(kCategory, kLogNotice, next ? "Load Next Preset - val:" : "Load Previous Preset - val:", value);
    // Tested before the question about unsaved changes, so nobody is asked to give up edits for a
    // step that can't happen.
    if (!mBrowser->GetController().HasPresetToStepTo(next)) {
        // Said on the notification line: the arrow is dimmed, yet a press does nothing.
        mBrowser->Notify(next ? "No next preset in this list" : "No previous preset in this list");
        UpdateStepButtons();
        return;
    }
    // After "Leave" the old preset still counts as modified until the next one has loaded;
    // mLeaving keeps further quick steps from asking again meanwhile. A hidden toolbar, or one
    // without a popup, steps without asking.
    if (!mLeaving && EditedPresetIsModified() && mMessagePopup && isVisible()) {
        AskBeforeLeaving(next);
        return;
    }
    StepNow(next);
}

void BrowserToolbarPreset::StepNow(bool next)
{
    // The browser moves its selection first, and the path is read from the controller only
    // afterwards, so it is the path of the preset stepped to. A failed selection leaves the reload
    // state untouched.
    if (!mBrowser || !(next ? mBrowser->SelectNextPreset() : mBrowser->SelectPreviousPreset()))
        return;
    StartReload(mBrowser->GetController().GetCurrentPresetPath());
    UpdateStepButtons();
}

bool BrowserToolbarPreset::EditedPresetIsModified() const
{
    // Edits can be recorded on the whole preset or on either of the two slots, so all three marks
    // are looked at.
    return mPresetManager.GetPresetState().mIsModified || mPresetManager.IsSlotModified(1) ||
           mPresetManager.IsSlotModified(2);
}

void BrowserToolbarPreset::AskBeforeLeaving(bool next)
{
    // Makes Step ignore presses while the question is open; both buttons clear it.
    mAskingToLeave = true;
    mMessagePopup->Reset();
    if (Button* title = mMessagePopup->GetTitle())
        title->SetText("Unsaved changes");
    mMessagePopup->SetMessage("The preset " + EditedPresetId().mName +
                              " has changes that are not saved. Leave it and lose them?");
    // The popup keeps the two callbacks until a button is pressed, by which time the toolbar may
    // be gone. They therefore test this watch before touching any member.
    const LifeWatch self = GetLifeWatch();
    mMessagePopup->SetButton(
        0, "Leave",
        [this, self, next] {
            if (self.IsAlive()) {
                mAskingToLeave = false;
                // Set before StepNow, not after: if the load completes inside that call,
                // OnCurrentPresetChanged clears the flag. Set afterwards, it would stay on and
                // silence the next question.
                mLeaving = true;
                StepNow(next);
            }
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "Cancel",
        [this, self] {
            if (self.IsAlive())
                mAskingToLeave = false;
            return true;
        },
        true);
    mMessagePopup->Open({});
}

void BrowserToolbarPreset::UpdateStepButtons()
{
    if (!IsMainToolbar() || !mBrowser)
        return;
    // Only the alpha changes. A dimmed arrow still takes clicks, and Step answers them with a
    // notification.
    const PresetBrowserController& controller = mBrowser->GetController();
    for (const auto& [button, next] : {std::pair{mNextButton, true}, std::pair{mPreviousButton, false}})
        if (button)
            button->setAlpha(controller.HasPresetToStepTo(next) ? 1.0f : kDimmedStepAlpha);
}

void BrowserToolbarPreset::StartReload(const std::string& path)
{
    // Each step overwrites the path, so of several steps within the wait only the last is left for
    // the timer.
    mReloadPath = path;
    PresetDataId selected;
    if (const PresetBrowserController* controller = GetBrowserController())
        selected = controller->GetCurrentPresetId();
    NV_LOG(kCategory, kLogNotice, "PreviousNextReloadTimer Selected : ", selected.mPack, ",", selected.mName);
    // The toolbar keeps the name of the preset that plays: the stepped one's
    // name comes with its load (the list shows the selection meanwhile), so a
    // note played on seeing the name sounds that preset. A step after a quiet
    // moment loads at once; the steps that follow it within the wait only move
    // the selection, and the last of them loads once the wait has passed
    // since it, so fast presses load neither every preset nor stack up loads.
    const bool quiet = !isTimerRunning();
    // The state of the timer has to be read before it is stopped, since a running timer is what
    // marks a step as following another one.
    stopTimer();
    mLastStepMs = SteadyMilliseconds();
    // A quiet step is loaded at the end of this method and leaves nothing for the timer, which
    // then only measures the wait. Three quick presses thus give two loads: the first at once and
    // the third from timerCallback.
    mReloadPending = !quiet;
    // Started before the load, so a step made from within the load finds the timer running and is
    // put off. LoadPreset comes last because its signals may destroy the toolbar.
    startTimer(kReloadDelayMs);
    if (quiet)
        LoadPreset(0, path, true);
}

void BrowserToolbarPreset::timerCallback()
{
    // Only the last step counts: the wait runs from it, on the interface's clock.
    const int64_t remaining = kReloadDelayMs - (SteadyMilliseconds() - mLastStepMs);
    // A callback that comes too early is armed again for the rest: with a wait of 300 ms and a
    // last step 100 ms ago, 200 ms remain.
    if (remaining > 0) {
        startTimer(static_cast<int>(remaining));
        return;
    }
    // A stopped timer is what makes the next step count as quiet, so it is stopped even when
    // nothing is pending.
    stopTimer();
    if (!mReloadPending)
        return;
    // Cleared before the load, because a step made during it may set the flag again and that
    // request must survive.
    mReloadPending = false;
    LoadPreset(0, mReloadPath, true);
}

int BrowserToolbarPreset::LoadPreset(int32_t slot, const std::string& path, bool checkAgainstFileSystem)
{
    // An empty path means something only for a slot, where ResetSlot uses it; for the whole preset
    // there is nothing to load, and no error is shown.
    if (slot == 0 && path.empty())
        return kNothingAsked;
    const PresetBrowserController* controller = GetBrowserController();
    // Without a controller the part being edited is taken as 0.
    const uint32_t hotSwapSlot = controller ? controller->GetEditedPart() : 0;
    PresetLoader& loader = mPresetManager.GetLoader();
    const int result = loader.InitPresetToLoad(slot, path, hotSwapSlot, ProductTableAccess::GetHostProductId(),
                                               checkAgainstFileSystem ? 1 : 0);
    if (result == PresetLoader::kAccepted) {
        for (Button* button : {mNextButton, mPreviousButton})
            if (button)
                button->SetToggleState(false);
        // Mode 1 marks a multi. A preset loaded into one slot takes the single signals whatever
        // its mode, because only slot 0 replaces the whole preset. The value is remembered for the
        // stop signal in OnCurrentPresetChanged.
        mLoadingMulti = loader.GetPendingPreset().mId.mMode == 1 && loader.GetPendingSlot() == 0;
        const LifeWatch self = GetLifeWatch();
        (mLoadingMulti ? mStartLoadPresetMulti : mStartLoadPreset)();
        if (self.IsAlive() && loader.IsInstrumentsChange())
            mStartLoadingOnAnotherInstrument();
        // A receiver of the start signals may have destroyed the toolbar or already used up the
        // pending preset, so both are tested again before the loader goes on.
        if (self.IsAlive() && loader.HasPendingPreset())
            loader.Step();
        return result;
    }
    // Every refusal other than kNotFound is reported as a matter of the product's version.
    if (result == PresetLoader::kNotFound)
        ShowError("The preset can't be found.");
    else
        ShowError("This preset can't be opened in this version of " +
                  ProductTableAccess::GetProductLabel(ProductTableAccess::GetHostProductId()) +
                  ".\nPlease update to the latest version.");
    return result;
}

void BrowserToolbarPreset::ShowError(const std::string& text)
{
    // Errors still reach the log when the toolbar is hidden or has no popup, as is the case for
    // slot toolbars.
    if (!isVisible() || !mMessagePopup) {
        NV_LOG(kCategory, kLogWarning, text);
        return;
    }
    mMessagePopup->Reset();
    if (Button* title = mMessagePopup->GetTitle())
        title->SetText("Error");
    mMessagePopup->SetMessage(text);
    mMessagePopup->Open({});
}

void BrowserToolbarPreset::NewPresetToLoad(const std::string& path, int32_t slot)
{
    // A slot toolbar does not load a preset meant for slot 0 itself. It passes the path with its
    // own slot number to the main browser through two signals, and the watch between them guards
    // the read of mBuilderSlot.
    if (slot == 0 && !IsMainToolbar()) {
        if (path.empty())
            return;
        NV_LOG(kCategory, kLogNotice,
               "Loading preset on a slot toolbar (orrery or wendel), transfert to the main browser");
        PresetBrowserController* controller = GetBrowserController();
        if (auto* browser = controller ? dynamic_cast<PresetBrowser*>(controller->GetBrowserView()) : nullptr) {
            const LifeWatch self = GetLifeWatch();
            EmitTextIntSignal(*browser, "NewPresetSelected", path, mBuilderSlot);
            if (self.IsAlive())
                EmitTextIntSignal(*browser, "NewPresetToDisplay", path, mBuilderSlot);
        }
        return;
    }
    if (mPresetManager.IsPresetInfoEditing()) {
        NV_LOG(kCategory, kLogWarning, "Do not load the preset when we changed its info through the info panel");
        return;
    }
    std::string file = path;
    // A path that exists as given is used unchanged; otherwise it is taken as relative to the
    // presets root, so "Bass/Deep" becomes the root followed by "Bass/Deep". An empty path is kept
    // empty, as joining it would turn it into the root folder itself.
    if (!file.empty() && !boost::filesystem::exists(file))
        file = (boost::filesystem::path(mPresetManager.GetPresetsRoot()) / file).string();
    LoadPreset(slot, file, true);
}

void BrowserToolbarPreset::SetHotSwapSlotEverywhere(uint32_t slot)
{
    // Goes through the browser's signal where there is a browser, and straight to the controller
    // on a toolbar that has none.
    if (mBrowser)
        EmitIntSignal(*mBrowser, "Hotswap", static_cast<int>(slot));
    else if (PresetBrowserController* controller = GetBrowserController())
        controller->SetMultiEditMode(slot);
}

void BrowserToolbarPreset::ConvertSingleToMultiUsingSlots()
{
    // A refused conversion returns before the hot-swap slot, the selection or the names are
    // touched.
    if (!mPresetManager.ConvertSingleOnSlot1ToMulti())
        return;
    const LifeWatch self = GetLifeWatch();
    // Editing moves to slot 2 after the conversion. Receivers may destroy the toolbar here, hence
    // the watch before mBrowser is read again.
    SetHotSwapSlotEverywhere(2);
    if (!self.IsAlive())
        return;
    if (mBrowser)
        mBrowser->MatchSelectionToCurrentPreset(true);
    UpdateNames();
}

void BrowserToolbarPreset::ConvertMultiToSingleRemovingSlot(int32_t slot)
{
    // Slot 0 stands for the whole preset and can't be removed, so it is turned away before the
    // manager is asked.
    if (slot == 0 || !mPresetManager.ComeBackToSingle(slot))
        return;
    const LifeWatch self = GetLifeWatch();
    // A single preset has no part to swap, so the hot-swap slot goes back to 0.
    SetHotSwapSlotEverywhere(0);
    if (!self.IsAlive())
        return;
    if (mBrowser)
        mBrowser->MatchSelectionToCurrentPreset(true);
    UpdateNames();
}

void BrowserToolbarPreset::SetHotswappedSlot(int32_t slot)
{
    NV_LOG(kCategory, kLogWarning, "Hotswap mode for slot ", slot);
    // The controller takes an unsigned slot: -1 would reach it as 4294967295.
    if (slot < 0) {
        NV_LOG_LOC(kCategory, kLogError, "no hot-swap slot ", slot);
        return;
    }
    if (PresetBrowserController* controller = GetBrowserController())
        controller->SetMultiEditMode(static_cast<uint32_t>(slot));
}

// ---------------------------------------------------------------------------
PresetDataId BrowserToolbarPreset::EditedPresetId() const
{
    const PresetData& current = mPresetManager.GetPresetState().mPresetData;
    // Builder slots count from 1 and children from 0, so the toolbar of slot 2 reads child 1. The
    // main toolbar, or a slot without a child, falls back to the id of the whole preset.
    if (!IsMainToolbar() && mBuilderSlot >= 1 && static_cast<size_t>(mBuilderSlot) <= current.mChildrenIds.size())
        return current.mChildrenIds[static_cast<size_t>(mBuilderSlot - 1)];
    return current.mId;
}

bool BrowserToolbarPreset::EditedPresetIsMulti() const
{
    return EditedPresetId().mMode == 1;
}

void BrowserToolbarPreset::OnPresetManagerChanged()
{
    if (mSettingsButton && !mSettingsImagePath.empty()) {
        // Compared before the two loads so that it tells whether the image differed on entry; the
        // button is repainted only in that case.
        const bool changed = mSettingsButton->GetImageAttributeValue() != mSettingsImagePath;
        mSettingsButton->LoadImageStripAttribute("bg-image", mSettingsImagePath, false);
        mSettingsButton->LoadImageStripAttribute("bg-image-hover", mSettingsImagePath, false);
        if (changed)
            mSettingsButton->repaint();
    }
    if (IsMainToolbar())
        repaint();
    OnCurrentPresetChanged();
}

void BrowserToolbarPreset::OnCurrentPresetChanged()
{
    // The order of signals matters to receivers: first the stop signal matching how the load
    // began, then the load signal matching what is edited now. The two may differ in kind, for
    // instance when a single is loaded into one slot of a multi.
    const LifeWatch self = GetLifeWatch();
    if (mPresetButton) {
        mPresetButton->SetText(EditedPresetId().mName + mPresetManager.GetModifiedMarker());
        mPresetButton->repaint();
    }
    if (IsMainToolbar() && mBrowser) {
        // The selection is matched before "NewPresetToDisplay" goes out, so receivers of that
        // signal find the browser already on the current preset.
        mBrowser->MatchSelectionToCurrentPreset(false);
        EmitTextIntSignal(*mBrowser, "NewPresetToDisplay", "", 0);
        if (!self.IsAlive())
            return;
    }
    (mLoadingMulti ? mStopLoadPresetMulti : mStopLoadPreset)();
    if (!self.IsAlive())
        return;
    (EditedPresetIsMulti() ? mLoadPresetMulti : mLoadPreset)();
    if (!self.IsAlive())
        return;
    // The preset that a "Leave" stepped to is the edited one now.
    mLeaving = false;
    UpdateNames();
    UpdateStepButtons();
    for (Button* button : {mNextButton, mPreviousButton})
        if (button)
            button->repaint();
}

void BrowserToolbarPreset::OnCurrentPresetModified(const PresetDataId& id, int32_t slot, int32_t child)
{
    // Slot 0 with child -1 means the whole preset, whose name comes with the call. For any other
    // pair the id describes a part, so the name is taken from the preset this toolbar edits.
    const std::string name = (slot != 0 || child != -1) ? EditedPresetId().mName : id.mName;
    const std::string text = name + mPresetManager.GetModifiedMarker();
    // Further edits usually give the same text as the first, so the button is repainted only when
    // its text really changes.
    if (mPresetButton && mPresetButton->GetText() != text) {
        mPresetButton->SetText(text);
        mPresetButton->repaint();
    }
    UpdateNames();
}

void BrowserToolbarPreset::UpdateNames()
{
    const LifeWatch self = GetLifeWatch();
    // Every toolbar announces its own edited preset. The slot signals further down come from the
    // main toolbar alone, so they are not sent once per toolbar.
    const std::string text = EditedPresetId().mName + mPresetManager.GetModifiedMarker();
    (EditedPresetIsMulti() ? mChangeCurrentPresetMultiName : mChangeCurrentPresetName)(text);
    if (!self.IsAlive() || !IsMainToolbar())
        return;
    const PresetData& current = mPresetManager.GetPresetState().mPresetData;
    // Copies: a receiver may change the current preset.
    const std::vector<PresetDataId> slots = current.mChildrenIds;
    // The slot signals count from 0 while the manager's markers count from 1: the single preset
    // asks for marker 1 and is announced as slot 0.
    if (current.mId.mMode != 1) {
        const std::string instrument = ProductTableAccess::GetProductName(current.GetSingleInstrumentId());
        mChangeCurrentInstrumentName(instrument);
        // A single preset plays on slot 1 and leaves slot 2 empty.
        if (self.IsAlive())
            mSlotPresetNameChanged(current.mId.mName + mPresetManager.GetSlotModifiedMarker(1), 0);
        if (self.IsAlive())
            mSlotInstrumentNameChanged(instrument, 0);
        if (self.IsAlive())
            mSlotPresetNameChanged(std::string(), 1);
        if (self.IsAlive())
            mSlotInstrumentNameChanged(std::string(), 1);
    } else {
        // Each slot's name carries the mark of its own part's edits.
        for (size_t i = 0; i < slots.size() && self.IsAlive(); ++i) {
            const std::string& name = slots[i].mName;
            const std::string mark = mPresetManager.GetSlotModifiedMarker(static_cast<int32_t>(i) + 1);
            // An empty slot keeps an empty name and gets no mark, so receivers can still recognise
            // it as empty.
            mSlotPresetNameChanged(name.empty() ? name : name + mark, static_cast<int>(i));
            if (self.IsAlive())
                mSlotInstrumentNameChanged(ProductTableAccess::GetProductName(slots[i].mInstrumentId),
                                           static_cast<int>(i));
        }
    }
    // Runs for singles and multis alike over the copied children; a preset without children sends
    // no variation signals.
    for (size_t i = 0; i < slots.size() && self.IsAlive(); ++i) {
        const int32_t variation = slots[i].mVariationIndex;
        // A negative index is sent as 0, so receivers get a number they can use as a position.
        mSlotVariationChanged(variation < 0 ? 0 : variation, static_cast<int>(i));
        if (self.IsAlive())
            mSlotVariationNameChanged(VariationName(slots[i].mInstrumentId, variation), static_cast<int>(i));
    }
}

// ---------------------------------------------------------------------------
void BrowserToolbarPreset::ShowTypeMenu()
{
    if (mTypeMenu)
        mTypeMenu->ShowMainMenu();
}

void BrowserToolbarPreset::ShowSettingsMenu()
{
    if (mSettingsButton)
        mSettingsMenu->Show();
}

std::vector<std::string> BrowserToolbarPreset::GetWindowSizeNames() const
{
    // The sizes that fit the display the window is on (its frame's title bar
    // counted), and the current one.
    constexpr int kFrameHeight = 40;
    const juce::Component* root = mBuilder.GetRootView();
    // A root that is not on screen gives an empty area, and then no size is filtered out.
    const juce::Rectangle<int> area =
        root && root->isShowing() ? DeclarativeUI::GetWindowMetrics(root->getScreenBounds().getCentre()).mUserArea
                                  : juce::Rectangle<int>();
    const std::string& current = mBuilder.GetContext().mCurrentResolution;
    std::vector<std::string> names;
    // The frame adds to the height only: in an area of 1440 by 900, a size of 1200 by 860 just
    // fits with its 40 pixels of frame, while 1200 by 870 is left out. The current size is listed
    // even when it is too large, so the menu can always show it.
    for (const Resolution& resolution : mBuilder.GetResolutions())
        if (area.isEmpty() || resolution.mName == current ||
            (resolution.mWidth <= area.getWidth() && resolution.mHeight + kFrameHeight <= area.getHeight()))
            names.push_back(resolution.mName);
    return names;
}

std::string BrowserToolbarPreset::GetCurrentWindowSize() const
{
    return mBuilder.GetContext().mCurrentResolution;
}

void BrowserToolbarPreset::SetResolution(const std::string& name)
{
    mBuilder.SetResolution(name);
}

Button* BrowserToolbarPreset::GetLegacyButton()
{
    // Null when the interface defines no such button, so callers have to test it.
    return mShowLegacyButton;
}

void BrowserToolbarPreset::UpdateTypeButtonText()
{
    // Null on slot toolbars and before the whole interface has loaded; the text is then left as it
    // is.
    if (mTypeMenu)
        mTypeMenu->UpdateText();
}

void SimpleBrowserToolbarPreset::ShowTypeMenu()
{
    if (mTypeMenu)
        mTypeMenu->ShowSimpleMenu();
}

int32_t SimpleBrowserToolbarPreset::GetFilterMode() const
{
    // Until the type menu has been made no filter can have been chosen, so the answer is all
    // presets.
    return mTypeMenu ? mTypeMenu->GetFilterMode() : ToolbarTypeButton::kAllPresets;
}

} // namespace Norvane::JuceNorvaneLib
