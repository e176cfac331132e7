#pragma once
// The time slices of the current additive partial as draggable points on a
// time line: the distance between two points is the later slice's delay plus
// its time, a smaller anchor marks where the delay ends, and a dot shows the
// play position. A click on the line adds or inserts a slice, points drag,
// and slots copy, paste, delete and reset slices. Message thread.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "math/mapping/Mapping.h"
#include "widgets/DraggablePoint.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Norvane::Tyndal {

class TimeSliceLine : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                      public JuceNorvaneLib::DeclarativeUI::IViewControlled,
                      public JuceNorvaneLib::DraggablePoint::Owner {
  public:
    static constexpr int kSlices = 51;
    static constexpr int kPartials = 12;
    static constexpr int kBaseParams = 9;
    static constexpr int kTableSize = 803;
    static constexpr size_t kFrameBytes = 448;
    // Entries of the parameter table.
    static constexpr int kPartialEntry = 0;
    static constexpr int kSelectedEntry = 1;
    static constexpr int kFlagEntry = 2;
    static constexpr int kDelayEntry = 53;
    static constexpr int kTimeEntry = 104;
    static constexpr int kFrameEntry = 155;
    static constexpr int kPlaySliceEntry = 766;     // + partial
    static constexpr int kPlayFractionEntry = 778;  // + partial
    static constexpr int kPartialSelectedEntry = 790; // + partial
    static inline const juce::Colour kPointColour{0xFF46FFEDu};
    static inline const juce::Colour kLineColour{0xFF6551D0u};

    struct SliceTime {
        float mDelay = 0.0f;
        float mTime = 0.0f;
    };

    // The 803-entry table from the first nine bound parameters.
    static std::vector<uint32_t> BuildTable(const std::vector<uint32_t>& bases);

    // table: the 803 ids. Throws CException for a max time <= 0 or a table
    // of another size.
    TimeSliceLine(const std::string& name, JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& table, int32_t maxTime);
    ~TimeSliceLine() override;

    // Element "timesliceline": "max_time" (required, > 0), nine parameters.
    static TimeSliceLine* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                 JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    void PointPressed(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y,
                      const juce::MouseEvent& event) override;
    void PointDragged(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y,
                      const juce::MouseEvent& event) override;
    void PointEntered(JuceNorvaneLib::DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void PointExited(JuceNorvaneLib::DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    // The operations behind the mouse and the slots (tests drive them directly).
    void AddSliceAt(int x);
    void PressPoint(JuceNorvaneLib::DraggablePoint* point);
    void DragPoint(JuceNorvaneLib::DraggablePoint* point, int x);
    void StoreSlice();
    void PasteSlice();
    void DeleteSlice();
    void ResetSelectedSlice();
    // writePartial false leaves the partial's own selected-slice entry alone.
    void SelectSlice(int slice, bool writeBack, bool writePartial = true);

    int SliceX(int slice) const;
    int IndexFromX(int x) const;
    static int Centre(const JuceNorvaneLib::DraggablePoint& point) { return point.getX() + point.getWidth() / 2; }

    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    JuceNorvaneLib::DraggablePoint* GetPoint(int i) const { return mPoints[static_cast<size_t>(i)].get(); }
    int GetAnchorCount() const { return static_cast<int>(mAnchors.size()); }
    JuceNorvaneLib::DraggablePoint* GetAnchor(int i) const { return mAnchors[static_cast<size_t>(i)].get(); }
    int GetSelectedSlice() const { return mSelectedSlice; }
    int GetPartial() const { return mPartial; }
    int GetPlaySlice() const { return mPlaySlice; }
    float GetPlayFraction() const { return mPlayFraction; }
    const SliceTime& GetSliceTime(int s) const { return mSliceTimes[static_cast<size_t>(s)]; }
    bool IsSliceEnabled(int s) const { return s >= 0 && s < kSlices && mFlags.test(static_cast<size_t>(s)); }
    size_t GetClipboardCount() const { return mClipboardCount; }
    const std::vector<uint32_t>& GetTable() const { return mTable; }
    const MappingTools::Mapping& GetTimeMapping() const { return mTimeMapping; }
    int32_t GetMaxTime() const { return mMaxTime; }
    // The play dot's bounds; empty when the play slice has no next point.
    juce::Rectangle<float> PlayDot() const;
    int PointSize() const;
    int AnchorSize() const;

  private:
    bool PartialValid() const { return mPartial >= 1 && mPartial <= kPartials; }
    JuceNorvaneLib::IParameterController& Entry(int e);
    void Write(int e, float value, bool notify = true);
    float ToPosition(float value) const { return mTimeMapping.ValueToPosition(value); }
    float MaxSliceTime() const { return mTimeMapping.PositionToValue(1.0f); }
    float Scale() const;
    void AddSlicePoint(int index, int x);
    void Rebuild(bool writeBack = true);
    void Reposition(int from);
    bool MoveSlice(int from, int to);
    void ResizeAroundCentre(JuceNorvaneLib::DraggablePoint& point, int size);
    void DestroyPoints();

    int32_t mMaxTime = 1;
    int32_t mReferenceHeight = 0;
    std::vector<uint32_t> mTable;
    std::unordered_map<uint32_t, int> mEntryOfId;
    std::array<SliceTime, kSlices> mSliceTimes{};
    std::bitset<kSlices> mFlags;
    std::deque<std::unique_ptr<JuceNorvaneLib::DraggablePoint>> mPoints;
    std::deque<std::unique_ptr<JuceNorvaneLib::DraggablePoint>> mAnchors;
    int32_t mSelectedSlice = 0;
    int32_t mPartial = 0;
    std::vector<uint8_t> mClipboard;
    size_t mClipboardCount = 0;
    int32_t mPlaySlice = 0;
    float mPlayFraction = 0.0f;
    MappingTools::Mapping mTimeMapping;
    JuceNorvaneLib::DeclarativeUI::Signal<void()> mFrameChanged;
};

} // namespace Norvane::Tyndal
