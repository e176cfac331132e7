/*
 * Adds a voice index to the point editing done by the base class. Create builds the widget from an
 * XML node, finds which of the node's parameters holds the voice and keeps its position in
 * editVoiceParamIndex. PointReleased later reads that parameter and sends its item index through
 * the signal that the constructor registered.
 */
#include "TimeSynthEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Norvane::Palmyre {

TimeSynthEditor::TimeSynthEditor(const std::string& name, UI::IParameterControllerGenerator* generator,
                                 const std::vector<uint32_t>& paramIds)
    : BasicMultiPointEnvelopEditor(name, generator, paramIds)
{
    RegisterSignal<void(int)>("EditedEnvelop", &editedEnvelop);
}

TimeSynthEditor::~TimeSynthEditor()
{
    // The registration was made with a member's address, so it is undone here, while that member
    // still exists.
    UnregisterSignal<void(int)>("EditedEnvelop", &editedEnvelop);
}

TimeSynthEditor* TimeSynthEditor::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    return UI::CreateParamBoundWidget<TimeSynthEditor>(
               node, name, builder,
               [&](const UI::ParametersAttributes& attributes) {
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   // The titles: one per parameter, in the list's order.
                   const auto& names = attributes.mParamTitles;
                   const auto found = std::find(names.begin(), names.end(), "Current Edit Voice");
                   if (found == names.end())
                       throw std::runtime_error("Parameter Current Edit Voice is mandatory for TimeSynthEditor");
                   auto editor = std::make_unique<TimeSynthEditor>(name, context.mParameterControllerGenerator, ids);
                   // Titles and ids share one order, so the title's position also selects the
                   // controller in At: a title found third gives index 2.
                   editor->editVoiceParamIndex = static_cast<int32_t>(found - names.begin());
                   editor->InitFromXml(&attributes, node, context);
                   return editor;
               })
        .release();
}

void TimeSynthEditor::PointReleased(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y)
{
    BasicMultiPointEnvelopEditor::PointReleased(point, index, x, y);
    JuceNorvaneLib::IParameterController* voice = At(editVoiceParamIndex);
    // Without a controller at that index the signal is still sent, with index 0.
    editedEnvelop(voice ? voice->GetItemIndex() : 0);
}

} // namespace Norvane::Palmyre
