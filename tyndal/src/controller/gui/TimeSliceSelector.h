#pragma once
// A draggable-text slider that chooses the selected time slice and lands only
// on enabled slices: a position on a disabled slice snaps down to the nearest
// enabled one below it (slice 0 when none is). Message thread.
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/Slider.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Tyndal {

class TimeSliceSelector : public JuceNorvaneLib::Slider {
  public:
    static constexpr int kSlices = 51;

    // ids: the selected-slice parameter, then the 51 enable flags.
    TimeSliceSelector(const std::string& name, const JuceNorvaneLib::SliderAttributes& attributes,
                      JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<uint32_t>& paramIds);

    // Element "timesliceselector": the selected slice and the flag of slice 0
    // (the other flags follow it). Throws CException for fewer than two.
    static TimeSliceSelector* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                     JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    void SetNormalizedValue(float position) override;
    // The slice a position lands on.
    int SnappedSlice(float position);

  private:
    bool IsEnabled(int slice);

    std::vector<uint32_t> mIds;
};

} // namespace Norvane::Tyndal
