#pragma once
// The digital workstation's table knob curves: a knob position walks a
// piecewise-linear table, normalised against its first and last entry, and
// the result is scaled into the curve's own value range. Seven curves are
// registered in the process-wide knob-curve registry under
// "TyndalTable(<table>)" when the plug-in library loads. Read-only after
// construction, so any thread may evaluate them.
#include "math/mapping/IPotardMapping.h"

#include <cstddef>
#include <string>

namespace Norvane::Tyndal {

class TyndalPotardMapping : public MappingTools::IPotardMapping {
  public:
    static constexpr int kKindCount = 7;

    // kind 0..6 (see TableName); throws CException for any other kind.
    TyndalPotardMapping(const std::string& specification, int kind);

    float PositionToValue(float position) const override;
    float ValueToPosition(float value) const override;
    bool IsAbsolute() const override { return true; }

    // "Tyndal50Herz", "TyndalDecayAdjust", ... in kind order; null outside 0..6.
    static const char* TableName(int kind);
    // "TyndalTable(" + table name + ")".
    static std::string Specification(int kind);
    // The table of a kind (intervals + 1 entries) and its interval count.
    static const float* Table(int kind, int& intervals);

    float Minimum() const { return mMinimum; }
    float Maximum() const { return mMaximum; }
    float Intervals() const { return mIntervals; }

  private:
    // Position 0..1 of the normalised target t along the table.
    float FindTablePosition(float t) const;

    const float* mTable = nullptr;
    float mIntervals = 0.0f;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
};

// Registers the seven curves (a key already registered keeps its curve, which
// parameters may still hold). Runs once at library load; callable again.
void RegisterTyndalPotardMappings();

} // namespace Norvane::Tyndal
