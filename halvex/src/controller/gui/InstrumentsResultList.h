#pragma once
// The instrument browser's six-column list and its header (elements
// "instrumentsresultlist" and "instrumentsresultlistheader"). The list holds
// its rows itself; a right click asks its listeners to delete the row; a drag
// of a row hands the instrument's database key to an instrument drop target
// as {"ROW_INSTRUMENT_DRAG", key id} and emits "StartDraggingInstrument".
//
// Message thread only.
#include "PresetBrowser/BrowserRows.h"
#include "widgets/ResultList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;

struct SInstrumentResultListRow {
    std::string name;
    std::string bank;
    std::string duration;
    std::string mode;
    std::string type;
    std::string date;
    int32_t keyId = 0;

    SInstrumentResultListRow() = default;
    SInstrumentResultListRow(std::string name, std::string bank, std::string duration, std::string mode,
                             std::string type, std::string date, int32_t keyId);

    // Columns 0-5 in the order above; any other column is empty.
    std::string GetCellText(int column) const;
};

using InstrumentRows = JuceNorvaneLib::SRows<SInstrumentResultListRow>;

class InstrumentsResultList : public JuceNorvaneLib::ResultList, public InstrumentRows {
  public:
    static constexpr const char* kDragDescription = "ROW_INSTRUMENT_DRAG";
    static constexpr int kColumnCount = 6;

    InstrumentsResultList(const std::string& name, const JuceNorvaneLib::ResultListAttributes& attributes);
    ~InstrumentsResultList() override;

    static InstrumentsResultList* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void ProcessClick(int clickKind) override;
    void RowsChanged() override;
    // As the base list lays out and paints its rows, with a gap before each
    // next column and an ellipsis on a text too long for its column.
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;

    // One row high over the NAME and BANKS columns.
    juce::Image BuildDragImage(int row) const;
    bool IsDragging() const { return dragging; }

  private:
    bool dragging = false;
    juce::Colour bgColour;
    UI::Signal<void()> startDraggingInstrument;
};

class InstrumentsResultListHeader : public JuceNorvaneLib::ResultListHeader {
  public:
    InstrumentsResultListHeader(const std::string& name, const JuceNorvaneLib::ResultListAttributes& attributes);

    void ResizeSmartComponent() override;

    static InstrumentsResultListHeader* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);
};

} // namespace Norvane::Palmyre
