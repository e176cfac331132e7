// The parameters every content file receives besides its own, the links to the
// VST3 MIDI controllers, and the check of the mandatory internal parameters.
#include "CLog.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"

#include <string>
#include <vector>

namespace Norvane::WrapperLib {

namespace {

// Makes the descriptor a discrete list in which each text's position is its processor value, so
// {"Off", "On"} gives "Off" 0 and "On" 1.
void MakeList(ParamDescriptor& desc, const std::vector<std::string>& texts)
{
    desc.mDiscrete = true;
    desc.mValueNames = texts;
    desc.mDiscreteProcessorValues.clear();
    for (size_t i = 0; i < texts.size(); ++i)
        desc.mDiscreteProcessorValues.push_back(static_cast<int32_t>(i));
}

// Keeps a parameter from the engine by both the marker name and the flag. This is separate from
// kFlagTransmittedToProcessor, which several callers set alongside it.
void NotToEngine(ParamDescriptor& desc)
{
    desc.mProcessorParamName = kDontTransmitToEngine;
    desc.mTransmitToEngine = false;
}

// Overwrites the display name too, so a special title has to be set after this call, and a reused
// descriptor loses its previous title here.
void Name(ParamDescriptor& desc, const std::string& name)
{
    desc.mName = name;
    desc.mDisplayName = name;
}

// Base name of the content file: after the last separator, before the last ".".
std::string ContentBaseName(const std::string& path)
{
    return RemoveExtension(GetFileName(path));
}

} // namespace

// Links every entry of kMidiControllerNames to its controller number. The last argument is true
// only when this loader's instrument id is 0 and the host product id is 1.
void ContentLoader::LinkMidiControllerParameters()
{
    InstrumentParamDesc& table = GetInstrumentParamDesc();
    const bool mainFile = mInstrumentId == 0;
    for (const MidiControllerName& link : kMidiControllerNames)
        table.LinkParamToSteinbergId(link.mName, link.mController, mainFile && GetHostProductId() == 1);
}

// Adds the program change and preset loading parameters through AddParameter and the others as
// reserved ones. mainFile decides whether the MIDI helper block is added too, and the result is
// true in every case.
bool ContentLoader::AddReservedVstParameters(ParamReadContext& context, bool mainFile)
{
    {
        ParamDescriptor programChange;
        Name(programChange, "VST_ProgramChange");
        std::vector<std::string> numbers;
        for (int i = 0; i < 128; ++i)
            numbers.push_back(std::to_string(i));
        MakeList(programChange, numbers);
        programChange.mData.SetFloat(0.0f);
        // A list whose steps are the programs of the unit's program list.
        programChange.mVstFlags = kVstIsProgramChange | kVstIsList;
        programChange.mFlags = kFlagIgnoreOnLoad;
        programChange.mTransmitToEngine = false;
        context.AddParameter(programChange);
    }
    {
        ParamDescriptor presetLoading;
        Name(presetLoading, "VST_PresetLoading");
        presetLoading.mData.SetFloat(0.0f);
        presetLoading.mResetValue = -1.0f;
        presetLoading.mVstFlags = kVstNoFlags;
        presetLoading.mFlags = kFlagTransmittedToProcessor | kFlagIgnoreOnLoad;
        NotToEngine(presetLoading);
        context.AddParameter(presetLoading);
    }

    // One descriptor serves both loops below. Its flags and engine setting carry over from name to
    // name, so a change made for one entry reaches those that follow unless it is undone.
    ParamDescriptor browser;
    browser.mVstFlags = kVstIsReadOnly;
    browser.mFlags = kFlagIgnoreOnLoad;
    NotToEngine(browser);
    browser.mData.SetFloat(0.5f);
    static const char* const kHalfNames[] = {"Select Preset Timeout",  "Browse Preset",
                                             "Validate Preset",        "Browse Filter",
                                             "Validate Filter",        "Select Multi Filter",
                                             "Clear Filters",          "Active Filter Preset",
                                             "Active Filter Category", "SendValuesToMIDIController"};
    for (const char* name : kHalfNames) {
        Name(browser, name);
        // The host lists it by a title a person reads; files and messages keep the name.
        if (browser.mName == "SendValuesToMIDIController")
            browser.mDisplayName = "Send Values to MIDI Controller";
        context.AddReservedParameter(browser, false);
    }
    // The five names below start at 0 and the ten above at 0.5, so moving a name between the
    // arrays changes its start value.
    browser.mData.SetFloat(0.0f);
    // The comparison is exact and case-sensitive. For that one content file the first two names
    // become placeholders, so five parameters are added in the same order whichever file is read.
    const bool unusedNames = ContentBaseName(mPath) == "Vestrin";
    const std::string zeroNames[] = {unusedNames ? "Unused" : "Previous Preset",
                                     unusedNames ? "Unused2" : "Next Preset", "Select ManuvoMk2 Filter", "Oct Minus",
                                     "Oct Plus"};
    for (const std::string& name : zeroNames) {
        Name(browser, name);
        context.AddReservedParameter(browser, false);
    }

    if (mainFile) {
        // Channels count from 1 and controllers from 0, with the controller running fastest. The
        // first name is "MIDI CC helper 0 [1]", and controller 7 of channel 2 comes after
        // kMidiHelperControllers + 7 others.
        for (int channel = 1; channel <= kMidiHelperChannels; ++channel) {
            for (int controller = 0; controller < kMidiHelperControllers; ++controller) {
                ParamDescriptor helper;
                Name(helper, "MIDI CC helper " + std::to_string(controller) + " [" + std::to_string(channel) + "]");
                helper.mData.SetFloat(-1.0f);
                helper.mResetValue = -1.0f;
                helper.mVstFlags = kVstIsHidden;
                helper.mFlags = 0;
                helper.mTransmitToEngine = false;
                context.AddReservedParameter(helper, true);
            }
        }
    }
    return true;
}

// Each descriptor built here has mMidiAssignable off, so a new one needs that line as well to
// match. Mapping slots come first, then the single parameters, then the browser fold states.
bool ContentLoader::AddReservedInternalParameters(ParamReadContext& context)
{
    ParamDescriptor mapped;
    mapped.mMidiAssignable = false;
    // The initial data is a four-byte integer, not a float, so code that reads a mapping slot has
    // to treat it as an int32.
    const int32_t none = -1;
    mapped.mData.SetData(&none, sizeof(none));
    mapped.mFlags = kFlagSavedInState | kFlagSavedInPreset;
    mapped.mIsMappingParam = true;
    for (const char* prefix : {kMappedPrefix, kHwMappedPrefix}) {
        for (int i = 0; i < kMappedParamCount; ++i) {
            Name(mapped, prefix + std::to_string(i));
            context.AddReservedParameter(mapped, false);
        }
    }

    {
        ParamDescriptor controller;
        controller.mMidiAssignable = false;
        Name(controller, "MIDI Controller");
        // An empty controller list becomes the single entry "None", so the parameter has at least
        // one value to show.
        MakeList(controller, mControllerNames.empty() ? std::vector<std::string>{"None"} : mControllerNames);
        controller.mData.SetFloat(0.5f);
        controller.mFlags = kFlagTransmittedToProcessor | kFlagIgnoreOnLoad;
        NotToEngine(controller);
        controller.mVstFlags = kVstIsReadOnly;
        context.AddReservedParameter(controller, false);
    }
    {
        ParamDescriptor display;
        display.mMidiAssignable = false;
        Name(display, "Hardware Display");
        display.mData.SetData(nullptr, 32);
        display.mFlags = kFlagNotSetModified;
        NotToEngine(display);
        context.AddReservedParameter(display, false);
    }
    {
        ParamDescriptor preview;
        preview.mMidiAssignable = false;
        Name(preview, "Preview Mode");
        preview.mData.SetFloat(0.0f);
        preview.mFlags = kFlagTransmittedToProcessor | kFlagNotSetModified;
        NotToEngine(preview);
        context.AddReservedParameter(preview, false);
    }
    {
        ParamDescriptor legacy;
        legacy.mMidiAssignable = false;
        Name(legacy, "ShowLegacy");
        MakeList(legacy, {"Off", "On"});
        legacy.mData.SetFloat(0.0f);
        // The choice belongs to the preference file and not to the state or a preset, since
        // neither of those flags is set.
        legacy.mFlags = kFlagSavedInPrefFile | kFlagNotSetModified;
        NotToEngine(legacy);
        context.AddReservedParameter(legacy, false);
    }
    {
        ParamDescriptor filter;
        filter.mMidiAssignable = false;
        Name(filter, "Hardware ManuvoMk2 Filter Display");
        // Ten entries result, "Off" and "Btn1" to "Btn9", so value 0 means off and value n is
        // button n.
        std::vector<std::string> buttons{"Off"};
        for (int i = 1; i <= 9; ++i)
            buttons.push_back("Btn" + std::to_string(i));
        MakeList(filter, buttons);
        filter.mData.SetFloat(0.0f);
        filter.mFlags = kFlagNotSetModified;
        NotToEngine(filter);
        context.AddReservedParameter(filter, false);
    }

    const bool hostIsProduct = GetHostProductId() == 1;
    ParamDescriptor fold;
    fold.mMidiAssignable = false;
    MakeList(fold, {"Off", "On"});
    // Fold states carry the preference file flag only under host product id 1; under other ids no
    // save flag is set.
    fold.mFlags = hostIsProduct ? (kFlagSavedInPrefFile | kFlagNotSetModified) : kFlagNotSetModified;
    NotToEngine(fold);
    const struct {
        const char* mName;
        bool mFoldedForProduct;
    } kFolds[] = {
        {"BrowserFoldCharacteristics", false}, {"BrowserFoldTypes", true},        {"BrowserFoldPacks", true},
        {"BrowserFoldVariations", true},       {"BrowserFoldInstruments", false}, {"BrowserFoldPlaylists", false}};
    for (const auto& entry : kFolds) {
        Name(fold, entry.mName);
        // The || is evaluated before the ?:. Under product id 1, BrowserFoldTypes starts at 1 and
        // BrowserFoldInstruments at 0; under other ids all six start at 1.
        fold.mData.SetFloat(!hostIsProduct || entry.mFoldedForProduct ? 1.0f : 0.0f);
        context.AddReservedParameter(fold, false);
    }
    return true;
}

// Compares the name stored under an internal id with the expected one and logs both on a mismatch.
// The id must already carry kInternalParamBit, and the caller checks the parameter count first.
bool ContentLoader::CheckInternalParameterName(const std::string& expected, int32_t id)
{
    const std::string actual = GetInstrumentParamDesc().GetDescriptor(static_cast<uint32_t>(id)).mName;
    if (actual == expected)
        return true;
    NV_LOG("description", kLogError, "[XML] Internal Params Mandatory (", id, ") shoud be ", expected, " but is ",
           actual);
    return false;
}

// Stops at the first failed flag, size or keyboard check, but a wrong name does not end the run:
// it is kept in namesOk and returned at the end, so one call can log a name error and one of the
// later errors.
bool ContentLoader::CheckInternalNorvaneMandatoryParameterDescriptors()
{
    const std::string dontTransmit =
        std::string(" shoud be transmitted to the processor : add attribute processor_paramname=\"") +
        kDontTransmitToEngine + "\"";
    InstrumentParamDesc& table = GetInstrumentParamDesc();
    // Slots 3, 4 and 5 are read by number below, so at least six internal parameters must exist
    // before going on.
    if (table.GetInternalParamCount() <= 5) {
        NV_LOG("description", kLogError, "[XML] Missing Internal Params mandatory");
        return false;
    }
    bool namesOk = true;
    // Having namesOk in the loop condition ends it after the first mismatch, so one inserted
    // parameter is not reported again for each name it shifts.
    for (size_t i = 0; i < kMandatoryInternalNames.size() && namesOk; ++i)
        namesOk = CheckInternalParameterName(kMandatoryInternalNames[i],
                                             static_cast<int32_t>(kInternalParamBit | static_cast<uint32_t>(i)));

    const ParamDescriptor& assignment = table.GetDescriptor(kInternalParamBit | 4u);
    if (!assignment.HasFlag(kFlagNotSetModified)) {
        NV_LOG("description", kLogError,
               "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged shoud have the flag notsetmodified=1");
        return false;
    }
    if (!assignment.HasFlag(kFlagTransmittedToProcessor)) {
        NV_LOG("description", kLogError,
               "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have attribute "
               "transmittedtoprocessor=1");
        return false;
    }
    if (assignment.mData.GetDataSize() != 24) {
        NV_LOG("description", kLogError,
               "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have a datasize of ", 24);
        return false;
    }

    const ParamDescriptor& channel = table.GetDescriptor(kInternalParamBit | 3u);
    if (!channel.HasFlag(kFlagTransmittedToProcessor)) {
        NV_LOG("description", kLogError, "[XML] Internal Params Mandatory kMidiChannel", dontTransmit);
        return false;
    }
    // Checks just the number of entries; the texts are not compared with the list in the message.
    if (channel.mValueNames.size() != 17) {
        NV_LOG("description", kLogError,
               "[XML] Internal Params Mandatory kMidiChannel support only a list of 17 channel [All, 1, ..., 16]");
        return false;
    }
    if (!table.GetDescriptor(kInternalParamBit | 5u).HasFlag(kFlagTransmittedToProcessor)) {
        NV_LOG("description", kLogError, "[XML] Internal Params Mandatory kCPU", dontTransmit);
        return false;
    }

    const char* const kKeyboardMessage =
        "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui automatically";
    int32_t first = 0;
    // The keyboard parameters are optional: without a first one the block is skipped. If it is
    // there, all 128 must have consecutive ids, so note 60 has to sit at first + 59.
    if (table.FindParamId(std::string(kKeyboardNote) + "1", first)) {
        for (uint32_t i = 1; i <= 128; ++i) {
            const ParamDescriptor& note = table.GetDescriptor(static_cast<uint32_t>(first) + i - 1);
            if (note.mName != kKeyboardNote + std::to_string(i)) {
                NV_LOG("description", kLogError, kKeyboardMessage);
                return false;
            }
            if (!note.HasFlag(kFlagTransmittedToProcessor)) {
                NV_LOG("description", kLogError, "[XML] Internal Params ", note.mName, dontTransmit);
                return false;
            }
        }
    }
    // Reuses first for another optional run. Here i starts at 0, so color 128 is expected at first
    // + 127, and only the names are checked, not the processor flag.
    if (table.FindParamId(std::string(kNoteColor) + "1", first)) {
        for (uint32_t i = 0; i < 128; ++i) {
            if (table.GetDescriptor(static_cast<uint32_t>(first) + i).mName != kNoteColor + std::to_string(i + 1)) {
                NV_LOG("description", kLogError, kKeyboardMessage);
                return false;
            }
        }
    }
    return namesOk;
}

} // namespace Norvane::WrapperLib
