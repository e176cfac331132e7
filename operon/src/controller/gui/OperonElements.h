#pragma once
// The FM synthesizer's own skin elements, for the
// product builder's hooks: null for any other element name (compared
// exactly). Every node needs a "title", which names the new object.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <string>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

UI::SmartComponent* BuildOperonComponent(UI::XmlNode* element, UI::UIBuilder& builder);
UI::ISmartComponentListener* BuildOperonAction(UI::XmlNode* element, UI::UIBuilder& builder);

} // namespace Norvane::Operon
