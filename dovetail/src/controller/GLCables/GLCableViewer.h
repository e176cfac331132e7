#pragma once
// The west-coast screen's patch panel ("cable-viewer"): stackable jacks, its
// children, between which the user draws 3-D patch cables with the mouse.
//
// The patch lives in parameters. Each input jack has two: its first one
// (listed in the viewer's own parameters, in input order) selects among its
// item names the output feeding it; its second one holds the output's index
// among the viewer's outputs, 0 for no cable (a skin whose outputs are
// declared in item order may name the same parameter twice). A drop writes
// both, a pick-up writes the none-index and 0, and a change of a second
// parameter (a preset, automation, undo) rebuilds that input's cable.
//
// Output j (1-based, declaration order) carries out-index j - 1, so the first
// declared output is never drawn connected from parameters.
//
// Slots (index, value): "SetInputMenuItemEnabled", "SetInputSubMenuEnabled",
// "SetOutputMenuItemEnabled", "SetOutputSubMenuEnabled" switch the skin's
// sub-menu records; the viewer presents no menu itself.
//
// Threads: message thread, except RenderOpenGLContent, which runs in the
// view's OpenGL pass while the message thread is held, so the cables and the
// plug map never change under it.
#include "Cable.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/StackableCable.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
} // namespace Norvane::JuceNorvaneLib::DeclarativeUI

namespace Norvane::DovetailV {

class GLCableViewer : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                      public JuceNorvaneLib::DeclarativeUI::ISmartComponentListener,
                      public JuceNorvaneLib::DeclarativeUI::IViewControlled,
                      private juce::AsyncUpdater {
  public:
    using Jack = JuceNorvaneLib::DeclarativeUI::SmartComponent;
    using Input = JuceNorvaneLib::StackableCableInput;
    using Output = JuceNorvaneLib::StackableCableOutput;
    using IO = JuceNorvaneLib::IStackableCableIO;

    // A new cable started on an input, until it reaches an output.
    static inline const juce::Colour kInputCableColour{0xFF323C39};
    // The panel behind the cables when the skin gives no "bg-color".
    static inline const juce::Colour kPanelColour{0xFF1E252C};

    struct SubMenuItem {
        int32_t mParamIndex = 0;
        bool mEnabled = true;
    };
    struct SubMenu {
        std::string mTitle;
        std::vector<SubMenuItem> mItems;
        bool mEnabled = true;
    };

    GLCableViewer(const std::string& name, JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& paramIds, int32_t nbInputs, int32_t nbOutputs, int32_t noneIndex);
    ~GLCableViewer() override;

    // Element "cable-viewer": its parameters, "nb-inputs", "nb-outputs" and
    // "none-index" (required; leading digits, 0 without any), and its
    // "input-submenu" / "output-submenu" children. Throws CException on a
    // skin error and the standard conversion errors for entries that are no
    // numbers.
    static GLCableViewer* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                 JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    // "3_0_7": the entries of a sub-menu (runs of "_" separate once).
    void AddInputSubMenu(const std::string& title, const std::string& displayOrder);
    void AddOutputSubMenu(const std::string& title, const std::string& displayOrder);
    void SetModelsFolder(const std::string& folder);

    // Finds the jacks "<name> In <i>" and "<name> Out <j>"; throws CException
    // for a missing jack, an input whose first parameter is not the viewer's
    // or an output whose out-target is no item name.
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void RenderOpenGLContent() override;

    void onSmartComponentClicked(JuceNorvaneLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDown(JuceNorvaneLib::DeclarativeUI::SmartComponent* child,
                                   const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(JuceNorvaneLib::DeclarativeUI::SmartComponent* child,
                                   const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(JuceNorvaneLib::DeclarativeUI::SmartComponent* child,
                                 const juce::MouseEvent& event) override;

    // The gestures at a point in viewer pixels (what the mouse callbacks call).
    void PressOn(Jack* jack);
    void DragTo(juce::Point<float> pixel);
    void ReleaseAt(juce::Point<float> pixel);

    // The angle of a new plug on a jack: the preferred sector (0, 1 or 2 of
    // the upper half turn) when free, else the first free one, else any.
    float ChooseSectorAngle(Jack* jack, int preferredSector);
    // A jack's centre in viewer units.
    juce::Point<float> PositionOf(const Jack* jack) const;
    // The jack under a point in viewer pixels, or null.
    Jack* JackAt(juce::Point<float> pixel);
    // The end on top of a jack's stack, or null.
    GLCables::CablePlug* FindTopEnd(const Jack* jack);
    void SeedRandom(uint32_t seed) { mRandom.seed(seed); }

    const std::vector<std::unique_ptr<GLCables::Cable>>& GetCables() const { return mCables; }
    GLCables::Cable* GetDraggedCable() const { return mDragged.get(); }
    const std::vector<Input*>& GetInputs() const { return mInputs; }
    const std::vector<Output*>& GetOutputs() const { return mOutputs; }
    const std::vector<std::pair<GLCables::CablePlug*, Jack*>>& GetPlugMap() const { return mPlugMap; }
    Jack* JackOf(const GLCables::CablePlug* end) const;
    const std::vector<SubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<SubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }
    const std::shared_ptr<const GLCables::PlugMeshes>& GetMeshes();
    // The number of cables rebuilt by render passes so far.
    int GetRebuilds() const { return mRebuilds; }
    // The work of one render pass without its OpenGL calls: steps, rebuilds
    // and the draw order. True when an animation advanced.
    bool PrepareFrame(std::vector<GLCables::Cable*>& order);

  private:
    static IO* AsIO(Jack* jack);
    static void SetItemEnabled(std::vector<SubMenu>& menus, int index, int value);
    static void SetSubMenuEnabled(std::vector<SubMenu>& menus, int index, int value);
    std::vector<SubMenuItem> ParseDisplayOrder(const std::string& text, bool forInputs);
    int32_t FirstItemCount();
    int32_t InputPosition(const Jack* jack) const;
    int32_t OutputPosition(const Jack* jack) const;
    int32_t NextRandom();
    void WriteItem(int32_t paramId, int32_t item);
    void Map(GLCables::CablePlug* end, Jack* jack);
    void Unmap(const GLCables::CablePlug* end);
    // Frees both jacks of the cable having this end and destroys it.
    void DeleteCable(GLCables::CablePlug* end);
    void RelayoutJack(Jack* jack);
    void Highlight(bool inputs, bool red);
    void ClearHover();
    void EndDrag();
    void DrawJacks(float width) const;
    void handleAsyncUpdate() override { repaint(); }

    IO* mHoveredJack = nullptr;
    Jack* mHoveredComponent = nullptr;
    GLCables::CablePlug* mHoveredEnd = nullptr;
    std::vector<uint32_t> mParamIds;
    std::vector<std::unique_ptr<GLCables::Cable>> mCables;
    std::unique_ptr<GLCables::Cable> mDragged;
    bool mDragFromInput = false;
    bool mDraggedEndA = false;
    Jack* mSourceJack = nullptr;
    int32_t mNbInputs;
    int32_t mNbOutputs;
    int32_t mNoneIndex;
    std::vector<Input*> mInputs;
    std::vector<Output*> mOutputs;
    // Every cable end that sits in a jack, in the order they were plugged.
    std::vector<std::pair<GLCables::CablePlug*, Jack*>> mPlugMap;
    std::string mModelsFolder;
    std::shared_ptr<const GLCables::PlugMeshes> mMeshes;
    std::vector<SubMenu> mInputSubMenus;
    std::vector<SubMenu> mOutputSubMenus;
    std::vector<std::string> mItemNames;
    std::mt19937 mRandom;
    GLCables::OccupancyGrid mGrid;
    int mRebuilds = 0;
};

} // namespace Norvane::DovetailV
