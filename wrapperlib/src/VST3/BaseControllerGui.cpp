// GUI construction: the main interface from the plug-in's GUI XML with the
// slot-0 builder, the product skins of the instrument slots, and the plug-in
// view handed to the host. Message thread only.
#include "VST3/BaseController.h"

#include "CLog.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/WindowSystem.h"
#include "FixedString256.h"
#include "GUI/JucedBaseView.h"
#include "GUI/JucedUIBuilder.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "Params/ParamMappingMgr.h"
#include "PathTools.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "VST3/ControllerPresetManager.h"
#include "VST3/ControllerSamplesManager.h"
#include "VST3/NKSHostNotifier.h"
#include "actions/SamplesManager.h"
#include "dialogs/SampleMissingPopup.h"
#include "widgets/Button.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::DeclarativeUI::SignalConnection;
using JuceNorvaneLib::DeclarativeUI::SmartComponent;
using JuceNorvaneLib::DeclarativeUI::ViewComp;

namespace {

// A missing notifier counts as a host without vendor support, so callers may pass mHostNotifier
// unchecked.
bool HostTakesVendorNotifications(NKSHostNotifier* notifier)
{
    return notifier && notifier->SupportsVendorCallbacks();
}

// Gives null both for an empty slot and for a slot whose ISlotSamplesManager is another
// implementation, since dynamic_cast maps either case to null. Callers test the result and skip
// such slots.
SamplesManager* ManagerOf(const std::unique_ptr<ISlotSamplesManager>& slot)
{
    auto* own = dynamic_cast<ControllerSamplesManager*>(slot.get());
    return own ? own->GetManager() : nullptr;
}

} // namespace

void BaseController::NKSColorUpdaterTimer::timerCallback()
{
    // JUCE timers repeat until stopped, so stopping here makes this a single delayed refresh for
    // each startTimer call in createView.
    stopTimer();
    mController->NotifyAllParameters(0);
}

JucedBaseView* BaseController::GetJucedView() const
{
    // Null when no view is open as well as when the view is of another type, which is why each
    // caller tests the result before use.
    return dynamic_cast<JucedBaseView*>(mPlugView);
}

// ---------------------------------------------------------------------------
void BaseController::InitUIBuilder(JucedUIBuilder& builder, int32_t slot)
{
    builder.SetParamAccess(this, &mParamDescriptors, dynamic_cast<ParamMappingMgr*>(mMacroMapping.get()));
}

void BaseController::CreateUIBuilder(int32_t slot, const std::string&, SmartComponent* parent)
{
    // The label is not needed to create a builder; BuildSlotGui passes it to BuildUI itself. The
    // lambda is the standard factory, and CreateUIBuilderWith does the rest for any factory.
    CreateUIBuilderWith(
        slot, parent,
        [](JuceNorvaneLib::IPresetManager* presets, JuceNorvaneLib::IMidiAssignmentManager* assignments, ViewComp* root,
           int32_t index) { return std::make_unique<JucedUIBuilder>(presets, assignments, root, index); });
}

void BaseController::CreateUIBuilderWith(int32_t slot, SmartComponent* parent, const UIBuilderFactory& make)
{
    // The casts yield null when the preset manager or the parent is of another type, and that null
    // goes on to the factory. A slot out of range, a negative one included, makes the at() calls
    // below throw std::out_of_range before any slot has been changed.
    std::unique_ptr<JucedUIBuilder> builder = make(dynamic_cast<PresetManager*>(mPresetManager.get()),
                                                   GetAssignmentModel(), dynamic_cast<ViewComp*>(parent), slot);
    InitUIBuilder(*builder, slot);
    // The slot's screen outlives neither its product nor the controller, so
    // its sample loaders never outlive the manager.
    builder->GetContext().mSamplesManager = ManagerOf(mSlots.at(static_cast<size_t>(slot)).mSamplesManager);
    // The new builder is in place before the old one is destroyed, so code that runs during that
    // destruction and looks at the slot finds the new builder and not a half-destroyed one.
    std::unique_ptr<JucedUIBuilder> previous = std::move(mSlots.at(static_cast<size_t>(slot)).mUIBuilder);
    mSlots.at(static_cast<size_t>(slot)).mUIBuilder = std::move(builder);
    previous.reset();
}

void BaseController::CreateViewComponent()
{
    // The builders name components of the tree that goes: they go first.
    for (uint32_t slot = kSlotCount; slot-- > 0;) {
        // The condition tests before it decrements, so the unsigned index runs from kSlotCount - 1
        // down to 0 without wrapping. Slot 0 comes last because the skins of the other slots hang
        // in the tree that its builder made.
        mSlots[slot].mUIBuilder.reset();
        // UpdateSlotGui returns early when the recorded label equals the wanted one. With the
        // label kept, an instrument slot would stay empty in the new tree, since its skin would
        // still count as built.
        if (slot > 0)
            mSlots[slot].mBuiltGuiLabel.clear();
    }
    // The new root exists before the old one goes: after the swap the old tree is held by the
    // local pointer and is destroyed on return, when mViewComponent already names the new tree.
    auto view = std::make_unique<JucedViewComp>(kViewComponentName);
    mViewComponent.swap(view);
}

void BaseController::ReleaseGui()
{
    for (uint32_t slot = kSlotCount; slot-- > 0;) {
        // Same order as in CreateViewComponent: builders first, from the highest slot down, and
        // the component tree last. With mViewComponent null afterwards, the next createView runs
        // BuildGui again.
        mSlots[slot].mUIBuilder.reset();
        mSlots[slot].mBuiltGuiLabel.clear();
    }
    if (JucedBaseView* view = GetJucedView())
        view->SetBuilder(nullptr);
    mViewComponent.reset();
}

const std::string& BaseController::GetUIBuilderError(uint32_t slot) const
{
    // A slot without a builder is an error of the caller and throws, so an empty text can only
    // come from a builder that exists. The text belongs to that builder, which a rebuild replaces,
    // so the reference should not be kept across one.
    if (slot >= kSlotCount || !mSlots[slot].mUIBuilder)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return mSlots[slot].mUIBuilder->GetErrorText();
}

bool BaseController::BuildGui(bool optionFlag)
{
    // The scope object spans the whole build, so it ends on every way out of the function,
    // exceptions included.
    const NestingScope building(mGuiBuilds);
    JuceNorvaneLib::DeclarativeUI::PrepareWindowSystem();
    // This destroys the previous tree and the builders of all slots. References to components or
    // builders taken before this call are dangling afterwards, and the instrument skins have to be
    // built again through UpdateSlotGui.
    CreateViewComponent();
    CreateUIBuilder(0, std::string(), mViewComponent.get());
    JucedUIBuilder& builder = *mSlots[0].mUIBuilder;
    if (HostTakesVendorNotifications(mHostNotifier))
        builder.SetHostNotification(true);

    std::string path;
    std::string name = mGUIXML;
    // Without a configured file the name comes from the binary: a leading "lib" and the last
    // extension are dropped and "_gui.xml" is added. For example "libSynth.so" gives
    // "Synth_gui.xml", and "Synth.2.dll" gives "Synth.2_gui.xml", because only the text after the
    // last dot goes.
    if (name.empty()) {
        std::string stem = GetFileName(GetDyLibFullPath());
        if (stem.rfind("lib", 0) == 0)
            stem = stem.substr(3);
        const size_t dot = stem.rfind('.');
        name = (dot == std::string::npos ? stem : stem.substr(0, dot)) + "_gui.xml";
    }
    // A name that opens as it stands wins over the resource folders. Otherwise only its file name
    // is searched for, so a configured directory does not matter there. When both fail, path stays
    // empty and BuildUI still runs with it; its result is what the caller gets.
    if (CanOpenForReading(name)) {
        path = name;
    } else {
        std::string folder;
        if (Resources::GetInstance().FindFile(GetFileName(name), folder, true))
            path = folder + GetFileName(name);
        else
            NV_LOG("description", kLogError, "[XML] File not found ", name);
    }

    builder.SetOptions(optionFlag ? 6 : 2);
    const bool ok = builder.BuildUI(path, std::string(), true);

    // This branch serves a rebuild under an open view, which must be given the new builder and the
    // new tree in place of the destroyed ones. On a first opening there is no view yet, and
    // createView does the connecting after it has made one.
    if (JucedBaseView* view = GetJucedView()) {
        view->SetBuilder(&builder);
        view->ShowDebugToolbar(builder.GetContext().mShowDebugToolbar);
        view->SetViewComp(mViewComponent.get());
        mViewComponent->SetParentView(view);
        // A skin rebuilt under a registered standalone program offers its settings again.
        if (view->GetStandaloneHost())
            mViewComponent->FireSetAudioSettingsEnabled(1);
        NotifyAllParameters(0);
        view->setTopLeftPosition(0, 0);
    }
    // The popup is found through the slot-0 builder but serves all slots, so every sample manager
    // is added to it. The refresh follows the registration so that the popup is already connected
    // when the samples are checked.
    if (mViewComponent) {
        mViewComponent->FireGuiLoaded();
        if (auto* popup = dynamic_cast<JuceNorvaneLib::SampleMissingPopup*>(builder.GetMissingSamplePopup()))
            for (auto& slot : mSlots)
                if (SamplesManager* manager = ManagerOf(slot.mSamplesManager)) {
                    popup->AddSamplesManager(manager);
                    manager->RefreshAllSamples();
                }
    }
    return ok;
}

Steinberg::IPlugView* PLUGIN_API BaseController::createView(Steinberg::FIDString)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("gui", kLogDebug, "In : ", static_cast<const void*>(this));
    JuceNorvaneLib::DeclarativeUI::PrepareWindowSystem();
    if (mPresetManager)
        mPresetManager->OnViewOpening();
    // The component tree outlives a closed editor, because editorDestroyed only detaches it.
    // Reopening therefore normally skips the build. A failed build does not stop the view either:
    // it is created all the same and told through guiLoaded.
    bool guiLoaded = mViewComponent && mSlots[0].mUIBuilder;
    if (!guiLoaded)
        guiLoaded = BuildGui(false);
    // No exception may pass into the host from here. If one is thrown before mPlugView is
    // assigned, the pointer keeps its earlier value, and null then means that no view is returned.
    // One thrown after the assignment is logged and the new view is still returned.
    try {
        Steinberg::ViewRect rect(0, 0, mViewComponent->getWidth(), mViewComponent->getHeight());
        auto* view = new JucedBaseView(this, &rect, mSlots[0].mUIBuilder.get(), mViewComponent.get(), guiLoaded);
        mPlugView = view;
        mViewComponent->SetParentView(view);
        // A skin rebuilt under a registered standalone program offers its settings again.
        if (view->GetStandaloneHost())
            mViewComponent->FireSetAudioSettingsEnabled(1);
        NotifyAllParameters(0);
        const auto& values = mPreferences.GetValues();
        // The size is fitted to the screen only while the preferences hold no "GUI Size" entry, so
        // a stored choice is not overridden each time the editor opens.
        if (std::none_of(values.begin(), values.end(), [](const auto& entry) { return entry.first == "GUI Size"; }))
            mSlots[0].mUIBuilder->SetBestResolutionForScreen();
        // The parameters have just been sent once above; hosts with vendor callbacks get a second
        // round when the timer fires. Replacing mColorUpdater also destroys a timer left from an
        // earlier opening.
        if (HostTakesVendorNotifications(mHostNotifier)) {
            mColorUpdater = std::make_unique<NKSColorUpdaterTimer>(this);
            mColorUpdater->startTimer(NKSColorUpdaterTimer::kIntervalMs);
        }
        if (mPresetManager)
            mPresetManager->OnViewOpened();
    } catch (const std::exception& e) {
        NV_LOG("internal", kLogError, "exception caught when creating view :", e.what());
    } catch (...) {
        NV_LOG("internal", kLogError, "non std exception caught when creating view");
    }
    if (!mPlugView) {
        NV_LOG("gui", kLogError, "gui not loaded");
        return nullptr;
    }
    NV_LOG_LOC("gui", kLogDebug, "Out : ", static_cast<const void*>(this));
    return mPlugView;
}

void BaseController::editorDestroyed(Steinberg::Vst::EditorView* view)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("gui", kLogDebug, "In : ", static_cast<const void*>(this));
    if (!view)
        NV_LOG("gui", kLogError, "inView is null");
    // Only the live view's end detaches the interface: an earlier view, or one
    // that terminate let go, may end later without touching the live one.
    if (view && view != mPlugView)
        return;
    if (!mPlugView) {
        NV_LOG("gui", kLogError, "mPlugView already destroyed and null");
        return;
    }
    // A null argument is taken as the end of the live view, so the detaching below still happens.
    if (!view)
        NV_LOG("gui", kLogWarning, "mPlugView != null but inView == null -> we delete mPlugView anyway");
    // Only the pointer is dropped here; the view object is not deleted. The component tree and the
    // builders stay as they are for the next createView, and just the link from the tree to the
    // view is cut, since it would otherwise dangle.
    mPlugView = nullptr;
    if (mViewComponent)
        mViewComponent->SetParentView(nullptr);
    NV_LOG_LOC("gui", kLogDebug, "Out : ", static_cast<const void*>(this));
}

void BaseController::editorAttached(Steinberg::Vst::EditorView*)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("gui", kLogDebug, "In : ", static_cast<const void*>(this));
}

void BaseController::editorRemoved(Steinberg::Vst::EditorView*)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("gui", kLogDebug, "In : ", static_cast<const void*>(this));
}

// ---------------------------------------------------------------------------
namespace {

// Moves "partName" out of the background into the host (x 0, visible, recorded).
SmartComponent* MoveToolbarPart(SmartComponent* background, SmartComponent* host, const std::string& partName)
{
    // The part must leave its old parent first, as the host records it as its own child below. The
    // result is null when the background has no such part, and the host is then untouched.
    SmartComponent* part = background->ReleaseChildComponent(partName);
    if (!part)
        return nullptr;
    part->setBounds(0, part->getY(), part->getWidth(), part->getHeight());
    // The first call makes the part a JUCE child, which decides drawing and coordinates; the
    // second enters it in the toolkit's own child list, from which RemoveSlotGui later releases it
    // by name.
    host->addAndMakeVisible(part);
    host->AddChildComponent(part);
    return part;
}

// A button's background colour, through the slot its skin actions use.
void SetBackgroundThroughSlot(SmartComponent& button, const std::string& colour)
{
    JuceNorvaneLib::DeclarativeUI::TypedEntry entry;
    // A button without this slot keeps its colour. The pointer form of any_cast below returns null
    // for a slot with another signature where the reference form would throw.
    if (!button.GetSlot("SetBackgroundColorInactive", entry))
        return;
    if (auto* slot = boost::any_cast<std::function<void(const std::string&)>>(&entry.mContent))
        (*slot)(colour);
}

} // namespace

bool BaseController::BuildSlotGui(uint32_t slot, const std::string& label)
{
    // Slot 0 is the main interface and is built by BuildGui, so only the instrument slots are
    // accepted.
    if (slot == 0 || slot >= kSlotCount)
        return false;
    const NestingScope building(mGuiBuilds);
    std::string folder;
    // These checks come before any change: without a main view or a skin file for the label, the
    // function returns with the slot as it was.
    if (!mViewComponent || !Resources::GetInstance().FindFile(label + "_gui.xml", folder, true))
        return false;
    const std::string path = folder + label + "_gui.xml";
    const std::string n = std::to_string(slot);
    SmartComponent* placeholder = mViewComponent->GetChildComponent("Slot " + n + " View", true, 0);
    if (!placeholder) {
        NV_LOG("gui", kLogError, "The GUI file does not contain any instrument View");
        return false;
    }
    placeholder->ClearChildComponents();
    // The slot skin's root: a view of its own inside the placeholder.
    auto* adapter = new JucedViewComp("Slot " + n + " View Comp");
    // The slot's screen is drawn in the main view's OpenGL pass: its widgets
    // drawn with OpenGL take the main view's context, not the adapter's own
    // (which no OpenGL context ever renders).
    if (placeholder->GetRenderContext())
        adapter->SetRenderContext(placeholder->GetRenderContext());
    const std::string resolution = mViewComponent->GetResolutionName();

    // The old builder goes before its successor is created, so the two never exist side by side
    // for one slot.
    mSlots[slot].mUIBuilder.reset();
    CreateUIBuilder(static_cast<int32_t>(slot), label, adapter);
    JucedUIBuilder& builder = *mSlots[slot].mUIBuilder;
    // The context is filled before BuildUI because the build works from it. Values set afterwards
    // would come too late for components already created.
    builder.GetContext().mNumericConstants["POLYVAULT_BOTTOM_PADDING"] = 30.0;
    builder.GetContext().mIsHosted = true;
    builder.GetContext().mViewComponent = mViewComponent.get();
    builder.GetContext().mResourcesFolder = GetParentFolder(path);
    builder.SetOptions(2);
    const bool ok = builder.BuildUI(path, label, true);

    JucedUIBuilder* main = mSlots[0].mUIBuilder.get();
    if (ok) {
        if (!resolution.empty())
            builder.SetResolution(resolution);
        // The slot skin is laid out at the size the window has at 100 %: the
        // page takes it at the window's present scale, so that a page built
        // while the window is at another size is drawn at that size, whole.
        const float scale = mViewComponent->GetScale();
        // Lengths are rounded to the nearest pixel, not cut off: at scale 0.75 a length of 333
        // gives 249.75 and so 250, where plain truncation would give 249.
        const auto scaled = [scale](int length) { return static_cast<int>(std::lround(length * scale)); };
        placeholder->setBounds(placeholder->getX(), placeholder->getY(), scaled(adapter->getWidth()),
                               scaled(adapter->getHeight()));
        adapter->setBounds(0, 0, placeholder->getWidth(), placeholder->getHeight());
        // The slot skin brings its own toolbar parts, which are moved into hosts in the main
        // interface named after the slot. A skin or main interface lacking one of the three
        // components simply skips that toolbar.
        if (main) {
            SmartComponent* file = builder.FindComponent("toolbarfile");
            SmartComponent* background = builder.FindComponent("Toolbar_BG");
            SmartComponent* host = main->FindComponent("Slot " + n + " Toolbar_Specific");
            if (file && background && host) {
                if (SmartComponent* part = MoveToolbarPart(background, host, "Toolbar_Specific")) {
                    const int h = host->getHeight();
                    const auto& constants = main->GetContext().mConstants;
                    const auto colour = constants.find("BROWSER_RL_BG_COLOR");
                    for (unsigned i = 0; i < part->GetChildComponentCount(); ++i)
                        if (auto* button = dynamic_cast<JuceNorvaneLib::Button*>(part->GetChildComponentAt(i))) {
                            // Buttons become squares of six eighths of the host height, set one
                            // eighth down, in integer arithmetic. A host 40 high gives y 5 and
                            // side 30, leaving 5 below; a host 30 high gives y 3 and side 22.
                            button->setBounds(button->getX(), h / 8, 6 * h / 8, 6 * h / 8);
                            if (colour != constants.end())
                                SetBackgroundThroughSlot(*button, colour->second);
                        }
                }
                // The toolbar file is closed only after its part has been moved out, so the part
                // no longer hangs below it.
                file->Close(std::string());
            }
            file = builder.FindComponent("bottomtoolbarfile");
            background = builder.FindComponent("Toolbar_bottom_BG");
            host = main->FindComponent("Slot " + n + " Toolbar_bottom_Specific");
            if (file && background && host) {
                if (SmartComponent* part = background->GetChildComponent("Toolbar_bottom_Specific", false, 0)) {
                    // The host takes its width from the part, less one pixel: a part 200 wide
                    // makes the host 199 wide.
                    host->SetWidth(part->getWidth() - 1);
                    MoveToolbarPart(background, host, "Toolbar_bottom_Specific");
                }
                file->Close(std::string());
            }
            SmartComponent* messages = builder.FindComponent("Message Manager");
            SmartComponent* bottom = main->FindComponent("Toolbar_bottom_Instruments_" + n);
            if (messages && bottom)
                bottom->addAndMakeVisible(messages);
        }
    }
    // This runs after a failed build too, so the adapter always ends up under the placeholder,
    // where RemoveSlotGui can clear it.
    placeholder->addAndMakeVisible(adapter);
    placeholder->AddChildComponent(adapter);
    // The new widgets have not seen any earlier change, so the slot's parameters are sent again
    // once they exist.
    NotifyAllParameters(slot);
    if (placeholder->GetRenderContext())
        placeholder->GetRenderContext()->UpdateOffscreenImage();
    placeholder->UpdateScale();
    // A macro assignment index above zero is announced again, so that widgets built after it was
    // set also learn of it. Zero is left alone.
    if (BaseParameter* macro =
            FindParameter(static_cast<uint32_t>(GetReservedInternalParamId(kRM_MacroAssignIndex, 0))))
        if (macro->GetValue().IsFloat() && macro->GetValue().GetFloat() > 0.0f)
            macro->NotifyListeners(kOriginController);
    return ok;
}

void BaseController::RemoveSlotGui(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    // The label is cleared even when there is no view, so the next UpdateSlotGui cannot mistake
    // the slot for one already built.
    mSlots[slot].mBuiltGuiLabel.clear();
    if (!mViewComponent)
        return;
    const std::string n = std::to_string(slot);
    if (JucedUIBuilder* builder = mSlots[slot].mUIBuilder.get()) {
        // Undoes the move made in BuildSlotGui: the part leaves the main toolbar and returns to
        // the slot's own file component. Otherwise it would stay in the main interface after its
        // skin is gone. Nothing happens when the file, the host or the part is absent.
        auto giveBack = [&](const char* fileName, const std::string& hostName, const char* partName) {
            SmartComponent* file = builder->FindComponent(fileName);
            SmartComponent* host = mViewComponent->GetChildComponent(hostName, true, 0);
            if (!file || !host)
                return;
            if (SmartComponent* part = host->ReleaseChildComponent(partName)) {
                file->addAndMakeVisible(part);
                file->AddChildComponent(part);
            }
        };
        giveBack("toolbarfile", "Slot " + n + " Toolbar_Specific", "Toolbar_Specific");
        giveBack("bottomtoolbarfile", "Slot " + n + " Toolbar_bottom_Specific", "Toolbar_bottom_Specific");
        // The main view's signals may still lead to objects of this skin. Those connections are
        // cut while the builder exists, because the builder is what tells which destinations
        // belong to the slot.
        for (const SignalConnection& connection : mViewComponent->GetConnections()) {
            auto* component = dynamic_cast<SmartComponent*>(connection.mDestination);
            auto* action =
                dynamic_cast<JuceNorvaneLib::DeclarativeUI::ISmartComponentListener*>(connection.mDestination);
            // Finding a component by name is not enough, as another skin may use the same name, so
            // the pointer found must also be the destination itself. A destination that is not a
            // component is looked up among the builder's actions; one that is both is judged as a
            // component only.
            const bool ofSlot =
                (component && builder->FindComponent(component->getName().toStdString()) == component) ||
                (action && !component && [&] {
                    for (const auto& [name, held] : builder->GetContext().mActions)
                        if (held == action)
                            return true;
                    return false;
                }());
            if (ofSlot)
                mViewComponent->DisconnectConnection(connection);
        }
    }
    if (SmartComponent* placeholder = mViewComponent->GetChildComponent("Slot " + n + " View", true, 0)) {
        // The builder names components below the placeholder, so it goes before they do, as in
        // CreateViewComponent.
        mSlots[slot].mUIBuilder.reset();
        placeholder->ClearChildComponents();
    }
    JuceNorvaneLib::NorvaneImageManager::GetInstance().ClearCache();
}

bool BaseController::IsSlotViewShown(uint32_t slot) const
{
    if (slot == 0 || slot >= kSlotCount || !mViewComponent)
        return false;
    const juce::Component* view = mViewComponent->GetChildComponent("Slot " + std::to_string(slot) + " View", true, 0);
    if (!view)
        return false;
    // A component counts as shown only if it and all its parents below the main view are visible.
    // The main view's own flag is not tested. The walk ending in null means the placeholder does
    // not hang below the main view, and the result is then false.
    for (; view && view != mViewComponent.get(); view = view->getParentComponent())
        if (!view->isVisible())
            return false;
    return view != nullptr;
}

void BaseController::UpdateSlotGui(uint32_t slot)
{
    if (slot != 1 && slot != 2)
        return;
    auto* manager = dynamic_cast<PresetManager*>(mPresetManager.get());
    if (!manager)
        return;
    // While a preset is loading, the slot ids may still describe the previous one, so the products
    // are read from the pending preset.
    const std::vector<JuceNorvaneLib::PresetDataId> children =
        manager->IsPresetLoading() ? manager->GetPendingPreset().mChildrenIds : manager->GetSlotPresetIds();
    // Slots count from 1 and children from 0: slot 2 needs at least two children and uses
    // children[1].
    if (children.size() < slot)
        return;
    const std::string label = GetProductLabel(children[slot - 1].mInstrumentId);
    // Presets of the same product share a skin, so changing between them keeps the one already
    // built.
    if (!mViewComponent || mSlots[slot].mBuiltGuiLabel == label)
        return;
    RemoveSlotGui(slot);
    // The label is recorded only after success. After a failure it stays empty, so a later call
    // tries the build again.
    if (BuildSlotGui(slot, label)) {
        mSlots[slot].mBuiltGuiLabel = label;
        return;
    }
    NV_LOG("gui", kLogError, "Building gui failed for ", label);
    // A failed build may leave a builder and an adapter behind, and this second removal takes them
    // out before the failure is signalled.
    RemoveSlotGui(slot);
    if (mViewComponent) {
        NV_LOG("gui", kLogError, "Building gui failed : send signal");
        // The signal counts instruments from 0, so slot 1 is reported as 0 and slot 2 as 1.
        mViewComponent->FireSlotBuildGuiFailed(static_cast<int>(slot) - 1);
    }
}

void BaseController::ForgetSamplesManager(uint32_t slot)
{
    // Counterpart to the registration in BuildGui. It must run while the slot still holds its
    // manager, because the pointer to remove is read from there and the popup was given that same
    // raw pointer.
    SamplesManager* manager = slot < kSlotCount ? ManagerOf(mSlots[slot].mSamplesManager) : nullptr;
    JucedUIBuilder* builder = mSlots[0].mUIBuilder.get();
    if (!manager || !builder)
        return;
    if (auto* popup = dynamic_cast<JuceNorvaneLib::SampleMissingPopup*>(builder->GetMissingSamplePopup()))
        popup->RemoveSamplesManager(manager);
}

void BaseController::NotifySamplesPresetChanged()
{
    for (auto& slot : mSlots)
        if (SamplesManager* manager = ManagerOf(slot.mSamplesManager))
            manager->OnPresetChanged();
}

// ---------------------------------------------------------------------------
void BaseController::ApplyGuiSize(const std::string& resolution)
{
    JucedUIBuilder* builder = mSlots[0].mUIBuilder.get();
    if (!builder || !mViewComponent)
        return;
    std::string name = resolution;
    if (name.empty()) {
        // A size parameter without items names the skin's resolutions by position.
        const auto resolutions = builder->GetResolutions();
        BaseParameter* size = FindParameter(static_cast<uint32_t>(GetReservedInternalParamId(kRI_GuiSize, 0)));
        if (resolutions.empty() || !size || !size->GetValue().IsFloat())
            return;
        name = resolutions[static_cast<size_t>(
                               NormalizedToIndex(size->GetValue().GetFloat(), static_cast<int>(resolutions.size())))]
                   .mName;
    }
    // Asking for the size already shown does nothing, which also ends the round trip when
    // KeepShownGuiSize writes the shown size back to the parameter.
    if (name == mViewComponent->GetResolutionName())
        return;
    builder->SetResolution(name);
    // A host that refused the size has put the main view back at the size it
    // kept: the slots' screens follow that one.
    const std::string shown = mViewComponent->GetResolutionName();
    for (uint32_t slot = 1; slot < kSlotCount; ++slot)
        if (mSlots[slot].mUIBuilder)
            mSlots[slot].mUIBuilder->SetResolution(shown);
    mViewComponent->ResizeSmartComponent();
}

void BaseController::KeepShownGuiSize()
{
    JucedUIBuilder* builder = mSlots[0].mUIBuilder.get();
    const int32_t id = GetReservedInternalParamId(kRI_GuiSize, 0);
    // An id of -1 means that the parameter does not exist. It is tested before the cast, which
    // would turn it into 4294967295.
    BaseParameter* size = id != -1 ? FindParameter(static_cast<uint32_t>(id)) : nullptr;
    if (!builder || !mViewComponent || !size || !size->GetValue().IsFloat())
        return;
    const auto resolutions = builder->GetResolutions();
    const std::string shown = mViewComponent->GetResolutionName();
    const auto at = std::find_if(resolutions.begin(), resolutions.end(),
                                 [&](const auto& resolution) { return resolution.mName == shown; });
    // A shown resolution that is missing from the skin's list has no position to store, so the
    // parameter keeps its value.
    if (at == resolutions.end())
        return;
    // The position in the resolution list becomes the parameter value, the reverse of the lookup
    // in ApplyGuiSize. Both must use the same list and the same count.
    const float kept =
        IndexToNormalized(static_cast<int>(at - resolutions.begin()), static_cast<int>(resolutions.size()));
    // Called inside the change that asked for the refused size as well as
    // after it: the value written here is the last one the parameter takes.
    if (size->GetValue() != ParamValue(kept))
        SetParam(kOriginController, static_cast<uint32_t>(id), ParamValue(kept));
}

void BaseController::ApplyAntiAliasing()
{
    // Every refresh of the parameters repeats the setting (each open of the
    // editor among them): only turning multisampling on makes a running
    // context again; a view not rendering yet takes it when it starts.
    if (!mViewComponent || mViewComponent->mMultisampling)
        return;
    mViewComponent->mMultisampling = true;
    if (mViewComponent->GetHostComponent() && mViewComponent->GetOpenGLContext())
        mViewComponent->CheckOpenGLVersion();
}

void BaseController::OpenMidiAssignDialog(int32_t id, void* widget)
{
    // The pointer must have been a juce::Component* when it was turned into void*. A pointer to a
    // derived class passed directly may have another address, and static_cast cannot correct that.
    if (JucedBaseView* view = GetJucedView())
        view->OpenMidiAssignDialog(id, static_cast<juce::Component*>(widget));
}

void BaseController::CloseMidiAssignDialog()
{
    if (JucedBaseView* view = GetJucedView())
        view->CloseMidiAssignDialog();
}

} // namespace Norvane::WrapperLib
