/*
 * Builds the XML text of a small content file from replaceable pieces and writes it under content/
 * for a test to load. ContentParts starts out as a complete product; a test overwrites members,
 * and ContentText splices them unescaped into a fixed frame, so a part may even close and reopen
 * the nodes around it. The name given to WriteContent has to be new for a fresh read.
 */
#pragma once
// Generated content files for the loader tests: a product skeleton whose parts
// a test replaces, written under a name of its own (each path is read once per process).
#include "TestSupport.h"

#include <string>

namespace PvTest {

inline const char* MandatoryInternals()
{
    // Order and spelling count: tests find pieces of this text by exact match and expect CPU to be
    // the last entry.
    return R"(<param name="PluginEnabled" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="MIDI Assign" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="MIDI Channel" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"><item text="All"/><item from="1" to="16"/></param>
<param name="ParamIdMidiAssignmentChanged" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE" datasize="24" notsetmodified="1"/>
<param name="CPU" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
)";
}

struct ContentParts {
    std::string mRootAttributes = R"(version="1.0.0")";
    std::string mHead = R"(<processor instance="Mixer" libname="mixer" libpath="x" libpath64="x64"/>)";
    std::string mVst;
    std::string mInternal = MandatoryInternals();
    std::string mTail;
};

inline std::string ContentText(const ContentParts& parts)
{
    return "<?xml version=\"1.0\"?>\n<rootnode " + parts.mRootAttributes + ">\n" + parts.mHead + "\n<vst>\n" +
           parts.mVst + "\n</vst>\n<internal>\n" + parts.mInternal + "\n</internal>\n" + parts.mTail +
           "\n</rootnode>\n";
}

inline std::string WriteContent(const std::string& name, const ContentParts& parts)
{
    return WriteFile("content/" + name + ".xml", ContentText(parts));
}

// The extra text lands inside the tag, so it holds further attributes such as paramid="2".
inline std::string Param(const std::string& name, const std::string& extra = "")
{
    return "<param name=\"" + name + "\" processor_instance=\"Mixer\" processor_paramname=\"SAME_AS_VST_NAME\" " +
           extra + "/>";
}

} // namespace PvTest
