#pragma once
// A skin action that links one source parameter to others.
//
// Block mode (the element has data_block children): the source is a data
// parameter holding a packed record; each block names a slice of its bytes
// (offsets in 32-bit words, sizes in bytes) and the parameter the slice feeds.
// A 4-byte slice is a float, the normalised value of its parameter; other
// sizes are raw bytes. When the source changes every slice is written into its
// parameter; with build_data_when_children_changed the source is rebuilt from
// the block parameters when one of them changes.
//
// Single mode (no children): the source's value goes to the forward_to
// parameter, optionally only while that one holds if_dest_equals; a discrete
// destination takes the source's item index plus dest_offset.
//
// Message thread only. The dispatcher is called back for its own writes
// (they notify) and ignores those calls while it dispatches.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class DataDispatcher : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::IViewControlled {
  public:
    // One slice of the source; mParamId -1 is a gap of mSize bytes.
    struct Block {
        int32_t mParamId = -1;
        int32_t mSize = 4;
        bool operator==(const Block& other) const = default;
    };

    // Reads a "data_dispatcher" element; the caller owns the result. Throws
    // CException on a malformed element.
    static DataDispatcher* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilderContext& context);
    // The data_block children, or without children the element's own forward_to.
    static void GetDispatchDataBlocks(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilderContext& context,
                                      std::vector<Block>& blocks);

    DataDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   int32_t sourceParamId, std::vector<Block> blocks, bool hasBlocks, float ifDestEquals,
                   float destOffset);
    ~DataDispatcher() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(int32_t paramId) override;
    // Rebuilds the source's bytes from the block parameters (without notification).
    void UpdateViewWhenChildrenChange(int32_t paramId);

    void SetBuildDataWhenChildrenChanged(bool build) { mBuildDataWhenChildrenChanged = build; }
    int32_t GetSourceParamId() const { return mSourceParamId; }
    const std::vector<Block>& GetBlocks() const { return mBlocks; }
    bool HasBlocks() const { return mHasBlocks; }
    float GetIfDestEquals() const { return mIfDestEquals; }
    float GetDestOffset() const { return mDestOffset; }
    bool BuildsDataWhenChildrenChange() const { return mBuildDataWhenChildrenChanged; }

  private:
    static std::vector<uint32_t> BindingIds(int32_t sourceParamId, const std::vector<Block>& blocks);
    void DispatchBlocks();
    void DispatchSingle();

    int32_t mSourceParamId;
    bool mHasBlocks;
    std::vector<Block> mBlocks;
    float mIfDestEquals;
    float mDestOffset;
    bool mBuildDataWhenChildrenChanged = false;
    bool mDispatching = false;
};

} // namespace Norvane::JuceNorvaneLib
