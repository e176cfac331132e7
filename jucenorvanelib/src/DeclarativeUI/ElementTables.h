#pragma once
// The UI builder's element tables: which skin element name makes which
// component, action or shared component, with the rules that some rows carry
// (host-only widgets blanked in the instrument slots, the legacy widgets of
// one product, rows without children). The builder codes the rules once; a
// row only says which apply. Widget and behaviour families add their rows to
// the standard tables below; a product builder or a test adds or replaces
// rows of its own builder's copy.
//
// Message thread only.
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ColorSelector;
class IMidiAssignmentManager;
class IPresetManager;

namespace DeclarativeUI {

class UIBuilder;

// What a component creator may take: the element (N), its resolved title (T),
// the MIDI-assignment manager (M), the preset manager (P), the build context
// (K) and the builder (B).
struct ComponentInputs {
    XmlNode* mNode;
    const std::string& mTitle;
    IMidiAssignmentManager* mMidiAssignmentManager;
    IPresetManager* mPresetManager;
    UIBuilderContext& mContext;
    UIBuilder& mBuilder;
};
// A new component owned by the caller, or null when the creator makes none.
using ComponentCreator = std::function<SmartComponent*(const ComponentInputs&)>;

enum ComponentRowRule : uint32_t {
    // The element's children are read by the widget itself.
    kNoChildren = 1u << 0,
    // The real widget in the plug-in's own interface only; in the instrument
    // slots a plain SmartComponent of the same name, without children.
    kSlot0Only = 1u << 1,
    // Children are built in slot 0 only.
    kChildrenInSlot0Only = 1u << 2,
};

struct ComponentElementRow {
    std::string mName = {};
    // Empty while the widget's family is not built: the name goes to the
    // product hook as an unknown one would.
    ComponentCreator mCreate = {};
    uint32_t mRules = 0;
    // In slots 1 and 2 when the product is "Vestrin": the legacy creator, or,
    // with mVestrinBlank, a plain SmartComponent without children.
    ComponentCreator mVestrinCreate = {};
    bool mVestrinBlank = false;
    // Run once the component is attached and registered.
    std::function<void(SmartComponent&, UIBuilder&)> mAfterAdd = {};
};

// What an action creator may take; mComponent is the component named by the
// element's "component" attribute for rows marked kNeedsComponent, else null.
struct ActionInputs {
    XmlNode* mNode;
    const std::string& mTitle;
    IPresetManager* mPresetManager;
    UIBuilderContext& mContext;
    UIBuilder& mBuilder;
    SmartComponent* mComponent;
};
// A new action owned by the caller, or null when the creator makes none.
using ActionCreator = std::function<ISmartComponentListener*(const ActionInputs&)>;

enum ActionRowRule : uint32_t {
    // The element's required "component" attribute names a component.
    kNeedsComponent = 1u << 0,
    // The action joins the builder's layout list.
    kLayoutAction = 1u << 1,
};

struct ActionElementRow {
    std::string mName = {};
    ActionCreator mCreate = {};
    uint32_t mRules = 0;
    // A connection element: no object, the title is reserved.
    std::function<void(XmlNode*, UIBuilder&)> mConnect = {};
    // In slots 1 and 2 when the product is "Vestrin": the row of this name instead.
    std::string mVestrinName = {};
};

struct SharedComponentRow {
    std::string mName = {};
    // Builds the element into the builder's shared components. Empty: the
    // product hook decides.
    std::function<void(XmlNode*, UIBuilder&)> mBuild = {};
};

template <typename Row> class ElementTable {
  public:
    // Replaces the row of the same name, else appends.
    void Add(Row row)
    {
        const auto found = mIndex.find(row.mName);
        if (found != mIndex.end()) {
            mRows[found->second] = std::move(row);
            return;
        }
        mIndex.emplace(row.mName, mRows.size());
        mRows.push_back(std::move(row));
    }
    const Row* Find(const std::string& name) const
    {
        const auto found = mIndex.find(name);
        return found == mIndex.end() ? nullptr : &mRows[found->second];
    }
    Row* Find(const std::string& name)
    {
        const auto found = mIndex.find(name);
        return found == mIndex.end() ? nullptr : &mRows[found->second];
    }
    const std::vector<Row>& Rows() const { return mRows; }

  private:
    std::vector<Row> mRows;
    std::unordered_map<std::string, size_t> mIndex;
};

using ComponentElementTable = ElementTable<ComponentElementRow>;
using ActionElementTable = ElementTable<ActionElementRow>;
using SharedComponentTable = ElementTable<SharedComponentRow>;

// What the builder asks of the text tooltip manager: to show the tooltip text
// of a component that has one.
class ITextTooltipManager {
  public:
    virtual ~ITextTooltipManager() = default;
    virtual void RegisterTooltipComponent(SmartComponent* component) = 0;
};

// The shared message manager and the two tooltip managers that show through it.
struct SharedMessageManager {
    std::unique_ptr<SmartComponent> mComponent;
    std::shared_ptr<ParamTooltipManager> mParamTooltipManager;
    std::shared_ptr<ITextTooltipManager> mTextTooltipManager;
};

// The makers behind the shared elements whose rules the builder keeps. An
// empty maker leaves its element accepted and ignored (logged).
struct SharedComponentCreators {
    // "text_tooltip": a tooltip bubble and the text tooltip manager showing through it.
    std::function<std::shared_ptr<ITextTooltipManager>(XmlNode*, UIBuilderContext&)> mTextTooltip;
    // "messagemanager": (element, title "Message Manager", context).
    std::function<SharedMessageManager(XmlNode*, const std::string&, UIBuilderContext&)> mMessageManager;
    // "dialog_midi_assign": the dialog named "ParamMidiAssignDialog", given the
    // MIDI-assignment manager, the parameter-controller generator and the two
    // parameter ids the manager names.
    std::function<std::unique_ptr<SmartComponent>(IMidiAssignmentManager*, IParameterControllerGenerator*,
                                                  const std::vector<int32_t>&)>
        mMidiAssignDialog;
    // "color_selector": the selector, opened on its one-colour list.
    std::function<std::shared_ptr<ColorSelector>()> mColorSelector;
};

// The rows of every family built so far.
ComponentElementTable StandardComponentTable();
ActionElementTable StandardActionTable();
SharedComponentTable StandardSharedComponentTable();
SharedComponentCreators StandardSharedComponentCreators();

// Side-effect hooks of rows (mAfterAdd): the builder keeps the component as
// its missing-sample popup; the component becomes the logger's output view
// (when it is one).
void KeepAsMissingSamplePopup(SmartComponent& component, UIBuilder& builder);
void UseAsLogOutputView(SmartComponent& component, UIBuilder& builder);

// The components that exist only in the plug-in's own interface: connections
// from them are not made in the instrument slots.
bool IsHostOnlyComponentName(const std::string& name);

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
