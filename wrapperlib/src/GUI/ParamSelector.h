#pragma once
// The skin element "param-selector": a text field with a small down arrow
// that shows, and lets the user choose, what one mapped parameter of the
// macro mapping drives. A click opens a menu of the parameters it may drive
// ("-" clears the mapping, "Assign" switches the interface into assignment
// mode so the user clicks the target); on a macro's selector without a
// mapping index a click selects that macro for editing instead. With
// "show-targets" it is a plain label of everything the mappable drives
// ("Send 1+2 Return"), without arrow or menu. The menu goes through the
// interface's presenter. Message thread only.
#include "DeclarativeUI/SmartComponent.h"
#include "Params/IMappingLabel.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::WrapperLib {

class IParamManager;
class InstrumentParamDescProxy;
class JucedUIBuilder;
class JucedViewComp;
class ParamMappingMgr;

class ParamSelector : public JuceNorvaneLib::DeclarativeUI::SmartComponent, public IMappingLabel {
  public:
    struct Attributes {
        std::string mParamName;
        bool mShowPopup = true;
        int32_t mMappingIndex = -1;
        int32_t mIndirection = 0;
        bool mShowPrefix = false;
        juce::Colour mArrowColour{0x00FFFFFFu};
        JucedViewComp* mViewComp = nullptr;
        IParamManager* mParamManager = nullptr;
        InstrumentParamDescProxy* mDescriptors = nullptr;
    };
    static constexpr int kFlatMenuLimit = 20;

    // Throws CException for a root that is not a JucedViewComp, a bad boolean or a bad expression.
    static ParamSelector* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* element, const std::string& name,
                                 ParamMappingMgr* mapping, JucedUIBuilder& builder);
    ParamSelector(const std::string& name, ParamMappingMgr* mapping, const Attributes& attributes);
    ~ParamSelector() override;

    void ResizeSmartComponent() override;
    void PaintOverChildren(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    // "-" and no mapping.
    bool Reset();
    void SetShownText(const std::string& text);

    // The menu of these choices (key, display text) with the current text ticked.
    static juce::PopupMenu BuildMenu(const std::vector<std::pair<std::string, std::string>>& choices,
                                     const std::string& current, bool withAssign);
    // What a menu answer does (0 or below: dismissed).
    void ApplyMenuResult(int result, const std::vector<std::pair<std::string, std::string>>& choices);

    // IMappingLabel
    int32_t GetMappingIndex() const override { return mAttributes.mMappingIndex; }
    bool IsWithPrefix() const override { return mAttributes.mShowPrefix; }
    void SetMappingLabel(const std::string& text) override { SetShownText(text); }
    void RepaintMappingLabel() override { repaint(); }

    const juce::Path& GetArrow() const { return mArrow; }
    const Attributes& GetAttributes() const { return mAttributes; }

  private:
    // The mapping tab the macro mapping shows (0..2).
    int32_t SelectedMappingTab() const;

    ParamMappingMgr* mMapping;
    Attributes mAttributes;
    juce::Path mArrow;
};

} // namespace Norvane::WrapperLib
