#pragma once
// The settings panel's two lists of check rows: the MIDI inputs, where each
// row switches one input on or off, and the open device's output channels in
// stereo pairs, where exactly one pair is chosen. Each list applies a click
// through the device manager and keeps the result in the settings file.
// At most three rows show at once; more scroll. Message thread.
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Norvane::Standalone {

class HostIOManager;
class SelectorList;

class SelectorListItem : public juce::Component {
  public:
    static constexpr juce::uint32 kBackground = 0xff181818;
    static constexpr juce::uint32 kUnchecked = 0xff808080;

    explicit SelectorListItem(SelectorList& owner);
    ~SelectorListItem() override;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    bool mSelected = false;
    int mIndex = 0;
    SelectorList* mOwner;
    std::unique_ptr<juce::Label> mLabel;
};

class SelectorList : public juce::Viewport {
  public:
    static constexpr int kRowHeight = 20;
    static constexpr int kVisibleRows = 3;

    SelectorList(const juce::String& name, juce::PropertiesFile* settings);
    ~SelectorList() override;

    // A second, different manager is a programming error (an assertion record).
    void SetHostIOManager(HostIOManager* manager);
    // Recreates every row from the list's items; the panel then lays itself out again.
    void Rebuild();
    // The list at (x, y), rows of the given width, at most three rows high.
    void SetListBounds(int x, int y, int width);

    virtual void ItemClicked(SelectorListItem& row) = 0;
    virtual int GetNumItems() = 0;
    virtual void SaveSelection() = 0;
    virtual juce::String GetItemName(int index) = 0;
    virtual bool IsItemSelected(int index) = 0;

    void paint(juce::Graphics& g) override;
    size_t GetRowCount() const { return mRows.size(); }
    SelectorListItem& GetRow(size_t index) { return *mRows[index]; }
    juce::Component& GetContent() { return mContent; }

  protected:
    // Saves the settings file when it has unsaved changes.
    void SaveSettings();

    juce::Component mContent;
    HostIOManager* mManager = nullptr;
    juce::PropertiesFile* mSettings;
    std::vector<std::unique_ptr<SelectorListItem>> mRows;
};

class MidiDeviceSelectorList : public SelectorList {
  public:
    using SelectorList::SelectorList;
    void ItemClicked(SelectorListItem& row) override;
    int GetNumItems() override;
    // MidiDevice_1, MidiDevice_2 ... for the selected rows in row order;
    // higher numbers of earlier saves are emptied.
    void SaveSelection() override;
    juce::String GetItemName(int index) override;
    bool IsItemSelected(int index) override;
};

class OutputChanSelectorList : public SelectorList {
  public:
    using SelectorList::SelectorList;
    // Choosing a pair leaves exactly that pair active; the only selected pair stays.
    void ItemClicked(SelectorListItem& row) override;
    // One row per pair, a last one for an odd channel; none without a device.
    int GetNumItems() override;
    // "OutputChannels" as the decimal number of the channel bit set.
    void SaveSelection() override;
    juce::String GetItemName(int index) override;
    bool IsItemSelected(int index) override;
    // The device's default channels again, and no "OutputChannels" key.
    void ResetToDefaultChannels();

    // Two channel names as one: "Out 1" and "Out 2" give "Out 1 + 2".
    static juce::String PairName(const juce::String& a, const juce::String& b);
};

} // namespace Norvane::Standalone
