#pragma once
// The mix-in of every widget or behaviour that shows or edits parameters. It
// holds one binding per bound parameter; each binding owns the parameter's
// controller (made by the generator, the UI builder) and the MIDI-learn state
// of that parameter on this view. The parameter layer calls
// UpdateViewFromModel when a bound parameter changes; the view writes through
// its bindings when the user edits it.
//
// One binding may be current (SelectParamIdx): from then on every
// per-parameter operation acts on it whatever id it is given, and -1 names it.
// Operations on "every active binding" visit the bindings that take part
// (after construction only the first).
//
// The owner (the component that carries the view, may be null) receives the
// view's three signals and seven slots by name, so that skins drive the
// binding. The slots run only while the view lives.
//
// Message thread only. UpdateViewFromModel may be re-entered: a view that sets
// a parameter with notification inside it is called back before the set
// returns.
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/MidiAssignable.h"
#include "DeclarativeUI/Signals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class SmartComponent;
struct ValueTextFormat;

inline constexpr uint32_t kNoParamId = 0xFFFFFFFFu;

// One bound parameter. Moved, never copied; its label goes before its controller.
struct ParamBinding {
    ParamBinding(uint32_t paramId, std::unique_ptr<IParameterController> controller, bool active);
    ParamBinding(ParamBinding&&) noexcept = default;
    ParamBinding& operator=(ParamBinding&&) noexcept = default;
    ParamBinding(const ParamBinding&) = delete;
    ParamBinding& operator=(const ParamBinding&) = delete;
    ~ParamBinding() = default;

    bool mActive = false;
    std::unique_ptr<IParameterController> mController;
    MidiAssignable mMidiAssignable;
    uint32_t mParamId = kNoParamId;
};

class IViewControlled : public virtual LifeTokenOwner {
  public:
    IViewControlled(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                    SmartComponent* owner);
    IViewControlled(IParameterControllerGenerator* generator, int32_t paramId, SmartComponent* owner);
    virtual ~IViewControlled();
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    // The bound parameter changed: refresh the view.
    virtual void UpdateViewFromModel(int32_t paramId) = 0;
    // Called instead of UpdateViewFromModel for changes delivered with a value.
    virtual void UpdateViewFromValue(int32_t paramId, float value) {}
    virtual int32_t GetParamEngineId(int32_t paramId);
    virtual std::string GetParamDescriptorName(int32_t paramId);
    virtual std::string GetParamName(int32_t paramId);
    virtual std::string GetParamValueText(int32_t paramId);
    // The value with six decimals.
    virtual std::string GetParamValueString(int32_t paramId);
    virtual float GetParamDefaultValue(int32_t paramId);
    virtual bool IsParamDiscrete(int32_t paramId);
    virtual int32_t GetParamNbValues(int32_t paramId);
    virtual std::vector<std::string> GetActiveParamNames();
    virtual std::vector<std::string> GetActiveParamValueTexts();
    virtual std::vector<float> GetActiveParamValues();
    // The skin's display name, else the parameter's name.
    virtual std::string GetDisplayName(int32_t paramId);
    virtual int32_t GetTooltipParamId() { return -1; }
    // The display name, ": " and the value as the screen shows it
    // (GetShownValueText), else the parameter layer's value text.
    virtual std::string GetTooltipText();
    // The value of the tooltip's parameter as the screen shows it: through the
    // skin's value text format ("text-mapping-min"...) when the view has one,
    // else what the widget writes on its face (a switch's word, an item's
    // name) when it writes one; empty otherwise. A view with such a text is
    // named by it in the tooltip line instead of by the engine's text.
    virtual std::string GetShownValueText();
    // For a pad: the shown value text, else the place of its point on its
    // first two bound axes ("X 25 %, Y 80 %").
    std::string ShownValueTextOrPadPosition();
    // The format of the shown value text (the skin's "text-" attributes).
    void SetValueTextFormat(const ValueTextFormat& format);
    // The binding at index now serves paramId.
    virtual void OnParamIdChanged(int32_t index, int32_t paramId) {}
    // The controller of the current binding when one is current; else of the
    // first binding of that id, else of the first binding. Throws CException
    // for a binding without controller.
    virtual IParameterController& GetParameterController(int32_t paramId);
    // The controller of the first binding of that id, whichever binding is
    // current; null when no binding has it.
    IParameterController* FindBindingController(int32_t paramId);
    virtual void SetAllParamData(DataBlock data, bool notify);
    virtual void SetAllParamValues(float value, bool notify);
    virtual void SetParamData(int32_t paramId, DataBlock data, bool notify);
    virtual void SetParamValue(int32_t paramId, float value, bool notify);
    // Every binding, active or not, back to its default.
    virtual void ResetAllParams(bool notify);
    // The value the parameter layer shows as text (six decimals by default).
    virtual std::string GetValueAsText(int32_t paramId) { return GetParamValueString(paramId); }
    // A value previewed without being stored (a ghost); negative clears it.
    // Sliders show it; nothing here.
    virtual void SetGhostValue(int32_t paramId, float value) {}
    // The parameter layer's preview of a value (origin 6).
    void ShowPreviewValue(int32_t paramId, float value) { SetGhostValue(paramId, value); }

    // Appends one binding per id, the first of them active. Throws CException
    // without generator or ids; on a failure nothing is appended.
    void BuildBindings(const std::vector<uint32_t>& paramIds);
    // Replaces the bindings, staying on the first previous parameter when it is
    // still in the list. The new bindings are built before the old ones go: on
    // a failure the view keeps its bindings.
    void SetParamIds(const std::vector<uint32_t>& paramIds);
    // Makes the binding (index clamped to the list) current and the only active one.
    void SelectParamIdx(int32_t index);
    void SetParamIdxActive(int32_t index, int32_t active);
    bool IsParamIdxActive(int32_t index) const;
    // kNoParamId (logged) out of range.
    uint32_t GetParamIdFromIdx(int32_t index) const;
    uint32_t GetParamIdFromIdx(uint32_t index) const;
    // -1 (logged) when no binding has the id.
    int32_t GetParamIdxFromId(int32_t paramId) const;
    void SetParamIdForIndex(int32_t index, int32_t paramId);
    void OffsetParamIds(int32_t delta);
    // An empty function throws std::bad_function_call before anything changes.
    void OffsetParamIdsBy(const std::function<int32_t(size_t)>& deltaOfBinding);
    // OnParamIdChanged of every binding, then UpdateViewFromModel of every id in ascending order.
    void RefreshAllBindings();
    void InitMidiAssignables(const MidiAssignable::MidiAssignmentManager* manager, SmartComponent* owner);
    // The number of items; throws CException when there is none.
    int32_t CheckParamIsDiscrete(int32_t paramId);
    int32_t CheckParamNbDiscreteValues(int32_t paramId, int32_t expected);
    // Throws CException unless the parameter is a data parameter of 32 bytes.
    void CheckParamIsData(int32_t paramId);

    // The MIDI-learn state of the binding of that id (the first binding when
    // none has it); null without bindings.
    MidiAssignable* GetMidiAssignable(int32_t paramId);
    const std::vector<ParamBinding>& GetBindings() const { return mBindings; }
    std::vector<ParamBinding>& GetBindings() { return mBindings; }
    int32_t GetCurrentIdx() const { return mCurrentIdx; }
    // The macro parameter's controller, owned by the view; a previous one is deleted.
    void SetMacroController(std::unique_ptr<IParameterController> controller);
    IParameterController* GetMacroController() const { return mMacroController.get(); }
    void SetDisplayName(const std::string& name) { mDisplayName = name; }
    bool ShowsParamTooltip() const { return mShowParamTooltip; }
    void SetShowParamTooltip(bool show) { mShowParamTooltip = show; }
    IParameterControllerGenerator* GetGenerator() const { return mGenerator; }
    SmartComponent* GetOwner() const { return mOwner; }
    // The owner's component name; empty without owner.
    std::string GetOwnerName() const;

  protected:
    // The owner's name, "None" without owner (check messages).
    std::string OwnerNameOrNone() const;

    // Fired by derived views; destroyed after the bindings, the third first.
    Signal<void(double)> mParameterValueChanged;
    Signal<void(int, float)> mParameterValueChangedWithParamId;
    Signal<void(int)> mDiscreteParameterValueChanged;

  private:
    std::vector<ParamBinding> MakeBindings(const std::vector<uint32_t>& paramIds);
    void RegisterOnOwner();
    void UnregisterFromOwner();
    // The binding's id moves to the controller and to its MIDI-learn state.
    void Rebind(ParamBinding& binding);

    int32_t mCurrentIdx = -1;
    std::vector<ParamBinding> mBindings;
    std::unique_ptr<IParameterController> mMacroController;
    std::unique_ptr<ValueTextFormat> mValueTextFormat;
    std::string mDisplayName;
    bool mShowParamTooltip = true;
    IParameterControllerGenerator* mGenerator;
    SmartComponent* mOwner;
    // The owner's signal table, watched: the view forgets its signals there
    // only while the table lives.
    LifeWatch mOwnerLife;
};

// The role names a view knows, and the names and ids the skin gave.
struct NamedParamList {
    std::vector<std::string> mExpectedNames;
    std::vector<std::string> mNames;
    std::vector<uint32_t> mParamIds;
};

// A view whose parameters play named roles: each expected role name maps to
// the binding the skin gave for it.
class IViewControlledWithParamList : public IViewControlled {
  public:
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner, int32_t expectedCount,
                                 const std::vector<std::string>& expectedNames, const std::vector<uint32_t>& paramIds,
                                 const std::vector<std::string>& givenNames);
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* owner, NamedParamList list);
    ~IViewControlledWithParamList() override;

    void OnParamIdChanged(int32_t index, int32_t paramId) override;
    // Throws CException at the first listed role without a parameter.
    void RequireParams(const std::vector<size_t>& positions) const;

    static constexpr size_t kNoBinding = static_cast<size_t>(-1);

    // -1 for a role the skin gave no parameter.
    int32_t GetParamIdByRole(size_t role) const { return mParamIdByRole.at(role); }
    // kNoBinding for a role the skin gave no parameter.
    size_t GetBindingIndexByRole(size_t role) const { return mBindingIndexByRole.at(role); }

  private:
    std::string NameForMessages() const;

    std::vector<int32_t> mParamIdByRole;
    std::vector<size_t> mBindingIndexByRole;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
