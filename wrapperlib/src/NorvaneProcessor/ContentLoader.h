#pragma once
// Reads one content file (the product's own, or an instrument's) once per process
// into the process-wide processor list and the file's parameter table.
#include "MultiThreadLoader.h"
#include "Params/InstrumentParamDesc.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

using XmlNode = rapidxml::xml_node<char>;

// Upper bounds on what a content file may ask for. A list of one slot holds at
// most 60000 parameters (the global id scheme); data blocks and stored indexes
// are kept to sizes a parameter value can sensibly carry.
constexpr uint64_t kMaxParamsPerList = 60000;
constexpr int64_t kMaxDataSize = 1 << 20;
constexpr int64_t kMaxFirstBlock = 60000;
constexpr int64_t kMaxRangeItems = 65536;
constexpr uint64_t kMaxContentFileSize = 64ull << 20;

struct ItemList {
    const XmlNode* mNode = nullptr;
    std::vector<std::string> mTexts;
    std::vector<int32_t> mValues;
};
using ItemLists = std::map<std::string, ItemList>;

// State shared while one vst or internal section is read.
struct ParamReadContext {
    InstrumentParamDesc* mTable = nullptr;
    std::set<std::string> mParamNames;
    std::map<const XmlNode*, uint64_t> mNodeCounts;
    bool mVstMode = true;
    bool mMainFile = false;
    bool mAllAutomatableSoFar = true;

    void AddParameter(const ParamDescriptor& descriptor);
    void AddReservedParameter(const ParamDescriptor& descriptor, bool isMidiCCHelper);

  private:
    void Add(const ParamDescriptor& descriptor, bool reserved, bool isMidiCCHelper);
};

class ContentLoader : public MultiThreadLoader {
  public:
    ContentLoader(uint32_t instrumentId, const std::vector<std::string>& controllerNames);
    ~ContentLoader() override = default;

    InstrumentParamDesc& GetInstrumentParamDesc();

    // Pieces of the reader, public so that they can be checked one by one.
    static void ReadVersion(const XmlNode* node, int32_t& major, int32_t& minor, int32_t& bugfix);
    static uint64_t CountParams(const XmlNode* node, std::map<const XmlNode*, uint64_t>& counts);
    static std::string ResolveBlockIndex(const std::string& text, const std::string& fullName, int32_t offset);
    static int64_t GetParamId(const XmlNode* node, int32_t previousId, int32_t baseId);
    static int32_t CheckParamId(const XmlNode* node, const std::string& label, int32_t previousId, int32_t baseId);
    static void ReadDiscreteParamAttributes(const XmlNode* node, const ItemLists& itemLists,
                                            ParamDescriptor& descriptor);
    static void ReadItemListReference(const ItemLists& itemLists, ParamDescriptor& descriptor,
                                      const XmlNode* reference);
    static ParamDescriptor ReadParamAttributes(const XmlNode* node, const ItemLists& itemLists, bool vstSection,
                                               const std::string& hostName, const std::string& namePrefix,
                                               const std::string& displayPrefix, const std::string& enginePrefix,
                                               bool underscore, bool noEnginePrefix);

  protected:
    int32_t ReadContent(const std::string& hostName) override;

  private:
    void ReadFile();
    void ReadProcessor(const XmlNode* node, bool singleProcessor);
    void ReadItemLists(const XmlNode* root);
    void ReadParameters();
    void ReadParams(const XmlNode* section, ParamReadContext& context);
    void ReadAndInsertParamsTags(const XmlNode* node, ParamReadContext& context, int32_t previousId,
                                 const std::string& namePrefix, const std::string& displayPrefix,
                                 const std::string& enginePrefix, bool underscore, bool noEnginePrefix);

    void LinkMidiControllerParameters();
    bool AddReservedVstParameters(ParamReadContext& context, bool mainFile);
    bool AddReservedInternalParameters(ParamReadContext& context);
    bool CheckInternalNorvaneMandatoryParameterDescriptors();
    bool CheckInternalParameterName(const std::string& expected, int32_t id);

    uint32_t mInstrumentId;
    std::vector<std::string> mControllerNames;
    ItemLists mItemLists;
    const XmlNode* mRoot = nullptr;
    std::string mHostName;
};

} // namespace Norvane::WrapperLib
