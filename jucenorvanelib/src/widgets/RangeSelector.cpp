#include "widgets/RangeSelector.h"

#include "DeclarativeUI/IDrawableComponent.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

juce::String ToText(float value)
{
    return juce::String(value);
}

} // namespace

RangeSelector* RangeSelector::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    const auto require = [&](const char* attribute) {
        XmlTools::RequireAttribute(reader.Find(attribute), __FILE__, __LINE__, attribute, "");
        return reader.Resolved(attribute);
    };
    const std::string startName = require("param-id-start");
    const std::string stopName = require("param-id-stop");
    const bool internal = reader.Has("internal") && static_cast<int>(reader.Number("internal")) > 0;
    std::vector<juce::Image> images;
    for (const char* attribute : {"selector-img-path1", "selector-img-path2"})
        if (reader.Has(attribute))
            images.push_back(NorvaneImageManager::GetInstance().LoadImage(reader.Resolved(attribute)));
    const auto lookup = [&](const std::string& paramName) {
        bool isInternal = internal;
        const auto id = static_cast<int32_t>(context.mGetParamId(name, paramName, isInternal));
        if (id == -1)
            NV_THROW("Param id not found " + paramName + " for range selector " + name);
        return id;
    };
    std::vector<uint32_t> ids{static_cast<uint32_t>(lookup(startName)), static_cast<uint32_t>(lookup(stopName))};
    int32_t splitStop = -1;
    int32_t splitStart = -1;
    if (reader.Has("split-param-stop")) {
        splitStop = lookup(reader.Resolved("split-param-stop"));
        ids.push_back(static_cast<uint32_t>(splitStop));
    }
    if (reader.Has("split-param-start")) {
        splitStart = lookup(reader.Resolved("split-param-start"));
        ids.push_back(static_cast<uint32_t>(splitStart));
    }
    auto* selector = new RangeSelector(name, &builder, ids, std::move(images));
    selector->SetSplitIds(splitStop, splitStart);
    selector->SetSelectorColour(reader.Colour("selector-color", juce::Colours::white.withAlpha(0.0f)));
    return selector;
}

RangeSelector::RangeSelector(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& paramIds, std::vector<juce::Image> images)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mImages(std::move(images))
{
    const float start = ValueOf(StartId());
    const float stop = ValueOf(StopId());
    for (const float value : {start, stop})
        if (value < 0.0f || value > 1.0f) {
            EndLife();
            NV_THROW("Param Value should be normalized " + ToText(value).toStdString());
        }
    if (stop < start) {
        EndLife();
        NV_THROW("Value param " + std::to_string(StopId()) + " is lower than value param " +
                 std::to_string(StartId()));
    }
}

RangeSelector::~RangeSelector()
{
    if (mChild)
        mChild->removeMouseListener(this);
    EndLife();
}

void RangeSelector::SetSplitIds(int32_t splitStop, int32_t splitStart)
{
    mSplitStopId = splitStop;
    mSplitStartId = splitStart;
}

float RangeSelector::ValueOf(int32_t id)
{
    IParameterController* controller = FindBindingController(id);
    return controller ? controller->GetValue() : 0.0f;
}

int RangeSelector::ValueToX(float value) const
{
    if (!mChild)
        return 0;
    return static_cast<int>(value * static_cast<float>(mChild->getWidth() - 1) + static_cast<float>(mChild->getX()));
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    const std::string childName = getName().toStdString() + "_Child";
    mChild = GetChildComponent(childName, false, 0);
    if (!mChild)
        NV_THROW("Midi Zone should have a keyboard child name " + childName);
    // Clicks on the child and on anything inside it reach the selector.
    mChild->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    mReferenceWidth = std::max(getWidth(), 1);
    mTolerance = kReferenceTolerance;
}

void RangeSelector::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    mTolerance = getWidth() * kReferenceTolerance / mReferenceWidth;
}

void RangeSelector::SetChildDrawing(bool enabled)
{
    if (auto* drawable = dynamic_cast<IDrawableComponent*>(mChild))
        drawable->SetDrawingEnabled(enabled);
}

void RangeSelector::mouseDown(const juce::MouseEvent& raw)
{
    mDragging = false;
    if (!mChild)
        return;
    const juce::MouseEvent event = raw.getEventRelativeTo(this);
    const float kx = static_cast<float>(mChild->getX());
    const float span = static_cast<float>(mChild->getWidth() - 1);
    for (const int32_t id : {StartId(), StopId()}) {
        const float x = ValueOf(id) * span + kx;
        if (std::abs(event.position.x - x) < static_cast<float>(mTolerance) &&
            event.position.y <= static_cast<float>(kGrabHeight)) {
            mGrabbedId = id;
            mDragging = true;
            SetChildDrawing(false);
            return;
        }
    }
}

void RangeSelector::mouseDrag(const juce::MouseEvent& raw)
{
    if (mDragging && mChild) {
        const juce::MouseEvent event = raw.getEventRelativeTo(this);
        const float span = std::max(static_cast<float>(mChild->getWidth() - 1), 1.0f);
        const float v = std::clamp((event.position.x - static_cast<float>(mChild->getX())) / span, 0.0f, 1.0f);
        if (mGrabbedId == StopId() && v < ValueOf(StartId()))
            mGrabbedId = StartId();
        else if (mGrabbedId == StartId() && v > ValueOf(StopId()))
            mGrabbedId = StopId();
        NV_LOG("gui", kLogNotice, "Drag (", getName().toStdString(), ": val = ", v, " for param ", mGrabbedId);
        SetDraggedValue(v);
    }
    repaint();
}

void RangeSelector::mouseUp(const juce::MouseEvent& event)
{
    mDragging = false;
    SetChildDrawing(true);
}

void RangeSelector::WriteValue(int32_t id, float value)
{
    IParameterController* controller = FindBindingController(id);
    if (!controller)
        return;
    controller->BeginEdit();
    controller->SetValue(value, false);
    controller->EndEdit();
}

void RangeSelector::SetDraggedValue(float value)
{
    WriteValue(mGrabbedId, value);
}

void RangeSelector::UpdateViewFromModel(int32_t paramId)
{
    if (mSplitStopId >= 0 && paramId == mSplitStopId)
        WriteValue(StopId(), ValueOf(mSplitStopId));
    else if (mSplitStartId >= 0 && paramId == mSplitStartId)
        WriteValue(StartId(), ValueOf(mSplitStartId));
    repaint();
}

void RangeSelector::PaintOverChildren(juce::Graphics& g)
{
    SmartComponent::PaintOverChildren(g);
    if (!mChild)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const int xs = ValueToX(ValueOf(StartId()));
    const int xe = ValueToX(ValueOf(StopId()));
    g.setColour(juce::Colour::fromRGB(0x55, 0x55, 0x55).withAlpha(0.5f));
    g.fillRect(0, 0, xs, h);
    g.fillRect(xe, 0, w - xe, h);
    for (int handle = 0; handle < 2; ++handle) {
        const int x = handle == 0 ? xs : xe;
        if (static_cast<size_t>(handle) < mImages.size()) {
            const juce::Image& image = mImages[static_cast<size_t>(handle)];
            if (!image.isValid())
                continue;
            const int iw = image.getWidth();
            const int left = std::clamp(handle == 0 ? x : x - iw, 0, std::max(w - iw, 0));
            g.setOpacity(1.0f);
            g.drawImage(image, left, 0, iw, h, 0, 0, iw, image.getHeight());
            continue;
        }
        g.setColour(mSelectorColour);
        juce::Path triangle;
        triangle.addTriangle(static_cast<float>(x - 7), 0.0f, static_cast<float>(x + 7), 0.0f, static_cast<float>(x),
                             static_cast<float>(kGrabHeight));
        g.fillPath(triangle);
        g.drawVerticalLine(x, 0.0f, static_cast<float>(h));
    }
}

} // namespace Norvane::JuceNorvaneLib
