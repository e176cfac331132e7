#pragma once
// The time ruler measured in musical steps ("syncedtimeruler"): the ruler
// spans a number of steps of one note value (the resolution, steps per 4/4
// bar), labels them by bar, beat and subdivision (1, 1.2, 1.2.3), draws ticks
// in the band and a grid line per step below it, and shows the finer levels
// only when the ruler is wide enough. The controlled form takes the
// resolution from a tempo-synced rate parameter (indices 0 to 6: 32, 24, 16,
// 12, 8, 6, 4) and its "length" in thirty-second notes. Zoom, scroll, signals
// and slots are the time ruler's; "SetMaxValue" sets the number of steps.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/StepLevels.h"
#include "widgets/TimeRuler.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class SyncedTimeRuler : public TimeRuler {
  public:
    // Throws CException for a resolution other than 4, 6, 8, 12, 16, 24, 32.
    SyncedTimeRuler(const std::string& name, int rulerHeight, int32_t resolution, int32_t length);
    ~SyncedTimeRuler() override;

    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;

    static bool IsSupportedResolution(int32_t resolution);
    // 0 bar, 1 beat, 2 sub-beat (6, 8), 3 and 4 the subdivisions.
    static int32_t StepLevel(int32_t step, int32_t resolution);
    static std::string FormatStepLabel(int32_t step, int32_t resolution);
    void ComputeLabelLevels();
    void ComputeTickLevels();

    int32_t GetResolution() const { return mResolution; }
    int32_t GetLength() const { return mLength; }
    const StepLevelFlags& GetLabelLevels() const { return mLabelLevels; }
    const StepLevelFlags& GetTickLevels() const { return mTickLevels; }

  protected:
    int32_t mResolution;
    int32_t mLength;
    StepLevelFlags mLabelLevels{true, false, false, false, false};
    StepLevelFlags mTickLevels{true, false, false, false, false};
};

class SyncedTimeRulerControlled : public SyncedTimeRuler, public DeclarativeUI::IViewControlled {
  public:
    SyncedTimeRulerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              int32_t paramId, int rulerHeight, int32_t length);
    ~SyncedTimeRulerControlled() override;

    // "syncedtimeruler": the controlled form with "param", else a plain ruler
    // of "resolution". Throws CException for a missing "ruler_height",
    // "length" or "resolution" and for an unsupported resolution.
    static SyncedTimeRuler* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
};

} // namespace Norvane::JuceNorvaneLib
