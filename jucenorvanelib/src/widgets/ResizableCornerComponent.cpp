#include "widgets/ResizableCornerComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Scales a limit; a product past the int range (the unlimited default at
// twice the base size) saturates instead of wrapping.
int32_t Scaled(int32_t limit, float factor)
{
    const double product = static_cast<double>(limit) * static_cast<double>(factor);
    if (product >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(product);
}

} // namespace

ResizableCornerComponent* ResizableCornerComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const ElementReader reader{node, nullptr, builder.GetContext()};
    const std::string mode = reader.Raw("mode");
    const auto limit = [&](const char* attribute, int32_t defaultValue) {
        return reader.Has(attribute) ? static_cast<int32_t>(reader.Number(attribute)) : defaultValue;
    };
    return new ResizableCornerComponent(name, reader.Resolved("attached_comp"), mode == "uniform", mode == "vertical",
                                        limit("min-width", 0), limit("min-height", 0), limit("max-height", kUnlimited));
}

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, const std::string& attached, bool uniform,
                                                   bool vertical, int32_t minWidth, int32_t minHeight,
                                                   int32_t maxHeight)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttachedName(attached), mUniform(uniform),
      mVertical(vertical), mMinWidth(minWidth), mMinHeight(minHeight), mMaxHeight(maxHeight)
{
    mConstraint.mMinWidth = minWidth;
    mConstraint.mMinHeight = minHeight;
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

ResizableCornerComponent::~ResizableCornerComponent()
{
    EndLife();
    if (SmartComponent* parent = Parent())
        parent->RemoveListener(this);
}

SmartComponent* ResizableCornerComponent::Parent() const
{
    return dynamic_cast<SmartComponent*>(getParentComponent());
}

void ResizableCornerComponent::UpdateAfterChildrenLoading()
{
    if (SmartComponent* parent = Parent()) {
        mBaseWidth = parent->getWidth();
        parent->AddListener(this);
    }
}

void ResizableCornerComponent::onSmartComponentResized(SmartComponent* component)
{
    SmartComponent* parent = Parent();
    if (!parent || component != parent)
        return;
    setTopLeftPosition(parent->getWidth() - getWidth(), parent->getHeight() - getHeight());
}

void ResizableCornerComponent::StartResize()
{
    SmartComponent* parent = Parent();
    if (!parent)
        return;
    mDragStart = parent->getBounds();
    if (mUniform)
        mConstraint.mAspect = parent->getHeight() > 0 && parent->getWidth() > 0
                                  ? static_cast<double>(parent->getWidth()) / parent->getHeight()
                                  : 0.0;
    const float factor =
        mBaseWidth > 0 ? static_cast<float>(parent->getWidth()) / static_cast<float>(mBaseWidth) : 1.0f;
    int top = 0;
    for (const juce::Component* c = parent; c; c = c->getParentComponent())
        top += c->getY();
    int free = kUnlimited;
    if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        free = display->userArea.getBottom() - top;
    mConstraint.mMinWidth = Scaled(mMinWidth, factor);
    mConstraint.mMinHeight = std::min(Scaled(mMinHeight, factor), free);
    mConstraint.mMaxHeight = std::min(Scaled(mMaxHeight, factor), free);
}

void ResizableCornerComponent::ResizeBy(int dx, int dy)
{
    SmartComponent* parent = Parent();
    if (!parent)
        return;
    int width = mDragStart.getWidth() + (mVertical ? 0 : dx);
    int height = mDragStart.getHeight() + dy;
    ConstrainSize(mConstraint, parent->getBounds(), width, height);
    parent->setBounds(parent->getX(), parent->getY(), width, height);
}

void ResizableCornerComponent::ConstrainSize(const Constraint& limits, juce::Rectangle<int> previous, int& width,
                                             int& height)
{
    width = std::max(std::min(width, limits.mMaxWidth), limits.mMinWidth);
    height = std::max(std::min(height, limits.mMaxHeight), limits.mMinHeight);
    const double r = limits.mAspect;
    if (width < 1 || height < 1 || r <= 0.0)
        return;
    const double p =
        previous.getHeight() < 1 ? 0.0 : std::fabs(static_cast<double>(previous.getWidth()) / previous.getHeight());
    const auto inside = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (p > std::fabs(static_cast<double>(width) / height)) {
        width = static_cast<int>(height * r);
        if (!inside(width, limits.mMinWidth, limits.mMaxWidth)) {
            width = std::max(std::min(width, limits.mMaxWidth), limits.mMinWidth);
            height = static_cast<int>(width / r + 0.5);
        }
    } else {
        height = static_cast<int>(width / r);
        if (!inside(height, limits.mMinHeight, limits.mMaxHeight)) {
            height = std::max(std::min(height, limits.mMaxHeight), limits.mMinHeight);
            width = static_cast<int>(height * r + 0.5);
        }
    }
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent&)
{
    mDragging = true;
    StartResize();
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> offset = event.getOffsetFromDragStart();
    ResizeBy(offset.x, offset.y);
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    repaint();
}

void ResizableCornerComponent::PaintComponent(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOver(), mDragging);
}

} // namespace Norvane::JuceNorvaneLib
