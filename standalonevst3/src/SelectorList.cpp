/*
 * Shows device choices as rows in a scrolling list and passes clicks on to the device manager.
 * Rebuild() asks the concrete list for its count, names and selection and makes one
 * SelectorListItem for each. A click travels from the row to its owner's ItemClicked(), which
 * changes the device setup, updates the rows and then saves. MIDI rows save from their own flags,
 * while output rows save from the manager's setup. Until a manager is set the lists are simply
 * empty.
 */
#include "SelectorList.h"

#include "DeviceSelector.h"
#include "HostIOManager.h"

#include "CLog.h"

namespace Norvane::Standalone {

SelectorListItem::SelectorListItem(SelectorList& owner) : mOwner(&owner), mLabel(std::make_unique<juce::Label>())
{
    mLabel->setColour(juce::Label::textColourId, juce::Colours::white);
    // Clicks on the text reach the row.
    mLabel->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*mLabel);
}

SelectorListItem::~SelectorListItem() = default;

void SelectorListItem::mouseDown(const juce::MouseEvent&)
{
    mOwner->ItemClicked(*this);
}

// The background is filled in both states; a selected row gets a solid white box, the others a
// grey outline.
void SelectorListItem::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
    const juce::Rectangle<float> box(8.0f, 5.0f, 12.0f, 12.0f);
    if (mSelected) {
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(box, 2.0f);
    } else {
        g.setColour(juce::Colour(kUnchecked));
        g.drawRoundedRectangle(box, 2.0f, 1.0f);
    }
}

void SelectorListItem::resized()
{
    // The label starts at 15 percent of the width to leave room for the box: a row 200 wide puts
    // the text at x 30, 160 wide.
    mLabel->setBounds(getWidth() * 15 / 100, 0, getWidth() * 80 / 100, getHeight());
}

SelectorList::SelectorList(const juce::String& name, juce::PropertiesFile* settings) : mSettings(settings)
{
    setName(name);
    // The false says that the viewport does not own mContent, which is a member and must not be
    // deleted by it.
    setViewedComponent(&mContent, false);
    setScrollBarsShown(true, false);
}

SelectorList::~SelectorList()
{
    // Members are destroyed before the Viewport base, so the content is detached while both still
    // exist.
    setViewedComponent(nullptr, false);
}

void SelectorList::SetHostIOManager(HostIOManager* manager)
{
    NV_LOG_ASSERT("gui", mManager == nullptr || mManager == manager, "a list given a second device manager");
    mManager = manager;
}

// Calls pure virtual methods, so it can run only once the concrete list is constructed, not from
// this class's constructor.
void SelectorList::Rebuild()
{
    // Destroying the rows also removes them from mContent. References to old rows, including one
    // just clicked, are invalid from here on.
    mRows.clear();
    const int count = GetNumItems();
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<SelectorListItem>(*this);
        mContent.addAndMakeVisible(*row);
        row->mLabel->setText(GetItemName(i), juce::dontSendNotification);
        row->mSelected = IsItemSelected(i);
        row->setBounds(1, 1 + kRowHeight * i, getWidth() - 2, kRowHeight);
        row->mIndex = i;
        mRows.push_back(std::move(row));
    }
    mContent.setSize(mContent.getWidth(), kRowHeight * count);
    // A list that does not sit inside a DeviceSelector has no panel to inform and keeps the bounds
    // it has.
    if (auto* panel = findParentComponentOfClass<DeviceSelector>())
        panel->UpdateLayout();
    repaint();
}

// Uses the rows already made, so it follows Rebuild(). With five rows the content is 100 high and
// the list 3 * 20 + 2 = 62; with two rows the list is 42.
void SelectorList::SetListBounds(int x, int y, int width)
{
    const int rows = static_cast<int>(mRows.size());
    mContent.setBounds(mContent.getX(), mContent.getY(), width, kRowHeight * rows);
    for (int i = 0; i < rows; ++i)
        mRows[static_cast<size_t>(i)]->setBounds(1, 1 + kRowHeight * i, mContent.getWidth() - 2, kRowHeight);
    // The scroll bar's thickness is added to the width so that the bar does not cover the rows.
    setBounds(x, y, width + getScrollBarThickness(), std::min(rows, kVisibleRows) * kRowHeight + 2);
}

void SelectorList::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(SelectorListItem::kBackground));
    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

void SelectorList::SaveSettings()
{
    if (mSettings && mSettings->needsToBeSaved())
        mSettings->saveIfNeeded();
}

// ---------------------------------------------------------------------------
// MIDI inputs

int MidiDeviceSelectorList::GetNumItems()
{
    return mManager ? mManager->GetMidiInputs().size() : 0;
}

juce::String MidiDeviceSelectorList::GetItemName(int index)
{
    if (!mManager)
        return {};
    const juce::Array<juce::MidiDeviceInfo> inputs = mManager->GetMidiInputs();
    // The inputs are fetched anew at each call and may have shrunk since the count was taken; an
    // index past the end gives an empty name.
    return juce::isPositiveAndBelow(index, inputs.size()) ? inputs[index].name : juce::String();
}

bool MidiDeviceSelectorList::IsItemSelected(int index)
{
    // Selection goes by name, so two inputs with the same name show the same state.
    return mManager && mManager->IsMidiInputEnabled(GetItemName(index));
}

void MidiDeviceSelectorList::ItemClicked(SelectorListItem& row)
{
    if (!mManager)
        return;
    const bool enable = !row.mSelected;
    mManager->EnableMidiDevice(row.mLabel->getText().toStdString(), enable, true);
    // The flag has to change before SaveSelection(), which reads the rows' flags and not the
    // manager.
    row.mSelected = enable;
    row.repaint();
    SaveSelection();
    repaint();
}

void MidiDeviceSelectorList::SaveSelection()
{
    if (!mSettings)
        return;
    // The key is split at its first underscore further down, so the prefix itself must not contain
    // one.
    const juce::String prefix(HostIOManager::kMidiKeyPrefix);
    int count = 0;
    for (const auto& row : mRows)
        if (row->mSelected)
            mSettings->setValue(prefix + "_" + juce::String(++count), row->mLabel->getText());
    // The keys are a copy, so setting values inside the loop does not disturb the iteration.
    const juce::StringArray keys = mSettings->getAllProperties().getAllKeys();
    for (const juce::String& key : keys) {
        if (key.upToFirstOccurrenceOf("_", false, false) != prefix)
            continue;
        const juce::String number = key.fromFirstOccurrenceOf("_", false, false);
        // If three inputs were saved and two remain, count is 2 and only the key numbered 3 is
        // emptied. Keys whose ending is not a plain number are left alone.
        if (number.containsOnly("0123456789") && number.isNotEmpty() && number.getIntValue() > count)
            mSettings->setValue(key, juce::String());
    }
    SaveSettings();
}

// ---------------------------------------------------------------------------
// Output channel pairs

juce::String OutputChanSelectorList::PairName(const juce::String& a, const juce::String& b)
{
    // Stopping one short of a's length keeps at least its last character out of the shared part.
    // For "Out 1" and "Out 2" the search starts at 4 and "Out " matches, so b contributes just
    // "2". "Left" and "Right" share nothing and give "Left + Right".
    int common = std::min(a.length() - 1, b.length());
    while (common > 0 && !a.substring(0, common).equalsIgnoreCase(b.substring(0, common)))
        --common;
    // The shared part ends at a word's end: "Output 1" of "Output 11" and "Output 12" is "Output ".
    while (common > 0 && !juce::CharacterFunctions::isWhitespace(a[common - 1]))
        --common;
    return a.trim() + " + " + b.substring(common).trim();
}

int OutputChanSelectorList::GetNumItems()
{
    juce::AudioIODevice* device = mManager ? mManager->GetAudioDeviceManager().getCurrentAudioDevice() : nullptr;
    // Rounds up so that an odd channel gets its own row: five channels make three rows.
    return device ? (device->getOutputChannelNames().size() + 1) / 2 : 0;
}

juce::String OutputChanSelectorList::GetItemName(int index)
{
    juce::AudioIODevice* device = mManager ? mManager->GetAudioDeviceManager().getCurrentAudioDevice() : nullptr;
    if (!device)
        return {};
    const juce::StringArray names = device->getOutputChannelNames();
    const int n = names.size();
    // True only for the last row of an odd count: with five channels, row 2 is channel 4 alone,
    // while rows 0 and 1 take the pair branch.
    if (n == 2 * index + 1)
        return names[2 * index];
    if (2 * index < n - 1)
        return PairName(names[2 * index], names[2 * index + 1]);
    return {};
}

bool OutputChanSelectorList::IsItemSelected(int index)
{
    juce::AudioIODevice* device = mManager ? mManager->GetAudioDeviceManager().getCurrentAudioDevice() : nullptr;
    if (!device)
        return false;
    const int n = device->getOutputChannelNames().size();
    const juce::BigInteger& active = mManager->GetAudioDeviceManager().getAudioDeviceSetup().outputChannels;
    if (n == 2 * index + 1)
        return active[2 * index];
    // One active channel is enough to show the pair as selected.
    if (2 * index < n - 1)
        return active[2 * index] || active[2 * index + 1];
    return false;
}

void OutputChanSelectorList::ItemClicked(SelectorListItem& row)
{
    if (!mManager)
        return;
    const auto selected = std::count_if(mRows.begin(), mRows.end(), [](const auto& r) { return r->mSelected; });
    // The last chosen pair cannot be switched off.
    if (row.mSelected && selected == 1)
        return;
    if (row.mIndex >= static_cast<int>(mRows.size()))
        return;
    juce::AudioDeviceManager& devices = mManager->GetAudioDeviceManager();
    juce::AudioDeviceManager::AudioDeviceSetup setup = devices.getAudioDeviceSetup();
    // Earlier channels are cleared first, so the clicked pair replaces the old choice instead of
    // joining it.
    setup.outputChannels.setRange(0, 256, false);
    if (!row.mSelected) {
        setup.outputChannels.setBit(2 * row.mIndex);
        setup.outputChannels.setBit(2 * row.mIndex + 1);
    }
    // With the default flag left on, the device manager would choose the channels itself and
    // ignore the bits set above.
    setup.useDefaultOutputChannels = false;
    const juce::String error = devices.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty())
        NV_LOG("gui", kLogWarning, "HOST output channels not applied: ", error);
    // Reads the setup back from the manager, so the rows show what it holds even after an error.
    // The clicked row no longer exists afterwards, so row must not be used below.
    Rebuild();
    SaveSelection();
}

void OutputChanSelectorList::SaveSelection()
{
    if (!mSettings || !mManager)
        return;
    // The second pair sets bits 2 and 3, which is stored as "12".
    mSettings->setValue(HostIOManager::kKeyOutputChannels,
                        mManager->GetAudioDeviceManager().getAudioDeviceSetup().outputChannels.toString(10));
    SaveSettings();
}

// Does not rebuild the rows; a caller that shows the list has to do that itself.
void OutputChanSelectorList::ResetToDefaultChannels()
{
    if (!mManager)
        return;
    juce::AudioDeviceManager& devices = mManager->GetAudioDeviceManager();
    juce::AudioDeviceManager::AudioDeviceSetup setup = devices.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = true;
    devices.setAudioDeviceSetup(setup, true);
    if (mSettings) {
        mSettings->removeValue(HostIOManager::kKeyOutputChannels);
        SaveSettings();
    }
}

} // namespace Norvane::Standalone
