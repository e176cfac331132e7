/*
 * Draws the grid from three optional parameters and a fixed step count. The creator reads the node
 * and passes the parameter ids to the constructor, which checks the resolution parameter and then
 * pulls each bound value once, so the first paint already matches the model. Later changes come
 * through UpdateViewFromModel, which turns a parameter id into its role, stores the result in
 * resolution, gridOn or showSync and asks for a repaint. Painting reads those fields and changes
 * none of them.
 */
#include "BeatGrid.h"

#include "widgets/BeatSubdivision.h"

#include "CException.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Palmyre {

using UI::ElementReader;
using UI::ParametersAttributes;

BeatGrid::BeatGrid(const std::string& name, UI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames, int32_t length,
                   juce::Colour gridColour)
    : UI::SmartComponent(name),
      UI::IViewControlledWithParamList(generator, this, 3, {"Resolution", "Active", "ShowSync"}, paramIds, givenNames),
      length(length), gridColour(gridColour)
{
    // An id of -1 stands for a role with no parameter bound. The check is then skipped and
    // resolution keeps its default of 16.
    const int32_t id = GetParamIdByRole(kResolution);
    if (id != -1 && GetParameterController(id).GetItemCount() > static_cast<int32_t>(kResolutions.size()))
        throw CException("Inaccurate parameter for beat grid Resolution.", __FILE__, __LINE__);
    setInterceptsMouseClicks(false, false);
    for (size_t role = 0; role < 3; ++role)
        if (GetParamIdByRole(role) != -1)
            UpdateViewFromModel(GetParamIdByRole(role));
}

BeatGrid::~BeatGrid()
{
    EndLife();
}

BeatGrid* BeatGrid::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const double length = read.RequiredNumber("length");
    // The negated comparison also refuses NaN, which a plain "greater than" test would let
    // through. The limit is the largest int32_t, so the later cast stays in range; it drops the
    // fraction, so 16.9 becomes 16.
    if (!(length <= 2147483647.0) || length < 0.0)
        throw CException(name + ": length is out of range (" + read.Raw("length") + ")", __FILE__, __LINE__);
    const juce::Colour colour = read.Colour("grid-color", juce::Colour(0x00000000));
    const ParametersAttributes attributes(node, name, context);
    std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    // Titles are used only when there is one for each id; otherwise the names stand in, so a
    // partial list of titles is not paired with the wrong ids.
    const std::vector<std::string>& names =
        attributes.mParamTitles.size() == attributes.mParamIds.size() ? attributes.mParamTitles : attributes.mParamNames;
    auto grid = std::make_unique<BeatGrid>(name, context.mParameterControllerGenerator, ids, names,
                                           static_cast<int32_t>(length), colour);
    // The list was given at construction: applying it again would make its
    // first parameter the one every read by id reads.
    UI::ApplyToViewControlled(node, name, context, attributes, *grid, false);
    return grid.release();
}

int BeatGrid::RoleOf(int32_t paramId) const
{
    // Unbound roles give -1 as well, so without this test an id of -1 would match the first
    // unbound role.
    if (paramId == -1)
        return -1;
    for (size_t role = 0; role < 3; ++role)
        if (GetParamIdByRole(role) == paramId)
            return static_cast<int>(role);
    return -1;
}

void BeatGrid::UpdateViewFromModel(int32_t paramId)
{
    const int role = RoleOf(paramId);
    if (role < 0)
        return;
    JuceNorvaneLib::IParameterController& controller = GetParameterController(paramId);
    const float value = controller.GetValue();
    if (role == kResolution) {
        // The clamp keeps the table access in range: an item index of 2 gives 8, and an index of 7
        // would give the last entry, 4.
        const int32_t index = std::clamp(controller.GetItemIndex(), 0, static_cast<int32_t>(kResolutions.size()) - 1);
        resolution = kResolutions[static_cast<size_t>(index)];
    } else if (role == kActive) {
        // The sense is inverted: a value of 0 turns the grid on and a value of 1 turns it off.
        gridOn = value < 1.0f;
    } else {
        showSync = value > 0.0f;
    }
    repaint();
}

float BeatGrid::LineAlpha(int32_t i) const
{
    const int32_t level = std::clamp(BeatSubdivisionLevel(i, resolution), 0, 4);
    return kLevelAlpha[static_cast<size_t>(level)];
}

void BeatGrid::PaintComponent(juce::Graphics& g)
{
    UI::SmartComponent::PaintComponent(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(gridColour.withAlpha(0.15f));
    // Each pair is a dash and a gap in pixels. The guides lie at a quarter, a half and three
    // quarters of the height, and the gaps double from one to the next.
    const float dashes[3][2] = {{7.0f, 8.0f}, {7.0f, 16.0f}, {7.0f, 32.0f}};
    for (int k = 0; k < 3; ++k) {
        const float y = 0.25f * static_cast<float>(k + 1) * h;
        g.drawDashedLine(juce::Line<float>(0.01f * w, y, 0.99f * w, y), dashes[k], 2, 2.0f);
    }
    if (!showSync || !gridOn || length < 2)
        return;
    const int height = getHeight();
    for (int32_t i = 1; i < length; ++i) {
        const int x = static_cast<int>(std::trunc(static_cast<double>(i) * getWidth() / length));
        g.setColour(gridColour.withAlpha(LineAlpha(i)));
        g.fillRect(x, 0, 1, height);
    }
}

} // namespace Norvane::Palmyre
