#include "actions/Positionner.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "PresetBrowser/SmartFilledComponent.h"

#include "CException.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::Positionner::Create";

std::string RequiredResolved(const XmlNode* node, const char* attribute, const TextConstants& constants)
{
    const XmlAttribute* found = node->first_attribute(attribute);
    XmlTools::RequireAttribute(found, __FILE__, __LINE__, attribute, "");
    return ResolveConstant(XmlTools::AttributeValue(found), constants);
}

SmartComponent* FindComponent(const std::string& componentName, const std::string& name, UIBuilderContext& context)
{
    SmartComponent* component =
        context.mViewComponent ? context.mViewComponent->GetChildComponent(componentName, true, 0) : nullptr;
    if (!component)
        throw CException("Component " + componentName + " not found for Positionner " + name, kCreate, __LINE__);
    return component;
}

int RoundHalfUp(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}

} // namespace

Positionner* Positionner::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const TextConstants constants = context.mConstants;
    SmartComponent* component = FindComponent(RequiredResolved(node, "comp", constants), name, context);
    const std::string referenceName = RequiredResolved(node, "reference_comp", constants);
    SmartComponent* reference = FindComponent(referenceName, name, context);

    PositionnerParams params;
    const std::string direction = RequiredResolved(node, "direction", constants);
    static const char* const kWords[] = {"top", "bottom", "left", "right", "replacelast"};
    params.mDirection = -1;
    for (int32_t i = 0; i < 5; ++i)
        if (direction == kWords[i])
            params.mDirection = i;
    if (params.mDirection < 0)
        throw CException("Direction " + direction + " unknown for Positionner " + name, kCreate, __LINE__);
    if (params.mDirection == PositionnerParams::kReplaceLast && !dynamic_cast<SmartFilledComponent*>(reference))
        throw CException("Direction replacelast enabled only for smartfilledcomponent, but " + referenceName +
                             " is not a smartfilledcomponent" + name,
                         kCreate, __LINE__);

    if (const XmlAttribute* offset = node->first_attribute("offset"))
        params.mOffset = static_cast<float>(std::strtod(XmlTools::AttributeValue(offset).c_str(), nullptr));
    if (const XmlAttribute* adapt = node->first_attribute("adapt_size"))
        params.mAdaptSize = XmlTools::GetBoolAttribute(adapt, ElementName(node));
    if (const XmlAttribute* adapt = node->first_attribute("adapt_visibility"))
        params.mAdaptVisibility = XmlTools::GetBoolAttribute(adapt, ElementName(node));
    return new Positionner(name, component, reference, params);
}

Positionner::Positionner(const std::string& name, SmartComponent* component, SmartComponent* reference,
                         const PositionnerParams& params)
    : ISmartComponentListener(name), mComponent(component), mReference(reference), mParams(params)
{
    RegisterSlot<void()>("reposition", [this] { Reposition(); });
    if (reference)
        reference->AddListener(this);
    // Watched for its deletion only.
    if (component && component != reference)
        component->AddListener(this);
}

Positionner::~Positionner()
{
    EndLife();
}

void Positionner::onSmartComponentMoved(SmartComponent* component)
{
    if (mReference.PointsTo(component))
        Reposition();
}

void Positionner::onSmartComponentVisibilityChanged(SmartComponent* component, bool showing)
{
    if (mReference.PointsTo(component))
        Reposition();
}

void Positionner::onSmartComponentDeleted(SmartComponent* component)
{
    SmartComponent* other = mComponent.PointsTo(component) ? mReference.Get() : mComponent.Get();
    if (other && other != component)
        other->RemoveListener(this);
    mComponent.Reset();
    mReference.Reset();
}

void Positionner::Reposition()
{
    SmartComponent* component = mComponent.Get();
    SmartComponent* reference = mReference.Get();
    if (!component || !reference)
        return;
    if (mParams.mAdaptVisibility)
        component->setVisible(reference->mWantedVisible);
    if (!component->isVisible())
        return;

    int x = component->getX();
    int y = component->getY();
    int w = component->getWidth();
    int h = component->getHeight();
    switch (mParams.mDirection) {
    case PositionnerParams::kTop:
    case PositionnerParams::kBottom:
        if (mParams.mAdaptSize) {
            x = reference->getX();
            w = reference->getWidth();
        }
        y = mParams.mDirection == PositionnerParams::kTop ? reference->getY() - h : reference->getBottom();
        y += RoundHalfUp(static_cast<float>(h) * mParams.mOffset);
        break;
    case PositionnerParams::kLeft:
    case PositionnerParams::kRight:
        if (mParams.mAdaptSize) {
            y = reference->getY();
            h = reference->getHeight();
        }
        x = mParams.mDirection == PositionnerParams::kLeft ? reference->getX() - w : reference->getRight();
        x += RoundHalfUp(static_cast<float>(w) * mParams.mOffset);
        break;
    case PositionnerParams::kReplaceLast: {
        auto* list = dynamic_cast<SmartFilledComponent*>(reference);
        if (!list || list->GetUsedCount() == 0)
            return;
        // The list gives its items' bounds in its own coordinates.
        const juce::Rectangle<int> item = list->GetItemBounds(static_cast<int>(list->GetUsedCount()) - 1);
        component->setBounds(item + reference->getPosition());
        component->toFront(false);
        return;
    }
    default:
        return;
    }
    component->setBounds(x, y, w, h);
}

} // namespace Norvane::JuceNorvaneLib
