// The creators that the screen's builder calls for the sample views' skin
// elements, and the attributes the views share.
#include "MarkersEditor.h"
#include "SampleViews.h"

#include "CException.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include <functional>
#include <memory>

namespace Norvane {

using UI::ElementReader;
using UI::ParametersAttributes;

namespace {

// Pairs the node with its style, so the attribute readers below all look values up in the same
// way.
ElementReader ReaderOf(UI::XmlNode* node, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    return ElementReader{node, ElementReader::StyleOf(node, context), context};
}

std::vector<uint32_t> IdsOf(const ParametersAttributes& attributes)
{
    std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    // The single id counts only when the list is empty: no list and an mParamId of 12 give {12}.
    // With -1 as well, the result is empty.
    if (ids.empty() && attributes.mParamId != -1)
        ids.push_back(static_cast<uint32_t>(attributes.mParamId));
    return ids;
}

// The role of each parameter: its title in the skin (an untitled one is
// refused as an unsupported parameter by the binding).
std::vector<std::string> NamesOf(const ParametersAttributes& attributes)
{
    // Titles are used only when there is exactly one per id, since names and ids are matched by
    // position. Four ids with three titles fall back to the parameter names.
    if (attributes.mParamTitles.size() == attributes.mParamIds.size())
        return attributes.mParamTitles;
    return attributes.mParamNames;
}

// Makes a view that addresses each of its parameters by id, then applies the
// node's other parameter settings. Its list is given at construction and is
// not applied again: applying a list makes its first parameter the current
// one, and every read by id would then read that parameter.
template <typename View>
std::unique_ptr<View> CreateParamListView(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder,
                                          const std::function<std::unique_ptr<View>(const ParametersAttributes&)>& make)
{
    UI::UIBuilderContext& context = builder.GetContext();
    // Read before the view exists, because make needs the ids and names for the constructor.
    const ParametersAttributes attributes(node, name, context);
    std::unique_ptr<View> view = make(attributes);
    UI::ApplyToViewControlled(node, name, context, attributes, *view, false);
    view->InitMidiAssignables(builder.GetMidiAssignmentTable(), view.get());
    // Needs both a tooltip manager in the context and the node's own tooltip setting.
    if (context.mParamTooltipManager && attributes.mParamTooltip)
        UI::RegisterParamTooltip(*context.mParamTooltipManager, *view, *view);
    // The unique_ptr owns the view through every step above, so an exception in one of them
    // destroys it.
    return view;
}

// Serves the views that have both loader and zoomer attributes as well as the two curve colours.
// Colours are read with the view's present value as the default, so an absent attribute changes
// nothing.
template <typename View>
void ReadViewerAttributes(View& view, UI::XmlNode* node, UI::UIBuilder& builder, const std::string& name)
{
    const ElementReader read = ReaderOf(node, builder);
    view.ReadLoaderAttributes(node, name, builder);
    view.ReadZoomerAttributes(node, builder);
    // A starting value: PalmyreWaveformViewer works hidden out again from the zoom in
    // OnZoomChanged.
    view.hidden = read.Bool("disabled", false);
    view.curveColour = read.Colour("curve-color", view.curveColour);
    view.lighterColour = read.Colour("lighter-color", view.lighterColour);
    view.SetShowOnlyCurrentSegment(read.Bool("show-only-current-segment", false));
}

} // namespace

void PalmyreWaveformLoader::ReadLoaderAttributes(UI::XmlNode* node, const std::string& componentName,
                                                 UI::UIBuilder& builder)
{
    const ElementReader read = ReaderOf(node, builder);
    // -1 is also the member's initial value, so a node without the attribute leaves a fresh loader
    // as it was.
    if (!read.Has("voice")) {
        voice = -1;
        return;
    }
    const double value = read.Number("voice");
    // Tested as a double before the cast, because converting a value beyond int32_t is undefined.
    // 2147483647 itself still passes, and the message quotes the attribute as written in the skin.
    if (value > 2147483647.0)
        NV_THROW(componentName + ": voice is too big (" + read.Raw("voice") + ")");
    // The cast drops any fraction, so an expression that gives 2.9 selects voice 2.
    voice = static_cast<int32_t>(value);
}

void PalmyreSegmentZoomer::ReadZoomerAttributes(UI::XmlNode* node, UI::UIBuilder& builder)
{
    const ElementReader read = ReaderOf(node, builder);
    // Only the name is stored here, since the target may not have been built yet;
    // InitAfterAllGUILoaded looks it up. An empty name means no transfer.
    transferTargetName = read.Has("transfer-zoom-to") ? read.Resolved("transfer-zoom-to") : std::string();
}

PalmyreWaveformViewer* PalmyreWaveformViewer::Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name)
{
    // release() hands the finished view to the caller as a raw pointer, and ownership goes with
    // it.
    return CreateParamListView<PalmyreWaveformViewer>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   auto view = std::make_unique<PalmyreWaveformViewer>(
                       name, builder.GetContext().mParameterControllerGenerator, IdsOf(attributes), NamesOf(attributes));
                   // Runs inside the callback, so the voice is set before the parameter settings
                   // are applied. TakeRecordFrom picks the record by that voice.
                   ReadViewerAttributes(*view, node, builder, name);
                   return view;
               })
        .release();
}

SamplePortionPicker* SamplePortionPicker::Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name)
{
    return CreateParamListView<SamplePortionPicker>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   auto view = std::make_unique<SamplePortionPicker>(
                       name, builder.GetContext().mParameterControllerGenerator, IdsOf(attributes), NamesOf(attributes));
                   // The same reader as for the waveform viewer, so both elements accept the same
                   // attributes with the same defaults.
                   ReadViewerAttributes(*view, node, builder, name);
                   return view;
               })
        .release();
}

Sample3DViewer* Sample3DViewer::Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name)
{
    return CreateParamListView<Sample3DViewer>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   auto view = std::make_unique<Sample3DViewer>(
                       name, builder.GetContext().mParameterControllerGenerator, IdsOf(attributes), NamesOf(attributes));
                   // Reads the shared attributes one by one instead of through
                   // ReadViewerAttributes: "disabled", "lighter-color" and
                   // "show-only-current-segment" are not read for this element.
                   view->ReadLoaderAttributes(node, name, builder);
                   view->ReadZoomerAttributes(node, builder);
                   view->curveColour = ReaderOf(node, builder).Colour("curve-color", view->curveColour);
                   return view;
               })
        .release();
}

MarkersEditor* MarkersEditor::Create(UI::UIBuilder& builder, UI::XmlNode* node, const std::string& name)
{
    return CreateParamListView<MarkersEditor>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   auto view = std::make_unique<MarkersEditor>(
                       name, builder.GetContext().mParameterControllerGenerator, IdsOf(attributes), NamesOf(attributes));
                   // Only the zoomer part is read for this element; "voice" is not.
                   view->ReadZoomerAttributes(node, builder);
                   const ElementReader read = ReaderOf(node, builder);
                   // General skin colour names take on particular meanings here: "lighter-color",
                   // the glow of the waveform viewer, colours the cursor in this view.
                   view->loopColour = read.Colour("foreground-cache-color", view->loopColour);
                   view->cursorColour = read.Colour("lighter-color", view->cursorColour);
                   view->markerColour = read.Colour("darker-color", view->markerColour);
                   return view;
               })
        .release();
}

} // namespace Norvane
