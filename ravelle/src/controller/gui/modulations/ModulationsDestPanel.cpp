/*
 * Shows the modulation slots that aim at one chosen destination, one slot per row of child
 * widgets, and lets a click on an empty row start a new modulation. The active cache is the model:
 * its change signals lead to ShowDestination, which collects the matching slots, gives them rows
 * and binds the widgets to their parameters, and then to UpdateIndicators, which tells for each
 * destination whether something modulates it. A row's mSlot is the slot it shows, or -1 when
 * empty. Rows exist only once UpdateAfterChildrenLoading has found the child widgets.
 */
#include "ModulationsDestPanel.h"

#include "widgets/ButtonControlled.h"
#include "widgets/Combobox.h"
#include "widgets/Slider.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

const char* const kLocation = "Norvane::JuceNorvaneLib::ModulationsDestPanel";

void SetOpen(SmartComponent* component, bool open)
{
    // Null is accepted because a row may have no quantize button.
    if (!component)
        return;
    if (open)
        component->Open({});
    else
        component->Close({});
}

void SetEnabled(SmartComponent* component, bool enabled)
{
    if (component && component->isEnabled() != enabled)
        component->setEnabled(enabled);
}

} // namespace

ModulationsDestPanel::ModulationsDestPanel(const std::string& name, MultiModulationsCache* modulations,
                                           int32_t nbSrcMax)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mModulations(modulations),
      mNbSrcMax(std::max(nbSrcMax, 0))
{
    if (!mModulations)
        throw CException("Cannot use a ModulationsDestPanel widget " + name +
                             " without defining a modulations on sharedcomponent",
                         kLocation, __LINE__);
    // The interface can outlive the caches, so the pointer is kept together with a watch on their
    // life.
    mModulationsLife = mModulations->Watch();
    RegisterSlot<void(int)>("OneDestinationChanged", [this](int) { OnCacheChanged(); });
    RegisterSlot<void(int)>("OneSourceChanged", [this](int) { OnCacheChanged(); });
    RegisterSlot<void(int)>("ReloadFromDestIdx", [this](int destination) {
        ShowDestination(destination);
        UpdateIndicators();
    });
    RegisterSlot<void(int)>("MIDILearn_ModeChange", [this](int on) { SetMidiLearnMode(on); });
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx", [this](int index, int value) {
        // May be null once the caches have gone; UpdateIndicators then reports every destination
        // as unmodulated.
        if (MultiModulationsCache* modulations = Modulations())
            modulations->SetActive(index, value);
        UpdateIndicators();
    });

    // Inactive caches are connected too. SetActive stops them from emitting, so a change of active
    // cache needs no new connections.
    for (ModulationsCache* cache : mModulations->GetCaches()) {
        SignalConnector connector(cache, this);
        if (!connector.Connect("OneDestinationChanged", "OneDestinationChanged"))
            throw CException("Cannot connect signal OneDestinationChanged from ModulationsCache to slot "
                             "OneDestinationChanged from ModulationsDestPanel",
                             kLocation, __LINE__);
        if (!connector.Connect("OneSourceChanged", "OneSourceChanged"))
            throw CException("Cannot connect signal OneSourceChanged from ModulationsCache to slot "
                             "OneSourceChanged from ModulationsDestPanel",
                             kLocation, __LINE__);
    }

    if (ModulationsCache* cache = ActiveCache()) {
        const int32_t destinations = cache->GetDestinationCount();
        for (int32_t i = 0; i < destinations; ++i) {
            // Each signal has its own allocation because RegisterSignal is given its address,
            // which must stay the same while the vector grows. The number of indicators is fixed
            // here, from the cache active at construction.
            mIndicators.push_back(std::make_unique<Signal<void(int)>>());
            RegisterSignal<void(int)>("IsModulationOnDestination_" + std::to_string(i), mIndicators.back().get());
        }
    }
}

ModulationsDestPanel::~ModulationsDestPanel()
{
    // Undoes the AddListener made while the rows were collected, so that no combobox keeps a
    // pointer to a destroyed panel.
    for (SourceRow& row : mRows)
        if (row.mSource)
            row.mSource->RemoveListener(this);
    EndLife();
}

ModulationsDestPanel* ModulationsDestPanel::Create(const XmlNode* node, const std::string& name,
                                                   MultiModulationsCache* modulations)
{
    const XmlAttribute* count = node->first_attribute("nb-src-max");
    XmlTools::RequireAttribute(count, __FILE__, __LINE__, "nb-src-max", "");
    const long rows = std::strtol(XmlTools::AttributeValue(count).c_str(), nullptr, 10);
    return new ModulationsDestPanel(name, modulations, static_cast<int32_t>(std::clamp<long>(rows, 0, 1024)));
}

void ModulationsDestPanel::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    const auto missing = [&](const std::string& child, int line) {
        return CException("The widget " + name + " should have a child called " + child, kLocation, line);
    };
    // Children are numbered from 1. For a panel named "Dest", row 2 needs "Dest_Src2" and
    // "Dest_Amount2", and loading fails without them; "Dest_Amount2_Bis" and "Dest_Quantize2" may
    // be absent and stay null.
    for (int32_t i = 1; i <= mNbSrcMax; ++i) {
        const std::string n = std::to_string(i);
        SourceRow row;
        const std::string sourceName = name + "_Src" + n;
        row.mSource = dynamic_cast<Combobox*>(GetChildComponent(sourceName, true, 0));
        if (!row.mSource)
            throw missing(sourceName, __LINE__);
        row.mSource->AddListener(this);
        // Remembered so that the combobox can go back to its own parameter whenever the row shows
        // no slot.
        row.mSourceParam = row.mSource->GetParamIdFromIdx(0);
        const std::string amountName = name + "_Amount" + n;
        row.mAmount = dynamic_cast<Slider*>(GetChildComponent(amountName, true, 0));
        if (!row.mAmount)
            throw missing(amountName, __LINE__);
        row.mAmountBis = dynamic_cast<Slider*>(GetChildComponent(amountName + "_Bis", true, 0));
        row.mQuantize = dynamic_cast<ButtonControlled*>(GetChildComponent(name + "_Quantize" + n, true, 0));
        mRows.push_back(row);
    }
}

void ModulationsDestPanel::InitAfterAllGUILoaded(SmartComponent*)
{
    // Starts at 1 because destination item 0 means "none".
    ShowDestination(1);
    UpdateIndicators();
}

ModulationsCache* ModulationsDestPanel::ActiveCache() const
{
    MultiModulationsCache* modulations = Modulations();
    return modulations ? modulations->GetActiveCache() : nullptr;
}

void ModulationsDestPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    OnChildClicked(component);
}

void ModulationsDestPanel::OnCacheChanged()
{
    // ClearSlot writes to the cache while ShowDestination is still walking its slots; the signals
    // of those writes must not start a second pass inside the first.
    if (mUpdating)
        return;
    ShowDestination(mCurrentDestination);
    UpdateIndicators();
}

void ModulationsDestPanel::UpdateIndicators()
{
    std::vector<int32_t> counts(mIndicators.size(), 0);
    if (ModulationsCache* cache = ActiveCache()) {
        const auto destinations = static_cast<int32_t>(counts.size());
        for (int32_t slot = 0; slot < cache->GetSlotCount(); ++slot) {
            const int32_t destination = cache->GetDestinationIndex(slot);
            // A slot with a destination but no source, such as one just started by a click, does
            // not light its indicator.
            if (destination >= 0 && destination < destinations && cache->GetSourceIndex(slot) != 0)
                ++counts[static_cast<size_t>(destination)];
        }
    }
    for (size_t k = 0; k < mIndicators.size(); ++k)
        (*mIndicators[k])(counts[k] > 0 ? 1 : 0);
}

void ModulationsDestPanel::ClearSlot(int32_t slot)
{
    mUpdating = true;
    ModulationsCache* cache = ActiveCache();
    if (cache && slot >= 0 && slot < cache->GetSlotCount()) {
        // Both values go to 0, which makes the slot free again for FindFirstFreeSlot.
        cache->ResetSource(slot);
        cache->SetDestination(slot, 0);
    }
    for (SourceRow& row : mRows)
        if (row.mSlot == slot)
            row.mSlot = -1;
    mUpdating = false;
}

void ModulationsDestPanel::EmptyAllRows()
{
    for (SourceRow& row : mRows)
        row.mSlot = -1;
}

void ModulationsDestPanel::CompactRows()
{
    // Moves the shown slots up and keeps their order: rows 4, -1, 7 become 4, 7, -1. The widgets
    // are all closed here, and ShowDestination reopens those still needed.
    std::vector<int32_t> shown;
    for (const SourceRow& row : mRows)
        if (row.mSlot != -1)
            shown.push_back(row.mSlot);
    for (size_t i = 0; i < mRows.size(); ++i) {
        SourceRow& row = mRows[i];
        row.mSlot = i < shown.size() ? shown[i] : -1;
        SetOpen(row.mSource, false);
        SetOpen(row.mAmount, false);
        SetOpen(row.mQuantize, false);
        SetEnabled(row.mAmountBis, false);
    }
}

void ModulationsDestPanel::AssignSlotsToRows(const std::vector<int32_t>& slots)
{
    for (const int32_t slot : slots) {
        // A slot already on a row keeps that row, and new slots fill the empty ones. Rows 7, -1,
        // -1 given slots 2 and 7 become 7, 2, -1, so a lower slot number does not push 7 down.
        const bool shown =
            std::any_of(mRows.begin(), mRows.end(), [slot](const SourceRow& row) { return row.mSlot == slot; });
        if (shown)
            continue;
        const auto empty =
            std::find_if(mRows.begin(), mRows.end(), [](const SourceRow& row) { return row.mSlot == -1; });
        if (empty == mRows.end())
            return;
        empty->mSlot = slot;
    }
}

void ModulationsDestPanel::OpenRow(SourceRow& row)
{
    SetOpen(row.mSource, true);
    SetOpen(row.mAmount, true);
    SetEnabled(row.mAmountBis, true);
    SetOpen(row.mQuantize, true);
}

void ModulationsDestPanel::OpenFirstEmptyRow()
{
    // Only the source opens: it is what the user clicks to add a modulation, and the amount has no
    // slot to act on yet.
    const auto empty = std::find_if(mRows.begin(), mRows.end(), [](const SourceRow& row) { return row.mSlot == -1; });
    if (empty != mRows.end())
        SetOpen(empty->mSource, true);
}

void ModulationsDestPanel::ShowDestination(int32_t destination)
{
    NV_LOG("gui", kLogInfo, "ModulationsDestPanel - set destination idx = ", destination);
    // Stored before the cache is checked, so a later refresh with an active cache shows the
    // destination asked for last.
    mCurrentDestination = destination;
    ModulationsCache* cache = ActiveCache();
    if (!cache) {
        // Nothing to read: every row shows no slot.
        EmptyAllRows();
        CompactRows();
        for (SourceRow& row : mRows)
            if (row.mSource && row.mSourceParam != kNoParamId)
                row.mSource->SetParamIds({row.mSourceParam});
    } else if (destination != -1) {
        std::vector<int32_t> collected;
        for (int32_t slot = 0; slot < cache->GetSlotCount(); ++slot) {
            // Unused slots also have destination index 0, so without this test they would all show
            // up under destination 0. The pending slot is let through because, for that
            // destination, both its values are still 0.
            if (slot != mPendingSlot && !cache->IsSlotUsed(slot))
                continue;
            if (cache->GetDestinationIndex(slot) != destination)
                continue;
            // Slots beyond the number of rows are erased from the cache, not just hidden: with 4
            // rows, a fifth slot on this destination loses its source and destination. Showing a
            // destination can therefore change the sound.
            if (collected.size() >= mRows.size()) {
                NV_LOG("gui", kLogWarning,
                       "Cannot add another modulations sources on the panel which has reach is maximum of available "
                       "slot - delete slot on cache");
                ClearSlot(slot);
                continue;
            }
            collected.push_back(slot);
        }
        // Slots that have left this destination must free their rows before CompactRows closes the
        // gaps and AssignSlotsToRows looks for empty rows.
        for (SourceRow& row : mRows)
            if (row.mSlot != -1 && std::find(collected.begin(), collected.end(), row.mSlot) == collected.end()) {
                NV_LOG("gui", kLogWarning, "Slot idx ", row.mSlot,
                       " is no more affected to the current destination - clean it");
                row.mSlot = -1;
            }
        CompactRows();
        AssignSlotsToRows(collected);
        for (SourceRow& row : mRows) {
            if (row.mSlot == -1) {
                // Takes the combobox off the slot it showed before, so that an empty row cannot
                // edit it.
                if (row.mSource && row.mSourceParam != kNoParamId)
                    row.mSource->SetParamIds({row.mSourceParam});
                continue;
            }
            OpenRow(row);
            const uint32_t source = cache->GetSlotParamId(row.mSlot, ModulationsCache::kSource);
            if (row.mSource->GetParamIdFromIdx(0) == source)
                continue;
            // Both amount sliders are given the same id and so act on a single parameter.
            const uint32_t amount = cache->GetSlotParamId(row.mSlot, ModulationsCache::kAmount);
            row.mSource->SetParamIds({source});
            row.mAmount->SetParamIds({amount});
            if (row.mAmountBis)
                row.mAmountBis->SetParamIds({amount});
            const uint32_t quantize = cache->GetSlotParamId(row.mSlot, ModulationsCache::kQuantize);
            if (row.mQuantize && quantize != kNoParamId)
                row.mQuantize->SetParamIds({quantize});
        }
    }
    OpenFirstEmptyRow();
    // The exception for the pending slot holds for one pass; after that it has to count as used to
    // stay on its row.
    mPendingSlot = -1;
}

void ModulationsDestPanel::OnChildClicked(SmartComponent* child)
{
    ModulationsCache* cache = ActiveCache();
    if (!cache)
        return;
    for (SourceRow& row : mRows) {
        // A row with a used slot is passed over, so a click on it does not start another
        // modulation.
        if (row.mSlot != -1 && cache->IsSlotUsed(row.mSlot))
            continue;
        if (row.mSource != child) {
            NV_LOG("gui", kLogWarning,
                   "You should not be able to click on a slot which is not the first empty on modulations dest panel");
            continue;
        }
        // Set before the cache is written, because the change signals can run ShowDestination,
        // which reads it and puts it back to -1; hence the local copy for the two calls. With
        // slots 0 and 1 used and destination 3 shown, slot 2 gets destination 3 and waits for a
        // source. When no slot is free the value is -1 and nothing is written.
        mPendingSlot = cache->FindFirstFreeSlot();
        const int32_t pending = mPendingSlot;
        if (pending >= 0 && pending < cache->GetSlotCount()) {
            cache->ResetSource(pending);
            cache->SetDestination(pending, mCurrentDestination);
        }
        return;
    }
}

void ModulationsDestPanel::SetMidiLearnMode(int32_t on)
{
    if (on) {
        // Rows without a slot open as well, so every control can be reached while learning.
        // Leaving the mode lays the rows out again from the cache.
        for (SourceRow& row : mRows)
            OpenRow(row);
    } else {
        ShowDestination(mCurrentDestination);
    }
}

} // namespace Norvane::JuceNorvaneLib
