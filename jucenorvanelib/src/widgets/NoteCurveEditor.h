#pragma once
// A curve over the 128 MIDI notes ("notecurveeditor"), a keyboard-scaling
// curve: a multi-point envelope from note 0 at the left edge to note 127 at
// the right. The curve is stored as a 384-byte block in a data parameter, so
// that it travels with presets; optionally the curve sampled at every note
// goes to the processor as a 128-value table through a second data
// parameter. An octave grid labelled "C-2" to "C8" and fading glow columns
// for played notes (128 per-note parameters) are drawn under the envelope.
//
// Curve block, little-endian: int32 count (2 ... 32); 32 x (0 ... 1 across
// the width); 32 y (0 at the top ... 1 at the bottom of the point area); 31
// segment tensions (0 straight); entries past the count are 0.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/IMultiPointEnvelopeEditor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class NoteCurveEditor : public IMultiPointEnvelopeEditor, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kNotes = 128;
    static constexpr int kMaxCurvePoints = 32;
    static constexpr int kBlockSize = 4 + 4 * 32 + 4 * 32 + 4 * 31;
    static constexpr int kTableSize = 4 * kNotes;
    static constexpr int kGuiDataPosition = 128;
    static constexpr int kProcessorDataPosition = 129;
    static constexpr int kFullActivity = 20;
    static constexpr int kFadeMs = 60;

    struct CurveBlock {
        int32_t mCount = 2;
        std::array<float, 32> mX{};
        std::array<float, 32> mY{};
        std::array<float, 31> mTension{};
    };

    NoteCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<uint32_t>& paramIds);
    ~NoteCurveEditor() override;

    static NoteCurveEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);
    // The base's attributes, then "send-to-processor". Throws CException for
    // too few parameters.
    void ReadAttributes(const DeclarativeUI::ParametersAttributes& params, DeclarativeUI::XmlNode* node,
                        DeclarativeUI::UIBuilder& builder);

    // A block shorter than 384 bytes or with a count below 2 is corrupted:
    // logged, read as two points. Counts above 32 are clamped.
    static CurveBlock ParseBlock(const void* data, int32_t size, bool& corrupted);
    static std::vector<uint8_t> SerialiseBlock(const CurveBlock& block);

    void ConsumeGuiData(DataBlock data);
    void PackCurveData();
    void SendCurveToProcessor();
    const std::vector<float>& GetNoteTable() const { return mNoteTable; }
    const CurveBlock& GetBlock() const { return mBlock; }
    int GetActivity(int note) const { return mActivity[static_cast<size_t>(note)]; }
    int GetActivityLevel(int note) const { return mLevel[static_cast<size_t>(note)]; }

    // ------------------------------------------------------------ envelope model
    int GetModelPointCount() override { return mBlock.mCount; }
    float GetModelPointX(int point) override;
    float GetModelPointY(int point) override;
    float GetModelSegmentTension(int segment) override;
    float PixelToX(int x, int previousPoint) override;
    float PixelToY(int y) override;
    void SendPointToParams(int point) override;
    void SendPointCountToParam() override;
    void SendSegmentTensionToParam(int segment) override;
    void UpdatePointPosition(int point) override;

    // Builds the points from the block without writing it back.
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

  private:
    int32_t IdAt(int position) const { return static_cast<int32_t>(mIds[static_cast<size_t>(position)]); }
    void WriteData(int position, const void* data, int32_t size);
    void Commit();

    std::vector<uint32_t> mIds;
    bool mSendToProcessor = true;
    bool mLoading = false;
    CurveBlock mBlock;
    std::vector<float> mNoteTable;
    std::array<int, kNotes> mActivity{};
    std::array<int, kNotes> mLevel{};
};

} // namespace Norvane::JuceNorvaneLib
