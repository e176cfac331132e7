#pragma once
// The UI builder: turns one skin document into a live screen. One builder
// serves one screen (the plug-in's own interface, slot 0, or the screen of the
// instrument in slot 1 or 2); the plug-in controller creates it through a
// subclass that supplies the parameter controllers, the parameter ids by name
// and its product's widgets.
//
// BuildUI reads the document's elements in a fixed order: "lookandfeel"
// (slot 0 only), "constants", "resolutions", "predefined-styles",
// "sharedcomponents", "components" (required) and "actions". Components are
// made through the component table depth-first, each attached to its parent,
// given its common attributes and registered by name; actions are made after
// every component and find them by name; then every component and action is
// told that the interface is complete. Included files ("xmlfile_component")
// bring their own constants, styles, components and actions.
//
// Constants accumulate over the builder's life; styles live as long as the
// document that declares them. The builder names the components (the tree
// under the root view owns them) and owns the actions, the shared components
// and the size parameter's controller.
//
// Message thread only.
#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {
class IControllerPresetManager;
class IMidiAssignmentTable;
} // namespace Norvane::WrapperLib

namespace Norvane::JuceNorvaneLib {

class IMidiAssignmentManager;
class IPresetManager;

namespace DeclarativeUI {

class SmartComponent;
class Signals;
class Slots;

class UIBuilder : public IParameterControllerGenerator {
  public:
    // Bits of SetOptions.
    static constexpr uint8_t kStrictParamNames = 1u << 1;
    static constexpr uint8_t kRecordUsedElements = 1u << 2;
    // The name the root view is registered under.
    static constexpr const char* kRootViewName = "View Component";
    static constexpr const char* kMessageManagerName = "Message Manager";

    // Throws CException when the MIDI-assignment manager's table is not the
    // 16 channels x 130 controllers of the parameters (no manager: no check).
    UIBuilder(IPresetManager* presetManager, IMidiAssignmentManager* midiAssignmentManager, ViewComp* rootView,
              int32_t slotIndex);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    // The parameter id a name spells in decimal; subclasses look names up.
    // Bound as the context's mGetParamId.
    virtual uint32_t GetParamIdFromName(const std::string& componentName, const std::string& paramName, bool& internal);
    // The wrapper's builder lists its parameters here.
    virtual void ReportParameters(bool all) {}

    // ------------------------------------------------------------ building
    // Builds the skin file into the root view. With addResourceFolders the
    // skin's folder (or, for an instrument, its resource folders) joins the
    // resource search. False, with the reason in GetErrorText() and the log,
    // when a step failed; what was built before the failure stays.
    bool BuildUI(const std::string& skinFile, const std::string& instrumentName, bool addResourceFolders);
    const std::string& GetErrorText() const { return mErrorText; }
    const std::string& GetSkinFile() const { return mSkinFile; }
    const std::string& GetInstrumentName() const { return mInstrumentName; }

    // Bit 1: a parameter name without id is an error; bit 2: element names met
    // while building are recorded. The value also goes to the root view and
    // to every registered component (and to those registered later).
    void SetOptions(uint8_t flags);
    uint8_t GetOptions() const { return mDebugFlags; }

    // The look-and-feel reads the skin's "lookandfeel" element (slot 0 only;
    // null when the skin has none).
    virtual bool BuildLookAndFeelNode(XmlNode* element);
    // Product hooks: the base knows no product element. A shared element the
    // base does not know is accepted (true).
    virtual SmartComponent* BuildProductComponent(XmlNode* element, const std::string& title) { return nullptr; }
    virtual ISmartComponentListener* BuildProductAction(XmlNode* element, const std::string& title) { return nullptr; }
    virtual bool BuildProductSharedComponent(XmlNode* element) { return true; }

    // The children of a components element, into the parent. Failures throw.
    bool BuildComponentsNode(XmlNode* node, SmartComponent* parent, int depth);
    bool BuildArrayComponentsNode(XmlNode* array, SmartComponent* parent, int depth);
    // An "xmlfile_component": the included file's constants, styles,
    // components (into the parent, or into a container named by the title when
    // the file's components element has attributes) and actions.
    void BuildXMLFileComponentNode(SmartComponent* parent, int depth, XmlNode* element);
    // Attaches a created component: visible child of the parent on top, render
    // context, common attributes, tooltip, named child of the parent, and
    // registration (a name already registered throws). The parent owns it
    // from the call on, also when the call throws.
    void AddXMLFileComponent(SmartComponent* parent, SmartComponent* component, XmlNode* element);

    bool BuildActionsNode(XmlNode* element);
    bool BuildArrayActionsNode(XmlNode* array);
    // Replaces the shared components of an earlier build (null: only deletes them).
    bool BuildSharedComponentsNode(XmlNode* element);

    // "connect", "multi_connect" and the discrete converters' connections.
    bool BuildConnectNode(XmlNode* element);
    bool BuildMultiConnectNode(XmlNode* element);
    // A discrete signal converter (or, with parameter, a discrete parameter
    // converter) with its input ("src", "signal") and output ("dest", "slot")
    // connected; null when none was made. Failures throw. The caller owns it.
    ISmartComponentListener* BuildDiscreteConverterNode(XmlNode* element, const std::string& title, bool parameter);

    // ------------------------------------------------------------ lookups
    // The registered component or null.
    SmartComponent* FindComponent(const std::string& name) const;
    // The component named by the attribute's resolved value; null for an
    // absent attribute that is not required. A required one missing, or a
    // name no component bears, throws.
    SmartComponent* GetComponent(const XmlAttribute* attribute, const std::string& attributeName,
                                 const std::string& elementName, bool required) const;
    ISmartComponentListener* FindAction(const std::string& name) const;
    // The registered component names in name order.
    std::vector<std::string> GetComponentNames() const;
    size_t GetComponentCount() const { return mComponents.size(); }
    // The layout actions of the actions element built last.
    const std::vector<ISmartComponentListener*>& GetLayouts() const { return mLayouts; }
    // Signals and slots of a component or, failing that, of an action.
    Signals* FindSignals(const std::string& name) const;
    Slots* FindSlots(const std::string& name) const;

    // ------------------------------------------------------------ resolutions
    bool BuildResolutionsNode(XmlNode* element);
    // Applies a named resolution: size parameter, and in slot 0 the interface
    // scale, the root view's size, the render context's scale and the menu font.
    virtual void SetResolution(const std::string& name);
    // The image set that suits the current resolution on its display.
    virtual void SelectImageSizeFolder();
    // The largest resolution that fits the display of the root view.
    void SetBestResolutionForScreen();
    void FitToDesktop() { SetBestResolutionForScreen(); }
    std::vector<Resolution> GetResolutions() const { return mContext.mResolutions; }

    // ------------------------------------------------------------ tools
    // Writes the component's position into the first element of its name in
    // the skin file, or else in the files it includes. The file is replaced
    // as a whole (a failed write leaves it as it was); a file inside the
    // read-only bundle is never written. False when the element was not found
    // or the file not written.
    bool SaveComponentBoundsInFile(SmartComponent* component, const std::string& skinFile);
    void OpenAboutBox();
    // Moves one listener (the skin editor's mover) onto every registered
    // component; null removes it.
    void SetComponentsListener(ISmartComponentListener* listener);
    // The used-elements list of the last build, when recording: beside the
    // skin when that folder can be written, else in the product data folder.
    // The path written, empty when nothing was.
    std::string SaveUsedComponents();

    // ------------------------------------------------------------ tables
    ComponentElementTable& GetComponentTable() { return mComponentTable; }
    ActionElementTable& GetActionTable() { return mActionTable; }
    SharedComponentTable& GetSharedComponentTable() { return mSharedTable; }
    SharedComponentCreators& GetSharedComponentCreators() { return mSharedCreators; }

    // ------------------------------------------------------------ shared components
    // The rules of the shared elements, for their table rows.
    void BuildTextTooltipNode(XmlNode* element);
    void BuildMessageManagerNode(XmlNode* element);
    void BuildMidiAssignDialogNode(XmlNode* element);
    void BuildColorSelectorNode(XmlNode* element);
    SmartComponent* GetMessageManagerComponent() const { return mMessageManager.get(); }
    const std::string& GetMessageManagerParentName() const { return mMessageManagerParent; }
    ITextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    SmartComponent* GetMidiAssignDialog() const { return mMidiAssignDialog.get(); }
    ColorSelector* GetColorSelector() const { return mColorSelector.get(); }
    void SetMissingSamplePopup(SmartComponent* popup);
    SmartComponent* GetMissingSamplePopup() const { return mMissingSamplePopup.Get(); }

    // Reads a "constants" element (null: nothing to read). With reset the
    // parent-geometry constants go back to 0 and, for slot 0, the browser's
    // instrument and variation counts are defined once. False when a child is
    // neither "double" nor "string": what was read before it stays.
    bool BuildConstantsAndMacrosNode(XmlNode* element, bool reset);
    // PW, PH, PXB, PXE, PYB, PYE and FILL to 0.
    void ResetParentConstants();
    // Records the styles of a "predefined-styles" element (null: none), style
    // arrays included. Always true; errors throw.
    bool BuildPredefinedStylesNode(XmlNode* element);
    // Records one "predefined-style" under its resolved title.
    void AddPredefinedStyle(XmlNode* style);
    // Removes the styles that BuildPredefinedStylesNode recorded for that element.
    bool RemovePredefinedStylesNode(XmlNode* element);

    // A skin document read for the builder. When it is released the styles that
    // point into it (and the copies made in it for style arrays) leave the
    // builder, so the style table never names a released document. The builder
    // must outlive it.
    class SkinDocument {
      public:
        explicit SkinDocument(UIBuilder& builder) : mBuilder(builder) {}
        ~SkinDocument() { mBuilder.ReleaseDocumentStyles(&mDocument); }
        SkinDocument(const SkinDocument&) = delete;
        SkinDocument& operator=(const SkinDocument&) = delete;

        // Reads the file as skins are read (lines joined); false when it cannot
        // be opened or is empty. Parse errors, and a text nested too deeply, throw.
        bool ReadFile(const std::string& path, bool keepComments = false);
        // Parses a skin held in memory, under the same depth limit.
        void Parse(std::string text);

        XmlDocument& Document() { return mDocument; }
        // The root element "rootnode", or null.
        XmlNode* Root() const { return mDocument.first_node("rootnode"); }

      private:
        UIBuilder& mBuilder;
        std::string mText;
        XmlDocument mDocument;
    };
    // Forgets the styles and style copies that belong to the document.
    void ReleaseDocumentStyles(const XmlDocument* document);

    UIBuilderContext& GetContext() { return mContext; }
    const UIBuilderContext& GetContext() const { return mContext; }
    int32_t GetSlotIndex() const { return mContext.mSlotIndex; }
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    IMidiAssignmentManager* GetMidiAssignmentManager() const { return mMidiAssignmentManager; }
    // The MIDI assignment table that the widgets' MIDI-learn states look
    // assignments up in: the MIDI-assignment manager's, null when it has none.
    WrapperLib::IMidiAssignmentTable* GetMidiAssignmentTable() const;
    // The preset manager as the controller sees it (whether a preset is
    // loading); null when the preset manager is not the controller's.
    WrapperLib::IControllerPresetManager* GetControllerPresetManager() const;
    ViewComp* GetRootView() const { return mRootView; }
    // The size parameter's controller once __SIZE__ was read, else null.
    IParameterController* GetSizeParamController() const { return mSizeParamController.get(); }

  protected:
    UIBuilderContext mContext;

  private:
    // One step of BuildUI inside its exception guard.
    bool BuildDocument(SkinDocument& document, const std::string& path);
    void AddResourceFolders(const std::string& skinFile, const std::string& instrumentName);
    void NotifyAllLoaded();
    void RegisterComponent(SmartComponent* component);
    SmartComponent* CreateComponent(const ComponentElementRow* row, XmlNode* element, const std::string& title,
                                    bool& buildChildren);
    ISmartComponentListener* CreateAction(const ActionElementRow* row, XmlNode* element, const std::string& title);
    void DeleteSharedComponents();
    void DeleteMessageManager();
    void AddChildToRootView(SmartComponent* component, bool visible);
    bool SaveBoundsInDocument(SmartComponent* component, const std::string& skinFile);
    // A resolution name's percentage ("85%" gives 85); false when it reads as none.
    static bool ReadPercentage(const std::string& name, int& percentage);
    const Resolution* FindResolution(const std::string& name) const;

    struct StyleCopy {
        XmlNode* mCopy = nullptr;
        const XmlDocument* mDocument = nullptr;
    };

    void DefineBrowserCounts();
    void ReadNumericConstant(XmlNode* element, const std::string& name);
    void ReadTextConstant(XmlNode* element, const std::string& name);
    // The controller of the parameter named by the element's parameter attributes.
    std::unique_ptr<IParameterController> CreateConstantParamController(const XmlNode* element,
                                                                        const std::string& constantName,
                                                                        int32_t& paramId, std::string& paramName);
    void ReadSizeConstant(const XmlNode* element, const std::string& name);
    // The "val" of the child at the parameter's current item index.
    std::string ReadMacroValue(const XmlNode* element, const std::string& name);

    std::string StyleTitle(const XmlNode* style) const;
    // Recording and removal walk alike: each "predefined-style" child, and for
    // each item of an "array" child (its aliases written first) the item's
    // "predefined-styles" element.
    void WalkPredefinedStyles(XmlNode* element, const std::function<void(XmlNode*)>& onStyle,
                              const std::function<void(XmlNode*)>& onItemStyles);
    // The document a style element lives in (a style copy's document for copies).
    XmlDocument* OwningDocument(const XmlNode* node);
    XmlNode* CopyWithResolvedAttributes(const XmlNode* source);
    void ResolveAttributes(XmlNode* node, XmlDocument& document);

    IPresetManager* mPresetManager;
    IMidiAssignmentManager* mMidiAssignmentManager;
    ViewComp* mRootView;
    uint8_t mDebugFlags = 0;
    std::string mSkinFile;
    std::string mInstrumentName;
    std::string mErrorText;
    // Components by name; the tree owns them.
    std::map<std::string, WatchedPointer<SmartComponent>> mComponents;
    std::vector<ISmartComponentListener*> mLayouts;
    ComponentElementTable mComponentTable;
    ActionElementTable mActionTable;
    SharedComponentTable mSharedTable;
    SharedComponentCreators mSharedCreators;
    std::unique_ptr<SmartComponent> mMessageManager;
    std::string mMessageManagerParent;
    std::shared_ptr<ParamTooltipManager> mParamTooltipManager;
    std::shared_ptr<ITextTooltipManager> mTextTooltipManager;
    std::unique_ptr<SmartComponent> mMidiAssignDialog;
    std::shared_ptr<ColorSelector> mColorSelector;
    WatchedPointer<SmartComponent> mMissingSamplePopup;
    WatchedPointer<ISmartComponentListener> mComponentsListener;
    std::unique_ptr<IParameterController> mSizeParamController;
    std::vector<StyleCopy> mStyleCopies;
    // Holds copies of styles that belong to no document.
    XmlDocument mDetachedStyles;
};

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
