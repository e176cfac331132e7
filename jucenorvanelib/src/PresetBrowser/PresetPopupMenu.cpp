/*
 * Turns the presets of a browser controller into nested popup menus and keeps a flat entry list
 * beside them, in which menu item id n stands for entry n - 1. Every list builder appends to that
 * shared list and takes its next id from the list's size, so ids stay unique across all submenus
 * of one build. A menu answer is looked up in the list to set the current preset and part, and the
 * next and previous steps walk the same list. A build therefore has to come before an answer or a
 * step; stepping makes one itself when the list is empty.
 */
#include "PresetBrowser/PresetPopupMenu.h"

#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "dialogs/Presenter.h"

#include "CLog.h"
#include "ScopeTiming.h"

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr int32_t kMultiOnly = 1;
constexpr int32_t kSamplerInstrument = 26;

// Looks at the top level of the menu only: a submenu counts through its own enabled flag, and its
// items aren't searched. The builders use the answer to leave out submenus that would offer
// nothing to choose.
bool HasEnabledItem(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().isEnabled && !it.getItem().isSeparator)
            return true;
    return false;
}

} // namespace

PresetPopupMenu::PresetPopupMenu(IPresetManager& presetManager, int32_t mode, bool displayMultiChild)
    : mPresetManager(presetManager), mMode(mode), mDisplayMultiChild(displayMultiChild)
{
    mPresetManager.AddListener(this);
}

PresetPopupMenu::~PresetPopupMenu()
{
    // The menu completion guarded by this token captures this, so the token expires before the
    // members that the completion uses are destroyed.
    mLife.Expire();
    mPresetManager.RemoveListener(this);
}

int32_t PresetPopupMenu::PartCount(int32_t instrumentId)
{
    return ProductTableAccess::GetMultiPartCount(instrumentId);
}

// Looks the controller up at each call instead of keeping a pointer, since it may not exist yet.
// Callers must handle null; the operation text only prefixes the log line.
PresetBrowserController* PresetPopupMenu::RequireController(const char* operation) const
{
    PresetBrowserController* controller = mPresetManager.FindPresetBrowserController();
    if (!controller)
        NV_LOG_LOC("gui", kLogError, operation, ": the preset browser controller hasn't been created yet");
    return controller;
}

void PresetPopupMenu::DeriveQueryScope()
{
    // An edited id of 0 widens the queries to all instruments. Instrument 26 narrows the mode
    // filter to kMultiOnly; any other instrument queries all modes.
    const int32_t edited = mPresetManager.GetCurrentEditedId().mInstrumentId;
    mInstrumentId = edited == 0 ? kAllInstruments : edited;
    mModeFilter = mInstrumentId == kSamplerInstrument ? kMultiOnly : kAllModes;
}

// Mode and part are left out of the comparison, so this ticks a preset as a whole.
bool PresetPopupMenu::IsCurrent(const PresetDataId& id) const
{
    return id.mName == mCurrentId.mName && id.mPack == mCurrentId.mPack && id.mType == mCurrentId.mType;
}

// Appends one entry for each id handed out, even if the caller then drops the menu because this
// answers false. The next list still numbers correctly, because it starts from the entry count:
// with 5 entries present, the first new id is 6 and belongs to entry 5.
bool PresetPopupMenu::AddPresetList(PresetBrowserController& controller, juce::PopupMenu& menu,
                                    const std::string& pack, int32_t source, const std::string& type)
{
    const std::vector<PresetDataId> presets = pack.empty() && source == kAllPacks && type.empty()
                                                  ? controller.SelectPresets(mModeFilter, mInstrumentId)
                                                  : controller.SelectPresets(mModeFilter, pack, source, type,
                                                                             mInstrumentId);
    const int32_t parts = PartCount(mInstrumentId);
    // Only the first list of a build reserves, for the case that every preset is a multi: 10
    // presets with 4 parts reserve 40 entries.
    if (mEntries.empty())
        mEntries.reserve(presets.size() * static_cast<size_t>(parts > 0 ? parts : 1));
    int nextId = static_cast<int>(mEntries.size()) + 1;
    for (const PresetDataId& id : presets) {
        if (id.mName.empty()) {
            // Keeps the ids of the following items pointing at their own entries.
            mEntries.push_back({id, 0});
            ++nextId;
        } else if (mMode != 0 || id.mMode != 1) {
            menu.addItem(nextId++, juce::String::fromUTF8(id.mName.c_str()), true, IsCurrent(id));
            mEntries.push_back({id, 0});
        } else if (mDisplayMultiChild) {
            // The multi preset's own line gets no id, only its parts do. Without
            // mDisplayMultiChild such a preset adds neither item nor entry, which keeps both
            // counts in step.
            juce::PopupMenu partsMenu;
            for (int32_t part = 0; part < parts; ++part) {
                mEntries.push_back({id, part});
                const std::string label = ProductTableAccess::GetMultiPartLabel(part, mInstrumentId);
                partsMenu.addItem(nextId++, juce::String::fromUTF8(label.c_str()), true,
                                  id.mName == mCurrentId.mName && part == mCurrentPart);
            }
            menu.addSubMenu(juce::String::fromUTF8(id.mName.c_str()), partsMenu, parts > 0, nullptr,
                            id.mName == mCurrentId.mName);
        }
    }
    return HasEnabledItem(menu);
}

bool PresetPopupMenu::AddFilterList(PresetBrowserController& controller, juce::PopupMenu& menu)
{
    int nextId = static_cast<int>(mEntries.size()) + 1;
    for (const SPresetResultRow& row : controller.GetResultRows()) {
        if (!row.mId.mName.empty())
            menu.addItem(nextId, juce::String::fromUTF8(row.mId.mName.c_str()), true, IsCurrent(row.mId));
        // A row without a name shows no item but still uses up an id, matching the entry pushed
        // for it below.
        ++nextId;
        mEntries.push_back({row.mId, -1});
    }
    return HasEnabledItem(menu);
}

bool PresetPopupMenu::BuildTypesMenu(PresetBrowserController& controller, juce::PopupMenu& menu,
                                     const std::string& pack, int32_t source)
{
    const ScopeTiming timing("Popup Menu : Types");
    const std::vector<std::string> types = controller.GetTypes(mModeFilter, pack, source, mInstrumentId);
    bool selectable = false;
    if (mShowFilterMenu) {
        juce::PopupMenu filter;
        if (AddFilterList(controller, filter)) {
            menu.addSubMenu(kFilterMenu, filter);
            selectable = true;
        }
    }
    // Marks where the unfiltered block starts among the entries. If 3 filter rows came first in a
    // types menu, the index is 3 and the block's first id is 4.
    mAllTypesFirstIndex = mEntries.size();
    juce::PopupMenu all;
    if (AddPresetList(controller, all, pack, source, "")) {
        menu.addSubMenu(kAllTypesMenu, all);
        selectable = true;
    }
    mAllTypesCount = mEntries.size() - mAllTypesFirstIndex;
    menu.addSeparator();
    for (const std::string& type : types) {
        juce::PopupMenu presets;
        if (AddPresetList(controller, presets, pack, source, type)) {
            menu.addSubMenu(juce::String::fromUTF8(type.c_str()), presets, true, nullptr, type == mCurrentId.mType);
            selectable = true;
        }
    }
    return selectable;
}

void PresetPopupMenu::BuildPackMenu(PresetBrowserController& controller, juce::PopupMenu& menu)
{
    const ScopeTiming timing("Popup Menu : Pack");
    const std::vector<std::string> factoryPacks =
        controller.GetPackNamesOfInstrument(kFactoryPacksOnly, mModeFilter, mInstrumentId);
    const std::vector<std::string> userPacks =
        controller.GetPackNamesOfInstrument(kUserPacksOnly, mModeFilter, mInstrumentId);
    juce::PopupMenu all;
    if (BuildTypesMenu(controller, all, "", kAllPacks))
        menu.addSubMenu(kAllPacksMenu, all);
    menu.addSeparator();
    for (const auto* packs : {&factoryPacks, &userPacks}) {
        // The list's address tells which kind is being added. A factory and a user pack may share
        // a name, so the tick below also compares mIsFactory.
        const bool factory = packs == &factoryPacks;
        for (const std::string& pack : *packs) {
            juce::PopupMenu types;
            if (BuildTypesMenu(controller, types, pack, factory ? kFactoryPacksOnly : kUserPacksOnly))
                menu.addSubMenu(juce::String::fromUTF8(pack.c_str()), types, true, nullptr,
                                pack == mCurrentId.mPack && mCurrentId.mIsFactory == factory);
        }
        if (factory)
            menu.addSeparator();
    }
}

void PresetPopupMenu::BuildMenu(PresetBrowserController& controller, int kind, juce::PopupMenu& menu)
{
    // Ids restart at 1 with each build, so old entries must go first, and the scope must be set
    // before the builders query with it. An unknown kind leaves both menu and entries empty.
    mEntries.clear();
    DeriveQueryScope();
    if (kind == kPackMenu)
        BuildPackMenu(controller, menu);
    else if (kind == kTypesMenu)
        BuildTypesMenu(controller, menu, "", kAllPacks);
}

int PresetPopupMenu::ShowPopupMenu(int kind, bool show, std::function<void(int)> chosen)
{
    PresetBrowserController* controller = RequireController("ShowPopupMenu");
    if (!controller)
        return -1;
    juce::PopupMenu menu;
    BuildMenu(*controller, kind, menu);
    // Stored even when nothing is shown: a call with show false still rebuilds the entries and
    // this copy.
    mLastMenu = menu;
    if (!show)
        return -1;
    juce::PopupMenu::Options options;
    if (mAnchorComponent)
        options = options.withTargetComponent(mAnchorComponent)
                      .withMinimumWidth(mAnchorComponent->getWidth())
                      .withMaximumNumColumns(5);
    GetPresenter().ShowMenu(menu, options, mLife.Guard([this, chosen = std::move(chosen)](int result) {
        const int id = ApplyMenuResult(result);
        if (chosen)
            chosen(id);
    }));
    return 0;
}

int PresetPopupMenu::ApplyMenuResult(int result)
{
    // JUCE reports a dismissed menu as 0, so valid ids start at 1. The id is only meaningful while
    // the entries are those of the menu that was shown; clearing or rebuilding them changes what
    // it points to.
    if (result < 1)
        return 0;
    if (static_cast<size_t>(result) > mEntries.size()) {
        NV_LOG_LOC("gui", kLogError, "could not find the preset from index ", result);
        return 0;
    }
    const PresetMenuEntry& entry = mEntries[static_cast<size_t>(result - 1)];
    mCurrentId = entry.mId;
    mCurrentPart = entry.mPartIndex;
    NV_LOG("gui", kLogNotice, "presetselected on popupmenu : Name [ ", mCurrentId.mName, " ] - Pack [ ",
           mCurrentId.mPack, " ] - Idx [ ", mCurrentPart, " ]");
    return result;
}

bool PresetPopupMenu::EnsureEntries()
{
    PresetBrowserController* controller = RequireController("SelectNextPreset");
    if (!controller)
        return false;
    if (mEntries.empty()) {
        // The menu itself is thrown away; building it is what fills the entries. A list that
        // already exists is kept as it is, so stepping follows the last built menu until the
        // entries are cleared or rebuilt.
        juce::PopupMenu menu;
        BuildMenu(*controller, kPackMenu, menu);
    }
    return true;
}

size_t PresetPopupMenu::SelectNextPreset()
{
    if (!EnsureEntries())
        return mEntries.size();
    const bool multiParts = mMode == 0 && mCurrentId.mMode == 1;
    const int32_t lastPart = PartCount(mInstrumentId) - 1;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        // For a multi preset only its last part matches, so the step leaves the whole preset. With
        // 4 parts each, A at entries 0 to 3 and B at 4 to 7, stepping from any part of A matches
        // entry 3 and moves to entry 4, part 0 of B. A preset listed in several blocks steps from
        // its first match.
        if (!(mEntries[i].mId == mCurrentId) || (multiParts && mEntries[i].mPartIndex != lastPart))
            continue;
        // There is no wrap-around: at the last entry the current preset stays and the entry count
        // is returned.
        if (i + 1 >= mEntries.size())
            return mEntries.size();
        mCurrentId = mEntries[i + 1].mId;
        mCurrentPart = 0;
        return i + 1;
    }
    return mEntries.size();
}

size_t PresetPopupMenu::SelectPreviousPreset()
{
    if (!EnsureEntries())
        return mEntries.size();
    const bool multiParts = mMode == 0 && mCurrentId.mMode == 1;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        // Mirrors the forward step: a multi preset matches at its part 0, so the entry before it
        // belongs to whatever was listed ahead of that preset.
        if (!(mEntries[i].mId == mCurrentId) || (multiParts && mEntries[i].mPartIndex != 0))
            continue;
        if (i == 0)
            return mEntries.size();
        mCurrentId = mEntries[i - 1].mId;
        mCurrentPart = 0;
        return i - 1;
    }
    return mEntries.size();
}

} // namespace Norvane::JuceNorvaneLib
