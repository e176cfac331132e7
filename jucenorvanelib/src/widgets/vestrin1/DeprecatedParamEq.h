#pragma once
// The four-band equaliser editor of the older piano screens ("param-eq" in
// their instrument slots): the combined response of a low shelf, two peaks
// and a high shelf over a logarithmic axis between "min-freq" and
// "max-freq", with optional frequency and decibel grids, and one handle per
// band picked by the nearest hit. Dragging sets the band's frequency and gain;
// a right-button drag on a peak sets its Q. The curve is a picture of the
// filters at 44100 Hz, recomputed on every change, never while painting.
//
// Parameters, in order: band 1 frequency, gain, on; band 2 frequency, gain,
// Q, on; band 3 frequency, gain, Q, on; band 4 frequency, gain, on. An
// unbound entry (-1) keeps a default and is never read or written.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class DeprecatedParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kBands = 4;
    static constexpr size_t kParameterCount = 14;

    struct Attributes {
        juce::Colour mColour = juce::Colour(0x00000000);
        int mPointSize = 10;
        int mMinFreq = 12;
        int mMaxFreq = 20000;
        int mDbLines = 2;
        int mFreqLines = 11;
        std::array<int, kBands> mBandMinimum{-1, -1, -1, -1};
        std::array<int, kBands> mBandMaximum{-1, -1, -1, -1};
        bool mDrawGrid = true;
        bool mDrawGlow = false;
        std::string mPinImage;
    };

    // Throws CException for bad attribute values (see GetParamEQAttribute).
    DeprecatedParamEQ(const std::string& name, const Attributes& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~DeprecatedParamEQ() override;

    static DeprecatedParamEQ* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                     DeclarativeUI::UIBuilder& builder);
    // Throws CException when only one of "min-freq" and "max-freq" is given,
    // for a "pin-image" that does not load, and for axis limits or grid
    // counts that cannot make a plot.
    static Attributes GetParamEQAttribute(DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // ------------------------------------------------------------ the model (bands 1..4)
    double FrequencyFromPosition(double position) const;
    double BandFrequency(int band) const;
    int XFromFrequency(double frequency) const;
    int BandFrequencyToX(int band) const { return XFromFrequency(BandFrequency(band)); }
    double PositionFromX(int x, int band) const;
    double ResponseMagnitude(double frequency) const;
    float YFromDb(double db) const;
    // The band nearest to (x, y) within the pick limit, or -1.
    int HitTestBands(int x, int y) const;
    int PickLimit() const;
    void RefreshBand(int band);
    void ComputeCurve();

    int GetSelectedBand() const { return mSelectedBand; }
    float GetBandFrequencyPosition(int band) const { return mFrequency[Slot(band)]; }
    float GetBandGainPosition(int band) const { return mGain[Slot(band)]; }
    const std::vector<juce::Point<float>>& GetCurvePoints() const { return mCurvePoints; }
    const juce::Path& GetStrokePath() const { return mStrokePath; }
    int Left() const { return mLeft; }
    int Top() const { return mTop; }
    int PlotHeight() const { return getHeight() - mTop - mBottom; }
    int GetResponseEvaluations() const { return mResponseEvaluations; }

  private:
    static size_t Slot(int band) { return static_cast<size_t>(band - 1); }
    static bool IsPeak(int band) { return band == 2 || band == 3; }
    int32_t IdAt(size_t index) const { return index < mIds.size() ? mIds[index] : -1; }
    int32_t FrequencyId(int band) const;
    int32_t GainId(int band) const { return IdAt(static_cast<size_t>(FrequencyIndex(band) + 1)); }
    int32_t QId(int band) const { return IsPeak(band) ? IdAt(static_cast<size_t>(FrequencyIndex(band) + 2)) : -1; }
    int32_t OnId(int band) const;
    static int FrequencyIndex(int band);
    IParameterController* Controller(int32_t id);
    void ReadInto(int32_t id, float& field);
    void Write(int32_t id, float value);
    void SetEdit(bool begin, int band);
    void SetBandFromMouse(const juce::MouseEvent& event, float qOffset);
    double AxisRatio() const;
    double ColumnFrequency(double x) const;
    bool IsFlat() const;
    void UpdateCoefficients();
    void DrawFrequencyGrid(juce::Graphics& g);
    void DrawGainGrid(juce::Graphics& g);
    bool Disabled() const;

    std::vector<int32_t> mIds;
    std::array<float, kBands> mFrequency{0.0f, 0.3f, 0.5f, 0.7f};
    std::array<float, kBands> mGain{0.6f, 0.6f, 0.6f, 0.6f};
    std::array<float, kBands> mQ{0.5f, 0.5f, 0.5f, 0.5f};
    std::array<int, kBands> mOn{};
    std::array<double, kBands> mB0{}, mB1{}, mB2{}, mA1{}, mA2{};
    float mQAtGrab = 0.0f;
    juce::Colour mColour;
    juce::Colour mGridColour;
    juce::Path mStrokePath;
    juce::Path mFillPath;
    std::vector<juce::Point<float>> mCurvePoints;
    int mSelectedBand = -1;
    int mPointSize;
    int mDbLines;
    int mFreqLines;
    static constexpr int kDbRange = 40;
    int mLeft, mBottom, mRight, mTop;
    int mMaxFreq, mMinFreq;
    bool mDrawGrid, mDrawGlow;
    std::array<int, kBands> mBandMinimum;
    std::array<int, kBands> mBandMaximum;
    int mReferenceHeight = 1;
    int mPinHeight = 0;
    int mResponseEvaluations = 0;
};

} // namespace Norvane::JuceNorvaneLib
