#pragma once
// Creation of a slider from its skin element. The element's name is the view
// ("slider", "softbar", "softknob", "imageslider", "textslider",
// "imagetextslider"; only "slider" may name another view in its "view"
// attribute) and its "type" names a family of behaviour features. An absent
// or empty type, or "slider", makes the plain class of the view; any other
// type looks in the composed list.
//
// The two lists are tables of {view, type, creator} entries fixed at build
// time; no two entries share both names.
//
// Errors are CException; nothing here catches them. Message thread only.
#include "DeclarativeUI/UIBuilderContext.h"

#include <span>
#include <string>
#include <string_view>

namespace Norvane::JuceNorvaneLib {

class IMidiAssignmentManager;
class ISlider;

namespace DeclarativeUI {
class UIBuilder;
}

using SliderCreator = ISlider* (*)(const DeclarativeUI::XmlNode* node, const std::string& name,
                                   IMidiAssignmentManager* midiManager, DeclarativeUI::UIBuilder& builder);

struct SliderEntry {
    std::string_view mView;
    std::string_view mType;
    SliderCreator mCreate;
};

using SliderList = std::span<const SliderEntry>;

// ISlider, SoftBar, SoftKnob, ImageSlider, TextSlider, ImageTextSlider.
SliderList PlainSliderList();
// The classes of the behaviour families, one table per visual base joined in
// base order.
SliderList ComposedSliderList();

// One of the six view names.
bool IsSliderView(const std::string& name);

// The new slider, owned by the caller; never null.
ISlider* CreateSlider(const DeclarativeUI::XmlNode* node, const std::string& name, IMidiAssignmentManager* midiManager,
                      DeclarativeUI::UIBuilder& builder);

// The first class of the list with that view and type, made; null when none matches.
ISlider* CreateSliderFromList(SliderList list, const std::string& view, const std::string& type,
                              const DeclarativeUI::XmlNode* node, const std::string& name,
                              IMidiAssignmentManager* midiManager, DeclarativeUI::UIBuilder& builder);

} // namespace Norvane::JuceNorvaneLib
