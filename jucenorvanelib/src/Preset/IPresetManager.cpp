/*
 * Keeps the state of the current preset and carries out loading, saving, converting, importing and
 * exporting. Values travel through IPresetParamWrapper, which copies parameters into a PresetData
 * or applies one to them; files are written below mPresetsRoot and registered with the preset
 * database, normally an adapter around the browser controller. Mode 1 marks a multi preset and
 * mode 0 a single one. Instrument 1 holds other instruments in slots 1 and 2: their ids are the
 * children and their parts the grandchildren, while slot 0 means the whole preset. Changes reach
 * the listeners through PostNotification, and methods that touch parameters need the wrapper to be
 * set first.
 */
#include "Preset/IPresetManager.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"

#include "CException.h"
#include "CLog.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"
#include "Product/ProductTable.h"
#include "VST3/PluginMessageThread.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategory = "preset";

// The browser controller seen as the manager's database.
class BrowserPresetDatabase : public IPresetDatabase {
  public:
    // Keeps only a reference, so the adapter has to be destroyed before the browser controller it
    // wraps.
    explicit BrowserPresetDatabase(PresetBrowserController& browser) : mBrowser(browser) {}
    void AddOrUpdatePreset(const PresetDataId& id, const std::string& path) override
    {
        mBrowser.AddOrUpdatePreset(id, path, id.mLastSaveTime, true);
    }
    std::string GetPresetFilePath(const PresetDataId& id) override { return mBrowser.GetPresetFilePath(id); }
    bool PresetNameExists(const std::string& name) override { return mBrowser.PresetNameExists(name); }
    bool PackExists(const std::string& name) override { return mBrowser.PackExists(name); }
    void CreateOrRenamePlaylist(const std::string& name, int32_t index) override
    {
        mBrowser.CreateOrRenamePlaylist(name, index);
    }
    void SetPlaylistEntry(const std::string& path, int32_t index, int32_t position) override
    {
        mBrowser.SetPlaylistEntry(path, index, position);
    }
    void RefreshLists() override { mBrowser.Refilter(true); }

  private:
    PresetBrowserController& mBrowser;
};

// A path below the presets folder, as playlists store them: relative, and
// never climbing out of the folder.
bool StaysInside(const std::string& relative)
{
    // Backslashes are turned into slashes first, so that both styles split into the same
    // components on every platform.
    std::string text = relative;
    std::replace(text.begin(), text.end(), '\\', '/');
    // A colon would allow a drive letter.
    if (text.find(':') != std::string::npos)
        return false;
    // Compares whole components: "Pack/../Lead" is refused, while a name such as "Lead..2" passes.
    for (const auto& part : boost::filesystem::path(text))
        if (part == "..")
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
std::string IPresetParamWrapper::GetProductVersion(int32_t productId)
{
    if (productId == ProductTableAccess::GetHostProductId())
        return WrapperLib::kProductVersionText;
    // Ids outside the product table get "0" instead of being looked up.
    if (productId < 0 || productId >= ProductTableAccess::kProductCount)
        return "0";
    return std::to_string(WrapperLib::GetProductGeneration(productId));
}

// Starts from a copy of the manager's current preset, so ids and values of other slots come along,
// then overwrites the values of this slot's parameters with the live ones.
PresetData IPresetParamWrapper::FillPresetData(int32_t slot)
{
    PresetData preset = mManager.GetPresetState().mPresetData;
    for (const uint32_t id : GetSlotParameters(slot))
        StoreParameter(preset, id);
    return preset;
}

bool IPresetParamWrapper::ApplyPresetData(const PresetData& preset, int32_t slot)
{
    // A single preset of instrument 1 concerns the whole instrument, so the requested slot is
    // replaced by slot 0.
    const int32_t s = preset.mId.mInstrumentId == 1 && preset.mId.mMode == 0 ? 0 : slot;
    for (const uint32_t id : GetSlotParameters(s))
        ApplyParameter(preset, id);
    return true;
}

// Narrows the slot's parameters to those of one part and keeps their order; the result is empty if
// no parameter belongs to the child.
std::vector<uint32_t> IPresetParamWrapper::ParametersOfChild(int32_t child, int32_t slot)
{
    std::vector<uint32_t> out;
    for (const uint32_t id : GetSlotParameters(slot))
        if (GetParameterChild(id) == child)
            out.push_back(id);
    return out;
}

namespace {

// Values read from an instrument slot (their names carry the slot's prefix)
// as a single preset of that instrument; slot 0's values are already one.
PresetData HostFormOfSlotValues(PresetData preset, int32_t slot)
{
    // Values of slot 0 carry no slot prefix and pass through unchanged.
    if (slot == 0)
        return preset;
    PresetData host;
    host.mId.mInstrumentId = 1;
    // In multi mode, so that slot 2 can be taken out as well as slot 1.
    host.mId.mMode = 1;
    // Two empty children, one for each slot, give the conversion below a complete multi preset to
    // take the slot from.
    host.mChildrenIds.assign(2, PresetDataId());
    host.mGrandChildrenIds.assign(2, {});
    host.mFloatValues = std::move(preset.mFloatValues);
    host.mStringValues = std::move(preset.mStringValues);
    host.ConvertPolyvaultSlotToPluginSingle(slot);
    return host;
}

} // namespace

// Unlike FillPresetData, this starts from an empty preset, so the result has just the values of
// one part and no ids.
PresetData IPresetParamWrapper::FillChildPresetData(int32_t child, int32_t slot)
{
    PresetData preset;
    for (const uint32_t id : ParametersOfChild(child, slot))
        StoreParameter(preset, id);
    return preset;
}

// Copies part x over part y by renaming values. The slot prefix is removed first, the values of x
// are renamed to y, and the prefix is put back so that the names match the slot's parameters
// again. Only the parameters of part y are then applied, so the other parts keep their values.
bool IPresetParamWrapper::CopyPresetChild(int32_t x, int32_t y, int32_t slot)
{
    PresetData preset = FillChildPresetData(x, slot);
    preset = HostFormOfSlotValues(std::move(preset), slot);
    // Has to follow HostFormOfSlotValues, which for slots 1 and 2 returns a preset with an id of
    // its own.
    preset.mId = mManager.GetCurrentEditedId();
    preset.ConvertPresetChildXToChildY(x, y);
    preset.ConvertPresetToPolyvaultSlot(slot, 2);
    for (const uint32_t id : ParametersOfChild(y, slot))
        ApplyParameter(preset, id);
    return true;
}

bool IPresetParamWrapper::LoadChildFromPreset(const PresetDataId& id, int32_t x, int32_t y, int32_t slot)
{
    PresetData preset;
    mManager.ReadPresetOfId(id, preset);
    // A source part of -1 selects part 0.
    preset.ConvertPresetChildXToChildY(x == -1 ? 0 : x, y);
    preset.ConvertPresetToPolyvaultSlot(slot, 2);
    for (const uint32_t parameter : ParametersOfChild(y, slot))
        ApplyParameter(preset, parameter);
    return true;
}

// ---------------------------------------------------------------------------
void IPresetManagerMessageListener::handleMessage(const juce::Message& message)
{
    // Messages of any other type are ignored.
    if (const auto* notification = dynamic_cast<const Message*>(&message))
        mManager.DeliverNotification(notification->mType);
}

// ---------------------------------------------------------------------------
IPresetManager::IPresetManager() : mPresetLoader(*this) {}

IPresetManager::~IPresetManager()
{
    // The database adapter refers to the browser controller, so it is released before it.
    mPresetParamWrapper.reset();
    mMessageListener.reset();
    mBrowserDatabase.reset();
    mBrowserController.reset();
}

void IPresetManager::ShowUserMessage(const std::string& text)
{
    NV_LOG(kCategory, kLogWarning, "[USER] ", text);
}

void IPresetManager::PreloadTimedOut(const PresetData& preset, int32_t slot)
{
    ShowUserMessage("The instruments of the preset " + preset.mId.mName + " could not be loaded in time.");
}

bool IPresetManager::IsMultiMode() const
{
    return mPresetState.mPresetData.mId.mMode == 1;
}

void IPresetManager::SetCurrentPresetId(const PresetDataId& id, int32_t mode)
{
    PresetData& current = mPresetState.mPresetData;
    // For a mode other than 1 the id is taken as it is and the children stay unchanged.
    current.mId = id;
    if (mode != 1)
        return;
    // With mode 1, the current preset always ends up as instrument 1. An id of instrument 3
    // becomes a single preset of instrument 1 whose first child is the id as passed, still naming
    // instrument 3, and whose second child is empty. An id that is already a multi preset of
    // instrument 1 keeps the present children.
    if (current.mId.mInstrumentId != 1)
        current.mId.mMode = 0;
    current.mId.mInstrumentId = 1;
    if (current.mId.mMode == 0) {
        current.mChildrenIds.assign(2, PresetDataId());
        current.mChildrenIds[0] = id;
    }
}

bool IPresetManager::ConvertSingleOnSlot1ToMulti()
{
    // Only the id changes: mode and name become those of a new multi preset, and the children stay
    // as they are.
    PresetDataId& current = mPresetState.mPresetData.mId;
    NV_LOG(kCategory, kLogNotice, "Convert Single On Slot 1 To Multi ", current.ToString());
    current.mMode = 1;
    current.mName = std::string(kNewMultiName);
    mPresetState.mIsModified = true;
    PostNotification(kNotifyPresetChanged);
    return true;
}

bool IPresetManager::ComeBackToSingle(int32_t slot)
{
    NV_LOG(kCategory, kLogNotice, "Turn Multi to Single By removing slot ", slot);
    PresetData& current = mPresetState.mPresetData;
    current.mId.mMode = 0;
    if (slot >= 1 && static_cast<size_t>(slot) <= current.mChildrenIds.size())
        current.mId.mName = current.mChildrenIds[static_cast<size_t>(slot - 1)].mName;
    PostNotification(kNotifyPresetChanged);
    return true;
}

void IPresetManager::AlignGrandChildren()
{
    PresetData& current = mPresetState.mPresetData;
    // A size mismatch discards all grandchildren lists and creates one empty list per child;
    // matching sizes leave them alone.
    if (current.mGrandChildrenIds.size() != current.mChildrenIds.size())
        current.mGrandChildrenIds.assign(current.mChildrenIds.size(), {});
}

// Turns the edited preset, either the whole one or that of the selected slot, into a multi preset
// whose parts all start with its own id. With copyFirstPart, the values of part 0 are also copied
// to each further part.
void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart)
{
    // A slot's parts live in the grandchildren: they must exist before the
    // slot's list is taken.
    if (EditsASlot())
        AlignGrandChildren();
    PresetDataId& edited = EditedId();
    std::vector<PresetDataId>& children = EditedChildrenIds();
    NV_LOG_LOC(kCategory, kLogError, "Convert Single To Multi ", edited.ToString());
    // A preset that is already multi keeps its parts.
    if (edited.mMode == 1)
        return;
    const int32_t parts = ProductTableAccess::GetMultiPartCount(edited.mInstrumentId);
    // The copies are taken before the mode changes, so the parts are recorded as single presets.
    children.assign(static_cast<size_t>(parts), edited);
    // Needed when the whole preset is edited, as the children were just resized. For a slot the
    // sizes already match, so the list behind the children reference survives.
    AlignGrandChildren();
    // Set before the copying, because CopyPresetChild reads the edited id and passes its mode on
    // to the conversions.
    edited.mMode = 1;
    if (copyFirstPart)
        for (int32_t part = 1; part < parts; ++part)
            CopyPresetChild(0, part);
    UpdateSlotMode(mSelectedSlot);
    PostNotification(kNotifyPresetChanged);
}

void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId& edited = EditedId();
    NV_LOG_LOC(kCategory, kLogError, "Convert Multi To Single ", edited.ToString());
    // Only the mode changes; the list of parts stays in place.
    edited.mMode = 0;
    UpdateSlotMode(mSelectedSlot);
    PostNotification(kNotifyPresetChanged);
}

// ---------------------------------------------------------------------------
PresetBrowserController& IPresetManager::GetPresetBrowserController()
{
    // Callers get a reference and therefore an exception, not null, while no controller is set.
    if (!mBrowserController)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *mBrowserController;
}

std::unique_ptr<PresetBrowserController>
IPresetManager::CreatePresetBrowserController(const std::string& databasePath, const std::vector<std::string>& list)
{
    // The product table names the instruments that table Instruments holds.
    static const ProductTableCatalog products;
    // The options hold a pointer to the catalog, which stays valid because the catalog is static.
    SPresetBrowserControllerOptions options;
    options.mProducts = &products;
    return std::make_unique<PresetBrowserController>(databasePath, this, list, std::move(options));
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller)
{
    // The old adapter refers to the old controller, so it goes first. Passing null leaves the
    // manager without a browser database.
    mBrowserDatabase.reset();
    mBrowserController = std::move(controller);
    if (mBrowserController)
        mBrowserDatabase = std::make_unique<BrowserPresetDatabase>(*mBrowserController);
}

IPresetDatabase* IPresetManager::GetPresetDatabase()
{
    // An override wins over the browser. The result can be null, which callers have to check.
    return mDatabaseOverride ? mDatabaseOverride : mBrowserDatabase.get();
}

// ---------------------------------------------------------------------------
void IPresetManager::PostNotification(int32_t type)
{
    {
        // Notifications may come from several threads, so the lock makes sure that just one
        // listener object is created.
        std::lock_guard<std::mutex> lock(mMessageListenerMutex);
        if (!mMessageListener)
            mMessageListener = std::make_unique<IPresetManagerMessageListener>(*this);
    }
    // On the message thread the listeners run before this method returns, so callers must have
    // finished their state changes before posting. From other threads the message is queued, and
    // JUCE takes ownership of it.
    if (WrapperLib::IsOnMessageThread()) {
        const IPresetManagerMessageListener::Message message(type);
        mMessageListener->handleMessage(message);
        return;
    }
    mMessageListener->postMessage(new IPresetManagerMessageListener::Message(type));
}

void IPresetManager::DeliverNotification(int32_t type)
{
    // A listener may remove itself while it is told.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners) {
        // Skips a listener that an earlier one removed during this round, since it may no longer
        // exist.
        if (!mListeners.count(listener))
            continue;
        if (type == kNotifyPresetChanged)
            listener->PresetChanged();
        else if (type == kNotifyIdChanged)
            listener->PresetIdChanged(mNotificationId, mNotificationSlot, mNotificationChild);
    }
}

void IPresetManager::NotifyIdChanged(const PresetDataId& id, int32_t slot, int32_t child)
{
    // With no listeners, nothing is stored or posted.
    if (mListeners.empty())
        return;
    mNotificationId = id;
    mNotificationSlot = slot;
    mNotificationChild = child;
    PostNotification(kNotifyIdChanged);
}

bool IPresetManager::IsSlotModified(int32_t slot) const
{
    // Slots count from 1 and flags from 0; slot 0 and other values are reported as unmodified.
    return slot >= 1 && slot <= 2 && mPresetState.mSlotModified[static_cast<size_t>(slot - 1)];
}

void IPresetManager::MarkSlotModified(int32_t slot)
{
    if (slot >= 1 && slot <= 2)
        mPresetState.mSlotModified[static_cast<size_t>(slot - 1)] = true;
}

std::string IPresetManager::GetSlotModifiedText() const
{
    // One character per slot: with slot 1 modified and slot 2 not, the text begins with "10".
    std::string text;
    for (const bool modified : mPresetState.mSlotModified)
        text += modified ? '1' : '0';
    return text;
}

void IPresetManager::SetSlotModifiedText(const std::string& text)
{
    // Characters missing from a short text count as unmodified, so "1" marks slot 1 and clears the
    // rest.
    for (size_t i = 0; i < mPresetState.mSlotModified.size(); ++i)
        mPresetState.mSlotModified[i] = i < text.size() && text[i] == '1';
}

void IPresetManager::NotifyCurrentPresetModified(int32_t slot)
{
    mPresetState.mIsModified = true;
    if (!mListeners.empty())
        NotifyIdChanged(mPresetState.mPresetData.mId, slot, -1);
}

// Reports the most specific id known for the selection. In slot 0 that is the child of a multi
// preset, otherwise the preset itself with child -1. In slots 1 and 2 it is the grandchild if the
// slot holds a multi preset, otherwise the slot's own id.
void IPresetManager::NotifyChildSelected(int32_t slot, int32_t child)
{
    mPresetState.mIsModified = true;
    // Has no effect for slot 0, which has no flag.
    MarkSlotModified(slot);
    const PresetData& current = mPresetState.mPresetData;
    const auto& children = current.mChildrenIds;
    if (slot == 0) {
        if (current.mId.mMode == 1 && child >= 0 && static_cast<size_t>(child) < children.size())
            NotifyIdChanged(children[static_cast<size_t>(child)], 0, child);
        else
            NotifyIdChanged(current.mId, 0, -1);
        return;
    }
    if (slot < 1 || static_cast<size_t>(slot) > children.size())
        return;
    const PresetDataId& slotId = children[static_cast<size_t>(slot - 1)];
    const auto& grand = current.mGrandChildrenIds;
    // For slot 2 and child 1 this reports entry [1][1], provided that both lists reach that far.
    if (slotId.mMode == 1 && static_cast<size_t>(slot - 1) < grand.size() && child >= 0 &&
        static_cast<size_t>(child) < grand[static_cast<size_t>(slot - 1)].size())
        NotifyIdChanged(grand[static_cast<size_t>(slot - 1)][static_cast<size_t>(child)], slot, child);
    else
        NotifyIdChanged(slotId, slot, -1);
}

void IPresetManager::SetSlotPresetName(const std::string& name, int32_t slot)
{
    auto& children = mPresetState.mPresetData.mChildrenIds;
    if (slot <= 0 || static_cast<size_t>(slot) > children.size())
        return;
    PresetDataId& child = children[static_cast<size_t>(slot - 1)];
    // An empty name renames nothing but still announces the slot. An unchanged name returns
    // without a notification, so the preset is not marked as modified.
    if (!name.empty()) {
        if (name == child.mName)
            return;
        child.mName = name;
        mPresetState.mIsModified = true;
        MarkSlotModified(slot);
    }
    NotifyIdChanged(child, slot, -1);
}

void IPresetManager::SetChildPresetName(const std::string& name, int32_t slot, int32_t child)
{
    PresetData& current = mPresetState.mPresetData;
    if (slot != 0) {
        // For a slot below 1 the cast may give a huge index; the test that follows rejects such
        // slots before the index is used.
        const auto index = static_cast<size_t>(slot - 1);
        if (slot < 1 || index >= current.mGrandChildrenIds.size() || index >= current.mChildrenIds.size() ||
            child < 0 || static_cast<size_t>(child) >= current.mGrandChildrenIds[index].size())
            return;
        current.mGrandChildrenIds[index][static_cast<size_t>(child)].mName = name;
        mPresetState.mIsModified = true;
        MarkSlotModified(slot);
        // Here the announced id is that of the slot, with the child passed as a number, whereas
        // the slot 0 case below announces the child's own id.
        NotifyIdChanged(current.mChildrenIds[index], slot, child);
        return;
    }
    if (child < 0 || static_cast<size_t>(child) >= current.mChildrenIds.size())
        return;
    current.mChildrenIds[static_cast<size_t>(child)].mName = name;
    mPresetState.mIsModified = true;
    NotifyIdChanged(current.mChildrenIds[static_cast<size_t>(child)], 0, child);
}

void IPresetManager::SetCurrentEditedChildrenIds(const std::vector<PresetDataId>& ids)
{
    PresetData& current = mPresetState.mPresetData;
    // The list belongs to the whole preset, unless instrument 1 is current and a slot is selected;
    // then it becomes that slot's grandchildren.
    if (current.mId.mInstrumentId != 1 || mSelectedSlot == 0) {
        current.mChildrenIds = ids;
    } else if (mSelectedSlot >= 1 && static_cast<size_t>(mSelectedSlot) <= current.mChildrenIds.size()) {
        // Growing with resize keeps the lists of the other slots, which AlignGrandChildren would
        // clear.
        if (current.mGrandChildrenIds.size() < current.mChildrenIds.size())
            current.mGrandChildrenIds.resize(current.mChildrenIds.size());
        current.mGrandChildrenIds[static_cast<size_t>(mSelectedSlot - 1)] = ids;
        MarkSlotModified(mSelectedSlot);
    }
    mPresetState.mIsModified = true;
    NotifyIdChanged(current.mId, mSelectedSlot, -1);
}

bool IPresetManager::CopyPresetChild(int32_t x, int32_t y)
{
    // Throws CException before the loading state is touched, so a missing wrapper does not leave
    // the slot marked as loading.
    RequirePresetParamWrapper();
    SetPresetLoading(true, mSelectedSlot);
    const bool done = mPresetParamWrapper->CopyPresetChild(x, y, mSelectedSlot);
    SetPresetLoading(false, mSelectedSlot);
    return done;
}

bool IPresetManager::ResetPresetChild(int32_t child)
{
    RequirePresetParamWrapper();
    SetPresetLoading(true, mSelectedSlot);
    // Applies a preset without values to the part's parameters, so the outcome depends on how
    // ApplyParameter handles a missing value.
    const PresetData empty;
    for (const uint32_t id : mPresetParamWrapper->ParametersOfChild(child, mSelectedSlot))
        mPresetParamWrapper->ApplyParameter(empty, id);
    SetPresetLoading(false, mSelectedSlot);
    return true;
}

// Extracts one part of the selected slot as a stand-alone single preset under the given id. The
// part's live values are brought to slot-free names and then moved to part 0.
PresetData IPresetManager::GetChildPresetData(const PresetDataId& id, int32_t child)
{
    RequirePresetParamWrapper();
    PresetData preset = mPresetParamWrapper->FillChildPresetData(child, mSelectedSlot);
    preset = HostFormOfSlotValues(std::move(preset), mSelectedSlot);
    // Assigned after the host form is built, because that step can replace the id.
    preset.mId = id;
    preset.ConvertPresetChildXToChildY(child, 0);
    // Set after the renaming, which thus still sees the mode of the given id. A single preset has
    // no parts, so both id lists are emptied as well.
    preset.mId.mMode = 0;
    preset.mChildrenIds.clear();
    preset.mGrandChildrenIds.clear();
    return preset;
}

bool IPresetManager::LoadPresetIntoChild(const PresetDataId& id, int32_t sourcePart, int32_t targetPart)
{
    RequirePresetParamWrapper();
    SetPresetLoading(true, mSelectedSlot);
    const bool done = mPresetParamWrapper->LoadChildFromPreset(id, sourcePart, targetPart, mSelectedSlot);
    if (done) {
        // The edited children follow the selected slot.
        PresetData& current = mPresetState.mPresetData;
        // After the values are loaded, the id of the source preset is recorded for the target
        // part: in the grandchildren for a slot, in the children otherwise. A part outside the
        // list is not recorded.
        std::vector<PresetDataId>* children = &current.mChildrenIds;
        if (current.mId.mInstrumentId == 1 && mSelectedSlot >= 1 &&
            static_cast<size_t>(mSelectedSlot) <= current.mGrandChildrenIds.size())
            children = &current.mGrandChildrenIds[static_cast<size_t>(mSelectedSlot - 1)];
        if (targetPart >= 0 && static_cast<size_t>(targetPart) < children->size())
            (*children)[static_cast<size_t>(targetPart)] = id;
    }
    SetPresetLoading(false, mSelectedSlot);
    return done;
}

bool IPresetManager::WriteSlotPresetToTempFile(std::string& name, int32_t slot)
{
    // Slot 0 is the whole preset, not a slot that could be taken out.
    if (slot == 0)
        return false;
    RequirePresetParamWrapper();
    PresetData s = mPresetParamWrapper->FillPresetData(slot);
    s.ConvertPolyvaultSlotToPluginSingle(slot);
    s.UpdateInstrumentVariation();
    UpdateProductVersions(s);
    // The name is read after the conversion and handed to the caller even if the method then
    // returns false.
    name = s.mId.mName;
    // The name becomes the last component of the file path, so it has to pass this check before
    // anything is written.
    if (!IsSafePresetPathComponent(name)) {
        NV_LOG_LOC(kCategory, kLogError, "no temporary preset file for a preset without a name: ", s.IdToString());
        return false;
    }
    return PresetData::WritePresetFile(AppendPathComponent(AppendPathComponent(mPresetsRoot, "tmp"), name), s);
}

PresetDataId& IPresetManager::EditedId()
{
    // Shares the lookup with the const version; the cast is valid because this method runs on a
    // non-const manager.
    return const_cast<PresetDataId&>(GetCurrentEditedId());
}

std::vector<PresetDataId>& IPresetManager::EditedChildrenIds()
{
    return const_cast<std::vector<PresetDataId>&>(GetCurrentEditedChildrenIds());
}

bool IPresetManager::EditsASlot() const
{
    // True only if instrument 1 is current and the selected slot has a child; otherwise the edited
    // preset is the whole one.
    const PresetData& current = mPresetState.mPresetData;
    return current.mId.mInstrumentId == 1 && mSelectedSlot >= 1 &&
           static_cast<size_t>(mSelectedSlot) <= current.mChildrenIds.size();
}

const std::vector<PresetDataId>& IPresetManager::GetCurrentEditedChildrenIds() const
{
    const PresetData& current = mPresetState.mPresetData;
    // Throws std::out_of_range if the grandchildren do not reach the selected slot, so code that
    // edits a slot aligns them beforehand.
    if (EditsASlot())
        return current.mGrandChildrenIds.at(static_cast<size_t>(mSelectedSlot - 1));
    return current.mChildrenIds;
}

const PresetDataId& IPresetManager::GetCurrentEditedId() const
{
    const PresetData& current = mPresetState.mPresetData;
    if (EditsASlot())
        return current.mChildrenIds.at(static_cast<size_t>(mSelectedSlot - 1));
    return current.mId;
}

void IPresetManager::RequirePresetParamWrapper() const
{
    if (!mPresetParamWrapper)
        throw CException("You need to define a mPresetParamWrapper to use this function ", __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------
void IPresetManager::LoadPresetOnSlot(const PresetData& preset, int32_t slot)
{
    // Updates the stored state only; the parameters were applied or read before. Slot 0 and single
    // presets replace the whole state, while any other preset is merged into one slot.
    PresetData& current = mPresetState.mPresetData;
    if (slot == 0) {
        current = preset;
        if (current.mGrandChildrenIds.size() != current.mChildrenIds.size())
            current.mGrandChildrenIds.resize(current.mChildrenIds.size());
        mPresetState.mIsModified = false;
        mPresetState.mSlotModified.fill(false);
    } else if (preset.mId.mMode == 0) {
        current = preset;
        mPresetState.mIsModified = false;
        mPresetState.mSlotModified.fill(false);
    } else {
        // The slot's part is as its preset was loaded or saved; the other part keeps its mark.
        if (slot >= 1 && slot <= 2)
            mPresetState.mSlotModified[static_cast<size_t>(slot - 1)] = false;
        // An empty state first gets its slot structure, so that there are entries to fill.
        if (current.mChildrenIds.empty())
            current.ConvertPresetToPolyvaultSlot(slot, preset.mId.mMode);
        if (current.mGrandChildrenIds.size() != current.mChildrenIds.size())
            current.mGrandChildrenIds.resize(current.mChildrenIds.size());
        // The old slot content goes before the new values are merged; otherwise values absent from
        // the new preset would linger.
        current.RemoveSlot(slot);
        const auto index = static_cast<size_t>(slot - 1);
        if (index < preset.mChildrenIds.size() && index < current.mChildrenIds.size())
            current.mChildrenIds[index] = preset.mChildrenIds[index];
        if (index < preset.mGrandChildrenIds.size() && index < current.mGrandChildrenIds.size())
            current.mGrandChildrenIds[index] = preset.mGrandChildrenIds[index];
        for (const auto& [name, value] : preset.mFloatValues)
            current.mFloatValues[name] = value;
        for (const auto& [name, value] : preset.mStringValues)
            current.mStringValues[name] = value;
    }
    if (mPresetParamWrapper) {
        current.mId.mProductVersion = mPresetParamWrapper->GetProductVersion(current.mId.mInstrumentId);
        for (PresetDataId& child : current.mChildrenIds)
            child.mProductVersion = mPresetParamWrapper->GetProductVersion(child.mInstrumentId);
    }
    // Comes last, because listeners on the message thread read the state at once.
    PostNotification(kNotifyPresetChanged);
}

bool IPresetManager::Load(const PresetData& preset, int32_t slot)
{
    RequirePresetParamWrapper();
    mPresetParamWrapper->SelectPresetParameters(preset, slot);
    // Name and pack identify a preset, so one lacking either is refused before any parameter
    // changes.
    if (preset.mId.mName.empty() || preset.mId.mPack.empty()) {
        NV_LOG_LOC(kCategory, kLogError,
                   "can not load a preset that has no bank nor preset name : ", preset.IdToString());
        return false;
    }
    NV_LOG(kCategory, kLogInfo, "IPresetManager: Load Preset ", preset.ToStringWithChildren());
    // Set only while parameters are being applied, and cleared on an exception too, so that it
    // cannot stay on after a failed load.
    mApplying = true;
    bool applied = false;
    try {
        applied = mPresetParamWrapper->ApplyPresetData(preset, slot);
    } catch (...) {
        mApplying = false;
        throw;
    }
    mApplying = false;
    if (!applied)
        return false;
    // The stored state follows only after a successful apply; a refused preset leaves it
    // unchanged.
    LoadPresetOnSlot(preset, slot);
    return true;
}

bool IPresetManager::SaveCurrentPreset(const PresetData& preset, int32_t slot, bool flag)
{
    RequirePresetParamWrapper();
    mPresetParamWrapper->SelectPresetParameters(preset, slot, flag);
    PresetData s = mPresetParamWrapper->FillPresetData(slot);
    // FillPresetData returned the ids of the current state; the caller's ids replace them, so a
    // new name or pack takes effect while the values are the live ones.
    s.mId = preset.mId;
    s.mChildrenIds = preset.mChildrenIds;
    s.mGrandChildrenIds = preset.mGrandChildrenIds;
    if (!SavePresetFileAndUpdatePresetList(s, slot))
        return false;
    // Storing the saved preset also clears the modified marks it covers. After a failed write this
    // is not reached, and the marks remain.
    LoadPresetOnSlot(s, slot);
    return true;
}

bool IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, int32_t slot)
{
    // Works on a copy: the file needs the slot as a single preset, while the caller goes on with
    // the slot form.
    PresetData s = preset;
    s.mId.mIsFactory = IsSoundDesignMode();
    s.mId.mLastSaveTime = static_cast<uint64_t>(std::time(nullptr));
    // Must precede the folder lookup, since the folder depends on the instrument of the converted
    // preset.
    s.ConvertPolyvaultSlotToPluginSingle(slot);
    s.UpdateInstrumentVariation();
    UpdateProductVersions(s);
    const std::string folder = GetProductPresetsFolder(mPresetsRoot, s.mId.mInstrumentId);
    if (!s.SaveToFile(folder)) {
        NV_LOG_LOC(kCategory, kLogError, "could not save to file ", s.ToStringWithChildren());
        return false;
    }
    // Saving succeeds without a database as well; the file is then just not registered.
    if (IPresetDatabase* database = GetPresetDatabase())
        database->AddOrUpdatePreset(s.mId, s.mId.BuildFilePath(folder));
    return true;
}

void IPresetManager::UpdateProductVersions(PresetData& preset)
{
    // Without a wrapper the versions stay as they are.
    if (!mPresetParamWrapper)
        return;
    preset.mId.mProductVersion = mPresetParamWrapper->GetProductVersion(preset.mId.mInstrumentId);
    for (PresetDataId& child : preset.mChildrenIds)
        child.mProductVersion = mPresetParamWrapper->GetProductVersion(child.mInstrumentId);
    for (auto& list : preset.mGrandChildrenIds)
        for (PresetDataId& grandChild : list)
            grandChild.mProductVersion = mPresetParamWrapper->GetProductVersion(grandChild.mInstrumentId);
}

// ---------------------------------------------------------------------------
std::string IPresetManager::UniqueName(const std::string& name, bool pack)
{
    std::string candidate = name;
    const size_t underscore = name.rfind('_');
    // A numeric ending is dropped for the first try: "Lead_12" is tried as "Lead". The part after
    // the last underscore must be digits only and shorter than ten characters, so "Lead_" and
    // "Lead_2b" stay whole.
    if (underscore != std::string::npos && underscore + 1 < name.size()) {
        const std::string tail = name.substr(underscore + 1);
        if (tail.find_first_not_of("0123456789") == std::string::npos && tail.size() < 10)
            candidate = name.substr(0, underscore);
    }
    IPresetDatabase* database = GetPresetDatabase();
    if (!database)
        return candidate;
    auto exists = [&](const std::string& text) {
        return pack ? database->PackExists(text) : database->PresetNameExists(text);
    };
    // Stops at the first free name: if "Lead" is taken, "Lead_1" is tried, then "Lead_2".
    for (uint64_t k = 1; exists(candidate); ++k)
        candidate = name + "_" + std::to_string(k);
    return candidate;
}

std::string IPresetManager::UniquePresetName(const std::string& name)
{
    return UniqueName(name, false);
}

std::string IPresetManager::UniquePackName(const std::string& name)
{
    return UniqueName(name, true);
}

bool IPresetManager::IsPresetInDatabase(const PresetDataId& id)
{
    IPresetDatabase* database = GetPresetDatabase();
    // A preset counts as known if the database returns a path for it; without a database none is.
    return database && !database->GetPresetFilePath(id).empty();
}

bool IPresetManager::ReadPresetOfId(const PresetDataId& id, PresetData& preset)
{
    IPresetDatabase* database = GetPresetDatabase();
    if (!database)
        return false;
    const std::string path = database->GetPresetFilePath(id);
    // An unknown id returns false and leaves the preset as it was.
    if (path.empty())
        return false;
    return PresetData::ReadPresetFile(path, preset, true, true);
}

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, const SPlaylists& playlists)
{
    if (presets.empty())
        return;
    // The whole import goes into one pack, named after that of the first preset. If even one of
    // the presets is already known, a new pack name is used for all of them, so the import stays
    // together.
    std::string pack = presets.front().mId.mPack;
    for (const PresetData& preset : presets)
        if (IsPresetInDatabase(preset.mId)) {
            pack = UniquePackName(pack);
            break;
        }
    for (PresetData& preset : presets) {
        preset.mId.mPack = pack;
        // Checked again because the pack may have changed since the first test.
        if (IsPresetInDatabase(preset.mId))
            preset.mId.mName = UniquePresetName(preset.mId.mName);
        preset.mId.mIsFactory = false;
        // A user preset the database does not know of (or no database at all)
        // is never overwritten by an imported one.
        const std::string folder = GetProductPresetsFolder(mPresetsRoot, preset.mId.mInstrumentId);
        PresetDataId target = preset.mId;
        // SavePresetFileAndUpdatePresetList sets the same flag before it builds its path, so the
        // file tested here is the one it will write.
        target.mIsFactory = IsSoundDesignMode();
        boost::system::error_code error;
        // If the file of "Lead" exists, "Lead_1" is tried, then "Lead_2", up to 9999. The error
        // code overload reports a failed lookup without throwing.
        for (int k = 1; k < 10000 && boost::filesystem::exists(target.BuildFilePath(folder), error); ++k)
            target.mName = preset.mId.mName + "_" + std::to_string(k);
        preset.mId.mName = target.mName;
        // A failed save is logged and the remaining presets are still imported.
        if (!SavePresetFileAndUpdatePresetList(preset, 0))
            NV_LOG_LOC(kCategory, kLogError, "Import : could not save to file ", preset.ToStringWithChildren());
    }
    IPresetDatabase* database = GetPresetDatabase();
    for (const SPlaylistInfo& playlist : playlists.mPlaylists) {
        if (database)
            database->CreateOrRenamePlaylist(playlist.mName, playlist.mIdx);
        for (const SPresetInfo& item : playlist.mPresets) {
            const std::string path = AppendPathComponent(mPresetsRoot, item.mPath);
            // Runs after the presets are saved, since an entry is accepted only if its file can be
            // opened. Refused entries are skipped and the rest of the playlist is kept.
            if (!StaysInside(item.mPath) || !CanOpenForReading(path)) {
                NV_LOG_LOC(kCategory, kLogError, "Import : could not find preset ", path, " for playlist ",
                           playlist.mName);
                continue;
            }
            if (database)
                database->SetPlaylistEntry(path, playlist.mIdx, item.mIdx);
        }
    }
    // Refreshed once at the end, not after each preset.
    if (database)
        database->RefreshLists();
}

bool IPresetManager::ExportPresets(const boost::filesystem::path& path, std::vector<PresetData>& presets,
                                   const SPlaylists& playlists)
{
    if (mPresetParamWrapper) {
        mPresetParamWrapper->SelectPresetParameters(PresetData(), 0, false);
        const PresetDataId& current = mPresetState.mPresetData.mId;
        for (PresetData& preset : presets) {
            // Only the preset with the pack and name of the current one is replaced, so that the
            // export contains its live values instead of those passed in.
            if (preset.mId.mPack != current.mPack || preset.mId.mName != current.mName)
                continue;
            PresetData filled = mPresetParamWrapper->FillPresetData(0);
            // An edited preset no longer matches the factory one and is exported as a user preset,
            // except in sound design mode.
            if (mPresetState.mIsModified && !IsSoundDesignMode())
                filled.mId.mIsFactory = false;
            preset = std::move(filled);
        }
    }
    return Export(path, presets, playlists, [this](PresetData& preset, std::vector<FileToExport>& files) {
        CollectFilesToExport(preset, files);
    });
}

bool IPresetManager::ImportPresets(const boost::filesystem::path& path, std::vector<PresetData>& presets)
{
    // Collected locally, so a failed import adds nothing to the caller's list.
    std::vector<PresetData> imported;
    SPlaylists playlists;
    try {
        const boost::filesystem::path filesFolder = boost::filesystem::path(mPresetsRoot) / "Imported Files";
        if (!Import(
                path, imported, playlists,
                [this](PresetData& preset, std::vector<FileToImport>& files) { InstallImportedFiles(preset, files); },
                filesFolder) ||
            imported.empty()) {
            // A bundle without presets is reported like a failed one.
            ShowUserMessage("An error occured while importing " + path.string());
            return false;
        }
    } catch (const std::exception& e) {
        NV_LOG_LOC(kCategory, kLogError, "bundle not imported: ", e.what());
        ShowUserMessage("An error occured while importing " + path.string());
        return false;
    }
    AddPresetsToDataBase(imported, playlists);
    // Appended after the database step, so the caller receives the final pack and preset names.
    presets.insert(presets.end(), imported.begin(), imported.end());
    ShowUserMessage("Presets imported successfully.");
    return true;
}

} // namespace Norvane::JuceNorvaneLib
