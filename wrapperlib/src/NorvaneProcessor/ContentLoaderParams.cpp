// Reading of one param element into a parameter descriptor, and of item lists.
#include "CLog.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ContentLoaderHelpers.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Product/ProductHeader.h"
#include "Samples/AudioSample.h"
#include "Samples/FilePathIndexer.h"
#include "math/mapping/Mapping.h"
#include "math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace Norvane::WrapperLib {

using namespace ContentXml;

namespace {

// Location reported by Require. It is the same text CONTENT_THROW uses, so both kinds of error
// name the same source.
const char* const kSourceFile = "wrapperlib/src/NorvaneProcessor/ContentLoader";

// Puts the separator in only when both sides have text. With "osc1", "_" and "gain" it gives
// "osc1_gain"; with an empty prefix it gives "gain", and with an empty name "osc1", so no stray
// separator is left at either end.
std::string Joined(const std::string& prefix, const std::string& separator, const std::string& name)
{
    if (prefix.empty())
        return name;
    return name.empty() ? prefix : prefix + separator + name;
}

// The caller passes its own __LINE__, so the error points at the place that needed the attribute
// and not at this helper.
void Require(const Attribute* attribute, int line, const char* name)
{
    XmlTools::RequireAttribute(attribute, kSourceFile, line, name, "");
}

// A display precision: -1 (automatic) or 0..15 decimals, whatever the file says.
int ReadPrecision(const Attribute* attribute)
{
    // LenientInteger returns 64 bits, so the value is brought into int range before the cast.
    // "9999999999" becomes INT32_MAX and "-7" becomes -2; ClampPrecision then settles both.
    const int64_t value = LenientInteger(Text(attribute));
    return MappingTools::ClampPrecision(static_cast<int>(std::clamp<int64_t>(value, -2, INT32_MAX)));
}

} // namespace

// Builds one descriptor from a param element and returns it, or throws at the first rule the
// element breaks. The order of the blocks matters. The transmission settings come first because
// the data rules test them, item lists give a default that defaultvalnorm may replace,
// ignoreonload is read before the optimised loading that excludes it, and the special data kinds
// come last so that their initial data replaces whatever was set before.
ParamDescriptor ContentLoader::ReadParamAttributes(const XmlNode* node, const ItemLists& itemLists, bool vstSection,
                                                   const std::string& hostName, const std::string& namePrefix,
                                                   const std::string& displayPrefix, const std::string& enginePrefix,
                                                   bool underscore, bool noEnginePrefix)
{
    ParamDescriptor desc;
    // Without underscore the prefix and the name are glued together: "osc1" and "gain" give
    // "osc1gain" instead of "osc1_gain".
    const std::string separator = underscore ? "_" : "";

    // Names.
    const Attribute* nameAttribute = Attr(node, "name");
    Require(nameAttribute, __LINE__, "name");
    const std::string name = Text(nameAttribute);
    const std::string fullName = Joined(namePrefix, separator, name);
    desc.mName = fullName;
    const Attribute* displayAttribute = Attr(node, "display_name");
    // Display names are joined with a blank whatever underscore says. Without display_name the
    // fallback is the bare name, not fullName, so the technical prefix stays out of the displayed
    // text.
    desc.mDisplayName = Joined(displayPrefix, " ", displayAttribute ? Text(displayAttribute) : name);

    // Processor and engine parameter.
    const Attribute* instance = Attr(node, "processor_instance");
    Require(instance, __LINE__, "processor_instance");
    const ProcessorDescriptor& processor = ProcessorDescriptors::GetInstance().GetDescriptorByName(Text(instance));
    // An unknown processor is recognised by a descriptor with an empty instance name, so this test
    // must come before its id is used.
    if (processor.mProcessorInstanceName.empty())
        CONTENT_THROW("Processor name not defined " + Text(instance));
    desc.mProcessorIndex = processor.mProcessorId;

    // Two separate settings are at work here. transmittedtoprocessor="0" clears both the flag and
    // mTransmitToEngine and makes processor_paramname optional. Choosing kDontTransmitToEngine as
    // the processor_paramname clears mTransmitToEngine alone and leaves the flag as it was. Later
    // checks test one or the other, so they are not interchangeable.
    const Attribute* transmitted = Attr(node, "transmittedtoprocessor");
    if (transmitted && !ParseBoolAttribute(transmitted, fullName)) {
        desc.SetFlag(kFlagTransmittedToProcessor, false);
        desc.mProcessorParamName = kDontTransmitToEngine;
        desc.mTransmitToEngine = false;
    } else {
        const Attribute* paramName = Attr(node, "processor_paramname");
        if (!paramName)
            CONTENT_THROW("Param " + fullName +
                          "] A ProcessorParamName is mandatory, with one of the following choice: SAME_AS_VST_NAME, "
                          "DONT_TRANSMIT_TO_ENGINE, engine param name");
        const std::string value = Text(paramName);
        if (value == kSameAsVstName) {
            desc.mProcessorParamName = fullName;
        } else if (value == kDontTransmitToEngine) {
            desc.mProcessorParamName = value;
            // kFlagTransmittedToProcessor is left untouched here, so a variable size or file
            // indexer parameter cannot meet its rule through this choice.
            desc.mTransmitToEngine = false;
        } else if (!enginePrefix.empty()) {
            // An engine prefix takes priority over the name prefix, and noEnginePrefix does not
            // suppress it. That switch only stops namePrefix from being used when enginePrefix is
            // empty.
            desc.mProcessorParamName = Joined(enginePrefix, separator, value);
        } else if (!noEnginePrefix && !namePrefix.empty()) {
            desc.mProcessorParamName = Joined(namePrefix, separator, value);
        } else {
            desc.mProcessorParamName = value;
        }
    }

    // Data parameters and discrete parameters.
    if (const Attribute* datasize = Attr(node, "datasize")) {
        if (vstSection)
            CONTENT_THROW("Param Data not allowed in vst params " + fullName);
        // LenientInteger gives 0 for text without a number, so such a datasize is accepted as 0.
        // The upper bound is checked before any buffer is sized from the value.
        const int64_t size = LenientInteger(Text(datasize));
        if (size < 0 || size > kMaxDataSize)
            CONTENT_THROW(fullName + ": datasize out of range (0 to " + std::to_string(kMaxDataSize) +
                          "): " + Text(datasize));
        const Attribute* variable = Attr(node, "variablesize");
        if (variable && ParseBoolAttribute(variable, fullName)) {
            // Relies on transmittedtoprocessor having been handled above. The flag itself is
            // tested, not mTransmitToEngine.
            if (desc.HasFlag(kFlagTransmittedToProcessor))
                CONTENT_THROW(fullName + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
            desc.SetFlag(kFlagVariableSize, true);
        }
        if (const Attribute* init = Attr(node, "datainitval")) {
            // The initial values are 4-byte floats, so the size must divide evenly; a datasize of
            // 10 would leave 2 bytes that no float covers.
            if (size % 4 != 0)
                CONTENT_THROW(fullName + ": When using datainitval, the datasize should be a multiple of " + "4");
            // One number fills every float; a list of numbers gives each float its own start.
            const size_t count = static_cast<size_t>(size / 4);
            std::vector<std::string> words;
            std::istringstream list(Text(init));
            for (std::string word; list >> word;)
                words.push_back(word);
            // With datasize 16 there are 4 floats. "0.5" fills all four with 0.5, "1 2 3 4" gives
            // each its own value, "1 2 3" throws, and blank text leaves them all at 0.
            std::vector<float> floats(count, words.size() == 1 ? ParseFloat(words[0]) : 0.0f);
            if (words.size() > 1) {
                if (words.size() != count)
                    CONTENT_THROW(fullName + ": datainitval holds " + std::to_string(words.size()) +
                                  " values for " + std::to_string(count) + " floats");
                for (size_t k = 0; k < count; ++k)
                    floats[k] = ParseFloat(words[k]);
            }
            desc.mData.SetData(floats.data(), static_cast<uint64_t>(size));
        } else {
            desc.mData.SetData(nullptr, static_cast<uint64_t>(size));
        }
    } else if (node->first_node("item") || node->first_node("item_list")) {
        ReadDiscreteParamAttributes(node, itemLists, desc);
    }

    // The block index is resolved with offset -1, whereas the mapping attributes below use 0.
    // StrictInteger then throws if the resolved text is not a valid 32-bit integer.
    if (const Attribute* singleId = Attr(node, "singleid"))
        desc.mSingleId = StrictInteger(ResolveBlockIndex(Text(singleId), fullName, -1));

    const Attribute* midiAssignable = Attr(node, "midiassignable");
    // For an internal parameter the mere presence of midiassignable is an error, even with a false
    // value. For a vst parameter without the attribute the descriptor keeps its default.
    if (!vstSection) {
        if (midiAssignable)
            CONTENT_THROW("An internal parameter cannot be midiassignable : " + fullName);
        desc.mMidiAssignable = false;
    } else if (midiAssignable) {
        desc.mMidiAssignable = ParseBoolAttribute(midiAssignable, fullName);
    }

    // Mapping roles.
    if (const Attribute* mappable = Attr(node, "mappable")) {
        desc.mMappable = ParseBoolAttribute(mappable, fullName);
        const Attribute* mappingParam = Attr(node, "mapping_param");
        Require(mappingParam, __LINE__, "mapping_param");
        desc.EditExtras().mMappingParamName = ResolveBlockIndex(Text(mappingParam), fullName, 0);
        if (const Attribute* amount = Attr(node, "amount_param"))
            desc.EditExtras().mAmountParamName = ResolveBlockIndex(Text(amount), fullName, 0);
        if (const Attribute* count = Attr(node, "nb_mapping"))
            desc.mMappingCount = StrictInteger(Text(count));
        if (const Attribute* slot = Attr(node, "mapped_slot"))
            desc.mMappedSlot = StrictInteger(ResolveBlockIndex(Text(slot), fullName, 0));
        else
            desc.mMappedSlot = -1;
        const Attribute* assignable = Attr(node, "map_assignable");
        desc.mMapAssignable = assignable ? ParseBoolAttribute(assignable, fullName) : true;
    }
    if (const Attribute* a = Attr(node, "is_mapping_param")) {
        desc.mIsMappingParam = ParseBoolAttribute(a, fullName);
        if (desc.mIsMappingParam) {
            // A mapping parameter is saved in both state and preset from here on, but the
            // persistence attributes further down can still change that.
            desc.SetFlag(kFlagSavedInState | kFlagSavedInPreset, true);
            // The initial content is the 4-byte integer -1, which replaces any data or item
            // default set above.
            const int32_t none = -1;
            desc.mData.SetData(&none, sizeof(none));
        }
    }
    if (const Attribute* a = Attr(node, "is_mapping_amount_param")) {
        desc.mIsMappingAmountParam = ParseBoolAttribute(a, fullName);
        // The role checks work in reading order: each role is compared with those already read, so
        // mIsMappingParam must be final before this point.
        if (desc.mIsMappingAmountParam && desc.mIsMappingParam)
            CONTENT_THROW("Param " + fullName + " can't have " + "is_mapping_param" + " and " +
                          "is_mapping_amount_param" + " at the same time.");
    }
    if (const Attribute* a = Attr(node, "is_macro_name_param")) {
        desc.mIsMacroNameParam = ParseBoolAttribute(a, fullName);
        if (desc.mIsMacroNameParam && (desc.mIsMappingParam || desc.mIsMappingAmountParam))
            CONTENT_THROW("Param " + fullName + " can't have " + "is_macro_name_param" + " and " + "is_mapping_param" +
                          " or " + "is_mapping_amount_param" + " at the same time.");
        if (!desc.mData.IsData())
            CONTENT_THROW(std::string("Parameter with ") + "is_macro_name_param" + " must be a data parameter. " +
                          "(requires attribute " + "datasize" + ")");
    }

    // Default and reset values.
    if (const Attribute* a = Attr(node, "defaultvalnorm")) {
        const float value = ParseFloat(Text(a));
        desc.mData.SetFloat(value);
        desc.mResetValue = value;
    }
    if (const Attribute* a = Attr(node, "resetable"))
        desc.mResetable = ParseBoolAttribute(a, fullName);
    if (const Attribute* a = Attr(node, "resetvalnorm"))
        desc.mResetValue = ParseFloat(Text(a));
    if (const Attribute* a = Attr(node, "vstunitid"))
        desc.mVstUnitId = static_cast<int32_t>(std::clamp<int64_t>(LenientInteger(Text(a)), INT32_MIN, INT32_MAX));

    // Knob curve.
    const Attribute* mapping = Attr(node, "mapping");
    const Attribute* mappingMin = Attr(node, "mapping-min");
    const Attribute* mappingMax = Attr(node, "mapping-max");
    // Any one of the three attributes creates a mapping. Bounds without a curve name get the
    // linear curve.
    if (mapping || mappingMin || mappingMax) {
        const std::string curveText = mapping ? Text(mapping) : "linear";
        MappingTools::IPotardMapping* curve = MappingTools::GetPotardMapping(curveText);
        float low = 0.0f;
        float high = 0.0f;
        // An absolute curve needs no bounds: both stay 0 and any given in the file are not read.
        // Other curves must have both.
        if (!curve->IsAbsolute()) {
            Require(mappingMin, __LINE__, "mapping-min");
            Require(mappingMax, __LINE__, "mapping-max");
            low = ParseFloat(Text(mappingMin));
            high = ParseFloat(Text(mappingMax));
        }
        int precision = -1;
        int fineTune = -1;
        if (const Attribute* p = Attr(node, "mapping-precision")) {
            precision = ReadPrecision(p);
            // Fine tuning follows the normal precision unless it has a value of its own. A
            // fine-tune value of -1 counts as not given: precision 2 with fine-tune -1 yields 2
            // for both. Without mapping-precision, the fine-tune attribute is not looked at.
            fineTune = precision;
            if (const Attribute* f = Attr(node, "mapping-precision-finetune")) {
                const int value = ReadPrecision(f);
                if (value != -1)
                    fineTune = value;
            }
        }
        desc.mMapping = MappingTools::Mapping(low, high, precision, fineTune, curve);
    }

    // VST flags.
    static const char* const kFlagAttributes[] = {"vstnoflag", "bypass", "automatable", "midicc", "isprogramchange"};
    // Presence is counted, not value, so two of these attributes clash even if one is set to "0".
    // The chain below can then assume at most one is there.
    int flagAttributes = 0;
    for (const char* attributeName : kFlagAttributes)
        if (Attr(node, attributeName))
            ++flagAttributes;
    if (flagAttributes > 1)
        CONTENT_THROW(std::string("Attributes ") + "vstnoflag" + ", " + "bypass" + ", " + "automatable" + ", " +
                      "midicc" + ", and " + "isprogramchange" + " are exclusive.");
    if (!vstSection) {
        if (flagAttributes == 1)
            CONTENT_THROW("Internal parameter " + fullName + " can't have vst flags.");
        desc.mVstFlags = kVstNoFlags;
    } else if (const Attribute* a = Attr(node, "vstnoflag")) {
        // An attribute that would only restate the default is refused, which keeps the content
        // files free of entries without effect. The same idea gives "1" for bypass, "0" for
        // automatable and anything but "0" for midicc.
        if (Text(a) != "1")
            CONTENT_THROW("Useless parameters vstnoflag");
        desc.mVstFlags = kVstNoFlags;
    } else if (const Attribute* a = Attr(node, "bypass")) {
        if (Text(a) != "1")
            CONTENT_THROW("Useless parameters bypass");
        desc.mVstFlags = kVstIsBypass | kVstCanAutomate;
    } else if (const Attribute* a = Attr(node, "automatable")) {
        if (Text(a) != "0")
            CONTENT_THROW("Useless parameters CanAutomate");
        // Under this host only the automation bit is removed and the other default flags stay.
        // Elsewhere the whole set is replaced by read-only, so the two branches give different
        // results whenever the defaults hold further flags.
        if (hostName == "PreSonus VST3 Host")
            desc.mVstFlags &= ~kVstCanAutomate;
        else
            desc.mVstFlags = kVstIsReadOnly;
    } else if (const Attribute* a = Attr(node, "midicc")) {
        if (Text(a) == "0")
            CONTENT_THROW("Useless parameters IsMidiCCHelper");
        desc.mVstFlags = kVstIsHidden;
    } else if (const Attribute* a = Attr(node, "isprogramchange")) {
        if (Text(a) == "1")
            desc.mVstFlags = kVstIsProgramChange;
    }

    if (const Attribute* a = Attr(node, "unit")) {
        const auto& units = GetUnitTable();
        auto it = units.find(Text(a));
        if (it == units.end())
            CONTENT_THROW("Unit not defined " + Text(a) + " for param " + fullName);
        desc.mUnitId = it->second;
        // The unit that stands for none keeps its id but gets an empty text, so its table key is
        // not stored as a label.
        desc.mUnitText = it->second == kUnitNone ? std::string() : it->first;
    }

    // Persistence.
    if (const Attribute* a = Attr(node, "savedinpreffile")) {
        const bool on = ParseBoolAttribute(a, fullName);
        desc.SetFlag(kFlagSavedInPrefFile, on);
        if (on) {
            desc.SetFlag(kFlagNotSetModified, true);
            desc.SetFlag(kFlagSavedInState | kFlagSavedInPreset, false);
        }
    }
    if (const Attribute* a = Attr(node, "notsetmodified")) {
        const bool on = ParseBoolAttribute(a, fullName);
        desc.SetFlag(kFlagNotSetModified, on);
        // Only switching on clears the two saved flags. notsetmodified="0" does not bring them
        // back after savedinpreffile has removed them.
        if (on)
            desc.SetFlag(kFlagSavedInState | kFlagSavedInPreset, false);
    }
    if (const Attribute* a = Attr(node, "savedinstate"))
        desc.SetFlag(kFlagSavedInState, ParseBoolAttribute(a, fullName));
    if (const Attribute* a = Attr(node, "savedinpreset"))
        desc.SetFlag(kFlagSavedInPreset, ParseBoolAttribute(a, fullName));
    if (const Attribute* a = Attr(node, "ignoreonload"))
        desc.SetFlag(kFlagIgnoreOnLoad, ParseBoolAttribute(a, fullName));
    if (const Attribute* a = Attr(node, "resetonload"))
        desc.SetFlag(kFlagResetOnLoad, ParseBoolAttribute(a, fullName));
    if (const Attribute* a = Attr(node, "enginelistener"))
        desc.mEngineListener = ParseBoolAttribute(a, fullName);

    // Optimised saving and loading.
    auto loadWithIgnore = [&] {
        return fullName + ": Can't have " + "optimizeload" + " and " + "ignoreonload" + " on a parameter.";
    };
    const Attribute* optimizeSave = Attr(node, "optimizesave");
    const Attribute* optimizeLoad = Attr(node, "optimizeload");
    // The combined attribute sets both flags at once, so neither single attribute may stand beside
    // it. The conflict with ignoreonload depends on that flag having been read above, and it is
    // raised by the attribute's presence before its value is parsed.
    if (const Attribute* both = Attr(node, "optimizesaveload")) {
        if (optimizeSave || optimizeLoad)
            CONTENT_THROW(fullName + ": Can't have " + (optimizeSave ? "optimizesave" : "optimizeload") + " if " +
                          "optimizesaveload" + " is present.");
        if (desc.HasFlag(kFlagIgnoreOnLoad))
            CONTENT_THROW(loadWithIgnore());
        const bool on = ParseBoolAttribute(both, fullName);
        desc.SetFlag(kFlagOptimizeSave | kFlagOptimizeLoad, on);
    } else {
        if (optimizeSave)
            desc.SetFlag(kFlagOptimizeSave, ParseBoolAttribute(optimizeSave, fullName));
        if (optimizeLoad) {
            if (desc.HasFlag(kFlagIgnoreOnLoad))
                CONTENT_THROW(loadWithIgnore());
            desc.SetFlag(kFlagOptimizeLoad, ParseBoolAttribute(optimizeLoad, fullName));
        }
    }

    // Presence alone marks the parameter as having a stream; the id must be a strict integer, so a
    // bad one throws instead of turning into 0.
    if (const Attribute* a = Attr(node, "stream")) {
        desc.mHasStream = true;
        desc.mStreamId = StrictInteger(Text(a));
    }
    if (const Attribute* a = Attr(node, "hide-on-mono"))
        desc.SetFlag(kFlagHideOnMono, ParseBoolAttribute(a, fullName));

    // Special data kinds; the first that is set wins.
    const Attribute* fileIndexer = Attr(node, "is_file_indexer");
    const Attribute* sampleObject = Attr(node, "is_audio_sample_object");
    const Attribute* samplePath = Attr(node, "is_audio_sample_path");
    // An attribute that is present but false falls through to the next kind, so
    // is_file_indexer="0" does not block is_audio_sample_path="1".
    if (fileIndexer && ParseBoolAttribute(fileIndexer, fullName)) {
        int64_t maxPaths = -1;
        if (const Attribute* a = Attr(node, "indexer_max_paths_count"))
            maxPaths = LenientInteger(Text(a));
        if (maxPaths > FilePathIndexer::kMaxStoredPaths)
            CONTENT_THROW(fullName + ": indexer_max_paths_count out of range (at most " +
                          std::to_string(FilePathIndexer::kMaxStoredPaths) + ")");
        // The parameter starts with the serialized form of a newly built indexer, so its initial
        // bytes already have the stored format. maxPaths is bounded above before the cast to 32
        // bits.
        const std::string bytes = FilePathIndexer(-1, static_cast<int32_t>(maxPaths)).Serialize();
        desc.SetFlag(kFlagFileIndexer | kFlagVariableSize, true);
        if (desc.HasFlag(kFlagTransmittedToProcessor))
            CONTENT_THROW(fullName + ": file indexer param MUST have transmittedtoprocessor=\"0\"");
        desc.mData.SetData(bytes.data(), bytes.size());
    } else if (sampleObject && ParseBoolAttribute(sampleObject, fullName)) {
        const std::string bytes = SerializeAudioSample(AudioSample());
        desc.SetFlag(kFlagAudioSampleObject | kFlagVariableSize, true);
        // Tests mTransmitToEngine, unlike the file indexer, so either transmittedtoprocessor="0"
        // or the processor_paramname named in the message satisfies it.
        if (desc.mTransmitToEngine)
            CONTENT_THROW(fullName + ": audio sample object param MUST have processor_paramname=\"" +
                          kDontTransmitToEngine + "\"");
        desc.mData.SetData(bytes.data(), bytes.size());
    } else if (samplePath && ParseBoolAttribute(samplePath, fullName)) {
        // A path has the fixed size kPathBytes, so the variable size flag is not set, unlike for
        // the two kinds above, and no rule on transmission applies.
        desc.SetFlag(kFlagAudioSamplePath, true);
        desc.mData.SetData(nullptr, FilePathIndexer::kPathBytes);
    }
    return desc;
}

// Fills two parallel lists, the item texts and the processor value at the same index, either from
// shared item lists or from the element's own items, then turns default_item into a normalized
// value. Both lists must grow together, since an index into one is used for the other. The
// descriptor's name and mTransmitToEngine must be set before the call: errors quote the first and
// the second decides whether processor values are mandatory.
void ContentLoader::ReadDiscreteParamAttributes(const XmlNode* node, const ItemLists& itemLists,
                                                ParamDescriptor& descriptor)
{
    descriptor.mDiscrete = true;
    // Old content is dropped first, because items are appended below and a descriptor that already
    // had some would otherwise keep them in front.
    descriptor.mValueNames.clear();
    descriptor.mDiscreteProcessorValues.clear();
    if (descriptor.mExtras) {
        descriptor.EditExtras().mVersionedItemLists.clear();
        descriptor.DropEmptyExtras();
    }

    // References take priority: as soon as one item_list is present, direct item children are not
    // read.
    if (node->first_node("item_list")) {
        for (const XmlNode* reference = node->first_node("item_list"); reference;
             reference = reference->next_sibling("item_list"))
            ReadItemListReference(itemLists, descriptor, reference);
    } else {
        const size_t itemCount = CountChildren(node, "item");
        descriptor.mValueNames.reserve(itemCount);
        descriptor.mDiscreteProcessorValues.reserve(itemCount);
        bool automatic = true;
        // Holds the next automatic processor value. It advances by one per item even when an item
        // gives its own value, and is not reset to that value: items with no value, 10 and 20
        // leave it at 3.
        int64_t counter = 0;
        for (const XmlNode* item = node->first_node("item"); item; item = item->next_sibling("item")) {
            const Attribute* text = Attr(item, "text");
            if (const Attribute* from = Attr(item, "from")) {
                const Attribute* to = Attr(item, "to");
                Require(to, __LINE__, "to");
                // Restarts the numbering from this range on. The items that follow continue from
                // the new position, not from their index in the list.
                if (const Attribute* first = Attr(item, "first-processor-value"))
                    counter = LenientInteger(Text(first));
                const int64_t f = LenientInteger(Text(from));
                const int64_t t = LenientInteger(Text(to));
                // Both ends count and the direction does not matter: 3 to 1 and 1 to 3 each span 3
                // items.
                const int64_t span = (t >= f ? t - f : f - t) + 1;
                // Checked before the loop, so an oversized range throws before it adds anything.
                // Names already collected count too: after 65000 of them, a range of 600 would
                // make 65600 and is refused.
                if (span > kMaxRangeItems ||
                    descriptor.mValueNames.size() + static_cast<uint64_t>(span) > static_cast<uint64_t>(kMaxRangeItems))
                    CONTENT_THROW(descriptor.mName + ": item range " + Text(from) + " to " + Text(to) +
                                  " has more than " + std::to_string(kMaxRangeItems) + " items");
                // The last value used is counter + span - 1. Testing it here makes each cast in
                // the loop lossless.
                if (counter < INT32_MIN || counter + span - 1 > INT32_MAX)
                    CONTENT_THROW(descriptor.mName + ": item range processor values out of range");
                const std::string prefix = Text(text);
                const int64_t step = t >= f ? 1 : -1;
                // from="3" to="1" with text "Ch " and first-processor-value="10" gives "Ch 3", "Ch
                // 2", "Ch 1" with the values 10, 11, 12, and leaves the counter at 13. The end
                // test comes after the append, so the last item is included and equal ends give
                // one item.
                for (int64_t i = f;; i += step) {
                    descriptor.mValueNames.push_back(prefix + std::to_string(i));
                    descriptor.mDiscreteProcessorValues.push_back(static_cast<int32_t>(counter));
                    ++counter;
                    if (i == t)
                        break;
                }
                continue;
            }
            Require(text, __LINE__, "text");
            const std::string itemText = Text(text);
            if (itemText.size() > 256)
                CONTENT_THROW("Item too long " + itemText);
            descriptor.mValueNames.push_back(itemText);
            int64_t value = counter;
            if (const Attribute* processorValue = Attr(item, "processorvalue")) {
                automatic = false;
                const double v = std::strtod(Text(processorValue).c_str(), nullptr);
                // The range is tested before the cast, because converting a double that does not
                // fit in an int32_t is undefined behaviour.
                const bool inRange = std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0;
                const int32_t n = inRange ? static_cast<int32_t>(v) : 0;
                // The value must be whole and must survive a trip through float unchanged. 2.5
                // becomes 2 and fails; 16777216 passes, but 16777217 fails because float rounds it
                // to 16777216.
                if (!inRange || static_cast<double>(static_cast<float>(n)) != v) {
                    const std::string message =
                        " uses a non int discrete value, the items should be mapped to int values for the processor";
                    NV_LOG("description", kLogError, NodeName(node), message);
                    throw CException(descriptor.mName + message,
                                     "Norvane::WrapperLib::ContentLoader::ReadDiscreteParamAttributes", __LINE__);
                }
                value = n;
            } else if (!automatic) {
                NV_LOG("description", kLogError, NodeName(node),
                       " uses item without specifying the value for the processor\n", std::string(108, ' '),
                       "If you prefer to have automatic values use just never set the processor value for any of the "
                       "items and values will be starting at zero like an enumeration ");
            }
            // Matters for automatic values: a range that ends at 2147483647 leaves the counter one
            // above the 32-bit limit for the next single item.
            if (value < INT32_MIN || value > INT32_MAX)
                CONTENT_THROW(descriptor.mName + ": item processor value out of range");
            descriptor.mDiscreteProcessorValues.push_back(static_cast<int32_t>(value));
            if (descriptor.mTransmitToEngine && !automatic)
                Require(Attr(item, "processorvalue"), __LINE__, "processorvalue");
            ++counter;
        }
    }

    const size_t n = descriptor.mValueNames.size();
    const Attribute* defaultItem = Attr(node, "default_item");
    // Without items there is nothing to select, so default_item is ignored and the value falls
    // back to 0, with the reset value left alone.
    if (defaultItem && n != 0) {
        const int64_t d = LenientInteger(Text(defaultItem));
        if (d < 0 || static_cast<uint64_t>(d) >= n)
            CONTENT_THROW(descriptor.mName + ": default_item " + Text(defaultItem) + " out of range (" +
                          std::to_string(n) + " items)");
        // Spreads the items evenly over 0 to 1: default 2 of 5 items gives 2 / 4 = 0.5, and the
        // last item gives 1. A single item would divide 0 by 0, hence the separate case.
        const float value = n == 1 ? 0.0f : static_cast<float>(d) / static_cast<float>(n - 1);
        descriptor.mData.SetFloat(value);
        descriptor.mResetValue = value;
    } else {
        descriptor.mData.SetFloat(0.0f);
    }
}

// Copies a shared list into the descriptor. It is called for each reference in document order, and
// each call overwrites the active names and values, so the last reference supplies the ones in
// use. The list must already be in itemLists, or the call throws.
void ContentLoader::ReadItemListReference(const ItemLists& itemLists, ParamDescriptor& descriptor,
                                          const XmlNode* reference)
{
    const Attribute* nameAttribute = Attr(reference, "name");
    Require(nameAttribute, __LINE__, "name");
    const std::string name = Text(nameAttribute);
    auto it = itemLists.find(name);
    if (it == itemLists.end())
        CONTENT_THROW("Item List " + name + " not existing");
    // A reference with a version is also kept in the extras, so earlier versions remain available
    // after a later reference has replaced the active list.
    if (const Attribute* version = Attr(reference, "version"))
        descriptor.EditExtras().mVersionedItemLists.push_back({Text(version), it->second.mTexts, it->second.mValues});
    descriptor.mValueNames = it->second.mTexts;
    descriptor.mDiscreteProcessorValues = it->second.mValues;
}

} // namespace Norvane::WrapperLib
