#pragma once
// The UI builder: turns one skin document into a live screen. One builder
// serves one screen (the plug-in's own interface, slot 0, or the screen of the
// instrument in slot 1 or 2); the plug-in controller creates it through a
// subclass that supplies the parameter controllers.
//
// This part reads what the rest of the build relies on: the "constants"
// element (text and numeric constants, the reserved names __SKIN__ and
// __SIZE__, constants chosen by a parameter's value) and the
// "predefined-styles" element. Constants accumulate over the builder's life;
// styles live as long as the document that declares them.
//
// Message thread only.
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class IMidiAssignmentManager;
class IPresetManager;

namespace DeclarativeUI {

class UIBuilder : public IParameterControllerGenerator {
  public:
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
    ViewComp* GetRootView() const { return mRootView; }
    // The size parameter's controller once __SIZE__ was read, else null.
    IParameterController* GetSizeParamController() const { return mSizeParamController.get(); }

  protected:
    UIBuilderContext mContext;

  private:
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
    std::unique_ptr<IParameterController> mSizeParamController;
    std::vector<StyleCopy> mStyleCopies;
    // Holds copies of styles that belong to no document.
    XmlDocument mDetachedStyles;
};

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
