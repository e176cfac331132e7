#include "widgets/ResizableTabbedGroup.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "xml_tools.h"

#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// ---------------------------------------------------------------------------
// ResizableTabbedGroupBase

void ResizableTabbedGroupBase::SetComponentToResize(SmartComponent* component, int width, int height)
{
    mBaseComponent = component;
    if (!component)
        return;
    mBaseWidth = width > 0 ? width : component->getWidth();
    mBaseHeight = height > 0 ? height : component->getHeight();
}

void ResizableTabbedGroupBase::ReadAttributes(XmlNode* node, UIBuilder& builder)
{
    const ElementReader reader{node, nullptr, builder.GetContext()};
    if (reader.Has("base-component"))
        mBaseComponent = builder.FindComponent(reader.Resolved("base-component"));
    if (reader.Has("base-w"))
        mBaseWidth = static_cast<int32_t>(reader.Number("base-w"));
    if (reader.Has("base-h"))
        mBaseHeight = static_cast<int32_t>(reader.Number("base-h"));
    if (reader.Has("resize-flags"))
        mResizeFlags = static_cast<int32_t>(reader.Number("resize-flags"));
}

void ResizableTabbedGroupBase::Resize(SmartComponent* page)
{
    mCurrentPage = page;
    if (!mBaseComponent)
        return;
    const int width = (mResizeFlags & 1) ? (page ? page->getWidth() : 0) + mBaseWidth : mBaseComponent->getWidth();
    const int height =
        (mResizeFlags & 2) ? (page ? page->getHeight() : 0) + mBaseHeight : mBaseComponent->getHeight();
    mBaseComponent->setSize(width, height);
}

SmartComponent* ResizableTabbedGroupBase::VisiblePage(const TabbedGroup& group)
{
    if (SmartComponent* off = group.GetOffComponent(); off && off->isVisible())
        return off;
    for (const TabbedGroup::Entry& entry : group.GetEntries())
        if (entry.mPage && entry.mPage->isVisible())
            return entry.mPage;
    return nullptr;
}

namespace {

// Refits when the resized component is the visible page.
void RefitIfVisible(ResizableTabbedGroupBase& base, SmartComponent* component, SmartComponent* visible)
{
    if (visible && visible == component)
        base.Resize(visible);
}

} // namespace

// ---------------------------------------------------------------------------
// ResizableTabbedGroup

ResizableTabbedGroup::~ResizableTabbedGroup()
{
    EndLife();
    if (mBaseComponent)
        mBaseComponent->RemoveListener(this);
}

void ResizableTabbedGroup::SetComponentToResize(SmartComponent* component, int width, int height)
{
    ResizableTabbedGroupBase::SetComponentToResize(component, width, height);
    if (component)
        component->AddListener(this);
}

void ResizableTabbedGroup::onSmartComponentResized(SmartComponent* component)
{
    RefitIfVisible(*this, component, VisiblePage(*this));
}

void ResizableTabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    if (component && component == mBaseComponent) {
        mBaseComponent = nullptr;
        return;
    }
    TabbedGroup::onSmartComponentDeleted(component);
}

void ResizableTabbedGroup::SetActive(int index, bool byClick)
{
    TabbedGroup::SetActive(index, byClick);
    if (mEntries.size() > 1 && IsPageIndex(index))
        Resize(mEntries[static_cast<size_t>(index)].mPage);
}

void ResizableTabbedGroup::OnButtonClicked(SmartComponent* component)
{
    TabbedGroup::OnButtonClicked(component);
    // A click switches through the base switch: fit to what it shows.
    if (mEntries.size() > 1)
        Resize(VisiblePage(*this));
}

void ResizableTabbedGroup::SetSingle(bool on)
{
    TabbedGroup::SetSingle(on);
    if (mEntries.empty())
        return;
    Resize(on ? mEntries[0].mPage : mOffComponent);
}

// ---------------------------------------------------------------------------
// ResizableTabbedGroupControlled

ResizableTabbedGroupControlled::~ResizableTabbedGroupControlled()
{
    EndLife();
    if (mBaseComponent)
        mBaseComponent->RemoveListener(this);
}

void ResizableTabbedGroupControlled::SetComponentToResize(SmartComponent* component, int width, int height)
{
    ResizableTabbedGroupBase::SetComponentToResize(component, width, height);
    if (component)
        component->AddListener(this);
}

void ResizableTabbedGroupControlled::onSmartComponentResized(SmartComponent* component)
{
    RefitIfVisible(*this, component, VisiblePage(*this));
}

void ResizableTabbedGroupControlled::onSmartComponentDeleted(SmartComponent* component)
{
    if (component && component == mBaseComponent) {
        mBaseComponent = nullptr;
        return;
    }
    TabbedGroup::onSmartComponentDeleted(component);
}

void ResizableTabbedGroupControlled::UpdateViewFromModel(int32_t paramId)
{
    TabbedGroupControlled::UpdateViewFromModel(paramId);
    const int index = GetCurrentIndex();
    if (mEntries.size() == 1)
        Resize(index > 0 ? mEntries[0].mPage : mOffComponent);
    else if (IsPageIndex(index))
        Resize(mEntries[static_cast<size_t>(index)].mPage);
}

// ---------------------------------------------------------------------------

TabbedGroup* CreateResizableTabbedGroup(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    XmlNode* defaults = node->first_node("default");
    if (defaults && defaults->first_attribute("param")) {
        UIBuilderContext& context = builder.GetContext();
        const ParametersAttributes parameters(defaults, name, context);
        auto group = std::make_unique<ResizableTabbedGroupControlled>(name, context.mParameterControllerGenerator,
                                                                      parameters.mParamId);
        group->TabbedGroupControlled::ReadAttributes(node, name, builder);
        group->ResizableTabbedGroupBase::ReadAttributes(node, builder);
        BuildTabbedGroupPages(node, *group, builder);
        return group.release();
    }
    auto group = std::make_unique<ResizableTabbedGroup>(name);
    group->TabbedGroup::ReadAttributes(node, name, builder);
    group->ResizableTabbedGroupBase::ReadAttributes(node, builder);
    BuildTabbedGroupPages(node, *group, builder);
    return group.release();
}

} // namespace Norvane::JuceNorvaneLib
