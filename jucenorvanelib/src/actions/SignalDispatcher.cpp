#include "actions/SignalDispatcher.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::SignalDispatcher::Create";

// A function of the signature that does nothing: the slot of a placeholder.
template <typename Sig> struct Nothing;
template <typename... A> struct Nothing<void(A...)> {
    static std::function<void(A...)> Make()
    {
        return [](A...) {};
    }
};

template <typename Sig> boost::any NothingOf()
{
    return boost::any(Nothing<Sig>::Make());
}

boost::any NothingFor(SignalType code)
{
    switch (code) {
    case e_void_void:
        return NothingOf<void()>();
    case e_void_int:
        return NothingOf<void(int)>();
    case e_void_int_int:
        return NothingOf<void(int, int)>();
    case e_void_int_float:
        return NothingOf<void(int, float)>();
    case e_void_string:
        return NothingOf<void(const std::string&)>();
    case e_void_string_string:
        return NothingOf<void(const std::string&, const std::string&)>();
    case e_void_string_int:
        return NothingOf<void(const std::string&, int)>();
    case e_void_double:
        return NothingOf<void(double)>();
    case e_void_double_double:
        return NothingOf<void(double, double)>();
    case e_void_double_int:
        return NothingOf<void(double, int)>();
    }
    return {};
}

bool IsIndexArgument(const std::string& argument)
{
    if (argument == "_")
        return true;
    if (argument.empty())
        return false;
    for (char c : argument)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

SignalDispatcher* SignalDispatcher::Create(const XmlNode* element, const std::string& title, UIBuilderContext& context)
{
    const XmlAttribute* kind = element->first_attribute("slot_transfered");
    XmlTools::RequireAttribute(kind, __FILE__, __LINE__, "slot_transfered", "");
    const int count = std::atoi(XmlTools::AttributeValue(element->first_attribute("nb-generated-slots")).c_str());
    std::vector<std::string> arguments;
    if (const XmlAttribute* list = element->first_attribute("arguments"))
        arguments = SplitArguments(XmlTools::AttributeValue(list));

    auto dispatcher = std::make_unique<SignalDispatcher>(title, XmlTools::AttributeValue(kind), count,
                                                         std::move(arguments));
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name(child->name(), child->name_size());
        if (name != "target")
            throw CException("[SIGNAL DISPATCHER] Unknown node " + name, kCreate, __LINE__);
        const XmlAttribute* targetTitle = child->first_attribute("title");
        if (!targetTitle) {
            if (child->first_attribute())
                NV_THROW("SignalDispatcher : a child with no title can't have any attributes");
            dispatcher->AddTarget(nullptr, {}, {});
            continue;
        }
        const std::string targetName = ResolveConstant(XmlTools::AttributeValue(targetTitle), context.mConstants);
        Slots* slots = nullptr;
        if (context.mViewComponent)
            slots = context.mViewComponent->GetChildComponent(targetName, true, 0);
        if (!slots) {
            const auto action = context.mActions.find(targetName);
            if (action == context.mActions.end() || !action->second)
                NV_THROW("The SignalDispatcher target component " + targetName + " has not been found.");
            slots = dynamic_cast<Slots*>(action->second);
            if (!slots)
                NV_THROW("The SignalDispatcher target component " + targetName + " has no slots.");
        }
        const XmlAttribute* slot = child->first_attribute("slot");
        XmlTools::RequireAttribute(slot, __FILE__, __LINE__, "slot", "");
        dispatcher->AddTarget(slots, targetName, XmlTools::AttributeValue(slot));
    }
    dispatcher->GenerateSlots();
    return dispatcher.release();
}

SignalDispatcher::SignalDispatcher(const std::string& name, std::string kind, int generatedSlots,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name), mSlotTransfered(std::move(kind)), mNbGeneratedSlots(generatedSlots),
      mArguments(std::move(arguments))
{
}

SignalDispatcher::~SignalDispatcher()
{
    EndLife();
}

std::vector<std::string> SignalDispatcher::SplitArguments(const std::string& text)
{
    const size_t start = !text.empty() && text[0] == ',' ? 1 : 0;
    std::vector<std::string> parts;
    size_t from = start;
    while (true) {
        const size_t comma = text.find(',', from);
        if (comma == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
}

void SignalDispatcher::AddTarget(Slots* slots, const std::string& componentName, const std::string& slotName)
{
    DispatchTarget target;
    target.mSlots = slots;
    if (slots)
        target.mLife = slots->GetLifeWatch();
    target.mComponentName = componentName;
    target.mSlot.mName = slotName;
    mTargets.push_back(std::move(target));
}

void SignalDispatcher::CheckArgumentsUnused() const
{
    if (!mArguments.empty())
        NV_THROW("SignalDispatcher " + GetName() + ": \"arguments\" are useless for slot " + mSlotTransfered);
}

void SignalDispatcher::CheckAtMostOneTarget() const
{
    if (mTargets.size() > 1)
        NV_THROW("The SignalDispatcher " + GetName() + " cannot have more than one child for slot " +
                 mSlotTransfered);
}

void SignalDispatcher::CheckExactlyOneTarget(const char* word) const
{
    if (mTargets.size() != 1)
        NV_THROW("The SignalDispatcher " + GetName() + " must have " + word + " one child for slot " +
                 mSlotTransfered);
}

void SignalDispatcher::CheckCount(bool wanted) const
{
    if (wanted && mNbGeneratedSlots == 0)
        NV_THROW("SignalDispatcher " + GetName() + ": slot " + mSlotTransfered +
                 " requires a 'nb-generated-slots' attribute");
    if (!wanted && mNbGeneratedSlots != 0)
        NV_THROW("SignalDispatcher " + GetName() + ": slot " + mSlotTransfered +
                 " doesn't use 'nb-generated-slots' attribute.");
}

void SignalDispatcher::CheckReindexArguments() const
{
    CheckAtMostOneTarget();
    if (mArguments.empty())
        NV_THROW("SignalDispatcher " + GetName() + ": must have an \"arguments\" attribute for slot " +
                 mSlotTransfered);
    for (const std::string& argument : mArguments)
        if (!IsIndexArgument(argument))
            NV_THROW("SignalDispatcher " + GetName() + ": bad argument \"" + argument + "\"  for " +
                     mSlotTransfered + ". Expected integer or \"_\".");
}

void SignalDispatcher::ConnectTargets(SignalType code, const std::string& signature)
{
    for (DispatchTarget& target : mTargets) {
        if (!target.mSlots) {
            target.mSlot.mType = code;
            target.mSlot.mContent = NothingFor(code);
            continue;
        }
        TypedEntry entry;
        if (!target.mSlots->GetSlot(target.mSlot.mName, entry))
            NV_THROW("The SignalDispatcher " + GetName() + " cannot connect to unknown slot " + target.mSlot.mName +
                     " for component " + target.mComponentName);
        if (entry.mType != code)
            NV_THROW("The SignalDispatcher " + GetName() + " should connect to a slot " + signature +
                     " for component " + target.mComponentName);
        target.mSlot = std::move(entry);
    }
}

template <typename Sig, typename... A> void SignalDispatcher::CallTarget(size_t index, A... args)
{
    if (index >= mTargets.size())
        return;
    DispatchTarget& target = mTargets[index];
    if (target.mSlots && !target.mLife.IsAlive())
        return;
    const auto* function = boost::any_cast<std::function<Sig>>(&target.mSlot.mContent);
    if (function && *function)
        (*function)(args...);
}

bool SignalDispatcher::CheckChildIndex(int index) const
{
    if (index >= 0 && static_cast<size_t>(index) < mTargets.size())
        return true;
    NV_LOG("gui", kLogError, "The SignalDispatcher ", GetName(), " doesnt have children index ", index);
    return false;
}

bool SignalDispatcher::CheckHasTarget(const std::string& slot) const
{
    if (!mTargets.empty())
        return true;
    NV_LOG("gui", kLogError, "The SignalDispatcher ", GetName(), " has no target for slot ", slot);
    return false;
}

bool SignalDispatcher::MapIndex(int index, int& mapped, bool indexFirst) const
{
    if (index < 0 || static_cast<size_t>(index) >= mArguments.size() || mTargets.empty()) {
        NV_LOG("gui", kLogError, "Index ", static_cast<uint64_t>(static_cast<int64_t>(index)),
               " out of range for SignalDispatcher ", GetName(),
               indexFirst ? " in Reindex_IdxFirst mode." : " in Reindex mode.");
        return false;
    }
    const std::string& argument = mArguments[static_cast<size_t>(index)];
    if (argument == "_")
        return false;
    mapped = std::atoi(argument.c_str());
    return true;
}

void SignalDispatcher::RegisterIndexed()
{
    const std::string& kind = mSlotTransfered;
    if (kind == "TransfertVoidToChildren") {
        RegisterSlot<void(int)>(kind, [this](int index) {
            if (CheckChildIndex(index))
                CallTarget<void()>(static_cast<size_t>(index));
        });
    } else if (kind == "TransfertIntToChildren") {
        RegisterSlot<void(int, int)>(kind, [this](int value, int index) {
            if (CheckChildIndex(index))
                CallTarget<void(int)>(static_cast<size_t>(index), value);
        });
    } else {
        RegisterSlot<void(const std::string&, int)>(kind, [this](const std::string& text, int index) {
            if (CheckChildIndex(index))
                CallTarget<void(const std::string&)>(static_cast<size_t>(index), text);
        });
    }
}

void SignalDispatcher::RegisterAddIdx()
{
    const std::string& kind = mSlotTransfered;
    for (int i = 0; i < mNbGeneratedSlots; ++i) {
        const std::string name = kind + "_" + std::to_string(i);
        if (kind == "Void_AddIdx") {
            RegisterSlot<void()>(name, [this, i, name] {
                if (CheckHasTarget(name))
                    CallTarget<void(int)>(0, i);
            });
        } else if (kind == "String_AddIdx") {
            RegisterSlot<void(const std::string&)>(name, [this, i, name](const std::string& text) {
                if (CheckHasTarget(name))
                    CallTarget<void(const std::string&, int)>(0, text, i);
            });
        } else {
            RegisterSlot<void(double)>(name, [this, i, name](double value) {
                if (CheckHasTarget(name))
                    CallTarget<void(double, int)>(0, value, i);
            });
        }
    }
}

void SignalDispatcher::RegisterAll()
{
    const std::string& kind = mSlotTransfered;
    if (kind == "SignalAllVoid") {
        RegisterSlot<void()>(kind, [this] {
            for (size_t i = 0; i < mTargets.size(); ++i)
                CallTarget<void()>(i);
        });
    } else if (kind == "SignalAllInt") {
        RegisterSlot<void(int)>(kind, [this](int value) {
            for (size_t i = 0; i < mTargets.size(); ++i)
                CallTarget<void(int)>(i, value);
        });
    } else {
        RegisterSlot<void(const std::string&)>(kind, [this](const std::string& text) {
            for (size_t i = 0; i < mTargets.size(); ++i)
                CallTarget<void(const std::string&)>(i, text);
        });
    }
}

void SignalDispatcher::RegisterLogic(bool isAnd)
{
    for (int i = 0; i < mNbGeneratedSlots; ++i) {
        RegisterSlot<void(int)>(mSlotTransfered + "_" + std::to_string(i), [this, i, isAnd](int value) {
            mLogicStates[static_cast<size_t>(i)] = value;
            const size_t inputs = mLogicStates.size() - 1;
            bool result = isAnd;
            for (size_t k = 0; k < inputs; ++k) {
                const bool on = mLogicStates[k] > 0;
                result = isAnd ? (result && on) : (result || on);
            }
            if (result == (mLogicStates[inputs] > 0))
                return;
            mLogicStates[inputs] = result ? 1 : 0;
            CallTarget<void(int)>(0, result ? 1 : 0);
        });
    }
    mLogicStates.assign(static_cast<size_t>(mNbGeneratedSlots) + 1, 0);
}

void SignalDispatcher::RegisterReindex()
{
    const std::string& kind = mSlotTransfered;
    if (kind == "ReindexVoid") {
        RegisterSlot<void(int)>(kind, [this](int index) {
            int mapped = 0;
            if (MapIndex(index, mapped, false))
                CallTarget<void(int)>(0, mapped);
        });
    } else if (kind == "ReindexInt1") {
        RegisterSlot<void(int, int)>(kind, [this](int index, int value) {
            int mapped = 0;
            if (MapIndex(index, mapped, true))
                CallTarget<void(int, int)>(0, mapped, value);
        });
    } else if (kind == "ReindexInt2") {
        RegisterSlot<void(int, int)>(kind, [this](int value, int index) {
            int mapped = 0;
            if (MapIndex(index, mapped, false))
                CallTarget<void(int, int)>(0, value, mapped);
        });
    } else {
        RegisterSlot<void(const std::string&, int)>(kind, [this](const std::string& text, int index) {
            int mapped = 0;
            if (MapIndex(index, mapped, false))
                CallTarget<void(const std::string&, int)>(0, text, mapped);
        });
    }
}

void SignalDispatcher::RegisterDrop()
{
    if (mSlotTransfered == "DropInt")
        RegisterSlot<void(int)>(mSlotTransfered, [this](int) { CallTarget<void()>(0); });
    else
        RegisterSlot<void(const std::string&)>(mSlotTransfered, [this](const std::string&) { CallTarget<void()>(0); });
}

void SignalDispatcher::GenerateSlots()
{
    const std::string& kind = mSlotTransfered;
    if (kind == "TransfertVoidToChildren" || kind == "TransfertIntToChildren" || kind == "TransfertStringToChildren") {
        CheckArgumentsUnused();
        if (kind == "TransfertVoidToChildren")
            ConnectTargets(e_void_void, "void(void)");
        else if (kind == "TransfertIntToChildren")
            ConnectTargets(e_void_int, "void(int)");
        else
            ConnectTargets(e_void_string, "void(string)");
        RegisterIndexed();
    } else if (kind == "Void_AddIdx" || kind == "String_AddIdx" || kind == "Double_AddIdx") {
        CheckArgumentsUnused();
        CheckAtMostOneTarget();
        if (kind == "Void_AddIdx")
            ConnectTargets(e_void_int, "void(int)");
        else if (kind == "String_AddIdx")
            ConnectTargets(e_void_string_int, "void(string,int)");
        else
            ConnectTargets(e_void_double_int, "void(double,int)");
        RegisterAddIdx();
    } else if (kind == "SignalAllVoid" || kind == "SignalAllInt" || kind == "SignalAllString") {
        CheckArgumentsUnused();
        if (kind == "SignalAllVoid")
            ConnectTargets(e_void_void, "void(void)");
        else if (kind == "SignalAllInt")
            ConnectTargets(e_void_int, "void(int)");
        else
            ConnectTargets(e_void_string, "void(string)");
        RegisterAll();
    } else if (kind == "And" || kind == "Or") {
        CheckArgumentsUnused();
        ConnectTargets(e_void_int, "void(int)");
        CheckCount(true);
        CheckExactlyOneTarget("exaclty");
        RegisterLogic(kind == "And");
    } else if (kind == "ReindexVoid" || kind == "ReindexInt1" || kind == "ReindexInt2" || kind == "ReindexString") {
        CheckReindexArguments();
        if (kind == "ReindexVoid")
            ConnectTargets(e_void_int, "void(int)");
        else if (kind == "ReindexString")
            ConnectTargets(e_void_string_int, "void(string,int)");
        else
            ConnectTargets(e_void_int_int, "void(int,int)");
        RegisterReindex();
    } else if (kind == "DropInt" || kind == "DropString") {
        CheckArgumentsUnused();
        CheckExactlyOneTarget("exactly");
        ConnectTargets(e_void_void, "void()");
        CheckCount(false);
        RegisterDrop();
    } else {
        NV_THROW("The SignalDispatcher " + GetName() + " cannot handle slot " + kind);
    }
}

} // namespace Norvane::JuceNorvaneLib
