/*
 * Keeps an ordered list of components and signals the index of the first visible one. Create fills
 * the list in document order, once per array item, and that order fixes the indices. Each
 * visibility change leads to a full scan in SendFirstVisible, which can also be called directly to
 * send the present state.
 */
#include "actions/MultiComponentListener.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"

#include "CException.h"
#include "xml_tools.h"

#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::MultiComponentListener::Create";

} // namespace

MultiComponentListener* MultiComponentListener::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    auto listener = std::make_unique<MultiComponentListener>(name);
    // One copy serves all items and takes each item's replacements, so the context's own constants
    // stay unchanged.
    TextConstants constants = context.mConstants;
    for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(node, context.mNumericConstants)) {
        ReplaceNodeConstants(item, constants);
        for (const XmlNode* child = item.mTarget->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string element = ElementName(child);
            // The array's own syntax.
            if (element == "replace" || element == "group")
                continue;
            if (element != "smartcomponent")
                throw CException("[MultiComponentListener] Unknown node " + element, kCreate, __LINE__);
            const XmlAttribute* title = child->first_attribute("title");
            XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
            const std::string componentName = ResolveConstant(XmlTools::AttributeValue(title), constants);
            SmartComponent* component =
                context.mViewComponent ? context.mViewComponent->GetChildComponent(componentName, true, 0) : nullptr;
            if (!component)
                NV_THROW("The component " + componentName + " has not been found.");
            // A title given twice takes two places in the list; the scan then reports the earlier
            // one.
            listener->AddComponent(component);
        }
    }
    return listener.release();
}

MultiComponentListener::MultiComponentListener(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal<void(int)>("sendfirstvisible", &mSendFirstVisible);
}

MultiComponentListener::~MultiComponentListener()
{
    EndLife();
    for (const WatchedPointer<SmartComponent>& entry : mComponents)
        if (SmartComponent* component = entry.Get())
            component->RemoveListener(this);
}

void MultiComponentListener::AddComponent(SmartComponent* component)
{
    mComponents.emplace_back(component);
    component->AddListener(this);
}

void MultiComponentListener::SendFirstVisible()
{
    // When panel 0 is hidden before panel 1 is shown, nothing is sent in between and then 1. In
    // the opposite order, 0 is sent first and then 1.
    for (size_t i = 0; i < mComponents.size(); ++i) {
        SmartComponent* component = mComponents[i].Get();
        if (component && component->isVisible()) {
            mSendFirstVisible(static_cast<int>(i));
            // Leaves at once, since a receiver of the signal may have changed the list.
            return;
        }
    }
}

// Neither argument matters: a change behind the first visible component sends the same index
// again.
void MultiComponentListener::onSmartComponentVisibilityChanged(SmartComponent* component, bool showing)
{
    SendFirstVisible();
}

// The dying component is left out of the unregistering; the others live on and must forget this
// listener. Emptying the list, rather than removing one entry, means no index can come to stand
// for another component.
void MultiComponentListener::onSmartComponentDeleted(SmartComponent* component)
{
    for (const WatchedPointer<SmartComponent>& entry : mComponents)
        if (SmartComponent* other = entry.Get(); other && other != component)
            other->RemoveListener(this);
    mComponents.clear();
}

} // namespace Norvane::JuceNorvaneLib
