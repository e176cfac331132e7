#pragma once
// A component that can show the modulation amount of one (source, destination)
// pair of a modulation matrix: sliders with the modulation display and the
// modulable button. The modulation manager finds it by a run-time cast of the
// destination component, re-binds the binding at GetModAmountParamIdx to the
// amount parameter of the selected source and switches the display on or off.
//
// No data and no virtual destructor: destinations are owned and deleted as
// components, never through this interface.

namespace Norvane::JuceNorvaneLib {

class ModulationManagerDest {
public:
  // Position, among the component's own bindings, of the binding that shows
  // the modulation amount.
  virtual int GetModAmountParamIdx() const = 0;
  // The normalised amount meaning "no modulation" (0.5 for a bipolar slider,
  // 0 for a button).
  virtual float GetNeutralModAmount() const = 0;
  // Shows or hides the component's modulation-amount display.
  virtual void ShowModAmount(bool show) = 0;

protected:
  ModulationManagerDest() = default;
  ModulationManagerDest(const ModulationManagerDest&) = default;
  ModulationManagerDest& operator=(const ModulationManagerDest&) = default;
  ~ModulationManagerDest() = default;
};

} // namespace Norvane::JuceNorvaneLib
