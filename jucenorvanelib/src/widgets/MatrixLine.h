#pragma once
// The rows of a modulation matrix ("matrixline") and the matrix around them
// ("matrixhighlight"). A row is one line of on/off cells: its parameter holds
// the cells as the bits of an integer, its mask says which columns exist, and
// a click toggles a cell. With "value-scale" the parameter holds the integer
// divided by that scale (a normalised parameter carrying a mask as
// mask / 2^24, say): the cells are the value times the scale, rounded, and a
// click writes the new cells divided by it. A row without pictures draws its
// cells as rounded squares in "on-color" and "off-color". The matrix draws grid lines through the cell centres
// of its rows and, while the mouse is over it, highlights the column and the
// row under the mouse; the rows pass their mouse moves to it.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
} // namespace DeclarativeUI

struct MatrixLineAttribute {
    std::string mImageOn;
    std::string mImageOff;
    int32_t mColumns = 24;
    uint32_t mMask = 0;
    bool mMouseToParent = true;
    // The parameter's value times this is the integer of the cells.
    double mValueScale = 1.0;
    juce::Colour mOnColour = juce::Colour(0x00000000);
    juce::Colour mOffColour = juce::Colour(0x00000000);
};

class MatrixLine : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int32_t kMaxColumns = 24;

    MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
               const MatrixLineAttribute& attributes);
    ~MatrixLine() override;

    // Element "matrixline". Throws CException for an image that cannot be found.
    static MatrixLine* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                              DeclarativeUI::UIBuilder& builder);
    static MatrixLineAttribute ReadMatrixLineAttributes(const DeclarativeUI::XmlNode* node,
                                                        DeclarativeUI::UIBuilder& builder);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    bool IsHovered() const override { return isMouseOver(false); }
    void UpdateViewFromModel(int32_t paramId) override { repaint(); }

    // The column under x (row coordinates); the first one for a single column.
    int32_t ColumnAt(float x) const;
    uint32_t GetMask() const { return mMask; }
    int32_t GetColumns() const { return mColumns; }
    // The cells as the parameter holds them.
    uint32_t GetCells();
    float GetSpacing() const { return mSpacing; }

  private:
    std::string mImageOn;
    std::string mImageOff;
    int32_t mColumns;
    uint32_t mMask;
    bool mMouseToParent;
    double mValueScale;
    juce::Colour mOnColour;
    juce::Colour mOffColour;
    int32_t mCellSize = 0;
    // 0 for a row of fewer than two columns.
    float mSpacing = 0.0f;
    float mLastValue = 0.0f;
};

struct MatrixHighlightAttribute {
    int32_t mColumns = 0;
    juce::Colour mColour = juce::Colour(0x00000000);
    juce::Colour mHighlightColour = juce::Colour(0x00000000);
};

class MatrixHighlight : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    MatrixHighlight(const std::string& name, const MatrixHighlightAttribute& attributes);
    ~MatrixHighlight() override;

    static MatrixHighlightAttribute GetMatrixHighlightAttribute(const DeclarativeUI::XmlNode* node,
                                                                DeclarativeUI::UIBuilder& builder);
    // Element "matrixhighlight".
    static MatrixHighlight* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& event) override;
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& event) override;

    // The first column whose centre lies within half a spacing of x; -1 when none.
    int32_t ColumnAt(float x) const;
    const std::vector<int32_t>& GetColumnCentres() const { return mColumnCentres; }
    int32_t GetShownColumn() const { return mShownColumn; }
    int32_t GetShownRow() const { return mShownRow; }
    bool IsMouseOverMatrix() const { return mMouseOver; }

  private:
    MatrixHighlightAttribute mAttributes;
    std::vector<int32_t> mColumnCentres;
    std::vector<int32_t> mRowPositions;
    int32_t mRowHeight = 0;
    float mSpacing = 0.0f;
    int32_t mShownColumn = -1;
    int32_t mShownRow = 0;
    bool mMouseOver = false;
};

} // namespace Norvane::JuceNorvaneLib
