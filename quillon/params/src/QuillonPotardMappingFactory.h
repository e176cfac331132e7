#pragma once
// The expander synth's knob curves: the common curves by kind 0-16 and the
// synth's own kinds 4096-4099 (three curves through tables of points and the
// master volume's inverse-power curve centred on 0 dB).

#include "PotardMappingFactory.h"

#include <cstdint>

namespace Norvane::Quillon {

using Processor::IPotardMapping;

// Kinds of the synth's own curves.
inline constexpr int32_t kDecayTableCurve = 4096;
inline constexpr int32_t kMixTableCurve = 4097;
inline constexpr int32_t kPortamentoTableCurve = 4098;
inline constexpr int32_t kVolumeCurve = 4099;
inline constexpr int32_t kOwnCurveCount = 4;
// The centre of the volume curve: 0 dB of -80..24 dB.
inline constexpr float kVolumeCurveCentre = 10.0f / 13.0f;

// The position of a value on an ascending table of n points spread evenly
// over 0..1: 0 up to the first point (and for NaN), 1 from the last,
// straight-line between neighbours.
float InverseTableLookup(float value, const float* points, int32_t count);

// A curve through a table of points held by the library (not owned).
class TablePotardMapping : public IPotardMapping {
  public:
    TablePotardMapping(const float* points, int32_t count);
    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;

    const float* Points() const { return mPoints; }
    int32_t PointCount() const { return mCount; }

  private:
    const float* mPoints;
    int32_t mCount;
};

// The points of a table kind; null for another kind.
const float* CurveTable(int32_t kind, int32_t* count);

class QuillonPotardMappingFactory : public Processor::PotardMappingFactory {
  public:
    // A new curve owned by the caller: 4096-4099 the synth's own, 0-16 the
    // common ones; null for 6, 17, 4100 and every other kind.
    IPotardMapping* CreateMapping(int32_t kind) override;
    // The library's one factory, created once on first use.
    static QuillonPotardMappingFactory& Instance();
};

} // namespace Norvane::Quillon
