#pragma once
// The five-band equaliser editor ("param-eq"): a frequency/gain grid, the
// total magnitude response of a low shelf, three peaks and a high shelf as a
// smoothed curve with a translucent fill down to 0 dB, and one draggable pin
// per band. Dragging a pin sets the band's frequency and gain; a right-button
// drag on a peak sets its Q; a double click resets the gain to 0 dB. The
// curve is a picture of the filters at 44100 Hz, recomputed only when a
// parameter changes or the editor is resized, never while painting.
//
// Parameters, in order: low shelf frequency, gain, on; three peaks with
// frequency, gain, Q, on; high shelf frequency, gain, on; optionally the
// selected band (band b stored as b / 4).
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct ParamEQAttribute {
    juce::Colour mColour = juce::Colour(0x00000000);
    int32_t mPointSize = 10;
    int32_t mDbLines = 2;
    int32_t mFreqLines = 1;
    bool mDrawGrid = true;
    bool mDrawGlow = false;
    std::string mPinImage;
    bool mInvertedQ = false;
};

class ParamEQ : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DraggablePoint::Owner {
  public:
    static constexpr int kBands = 5;
    static constexpr size_t kRequiredIds = 18;
    static constexpr double kRate = 44100.0;

    struct Coefficients {
        double mB0 = 1.0, mB1 = 0.0, mB2 = 0.0, mA1 = 0.0, mA2 = 0.0;
    };
    enum class BandShape { LowShelf, Peak, HighShelf };

    // The biquad of a band at 44100 Hz boosting or cutting by gainDb, with
    // k = tan(pi f / 44100) and q the peak's Q (unused by the shelves).
    static Coefficients BandCoefficients(BandShape shape, double gainDb, double k, double q);
    // |H| of the biquad at frequency, at 44100 Hz.
    static double BandMagnitude(const Coefficients& coefficients, double frequency);

    // Throws std::runtime_error for "freq-lines" below 1 and CException for
    // fewer than 18 parameter ids.
    ParamEQ(const std::string& name, const ParamEQAttribute& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~ParamEQ() override;

    static ParamEQ* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    // Throws CException for a "pin-image" that cannot be loaded.
    static ParamEQAttribute GetParamEQAttribute(DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    virtual void SelectBand(int band, int flag);

    void UpdateViewFromModel(int32_t paramId) override;
    void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointReleased(DraggablePoint* point, int index, int x, int y) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    // ------------------------------------------------------------ the model
    static float NormToFrequency(float value);
    static float NormToAmplitude(float gain);
    static float NormToQ(float q);
    static std::string FormatFrequencyValue(float frequency);
    float BandFrequency(int band) const;
    int FrequencyToX(float frequency) const;
    int BandFrequencyToX(int band) const { return FrequencyToX(BandFrequency(band)); }
    float XToNorm(int x, int band) const;
    // Unclamped and clamped to the plot.
    float GainToY(float db, bool clamped = true) const;
    double GetTotalResponse(double frequency) const;
    void ComputeCoefficients();
    void ComputeCurve();

    DraggablePoint& GetPin(int band) const { return *mPins[static_cast<size_t>(band)]; }
    const Coefficients& GetCoefficients(int band) const { return mCoefficients[static_cast<size_t>(band)]; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    const std::vector<juce::Point<float>>& GetCurvePoints() const { return mCurvePoints; }
    int GetSelectedBand() const { return mSelectedBand; }
    int GetResponseEvaluations() const { return mResponseEvaluations; }
    bool IsBandOn(int band) const { return mOn[static_cast<size_t>(band)]; }

  private:
    struct Range {
        float mMin = 0.0f;
        float mMax = 0.0f;
        bool Usable() const { return mMin >= 0.0f && mMax > mMin; }
    };

    static bool IsPeak(int band) { return band >= 1 && band <= 3; }
    static int FirstIdOf(int band);
    int32_t IdAt(int index) const { return static_cast<int32_t>(mIds[static_cast<size_t>(index)]); }
    int32_t FrequencyId(int band) const { return IdAt(FirstIdOf(band)); }
    int32_t GainId(int band) const { return IdAt(FirstIdOf(band) + 1); }
    int32_t QId(int band) const { return IdAt(FirstIdOf(band) + 2); }
    int32_t OnId(int band) const { return IdAt(FirstIdOf(band) + (IsPeak(band) ? 3 : 2)); }
    float ValueOf(int32_t id);
    void Write(int32_t id, float value);
    void UpdateBand(int band);
    bool IsFlat() const;
    int GetPinSize() const;
    float Scale() const;
    float PlotWidth() const { return static_cast<float>(getWidth() - kRight - kLeft); }
    float PlotHeight() const { return static_cast<float>(getHeight() - kBottom - kTop); }
    void DrawFrequencyGrid(juce::Graphics& g);
    void DrawGainGrid(juce::Graphics& g);
    void DashedLine(juce::Graphics& g, juce::Line<float> line);

    static constexpr int kLeft = 0;
    static constexpr int kBottom = 0;
    static constexpr int kRight = 1;
    static constexpr int kTop = 1;

    ParamEQAttribute mAttributes;
    std::vector<uint32_t> mIds;
    int32_t mSelectionId = -1;
    std::array<std::unique_ptr<DraggablePoint>, kBands> mPins;
    std::array<float, kBands> mFrequency{};
    std::array<float, kBands> mGain{};
    std::array<float, kBands> mQ{};
    std::array<bool, kBands> mOn{};
    std::array<Range, kBands> mRanges{};
    std::array<Coefficients, kBands> mCoefficients{};
    int mSelectedBand = -1;
    float mPressedQ = 0.0f;
    bool mInGesture = false;
    int mGestureBand = -1;
    int32_t mReferenceHeight = 1;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    std::vector<juce::Point<float>> mCurvePoints;
    juce::Colour mGridColour;
    int mResponseEvaluations = 0;
};

} // namespace Norvane::JuceNorvaneLib
