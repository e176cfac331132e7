/*
 * Reads one XML content file into the parameter table of an instrument and, for instrument 0, into
 * the list of processors. ReadContent takes the write lock, sets the old tables aside and calls
 * ReadFile, which checks the version and then reads processors, item lists and parameters in that
 * order. Parameters take two passes: CountParams sizes the expanded blocks, then
 * ReadAndInsertParamsTags repeats each block and hands descriptors to ParamReadContext, which
 * checks names and automation order. Errors in ReadFile travel as exceptions to ReadContent, which
 * puts the old tables back.
 */
#include "NorvaneProcessor/ContentLoader.h"

#include "CLog.h"
#include "NorvaneProcessor/ContentLoaderHelpers.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"
#include "platform/Platform.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace Norvane::WrapperLib {

using namespace ContentXml;

namespace ContentXml {

// Reads the integer that leads a text and reports no errors: white space, an optional sign, then
// digits up to the first other character. " -12ab" gives -12. Empty or non-numeric text gives 0,
// so a caller that must tell a missing number from 0 has to look at the text itself.
int64_t LenientInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Saturates far beyond every accepted range, so sums of such values cannot overflow.
    constexpr int64_t kLimit = int64_t(1) << 53;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Below the limit, ten times the value plus nine still fits in 64 bits, so testing after
        // each digit is early enough.
        value = value * 10 + (text[i] - '0');
        if (value >= kLimit) {
            value = kLimit;
            break;
        }
    }
    return negative ? -value : value;
}

// Throws std::invalid_argument when no number leads the text and std::out_of_range when it does
// not fit an int. Characters after the number are ignored: "12ab" gives 12.
int32_t StrictInteger(const std::string& text)
{
    return std::stoi(text);
}

// Text that does not start with a number gives 0, not an error.
float ParseFloat(const std::string& text)
{
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

bool ParseBoolAttribute(const Attribute* attribute, const std::string& nodeName)
{
    return XmlTools::GetBoolAttribute(attribute, nodeName);
}

// Counts direct children only; nodes of that name deeper in the tree are left out.
size_t CountChildren(const XmlNode* node, const char* name)
{
    size_t n = 0;
    for (const XmlNode* child = node->first_node(name); child; child = child->next_sibling(name))
        ++n;
    return n;
}

} // namespace ContentXml

namespace {

// Logs how long a part of the read took, in category "timing".
class ScopedTiming {
  public:
    explicit ScopedTiming(const char* label) : mLabel(label), mStart(Platform::MonotonicNanoseconds()) {}
    ~ScopedTiming()
    {
        // Whole milliseconds, cut off: 2,700,000 ns is logged as 2. Since this runs in the
        // destructor, a read that ends in an exception is timed as well.
        const int64_t ms = (Platform::MonotonicNanoseconds() - mStart) / 1000000;
        NV_LOG("timing", kLogNotice, mLabel, " : ", ms, " ", "ms");
    }

  private:
    const char* mLabel;
    int64_t mStart;
};

// Per table, the path of the file it was last filled from. Only ReadContent
// uses it, which the loader registry's mutex serialises.
std::map<uint32_t, std::string>& FilledFromPaths()
{
    static std::map<uint32_t, std::string> paths;
    return paths;
}

} // namespace

void ParamReadContext::AddParameter(const ParamDescriptor& descriptor)
{
    Add(descriptor, false, false);
}

void ParamReadContext::AddReservedParameter(const ParamDescriptor& descriptor, bool isMidiCCHelper)
{
    Add(descriptor, true, isMidiCCHelper);
}

// One context serves both sections of a file, so a name used among the VST parameters is refused
// among the internal ones too. In VST mode the automatable parameters must form an unbroken run at
// the start: yes, yes, no, no passes, while yes, no, yes throws at the third.
void ParamReadContext::Add(const ParamDescriptor& descriptor, bool reserved, bool isMidiCCHelper)
{
    if (!mParamNames.insert(descriptor.mName).second)
        CONTENT_THROW(descriptor.mName + ": duplicate parameter name.");
    if (mVstMode) {
        const bool automatable = (descriptor.mVstFlags & kVstCanAutomate) != 0;
        if (!mAllAutomatableSoFar && automatable)
            CONTENT_THROW("Parameter " + descriptor.mName +
                          " can't be automatable because the previous parameter  is non automatable.");
        if (mAllAutomatableSoFar && !automatable)
            mAllAutomatableSoFar = false;
        mTable->AddDescriptor(descriptor, reserved && isMidiCCHelper);
    } else {
        mTable->AddInternalDescriptor(descriptor);
    }
}

ContentLoader::ContentLoader(uint32_t instrumentId, const std::vector<std::string>& controllerNames)
    : mInstrumentId(instrumentId), mControllerNames(controllerNames)
{
}

// Returns a reference, so an unknown instrument id has to end in an exception. ReadContent makes
// the same lookup first and logs its own message for that case.
InstrumentParamDesc& ContentLoader::GetInstrumentParamDesc()
{
    InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(mInstrumentId);
    if (!table)
        throw std::out_of_range("invalid vector<T> subscript");
    return *table;
}

// Returns 0 after a successful read, kAlreadyLoaded when the table already holds this file under
// another path, and kLoadFailed otherwise.
int32_t ContentLoader::ReadContent(const std::string& hostName)
{
    mHostName = hostName;
    InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(mInstrumentId);
    if (!table) {
        NV_LOG("description", kLogError, "[XML] No parameter table for instrument id ", mInstrumentId,
               ", file not read: ", mPath);
        return kLoadFailed;
    }
    if (mPath.empty()) {
        NV_LOG("description", kLogNotice, "[XML] File not initialized, unlock and exit.");
        return kLoadFailed;
    }
    // The registry knows paths, the tables instruments: a second path to the
    // file a table was filled from (another instance found it in another form)
    // finds the table filled and leaves it as it is, since other instances read
    // it without a lock.
    std::map<uint32_t, std::string>& filledFrom = FilledFromPaths();
    auto filled = filledFrom.find(mInstrumentId);
    // An identical path string goes on to a full read; only a different one is compared on disk.
    // If that comparison fails, ec is set and the file is read.
    if (filled != filledFrom.end() && filled->second != mPath) {
        boost::system::error_code ec;
        if (boost::filesystem::equivalent(filled->second, mPath, ec) && !ec) {
            NV_LOG("description", kLogNotice, "[XML] Table of instrument id ", mInstrumentId, " already read from ",
                   filled->second, ", not read again from ", mPath);
            return kAlreadyLoaded;
        }
    }
    NV_LOG("description", kLogNotice, "Parsing processor contents file ", mPath);

    // A table describes exactly one content file. The read starts from empty
    // tables and a failed read puts back what was there before. The same table
    // may be bound by another instance's processor meanwhile (a second path to
    // one instrument reads it again): the rebuild holds the tables' write lock.
    const auto writeLock = InstrumentParamDesc::LockForWriting();
    ProcessorDescriptors& processors = ProcessorDescriptors::GetInstance();
    const bool mainFile = mInstrumentId == 0;
    // Moved, not copied. The fresh table assigned next gives the read a defined empty start,
    // whatever the move left behind.
    InstrumentParamDesc previousTable = std::move(*table);
    *table = InstrumentParamDesc();
    std::vector<ProcessorDescriptor> previousProcessors;
    if (mainFile) {
        previousProcessors = processors.GetDescriptors();
        // Without this, reading the main file again would stop in ReadProcessor at the first name
        // still listed, as a duplicate.
        processors.Reset();
    }
    // Moves the saved tables back, so it can run only once per call; each failing path below runs
    // it right before returning.
    auto rollBack = [&] {
        *table = std::move(previousTable);
        if (mainFile)
            processors.Reset(std::move(previousProcessors));
    };

    try {
        ReadFile();
    } catch (const std::exception& e) {
        // The XML document was local to ReadFile and is gone by now, so the pointer to its node
        // must not stay behind.
        mRoot = nullptr;
        NV_LOG("description", kLogError, "[XML] Error on parse file ", mPath, " : ", e.what());
        rollBack();
        return kLoadFailed;
    } catch (...) {
        mRoot = nullptr;
        NV_LOG("description", kLogError, "[XML] Error on parse file ", mPath);
        rollBack();
        return kLoadFailed;
    }

    NV_LOG("description", kLogInfo, "[XML] Check Internal Params Mandatory.");
    if (CheckInternalNorvaneMandatoryParameterDescriptors()) {
        // Recorded only on success: after a roll-back the entry still names the file that the
        // restored table was filled from.
        filledFrom[mInstrumentId] = mPath;
        return 0;
    }
    NV_LOG("description", kLogNotice, "[XML] CheckInternalNorvaneMandatoryParameterDescriptors failed, exit.", mPath);
    rollBack();
    return kLoadFailed;
}

void ContentLoader::ReadFile()
{
    boost::system::error_code ec;
    // Tested before the file is read into memory. If the size cannot be found out, ec is set and
    // the limit is passed over.
    const auto size = boost::filesystem::file_size(mPath, ec);
    if (!ec && size > kMaxContentFileSize)
        CONTENT_THROW("Content file too large (" + std::to_string(size) + " bytes, at most " +
                      std::to_string(kMaxContentFileSize) + ")");

    // RapidXml nodes point into the text they were parsed from, so the document and its text have
    // to live together until the parameters are read.
    rapidxml::xml_document<char> document;
    std::string text;
    ReadFileToString(mPath, document, text, false);
    mRoot = document.first_node("rootnode");
    if (!mRoot)
        XmlTools::ThrowMissingNode("wrapperlib/src/NorvaneProcessor/ContentLoader", 250, "rootnode", "");

    int32_t version[3] = {0, 0, 0};
    ReadVersion(mRoot, version[0], version[1], version[2]);
    static const char* const kPartNames[] = {"major", "minor", "bugfix"};
    static const int kLines[] = {255, 258, 261};
    // Values from 0 to 127 pass, so the casts to uint8_t below lose nothing.
    for (int i = 0; i < 3; ++i) {
        if (version[i] > 127)
            throw CException(std::string("Version ") + kPartNames[i] + " should be inferior to 127",
                             "Norvane::WrapperLib::ContentLoader::ReadContent", kLines[i]);
        if (version[i] < 0)
            throw CException(std::string("Version ") + kPartNames[i] + " should not be negative",
                             "Norvane::WrapperLib::ContentLoader::ReadContent", kLines[i]);
    }
    InstrumentParamDesc& table = GetInstrumentParamDesc();
    table.SetVersion(static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1]),
                     static_cast<uint8_t>(version[2]));
    table.SetVersionText(Text(Attr(mRoot, "instrument_version_generated")));

    if (mInstrumentId == 0) {
        const XmlNode* first = mRoot->first_node("processor");
        // RapidXml's last_node must not be asked of a node without children.
        const XmlNode* last = first ? mRoot->last_node("processor") : nullptr;
        // ReadProcessor uses this as the default for is_main, so a file with one processor can
        // omit the attribute.
        const bool single = first && first == last;
        for (const XmlNode* node = first; node; node = node->next_sibling("processor"))
            ReadProcessor(node, single);
    }
    // The item lists come first because they are handed to ReadParamAttributes with each
    // parameter. They and mRoot refer to nodes of the local document, so both are emptied before
    // it goes out of scope.
    ReadItemLists(mRoot);
    ReadParameters();
    mItemLists.clear();
    mRoot = nullptr;
}

// Splits at the first two dots. In "1.4.2" they are at 1 and 3: major comes from "1", minor from
// "4.2", where stoi stops at the dot and gives 4, and bugfix from "2". A part without a leading
// number makes stoi throw, which fails the load.
void ContentLoader::ReadVersion(const XmlNode* node, int32_t& major, int32_t& minor, int32_t& bugfix)
{
    const Attribute* attribute = Attr(node, "version");
    XmlTools::RequireAttribute(attribute, "basictools/src/xml_tools", 172, "version", "");
    const std::string text = Text(attribute);
    const size_t a = text.find('.');
    if (a == std::string::npos)
        throw CException("Version without . : " + text, "basictools/src/xml_tools", 176);
    const size_t b = text.find('.', a + 1);
    if (b == std::string::npos)
        throw CException("Version without 2 . : " + text, "basictools/src/xml_tools", 179);
    major = std::stoi(text.substr(0, a));
    minor = std::stoi(text.substr(a + 1));
    bugfix = std::stoi(text.substr(b + 1));
}

void ContentLoader::ReadProcessor(const XmlNode* node, bool singleProcessor)
{
    const char* const kFile = "wrapperlib/src/NorvaneProcessor/ContentLoader";
    const Attribute* instance = Attr(node, "instance");
    XmlTools::RequireAttribute(instance, kFile, 397, "instance", "");
    const Attribute* libname = Attr(node, "libname");
    XmlTools::RequireAttribute(libname, kFile, 401, "libname", "");
    // The attribute has to be present although its value is not used; the directory below comes
    // from libpath64.
    XmlTools::RequireAttribute(Attr(node, "libpath"), kFile, 405, "libpath", "");
    const Attribute* libpath64 = Attr(node, "libpath64");
    XmlTools::RequireAttribute(libpath64, kFile, 410, "libpath64", "");

    const std::string instance_name = Text(instance);
    const std::string libraryPath =
        Platform::ToNativeSeparators(Text(libpath64)) + "/" + Platform::LibraryFileName(Text(libname) + ".dll");
    const Attribute* isMainAttribute = Attr(node, "is_main");
    const bool isMain = isMainAttribute ? ParseBoolAttribute(isMainAttribute, instance_name) : singleProcessor;

    ProcessorDescriptors& processors = ProcessorDescriptors::GetInstance();
    // A repeated name throws and so fails the whole file, while a refusal by AddDescriptor is only
    // logged and the read goes on.
    if (processors.HasDescriptor(instance_name))
        throw CException("Duplicate processor name " + instance_name, kFile, 426);
    if (!processors.AddDescriptor(libraryPath, instance_name, isMain))
        NV_LOG("description", kLogError, "processor descriptor could not be added", NV_LOG_WATCH(instance_name));
    NV_LOG("description", kLogInfo, "Processor : id=", instance_name, ", name=", libraryPath);
}

void ContentLoader::ReadItemLists(const XmlNode* root)
{
    const char* const kFile = "wrapperlib/src/NorvaneProcessor/ContentLoader";
    mItemLists.clear();
    for (const XmlNode* node = root->first_node("item_list"); node; node = node->next_sibling("item_list")) {
        const Attribute* nameAttribute = Attr(node, "name");
        XmlTools::RequireAttribute(nameAttribute, kFile, 318, "name", "");
        const std::string name = Text(nameAttribute);
        if (mItemLists.count(name))
            throw CException("Duplicated Item List name " + name, kFile, 321);
        // The values land in a scratch descriptor, of which only the texts and processor values
        // are kept. The call receives the lists read so far, so a later list is not yet visible to
        // it.
        ParamDescriptor scratch;
        ReadDiscreteParamAttributes(node, mItemLists, scratch);
        ItemList list;
        list.mNode = node;
        list.mTexts = std::move(scratch.mValueNames);
        list.mValues = std::move(scratch.mDiscreteProcessorValues);
        mItemLists.emplace(name, std::move(list));
    }
}

// Both sections are mandatory and may occur once. The VST section is read, linked and completed
// with its reserved parameters before the internal one starts.
void ContentLoader::ReadParameters()
{
    const char* const kFile = "wrapperlib/src/NorvaneProcessor/ContentLoader";
    const XmlNode* vst = mRoot->first_node("vst");
    if (!vst)
        XmlTools::ThrowMissingNode(kFile, 345, "vst", "");
    if (vst->next_sibling("vst"))
        throw CException("Only one vst node is allowed", kFile, 347);

    ParamReadContext context;
    context.mTable = &GetInstrumentParamDesc();
    context.mVstMode = true;
    context.mMainFile = mInstrumentId == 0;
    context.mAllAutomatableSoFar = true;
    {
        ScopedTiming timing("Params Vst : Read");
        ReadParams(vst, context);
        LinkMidiControllerParameters();
        NV_LOG("description", kLogInfo, "[XML] Init Vst Reserved parameters.");
        // ReadParams has already counted these into the space it reserved and into the size limit.
        AddReservedVstParameters(context, context.mMainFile);
        NV_LOG("description", kLogInfo, "[XML] Init Vst Reserved parameters done.");
    }

    const XmlNode* internal = mRoot->first_node("internal");
    if (!internal)
        XmlTools::ThrowMissingNode(kFile, 367, "internal", "");
    if (internal->next_sibling("internal"))
        throw CException("Only one internal node is allowed", kFile, 369);
    // The next ReadParams fills the counts anew for its own nodes. The set of used names stays, so
    // uniqueness spans both sections.
    context.mNodeCounts.clear();
    context.mAllAutomatableSoFar = true;
    context.mVstMode = false;
    {
        ScopedTiming timing("Params Internal : Read");
        ReadParams(internal, context);
        AddReservedInternalParameters(context);
    }
    NV_LOG("description", kLogNotice, "[XML] Parse file OK");
    NV_LOG("description", kLogNotice, "[XML] Nb Vst      Params = ", context.mTable->GetVstParamCount());
    NV_LOG("description", kLogNotice, "[XML] Nb Internal Params = ", context.mTable->GetInternalParamCount());
}

// Counts the parameters that one instance of a node expands to and stores the figure for each node
// visited. A node with 2 params and a block of nbblock 3 holding 4 params gives 3 * 4 + 2 = 14,
// with 4 stored for the block. ReadAndInsertParamsTags advances its ids by these figures, so both
// must count the same nodes.
uint64_t ContentLoader::CountParams(const XmlNode* node, std::map<const XmlNode*, uint64_t>& counts)
{
    uint64_t total = 0;
    for (const XmlNode* block = node->first_node("block"); block; block = block->next_sibling("block")) {
        const Attribute* nbblock = Attr(block, "nbblock");
        XmlTools::RequireAttribute(nbblock, "wrapperlib/src/NorvaneProcessor/ContentLoader", 442, "nbblock", "");
        const int64_t copies = LenientInteger(Text(nbblock));
        const std::string blockName = Text(Attr(block, "name"));
        if (copies < 0)
            CONTENT_THROW("Block " + blockName + ": nbblock should not be negative: " + Text(nbblock));
        const uint64_t perCopy = CountParams(block, counts);
        const uint64_t n = static_cast<uint64_t>(copies);
        // Dividing the room that is left avoids a product that could overflow. Were the limit 100,
        // with a total of 10 and 4 per copy, 22 copies would pass and 23 would throw. The zero
        // test guards the division.
        if (perCopy != 0 && n > (kMaxParamsPerList - total) / perCopy)
            CONTENT_THROW("Block " + blockName + " expands to more than " + std::to_string(kMaxParamsPerList) +
                          " parameters");
        total += perCopy * n;
    }
    total += CountChildren(node, "param");
    if (total > kMaxParamsPerList)
        CONTENT_THROW("Node " + NodeName(node) + " expands to more than " + std::to_string(kMaxParamsPerList) +
                      " parameters");
    counts[node] = total;
    return total;
}

void ContentLoader::ReadParams(const XmlNode* section, ParamReadContext& context)
{
    const uint64_t count = CountParams(section, context.mNodeCounts);
    const uint64_t reserved =
        context.mVstMode ? (context.mMainFile ? kReservedVstParamCount + kMidiHelperCount : kReservedVstParamCount)
                         : kReservedInternalParamCount;
    // Tested before the section's parameters are inserted, with the reserved ones included, so
    // those still fit when they are added later.
    if (count + reserved > kMaxParamsPerList)
        CONTENT_THROW("Too many parameters in " + NodeName(section) + ": " + std::to_string(count) +
                      " declared, at most " + std::to_string(kMaxParamsPerList - reserved));
    if (context.mVstMode)
        context.mTable->ReserveVst(count + reserved);
    else
        context.mTable->ReserveInternal(count + reserved);
    // Starting from -1 makes 0 the first id of the section.
    ReadAndInsertParamsTags(section, context, -1, "", "", "", true, false);
}

// Walks the children in document order and calls itself once per block instance with longer name,
// display and engine prefixes. previousId is the last id given out; baseId, the first id of this
// instance, is the origin for numeric paramid values. Nodes that are not elements are skipped, and
// an element other than param or block ends the load.
void ContentLoader::ReadAndInsertParamsTags(const XmlNode* node, ParamReadContext& context, int32_t previousId,
                                            const std::string& namePrefix, const std::string& displayPrefix,
                                            const std::string& enginePrefix, bool underscore, bool noEnginePrefix)
{
    NV_LOG("description", kLogInfo, "ReadAndInsertParamsTags ", NodeName(node), ", inBlockNodeName:", namePrefix);
    const int32_t baseId = previousId + 1;
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = NodeName(child);
        if (childName == "param") {
            const ParamDescriptor descriptor =
                ReadParamAttributes(child, mItemLists, context.mVstMode, mHostName, namePrefix, displayPrefix,
                                    enginePrefix, underscore, noEnginePrefix);
            previousId = CheckParamId(child, descriptor.mName, previousId, baseId);
            context.AddParameter(descriptor);
            continue;
        }
        if (childName != "block")
            CONTENT_THROW("Node not enabled " + childName + " under parent " + NodeName(node));

        const Attribute* nameAttribute = Attr(child, "name");
        XmlTools::RequireAttribute(nameAttribute, "wrapperlib/src/NorvaneProcessor/ContentLoader", __LINE__, "name",
                                   "");
        const std::string blockName = Text(nameAttribute);
        const Attribute* displayAttribute = Attr(child, "display_name");
        const std::string blockDisplayName = Text(displayAttribute);
        // A block takes no id of its own. Its paramid is checked against the next free id, and the
        // result is dropped so that the first parameter inside can take that id.
        CheckParamId(child, "Block " + blockName, previousId, baseId);

        const Attribute* nbblock = Attr(child, "nbblock");
        XmlTools::RequireAttribute(nbblock, "wrapperlib/src/NorvaneProcessor/ContentLoader", __LINE__, "nbblock", "");
        const int64_t n = LenientInteger(Text(nbblock));
        int64_t firstBlock = 1;
        if (const Attribute* first = Attr(child, "firstblock")) {
            const std::string text = Text(first);
            // A leading digit is demanded because LenientInteger would accept a minus sign and
            // turn other text into 0.
            size_t digitsAt = text.find_first_not_of(" \t\r\n");
            if (digitsAt == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[digitsAt])))
                throw std::invalid_argument("stoul");
            firstBlock = LenientInteger(text);
            if (firstBlock > kMaxFirstBlock)
                CONTENT_THROW("Block " + blockName + ": firstblock out of range (0 to " +
                              std::to_string(kMaxFirstBlock) + "): " + text);
        }
        const Attribute* underscoreAttribute = Attr(child, "underscore");
        const bool blockUnderscore = underscoreAttribute ? ParseBoolAttribute(underscoreAttribute, "block") : true;
        const Attribute* noPrefixAttribute = Attr(child, "block_procname_no_prefix");
        const bool blockNoPrefix = noPrefixAttribute ? ParseBoolAttribute(noPrefixAttribute, "block") : false;
        const Attribute* procnameAttribute = Attr(child, "block_procname");
        const std::string procname = Text(procnameAttribute);
        // A block without copies still has its attributes checked above, but adds no parameters
        // and uses no ids.
        if (n <= 0)
            continue;

        const uint64_t perInstance = context.mNodeCounts[child];
        // The separators follow the setting passed in for the enclosing level; this block's own
        // underscore attribute takes effect one level down, inside its instances.
        const std::string separator = underscore ? "_" : "";
        const std::string displaySeparator = underscore ? " " : "";
        for (int64_t k = 1; k <= n; ++k) {
            // With firstblock 3 and nbblock 2, block Osc gives Osc3 and Osc4, while the attributes
            // that override their names are still block1_name and block2_name. A single copy gets
            // no number, whatever firstblock says.
            const int64_t instanceNumber = firstBlock + k - 1;
            const std::string suffix = n == 1 ? std::string() : std::to_string(instanceNumber);
            const std::string key = "block" + std::to_string(k);
            const Attribute* instanceNameAttribute = Attr(child, (key + "_name").c_str());
            const std::string instanceName = instanceNameAttribute ? Text(instanceNameAttribute) : blockName + suffix;
            // Taken from the instance's own attribute, else from display_name plus the number,
            // else from the instance name. A display_name that is present but empty keeps this
            // part empty and does not fall through to the name.
            std::string instanceDisplay;
            if (const Attribute* a = Attr(child, (key + "_displayname").c_str()))
                instanceDisplay = Text(a);
            else if (displayAttribute)
                instanceDisplay = blockDisplayName.empty() ? std::string() : blockDisplayName + suffix;
            else
                instanceDisplay = instanceName;
            const std::string instanceEngine = procname.empty() ? std::string() : procname + suffix;

            const std::string childNamePrefix =
                namePrefix.empty() ? instanceName : namePrefix + separator + instanceName;
            const std::string childDisplayPrefix =
                displayPrefix.empty() ? instanceDisplay : displayPrefix + displaySeparator + instanceDisplay;
            const std::string childEnginePrefix =
                enginePrefix.empty() ? instanceEngine : enginePrefix + separator + instanceEngine;
            ReadAndInsertParamsTags(child, context, previousId, childNamePrefix, childDisplayPrefix, childEnginePrefix,
                                    blockUnderscore, blockNoPrefix);
            // The recursion advanced its own copy of previousId, so the step is made here from the
            // counted size. With previousId 9 and 4 parameters per instance, the first takes 10 to
            // 13 and the second starts at 14.
            previousId += static_cast<int32_t>(perInstance);
        }
    }
}

// Computed in 64 bits because LenientInteger can return values up to 2^53. With baseId 10, paramid
// "2" means id 12; a missing paramid or "next" means the id after the last one.
int64_t ContentLoader::GetParamId(const XmlNode* node, int32_t previousId, int32_t baseId)
{
    const Attribute* paramid = Attr(node, "paramid");
    if (!paramid || Text(paramid) == "next")
        return static_cast<int64_t>(previousId) + 1;
    return static_cast<int64_t>(baseId) + LenientInteger(Text(paramid));
}

// A paramid can confirm the running number but not change it. After id 11, 12 passes, 11 is
// reported as a duplicate, and both 14 and 10 are reported as id 12 missing.
int32_t ContentLoader::CheckParamId(const XmlNode* node, const std::string& label, int32_t previousId, int32_t baseId)
{
    const int64_t asserted = GetParamId(node, previousId, baseId);
    if (asserted == previousId)
        CONTENT_THROW("Duplicate param id " + std::to_string(previousId) + " in " + label);
    if (asserted != static_cast<int64_t>(previousId) + 1)
        CONTENT_THROW("Missing param id " + std::to_string(previousId + 1) + " (" + label + " has id " +
                      std::to_string(asserted) + ")");
    return previousId + 1;
}

// Replaces each marker and the block name behind it by the number which that block carries in
// fullName, plus offset. "IDX_Osc_Level" for the parameter "Osc2_Level" with offset -1 becomes
// "1_Level".
std::string ContentLoader::ResolveBlockIndex(const std::string& text, const std::string& fullName, int32_t offset)
{
    static const std::string kMarker = "IDX_";
    std::string result = text;
    size_t p = result.find(kMarker);
    while (p != std::string::npos) {
        const size_t q = result.find(kMarker, p + kMarker.size());
        const size_t u = result.find('_', p + kMarker.size());
        // npos is the largest size_t, so a search that found nothing drops out of the minimum. The
        // block name ends at the next underscore, the next marker or the end of the text.
        const size_t end = std::min(std::min(q, u), result.size());
        const std::string block = result.substr(p + kMarker.size(), end - (p + kMarker.size()));
        if (block.empty())
            CONTENT_THROW("Empty block name in '" + text + "' for parameter " + fullName);

        size_t found = std::string::npos;
        for (size_t at = fullName.find(block); at != std::string::npos; at = fullName.find(block, at + 1)) {
            const size_t after = at + block.size();
            // An occurrence counts only if a digit or the end of the name follows it: in
            // "OscMix_Osc2", block "Osc" passes over the first match and settles on the 2.
            if (after == fullName.size() || std::isdigit(static_cast<unsigned char>(fullName[after]))) {
                found = after;
                break;
            }
        }
        if (found == std::string::npos)
            CONTENT_THROW("Couldn't find idx in block " + block + " for parameter " + fullName);
        size_t digitsEnd = found;
        while (digitsEnd < fullName.size() && std::isdigit(static_cast<unsigned char>(fullName[digitsEnd])))
            ++digitsEnd;
        const std::string digits = fullName.substr(found, digitsEnd - found);
        // A match at the end of the name has no digits; INT64_MAX sends it into the same error as
        // an index too large for 32 bits.
        const int64_t index = digits.empty() ? INT64_MAX : LenientInteger(digits);
        if (index > INT32_MAX)
            CONTENT_THROW("Bad block index for parameter " + fullName + ": " + digits);

        const std::string replacement = std::to_string(index + offset);
        const size_t replaced = kMarker.size() + block.size();
        result.replace(p, replaced, replacement);
        if (q == std::string::npos)
            break;
        // q was found before the replacement changed the length, so it is shifted by the
        // difference. In "IDX_Osc_IDX_Env" q is 8; putting "2" for the 7 characters "IDX_Osc"
        // moves the next marker to 8 + 1 - 7 = 2.
        p = q + replacement.size() - replaced;
    }
    return result;
}

} // namespace Norvane::WrapperLib
