#pragma once
// One editor for several identical blocks of parameters
// ("param_block_selector"): the skin binds a set of components and actions to
// the parameters of the first block, and a discrete selector parameter picks
// the block they edit. Each "block-start-param" pattern holds the macro
// BLOCK_IDX once; with 1 and 2 in its place it names the first parameter of
// the first and of the second block, which gives one block range (first id,
// block size). Block k of a range starts at first id + k x size.
//
// When the selector's item index changes, every binding of every target moves
// by (new block - current block) x the size of its range, each target shows
// its new values, and then "BlockUpdated" fires once. "max-block" ignores
// selector values at or beyond it.
//
// Targets are not owned; a target destroyed meanwhile is skipped. Message
// thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ParamBlockSelector : public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::Signals {
  public:
    struct BlockRange {
        int32_t mFirst = 0;
        int32_t mSize = 0;
    };

    // Throws CException on a skin error. The caller owns the result.
    static ParamBlockSelector* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                      DeclarativeUI::UIBuilderContext& context);

    // Throws CException when a block range times the selector's item count
    // leaves the 32-bit range.
    ParamBlockSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* builder,
                       int32_t selectorParamId, std::vector<BlockRange> ranges);
    ~ParamBlockSelector() override;

    // Every binding of the view must lie in exactly one range; throws
    // CException otherwise (the message names the expected ranges).
    void AddTarget(const std::string& targetName, DeclarativeUI::IViewControlled* view);
    // The bound descendants of the component, depth first in child order; an
    // excluded child is skipped with its whole subtree.
    void AddChildTargets(DeclarativeUI::SmartComponent* component, const std::set<std::string>& excludes);
    // "between <name> (id <first>) and <name> (id <first + size>).\n"
    std::string DescribeBlockRange(const BlockRange& range);

    void UpdateViewFromModel(int32_t paramId) override;
    void SetBlock(int32_t block);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    // 0 or below: no maximum; otherwise blocks from max on are ignored.
    void SetMaxBlock(int32_t max) { mMaxBlockIdx = max > 0 ? max - 1 : -1; }
    int32_t GetCurrentBlock() const { return mCurrentBlock; }
    int32_t GetMaxBlockIdx() const { return mMaxBlockIdx; }
    const std::vector<BlockRange>& GetBlockRanges() const { return mBlockRanges; }
    size_t GetTargetCount() const { return mTargets.size(); }

  private:
    struct Target {
        WatchedPointer<DeclarativeUI::IViewControlled> mView;
        // The range index of each binding, in binding order.
        std::vector<size_t> mRangeOfBinding;
    };

    // The name a temporary controller of the builder gives the id.
    std::string ParamNameOf(int32_t paramId);

    DeclarativeUI::Signal<void()> mBlockUpdated;
    std::vector<BlockRange> mBlockRanges;
    int32_t mCurrentBlock = 0;
    int32_t mMaxBlockIdx = -1;
    std::vector<Target> mTargets;
};

} // namespace Norvane::JuceNorvaneLib
