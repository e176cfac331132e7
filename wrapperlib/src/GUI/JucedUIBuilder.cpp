/*
 * Connects the widgets of one slot's skin to the plug-in's parameter model. SetParamAccess
 * supplies the manager, descriptors and macro mapping, and has to run before parameter handles are
 * created. A skin's parameter name becomes a slot-local id and then a global id, which
 * CreateParameterController uses to make a handle and RebindParameterController to move one. The
 * parameter listing uses the same id scheme, and the mapping is handed on to the selectors.
 */
#include "GUI/JucedUIBuilder.h"

#include "CException.h"
#include "CLog.h"
#include "GUI/JucedGuiParamController.h"
#include "GUI/ParamSelector.h"
#include "Params/IParamManager.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamInterface.h"
#include "Params/ParamMappingMgr.h"
#include "platform/Platform.h"

#include <fstream>
#include <iomanip>

namespace Norvane::WrapperLib {

using namespace JuceNorvaneLib::DeclarativeUI;

JucedUIBuilder::JucedUIBuilder(JuceNorvaneLib::IPresetManager* presetManager,
                               JuceNorvaneLib::IMidiAssignmentManager* midiAssignmentManager, ViewComp* rootView,
                               int32_t slot)
    : UIBuilder(presetManager, midiAssignmentManager, rootView, slot), mSlot(slot)
{
}

JucedUIBuilder::~JucedUIBuilder() = default;

// Stores the three pointers without taking ownership, so they must stay valid while the builder
// uses them. Null descriptors or a null mapping are tolerated, while a null manager makes handle
// creation throw.
void JucedUIBuilder::SetParamAccess(IParamManager* manager, InstrumentParamDescProxy* descriptors,
                                    ParamMappingMgr* mapping)
{
    mParamManager = manager;
    mDescriptors = descriptors;
    mMapping = mapping;
}

JuceNorvaneLib::IParameterController* JucedUIBuilder::CreateParameterController(int32_t paramId, SmartComponent* owner,
                                                                                IViewControlled* view)
{
    // Uses the exception type that the handle's own constructor uses for a missing parameter, so a
    // caller can catch one type for both cases.
    if (!mParamManager)
        throw std::out_of_range("ParamInterface " + std::to_string(paramId) + " not found");
    const auto id = static_cast<uint32_t>(paramId);
    const ParamDescriptor* descriptor = mDescriptors ? &mDescriptors->GetDescriptorFromId(id) : nullptr;
    return new JucedGuiParamController(mParamManager, id, owner, view, descriptor, mMapping);
}

void JucedUIBuilder::RebindParameterController(JuceNorvaneLib::IParameterController* controller, int32_t paramId)
{
    auto* own = dynamic_cast<JucedGuiParamController*>(controller);
    if (!own)
        return;
    const auto id = static_cast<uint32_t>(paramId);
    own->Rebind(id, mDescriptors ? &mDescriptors->GetDescriptorFromId(id) : nullptr);
}

uint32_t JucedUIBuilder::GetParamIdFromName(const std::string& componentName, const std::string& paramName,
                                            bool& internal)
{
    int32_t local = -1;
    uint32_t result = 0xFFFFFFFFu;
    const auto slot = static_cast<uint32_t>(mSlot);
    if (mDescriptors && mDescriptors->FindParamId(slot, paramName, local) && local != -1)
        result = InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
    // Without strict names the function ends here and leaves internal as the caller set it. In
    // strict mode the caller's value first picks the word for the error message and is then
    // overwritten from the id found.
    if ((GetOptions() & kStrictParamNames) == 0)
        return result;
    if (result == 0xFFFFFFFFu)
        throw CException(std::string(internal ? "Internal" : "Vst") + " Parameter (name:" + paramName +
                             ",idx:-1) not defined for component " + componentName,
                         __FILE__, __LINE__);
    internal = (result & kInternalParamBit) != 0;
    return result;
}

std::string JucedUIBuilder::ParameterListPath()
{
    return Platform::DesktopFolder() + "/param.txt";
}

void JucedUIBuilder::WriteParameterList(bool includeMidiHelpers)
{
    NV_LOG("gui", kLogNotice, "Parameters Infos");
    // Truncating replaces an earlier listing. The file is opened before the pointers are checked,
    // so without parameter access it ends up empty.
    std::ofstream out(ParameterListPath(), std::ios::trunc);
    if (out && mDescriptors && mParamManager) {
        const auto slot = static_cast<uint32_t>(mSlot);
        auto write = [&](uint32_t local) {
            const ParamDescriptor& descriptor = mDescriptors->GetDescriptor(slot, local);
            float value = 0.0f;
            try {
                // A lookup that throws a standard exception, or a value that is not a float, is
                // listed as 0, so one such parameter does not end the run.
                const ParamValue& current =
                    mParamManager->GetParamInterface(InstrumentParamDescProxy::MakeGlobalId(slot, local))->GetValue();
                value = current.IsFloat() ? current.GetFloat() : 0.0f;
            } catch (const std::exception&) {
            }
            out << "Param: " << std::left << std::setw(20) << descriptor.mName << " - Id:" << std::setw(6)
                << static_cast<int32_t>(local) << " - Val: " << std::setw(6) << value << std::endl;
            for (const auto& item : descriptor.mValueNames)
                out << " ---- " << item << std::endl;
        };
        const uint64_t vstCount = mDescriptors->GetVstParamCount(slot);
        for (uint32_t i = 0; i < vstCount; ++i) {
            if (!includeMidiHelpers &&
                mDescriptors->GetDescriptor(slot, i).mName.find("MIDI CC helper ") != std::string::npos)
                continue;
            write(i);
        }
        const uint64_t internalCount = mDescriptors->GetInternalParamCount(slot);
        // Internal parameters are also counted from 0, and the added bit keeps their ids apart
        // from the Vst ones: index 2 is written as 2 | kInternalParamBit.
        for (uint32_t i = 0; i < internalCount; ++i)
            write(i | kInternalParamBit);
    }
    NV_LOG("gui", kLogNotice, "Parameters Infos Done");
}

SmartComponent* JucedUIBuilder::BuildProductComponent(XmlNode* element, const std::string& title)
{
    // The name is read with its explicit length, so it needs no terminating zero.
    if (!element || std::string(element->name(), element->name_size()) != "param-selector")
        return nullptr;
    return ParamSelector::Create(element, title, mMapping, *this);
}

} // namespace Norvane::WrapperLib
