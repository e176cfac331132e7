/*
 * Keeps a searchable, sortable list of instruments in step with the preset database and acts on
 * its rows. Refresh builds a query from the search text and the sort state, then replaces
 * instruments and the list's rows together, so one index means the same instrument in both. Row
 * actions take that index, read the identity again by key, and preview, load or ask to delete. The
 * parts are found in UpdateAfterChildrenLoading and the popup in InitAfterAllGUILoaded, which has
 * to come before messages can be shown. Guarded logs standard exceptions from these actions
 * instead of passing them on.
 */
#include "InstrumentsBrowser.h"

#include "InstrumentsResultList.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/PresetVocabulary.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/SmartSearchBar.h"
#include "Samples/AudioSample.h"
#include "actions/SamplesManager.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace Norvane::Palmyre {

using JuceNorvaneLib::Button;
using JuceNorvaneLib::MessagePopup;
using JuceNorvaneLib::PresetData;
using JuceNorvaneLib::SmartSearchBar;
using JuceNorvaneLib::SqlFragment;

namespace {

constexpr const char* kLogCategory = "gui";
constexpr const char* kOriginalTimeKey = "Halvex_ORIGINAL_TS";
constexpr const char* kSampleReferenceName = "AudioSampleObject";

// Succeeds only when the whole text is a number that fits T: "12" passes, while "12ms", " 12" and
// an empty text fail. After "12ms" out already holds 12 although the result is false, which is why
// InstrumentDurationMs returns an explicit 0 on failure.
template <typename T> bool ParseDecimal(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && at == end && !text.empty();
}

std::string ThreeDigits(int64_t n)
{
    // Pads with zeros, so 7 becomes "007". Callers pass a remainder of 1000, which fits the
    // buffer.
    char text[8];
    std::snprintf(text, sizeof(text), "%03d", static_cast<int>(n));
    return text;
}

bool FileExists(const std::string& path)
{
    // With an error code the check does not throw on a file system error; such a path counts as
    // absent. The text is read as UTF-8.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

// The text as a LIKE pattern that matches it literally ("\\" escapes).
std::string EscapeLikePattern(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // The backslash is escaped too, because the query names it as the escape character: 50%_a
        // becomes 50\%\_a.
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// InstrumentSortExpression spells out the same three texts for its mode column. They must change
// together, or sorting by mode no longer follows the names shown.
std::string ModeName(int32_t variationIndex)
{
    switch (variationIndex) {
    case 0:
        return "Sampling";
    case 1:
        return "Time Synth";
    case 2:
        return "Spectral Synth";
    default:
        throw std::runtime_error("Unknown variation for Halvex");
    }
}

// Refuses anything outside 0 to 2 by throwing; QueryInstruments relies on this to leave out a
// single bad row.
int32_t GetVariationIndex(const PresetDataId& id)
{
    if (id.mVariationIndex < 0 || id.mVariationIndex > 2)
        throw std::runtime_error("Unknown variation for Halvex");
    return id.mVariationIndex;
}

// The number is in milliseconds: 850 gives "850ms", 1500 gives "1.500s" and 61005 gives
// "1m1.005s". Variation 2 shows dashes whatever the number is.
std::string InstrumentDurationText(int64_t n, int32_t variationIndex)
{
    if (variationIndex == 2)
        return "---";
    if (n < 1000)
        return std::to_string(n) + "ms";
    if (n < 60000)
        return std::to_string(n / 1000) + "." + ThreeDigits(n % 1000) + "s";
    if (n < 3600000)
        return std::to_string(n / 60000) + "m" + std::to_string((n % 60000) / 1000) + "." + ThreeDigits(n % 1000) + "s";
    return "0ms";
}

int64_t InstrumentDurationMs(const PresetDataId& id)
{
    int64_t n = 0;
    if (!ParseDecimal(id.GetSampleDuration("0"), n))
        return 0;
    return n;
}

std::string FormatInstrumentDate(uint64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the result
    // is then an empty string.
    char text[32];
    return std::strftime(text, sizeof(text), "%d/%m/%Y", &local) ? std::string(text) : std::string();
}

// The time stored in the metadata wins; if it is absent or not a plain number, the last save time
// is used.
uint64_t InstrumentDate(const PresetDataId& id)
{
    const auto found = id.mMetadata.find(kOriginalTimeKey);
    uint64_t seconds = 0;
    if (found != id.mMetadata.end() && ParseDecimal(found->second, seconds))
        return seconds;
    return id.mLastSaveTime;
}

// The column numbers follow the order of the cells built in QueryInstruments: name, pack,
// duration, mode, type, date. The result becomes part of the SQL text and cannot be a bound value,
// so it must come from this fixed table. An unknown column gives an empty text, which
// OnSortChanged ignores.
std::string InstrumentSortExpression(size_t column)
{
    switch (column) {
    case 0:
        return "LOWER(pi.name)";
    case 1:
        return "LOWER(p.name)";
    case 2:
        return "pm.value";
    case 3:
        return "LOWER(CASE v.variation_idx WHEN 0 THEN 'Sampling' WHEN 1 THEN 'Time Synth' WHEN 2 THEN "
               "'Spectral Synth' END)";
    case 4:
        return "LOWER(t.name)";
    case 5:
        return "pi.time_last_save";
    default:
        return {};
    }
}

SqlFragment BuildInstrumentQuery(const std::string& searchText, const std::string& sortExpression, bool ascending)
{
    // QueryRows::Append reads these eleven columns by position, so the two must change together.
    // The left joins keep instruments that have no variation or metadata row; the inner joins drop
    // those without a pack or type. The bound values follow the order of the question marks.
    SqlFragment query(
        "SELECT pi.key_id, pi.name, p.name, p.factory, t.name, v.variation_idx, pi.time_last_save, "
        "pm.value, pts.value, pi.instrument_key, pi.mode FROM Preset_Id pi "
        "INNER JOIN Packs p ON p.key_id = pi.pack "
        "INNER JOIN Types t ON t.key_id = pi.type "
        "LEFT JOIN Variations v ON v.key_id = pi.instrument_variation_key_id "
        "LEFT JOIN Preset_Metadata pm ON pm.preset_key = pi.key_id AND pm.name = ? "
        "LEFT JOIN Preset_Metadata pts ON pts.preset_key = pi.key_id AND pts.name = ? "
        "WHERE pi.instrument_key = ? AND pi.mode = 0",
        {std::string(JuceNorvaneLib::kSampleDurationKey), std::string(kOriginalTimeKey), int64_t(kPalmyreProductId)});
    // The search text is bound, not pasted into the SQL. Searching for 50% binds the pattern
    // %50\%%, which finds names that contain "50%".
    if (!searchText.empty())
        query += SqlFragment(" AND pi.name LIKE ? ESCAPE '\\'", {"%" + EscapeLikePattern(searchText) + "%"});
    query += SqlFragment(" ORDER BY " + sortExpression + (ascending ? " ASC" : " DESC"));
    return query;
}

// ---------------------------------------------------------------- construction

InstrumentsBrowser::InstrumentsBrowser(const std::string& name, JuceNorvaneLib::IPresetManager* presetManager_,
                                       JuceNorvaneLib::PresetBrowserController* browserController_)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), presetManager(presetManager_),
      browserController(browserController_), sortExpression(InstrumentSortExpression(0))
{
    // Later code uses both pointers without testing them, so a browser lacking either one is
    // refused here, before it is registered as a listener.
    if (!presetManager || !browserController)
        NV_THROW("InstrumentsBrowser " + name + " needs the preset manager and its browser controller");
    RegisterSignal<void(int)>("PreviewMode", &previewMode);
    RegisterSignal<void(const std::string&)>("PreviewPresetChanged", &previewPresetChanged);
    RegisterSignal<void(const std::string&)>("PreviewDurationChanged", &previewDurationChanged);
    RegisterSignal<void(const std::string&)>("PreviewTypeChanged", &previewTypeChanged);
    RegisterSignal<void(const std::string&)>("PreviewDateChanged", &previewDateChanged);
    RegisterSignal<void(const std::string&, int)>("SignalInstrumentNameChanged", &instrumentNameChanged);
    RegisterSignal<void()>("PlayPreview", &playPreview);
    RegisterSlot<void(int)>("SwitchChildIdx", [this](int child) { childIndex = child; });
    RegisterSlot<void(const std::string&)>("RefilterStr", [this](const std::string&) { Refresh(); });
    RegisterSlot<void()>("Refilter", [this] { Refresh(); });
    RegisterSlot<void(const std::string&, int)>(
        "LoadSingle", [this](const std::string& path, int child) { LoadSingle(path, child); });
    RegisterSlot<void(const std::string&)>("PreviewExtPreset",
                                           [this](const std::string& path) { PreviewExternalPreset(path); });
    presetManager->AddListener(this);
}

InstrumentsBrowser::~InstrumentsBrowser()
{
    EndLife();
    presetManager->RemoveListener(this);
    // These pointers are null if the children were never loaded, or if loading threw at an earlier
    // part, so each is tested before its listener is removed.
    if (clearButton)
        clearButton->RemoveListener(this);
    if (resultList)
        resultList->RemoveListener(static_cast<JuceNorvaneLib::ResultList::IListener*>(this));
    if (header)
        header->RemoveListener(static_cast<JuceNorvaneLib::ResultListHeader::IListener*>(this));
}

InstrumentsBrowser* InstrumentsBrowser::Create(UI::XmlNode*, const std::string& name, UI::UIBuilder& builder)
{
    JuceNorvaneLib::IPresetManager* manager = builder.GetPresetManager();
    // A missing manager also gives a null controller, and the constructor then throws.
    JuceNorvaneLib::PresetBrowserController* controller = manager ? manager->FindPresetBrowserController() : nullptr;
    auto* browser = new InstrumentsBrowser(name, manager, controller);
    // Set after construction and possibly null; FindMissingSample then reports nothing as missing.
    browser->samplesManager = builder.GetContext().mSamplesManager;
    return browser;
}

void InstrumentsBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    // Searched through the whole tree below the browser: the list lies inside
    // its zoomable view's viewport, which is no smart component.
    const auto find = [&](const char* suffix) { return JuceNorvaneLib::FindSmartDescendant(*this, name + suffix); };
    // Parts are found by the browser's own name plus a suffix, so a browser named Lib needs "Lib
    // clear_filter_button", "Lib Body" and so on. A component with the right name but another type
    // fails the cast and counts as missing.
    clearButton = dynamic_cast<Button*>(find(" clear_filter_button"));
    if (!clearButton)
        throw std::runtime_error("Failed to load mandatory component clear_filter_button to clear filters");
    clearButton->AddListener(this);
    resultList = dynamic_cast<InstrumentsResultList*>(find(" Body"));
    if (!resultList)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    resultList->AddListener(this);
    header = dynamic_cast<InstrumentsResultListHeader*>(find(" Header"));
    if (!header)
        throw std::runtime_error("Failed to load mandatory component PRL Header");
    header->AddListener(this);
    searchBar = dynamic_cast<SmartSearchBar*>(find(" Searchbar"));
    if (!searchBar)
        throw std::runtime_error("Failed to load mandatory component searchbar");
    previewMode(0);
    // The first fill comes after all parts are found, because it reads the search bar and writes
    // into the list.
    Refresh();
}

void InstrumentsBrowser::InitAfterAllGUILoaded(UI::SmartComponent* rootView)
{
    SmartComponent::InitAfterAllGUILoaded(rootView);
    // The popup is searched from the root of the screen, so it can only be fetched once everything
    // is built. Until then ShowError just writes to the log.
    messagePopup =
        rootView ? dynamic_cast<MessagePopup*>(rootView->GetChildComponent("MessagePopup", true, -1)) : nullptr;
    if (!messagePopup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

// The text in what completes the log sentence, as in "loading an instrument failed: ...". Only
// exceptions derived from std::exception are stopped here.
template <typename F> void InstrumentsBrowser::Guarded(const char* what, F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        NV_LOG(kLogCategory, kLogError, "InstrumentsBrowser ", getName().toStdString(), ": ", what,
               " failed: ", e.what());
    }
}

void InstrumentsBrowser::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    if (!component || component != clearButton)
        return;
    if (searchBar)
        searchBar->Clear();
    // The refresh follows the clearing of the search bar, so the query runs with the emptied text.
    Refresh();
}

void InstrumentsBrowser::OnSortChanged(size_t column, size_t, bool ascending_)
{
    const std::string expression = InstrumentSortExpression(column);
    // An unknown column keeps the previous sort expression, while the new direction below still
    // applies.
    if (!expression.empty())
        sortExpression = expression;
    ascending = ascending_;
    Refresh();
}

// ---------------------------------------------------------------- refresh

void InstrumentsBrowser::Refresh()
{
    Guarded("refreshing the list", [this] { RefreshRows(); });
}

namespace {

// One result row of the instrument query as the identity the list needs; the
// whole identity is read again by its key when the row is used.
struct QueryRows {
    std::vector<std::pair<int32_t, PresetDataId>> found;

    // Called once for each result row, with context pointing at the QueryRows that collects them.
    // A row with an unexpected number of columns or an unusable key is passed over and returns 0
    // like an accepted one.
    static int Append(void* context, int columnCount, char** values, char**)
    {
        if (columnCount != 11 || !values[0])
            return 0;
        const auto text = [&](int i) { return values[i] ? std::string(values[i]) : std::string(); };
        int32_t key = 0;
        if (!ParseDecimal(text(0), key))
            return 0;
        PresetDataId id;
        id.mName = text(1);
        id.mPack = text(2);
        id.mIsFactory = text(3) == "1";
        id.mType = text(4);
        // No variation row reads as the first variation, as a look-up by key does.
        int32_t variation = 0;
        // Text that is no number becomes -1, which GetVariationIndex refuses later, so the row is
        // skipped with a warning instead of passing for variation 0.
        if (values[5] && !ParseDecimal(text(5), variation))
            variation = -1;
        id.mVariationIndex = variation;
        uint64_t saved = 0;
        if (ParseDecimal(text(6), saved))
            id.mLastSaveTime = saved;
        // Metadata is stored only when the column is not null, so that the fallbacks for duration
        // and date still see an absent entry.
        if (values[7])
            id.mMetadata[std::string(JuceNorvaneLib::kSampleDurationKey)] = text(7);
        if (values[8])
            id.mMetadata[kOriginalTimeKey] = text(8);
        ParseDecimal(text(9), id.mInstrumentId);
        ParseDecimal(text(10), id.mMode);
        static_cast<QueryRows*>(context)->found.emplace_back(key, std::move(id));
        return 0;
    }
};

} // namespace

// Fills ids and rows in step, one entry in each for every accepted instrument. On a failed query
// it returns false before clearing either one.
bool QueryInstruments(JuceNorvaneLib::PresetBrowserController& controller, const std::string& searchText,
                      const std::string& sortExpression, bool ascending, std::vector<PresetDataId>& ids,
                      std::vector<SInstrumentResultListRow>& rows)
{
    QueryRows result;
    const SqlFragment query = BuildInstrumentQuery(searchText, sortExpression, ascending);
    const int code = controller.GetDatabase().ExecuteBound(query.mText, query.mValues, &QueryRows::Append, &result);
    if (code != 0) {
        NV_LOG(kLogCategory, kLogError, "InstrumentsBrowser: the instrument query failed (", code, ")");
        return false;
    }
    ids.clear();
    rows.clear();
    ids.reserve(result.found.size());
    rows.reserve(result.found.size());
    for (auto& [key, id] : result.found) {
        int32_t variation = 0;
        try {
            // The check comes before anything is appended, so a skipped row is missing from both
            // lists and their indices still agree.
            variation = GetVariationIndex(id);
        } catch (const std::exception& e) {
            // One bad row never hides the others.
            NV_LOG(kLogCategory, kLogWarning, "InstrumentsBrowser: instrument ", key, " skipped: ", e.what(), " (",
                   id.mVariationIndex, ")");
            continue;
        }
        rows.emplace_back(id.mName, id.mPack, InstrumentDurationText(InstrumentDurationMs(id), variation),
                          ModeName(variation), id.mType, FormatInstrumentDate(InstrumentDate(id)), key);
        // The identity is moved last because the row above is built from its fields.
        ids.push_back(std::move(id));
    }
    return true;
}

void InstrumentsBrowser::RefreshRows()
{
    if (!resultList)
        return;
    const std::string search = searchBar ? searchBar->GetText() : std::string();
    std::vector<PresetDataId> found;
    std::vector<SInstrumentResultListRow> rows;
    // On a failed query the list keeps what it showed.
    if (!QueryInstruments(*browserController, search, sortExpression, ascending, found, rows))
        return;
    // The rows and the identities are both replaced before the list is told, so code that reacts
    // to RowsChanged finds matching indices.
    instruments = std::move(found);
    resultList->mRows = std::move(rows);
    resultList->RowsChanged();
}

// ---------------------------------------------------------------- rows

bool InstrumentsBrowser::FindMissingSample(const PresetData& preset, bool useStatus, std::string& path) const
{
    // Only variation 0 is checked for samples; without a samples manager nothing can be resolved
    // and nothing is reported.
    if (preset.mId.mVariationIndex != 0 || !samplesManager)
        return false;
    for (const auto& [name, value] : preset.mStringValues) {
        if (name.find(kSampleReferenceName) == std::string::npos)
            continue;
        const WrapperLib::AudioSample sample = WrapperLib::DeserializeAudioSample(value);
        std::string located;
        const uint32_t status = samplesManager->ResolveSample(sample, located);
        // With useStatus, any status but success counts as missing. Either way, a resolved path
        // with no file on disk does too. A sample that could not be located at all is therefore
        // reported by a single click but ignored by PreviewExternalPreset.
        const bool missing =
            (useStatus && status != WrapperLib::kSampleSuccess) || (!located.empty() && !FileExists(located));
        if (missing) {
            // The message names the resolved path, or the path stored in the sample when resolving
            // gave none.
            path = located.empty() ? sample.GetPath() : located;
            return true;
        }
    }
    return false;
}

// The row must lie inside instruments, as both callers check first. The key is read from the list
// row; the rest comes fresh from the database, since the query filled in only part of the
// identity.
PresetDataId InstrumentsBrowser::FullIdentity(int row) const
{
    const int32_t key = resultList ? resultList->mRows.at(size_t(row)).keyId : 0;
    PresetDataId id = key > 0 ? browserController->GetPresetByKeyId(key) : PresetDataId();
    // A row deleted meanwhile keeps what the list showed.
    return id.mName.empty() ? instruments[size_t(row)] : id;
}

void InstrumentsBrowser::ShowError(const std::string& message)
{
    // Logged first, so the message is kept even when there is no popup to show it.
    NV_LOG(kLogCategory, kLogError, "InstrumentsBrowser: ", message);
    if (!messagePopup)
        return;
    messagePopup->Reset();
    if (Button* title = messagePopup->GetTitle())
        title->SetText("Error");
    messagePopup->SetMessage(message);
    messagePopup->Open("");
}

void InstrumentsBrowser::LoadOnChild(const PresetDataId& id, int32_t child)
{
    presetManager->LoadPresetIntoChild(id, 0, child);
    // The edited preset becomes the current one, marked modified.
    presetManager->SetCurrentPresetId(presetManager->GetCurrentEditedId(), 0);
    presetManager->NotifyCurrentPresetModified(presetManager->GetSelectedSlot());
    // Raised last, so that a listener finds the child loaded and the current preset already set.
    instrumentNameChanged(id.mName, child);
}

void InstrumentsBrowser::OnRowActivated(int row, int kind)
{
    Guarded("activating a row", [&] {
        if (row < 0 || static_cast<size_t>(row) >= instruments.size())
            return;
        const PresetDataId id = FullIdentity(row);
        PresetData preset;
        const std::string path = browserController->GetPresetFilePath(id);
        // The file is read before any signal is raised, so an unreadable instrument leaves the
        // preview panel as it was.
        if (path.empty() || !PresetData::ReadPresetFile(path, preset, true, true)) {
            NV_LOG(kLogCategory, kLogWarning, "InstrumentsBrowser: cannot read the instrument ", id.ToString());
            return;
        }
        // Each signal below may run code that deletes the browser, so its life is checked before
        // every further step. The cell numbers are those of the list's columns: 0 name, 5 date, 2
        // duration, 4 type.
        const auto self = GetLifeWatch();
        const auto cell = [&](int column) { return resultList ? resultList->GetCellText(row, column) : std::string(); };
        previewPresetChanged(cell(0));
        if (self.IsAlive())
            previewDateChanged(cell(5));
        if (self.IsAlive())
            previewDurationChanged(cell(2));
        if (self.IsAlive())
            previewTypeChanged(cell(4));
        if (self.IsAlive())
            previewMode(preset.mId.mVariationIndex);
        if (!self.IsAlive())
            return;
        if (kind == JuceNorvaneLib::ResultList::kSingleClick) {
            std::string missing;
            // A single click uses the strict check, and nothing is loaded or played when a sample
            // is missing.
            if (FindMissingSample(preset, true, missing)) {
                ShowError("Failed to locate sample " + missing);
                return;
            }
            presetManager->LoadPresetIntoChild(id, 0, kPreviewChild);
            playPreview();
        } else if (kind == JuceNorvaneLib::ResultList::kDoubleClick) {
            // A double click loads into the child last chosen through the SwitchChildIdx slot,
            // while previews go to the separate kPreviewChild.
            LoadOnChild(id, childIndex);
        } else if (kind == JuceNorvaneLib::ResultList::kRightClick) {
            OnDeleteRequested({row});
        }
    });
}

void InstrumentsBrowser::OnDeleteRequested(const std::vector<int>& rows)
{
    Guarded("asking to delete an instrument", [&] { AskDeletion(rows); });
}

void InstrumentsBrowser::AskDeletion(const std::vector<int>& rows)
{
    // Deletion is offered for exactly one valid row; an empty or multiple selection does nothing.
    if (rows.size() != 1 || rows[0] < 0 || static_cast<size_t>(rows[0]) >= instruments.size())
        return;
    // The identity is kept, not the row number, because the list may be refreshed before the user
    // answers. Factory instruments are refused outside sound design mode.
    pendingDeletion = FullIdentity(rows[0]);
    if (pendingDeletion.mIsFactory && !presetManager->IsSoundDesignMode())
        return;
    if (!messagePopup)
        return;
    messagePopup->Reset();
    if (Button* title = messagePopup->GetTitle())
        title->SetText("Delete Instruments");
    messagePopup->SetMessage("Are you sure you want to delete the instrument " + pendingDeletion.mName + " ?");
    // The popup may still hold these callbacks after the browser is gone, so both ask the watch
    // before they use this.
    const auto watch = GetLifeWatch();
    messagePopup->SetButton(
        0, "Ok",
        [watch, this] {
            if (watch.IsAlive())
                ConfirmDeletion();
            return true;
        },
        true);
    messagePopup->SetButton(
        1, "Cancel",
        [watch, this] {
            if (watch.IsAlive())
                pendingDeletion = PresetDataId();
            return true;
        },
        true);
    messagePopup->Open("");
}

void InstrumentsBrowser::ConfirmDeletion()
{
    Guarded("deleting an instrument", [this] {
        // The path is looked up while the pending identity is still set. That identity is then
        // cleared before the deletion, so a throw from the deletion leaves nothing pending.
        const std::string path = browserController->GetPresetFilePath(pendingDeletion);
        pendingDeletion = PresetDataId();
        if (!path.empty())
            browserController->DeletePresetWithPath(path);
    });
    // Outside the guarded part, so the list is read again even when the deletion failed.
    Refresh();
}

void InstrumentsBrowser::LoadSingle(const std::string& filePath, int32_t child)
{
    Guarded("loading an instrument", [&] {
        const PresetDataId id = browserController->GetPresetByFilePath(filePath);
        // An empty name is how a file without a record shows itself; it is logged and nothing is
        // loaded.
        if (id.mName.empty()) {
            NV_LOG(kLogCategory, kLogWarning, "InstrumentsBrowser: no instrument recorded for ", filePath);
            return;
        }
        LoadOnChild(id, child);
    });
}

void InstrumentsBrowser::PreviewExternalPreset(const std::string& filePath)
{
    Guarded("previewing an instrument", [&] {
        PresetData outside;
        if (!PresetData::ReadPresetFile(filePath, outside, true, true))
            return;
        // The given file serves only to identify the instrument. What gets loaded is the recorded
        // file found for that identity, so a file without a record is not previewed.
        const std::string recorded = browserController->GetPresetFilePath(outside.mId);
        PresetData preset;
        if (recorded.empty() || !PresetData::ReadPresetFile(recorded, preset, true, true))
            return;
        std::string missing;
        // The lenient check is used here: a status other than success is accepted as long as no
        // resolved path points to an absent file.
        if (FindMissingSample(preset, false, missing))
            return;
        // Loads into the preview child but, unlike a single click on a row, does not raise
        // playPreview.
        presetManager->LoadPresetIntoChild(preset.mId, 0, kPreviewChild);
    });
}

} // namespace Norvane::Palmyre
