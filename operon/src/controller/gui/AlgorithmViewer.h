#pragma once
// The FM synthesizer's algorithm diagram: the operator boxes (each bound to
// its on/off and level parameters, coloured by them) and the viewer that
// places them in rows by modulation depth from the algorithm's bit matrix,
// puts the output bar under the carriers and draws every link with an
// arrowhead in the modulator's border colour. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/Button.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// The box of one operator: on/off (first id) and output level (second id).
class Operator : public JuceNorvaneLib::Button, public UI::IViewControlled {
  public:
    static constexpr const char* kElementName = "operator";
    static constexpr const char* kLeftClickSignal = "LeftClickVoid";
    // Opaque grey, the look of an operator that is off.
    static constexpr juce::uint32 kGrey = 0xFF808080u;

    Operator(const std::string& name, UI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& ids);
    ~Operator() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // Keeps the skin look (border, background, text) as the fully-on look.
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;

    // False when the node did not bind exactly two parameters: the operator
    // then stays in its off look and never reads or writes a parameter.
    bool HasRoles() const { return mHasRoles; }
    juce::Colour GetBorderColour() const { return mBorderColour; }
    juce::Colour GetBackgroundColour() const { return mBgColour; }
    juce::Colour GetTextColour() const { return mTextColour; }
    juce::Colour GetSavedBorder() const { return mSavedBorder; }
    juce::Colour GetSavedBackground() const { return mSavedBackground; }
    juce::Colour GetSavedText() const { return mSavedText; }

  private:
    void ApplyOffLook();

    uint32_t mOnOffId = UI::kNoParamId;
    uint32_t mLevelId = UI::kNoParamId;
    bool mHasRoles = false;
    juce::Colour mSavedBorder{0};
    juce::Colour mSavedBackground{0};
    juce::Colour mSavedText{0};
    UI::Signal<void()> mLeftClickVoid;
};

// Column slot and depth of an operator; -1 while unplaced.
struct OperatorPlacement {
    int32_t mSlot = -1;
    int32_t mDepth = -1;
};

class AlgorithmViewer : public UI::SmartComponent, public UI::IViewControlled, public UI::ISmartComponentListener {
  public:
    static constexpr const char* kElementName = "algorithm-viewer";

    AlgorithmViewer(const std::string& name, UI::IParameterControllerGenerator* generator, int32_t paramId);
    ~AlgorithmViewer() override;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}
    // An operator changed its colours: the links follow.
    void onSmartComponentToggled(UI::SmartComponent* component) override;
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

    // Bytes of the matrix for n operators: ceil((n + 1) x n / 8).
    static size_t MatrixBytes(int operators);
    // Unpacks the matrix of n operators from the bytes (missing bytes read as 0).
    static std::vector<std::vector<uint8_t>> Unpack(const uint8_t* data, size_t size, int operators);

    // Reads the matrix from bytes and lays it out (what a parameter change does).
    void ShowMatrix(const uint8_t* data, size_t size);

    int GetOperatorCount() const { return mOperatorCount; }
    const std::vector<OperatorPlacement>& GetPlacements() const { return mPlacements; }
    const std::vector<std::vector<uint8_t>>& GetMatrix() const { return mMatrix; }
    const std::vector<juce::Path>& GetPaths() const { return mPaths; }
    const std::vector<juce::Colour>& GetPathColours() const { return mPathColours; }
    Operator* GetOperator(size_t index) const;
    UI::SmartComponent* GetOutput() const { return mOutput.Get(); }
    float GetColumnWidth() const { return mColumnWidth; }
    float GetRowHeight() const { return mRowHeight; }

  private:
    void PlaceRow(int row, int depth, int centre);
    void PlaceOperators();
    void BuildConnections();
    void AddConnection(int column, int row);
    float LinkThickness() const;
    int CountRow(int row) const;

    int mRowCount = 0;
    int mOperatorCount = 0;
    float mColumnWidth = 0.0f;
    float mRowHeight = 0.0f;
    std::vector<int> mNextSlot;
    std::vector<OperatorPlacement> mPlacements;
    std::vector<std::vector<uint8_t>> mMatrix;
    std::vector<JuceNorvaneLib::WatchedPointer<UI::SmartComponent>> mOperators;
    std::vector<juce::Path> mPaths;
    std::vector<juce::Colour> mPathColours;
    JuceNorvaneLib::WatchedPointer<UI::SmartComponent> mOutput;
};

} // namespace Norvane::Operon
