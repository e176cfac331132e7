/*
 * Shows one child panel inside a scrolling viewport and, when fitting is on, sizes that panel to
 * the extent of its visible children. Once the children are loaded, the panel is looked up by name
 * and handed to the viewport, and the viewer starts listening to the panel's own children. Their
 * resizes and visibility changes then lead back to the fit, as does a resize of the viewer. The
 * fit resizes components itself, so mFitting keeps the notices it causes from starting another
 * one.
 */
#include "widgets/InstrumentViewer.h"

#include "xml_tools.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

InstrumentViewer::InstrumentViewer(const std::string& name, const std::string& attachedName, bool fit)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttachedName(attachedName), mFit(fit)
{
    mUseCachedImage = false;
}

InstrumentViewer::~InstrumentViewer()
{
    EndLife();
    // The child list deletes the attached component after this; the viewport lets it go first.
    mViewport.setViewedComponent(nullptr, false);
}

InstrumentViewer* InstrumentViewer::Create(XmlNode* node, const std::string& name, UIBuilder&)
{
    const XmlAttribute* attached = node->first_attribute("attached_comp");
    const XmlAttribute* fit = node->first_attribute("fit-instrument");
    return new InstrumentViewer(name, attached ? XmlTools::AttributeValue(attached) : std::string(),
                                fit ? XmlTools::GetBoolAttribute(fit, "instrument-viewer") : true);
}

SmartComponent* InstrumentViewer::GetAttachedComponent() const
{
    // The life watch makes a panel that has since been deleted read as null rather than as a
    // dangling pointer, so callers must test the result.
    return mAttachedLife.IsAlive() ? mAttached : nullptr;
}

void InstrumentViewer::UpdateAfterChildrenLoading()
{
    SmartComponent* attached = GetChildComponent(mAttachedName, false, 0);
    if (!attached)
        return;
    removeChildComponent(attached);
    // Only the direct children present at this point are listened to; one added later does not
    // trigger a fit by itself.
    for (unsigned i = 0; i < attached->GetChildComponentCount(); ++i)
        if (SmartComponent* child = attached->GetChildComponentAt(i))
            child->AddListener(this);
    mAttached = attached;
    mAttachedLife = attached->GetLifeWatch();
    // The false leaves ownership with the child list: the viewport must not delete the panel.
    mViewport.setViewedComponent(attached, false);
    mViewport.setBounds(getLocalBounds());
    mViewport.setVisible(true);
    addAndMakeVisible(mViewport);
    mViewport.toBack();
    FitAttachedComponent(nullptr);
}

void InstrumentViewer::FitAttachedComponent(const SmartComponent* showing)
{
    SmartComponent* attached = GetAttachedComponent();
    if (!mFit || !attached || attached->GetChildComponentCount() == 0)
        return;
    int right = 0;
    int bottom = 0;
    const auto take = [&](const juce::Component& child) {
        right = std::max(right, child.getRight());
        bottom = std::max(bottom, child.getBottom());
    };
    // The extent is measured from the panel's origin. Visible children at (0, 0, 400, 300) and
    // (400, 0, 200, 350) give 600 x 350; with only the first visible it is 400 x 300.
    for (unsigned i = 0; i < attached->GetChildComponentCount(); ++i)
        if (const SmartComponent* child = attached->GetChildComponentAt(i); child && child->isVisible())
            take(*child);
    if (showing)
        take(*showing);
    // With nothing visible the panel keeps its last size instead of collapsing to zero.
    if (right <= 0 || bottom <= 0 || (right == attached->getWidth() && bottom == attached->getHeight()))
        return;
    // The panel's own resize would scale its children with it, which would
    // change the extent just measured: they keep their bounds, recorded
    // against the new size, and their resizes meanwhile fit nothing.
    std::vector<std::pair<SmartComponent*, juce::Rectangle<int>>> kept;
    for (unsigned i = 0; i < attached->GetChildComponentCount(); ++i)
        if (SmartComponent* child = attached->GetChildComponentAt(i))
            kept.emplace_back(child, child->getBounds());
    mFitting = true;
    attached->setSize(right, bottom);
    for (const auto& [child, bounds] : kept) {
        // Must follow setSize, as the bounds are recorded relative to the panel's new size.
        attached->SetChildRelBounds(child, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
        child->setBounds(bounds);
    }
    mFitting = false;
}

void InstrumentViewer::onSmartComponentResized(SmartComponent*)
{
    if (!mFitting)
        FitAttachedComponent(nullptr);
}

bool InstrumentViewer::onSmartComponentVisibilityChanging(SmartComponent* component, bool visible)
{
    if (!mFitting)
        FitAttachedComponent(visible ? component : nullptr);
    return true;
}

void InstrumentViewer::ResizeSmartComponent()
{
    mViewport.setBounds(0, 0, getWidth(), getHeight());
    SmartComponent::ResizeSmartComponent();
    // The child list re-places the attached component with the viewer: back to
    // the scrolled position, its size following its children again.
    if (SmartComponent* attached = GetAttachedComponent())
        attached->setTopLeftPosition(-mViewport.getViewPosition());
    FitAttachedComponent(nullptr);
}

} // namespace Norvane::JuceNorvaneLib
