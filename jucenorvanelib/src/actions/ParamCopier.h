#pragma once
// Copy and paste between repeated groups of parameters ("param_copier"): S
// groups of N parameters whose ids follow each other, a selection parameter
// per group and a position parameter. "Copy" takes the values of every group
// whose selection parameter is exactly 1 into a clipboard private to the
// copier (the default values with "reset"); "Paste" writes them into the
// groups that the position parameter designates, or into every selected
// group with "paste-in-selected". Data parameters ("is_data") are copied as
// bytes, at most 1280 per parameter.
//
// Bindings: the S selection parameters, then parameter j of group g at S + g
// x N + j, then the position parameter. Signals "CopySignal" (int group, once
// per copied parameter), "PasteSignal" (int group), "CopySignalVoid" and
// "PasteSignalVoid"; slots "Copy" and "Paste".
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ParamCopier : public DeclarativeUI::IViewControlled,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots {
  public:
    static constexpr int32_t kDataBufferSize = 5120;
    static constexpr int32_t kMaxDataSize = 1280;
    // S x N: the copier keeps one clipboard entry per group parameter.
    static constexpr int64_t kMaxClipboardEntries = 4096;

    struct Options {
        bool mIsData = false;
        bool mReset = false;
        bool mPasteInSelected = false;
        bool mNotEmpty = false;
    };

    // Throws CException on a skin error. The caller owns the result.
    static ParamCopier* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                               DeclarativeUI::UIBuilderContext& context);

    // params: the S selection parameters, the first and the last parameter of
    // group 0, the position parameter. Throws CException for another count,
    // a group of no parameter or a clipboard over kMaxClipboardEntries.
    ParamCopier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* builder,
                const std::vector<int32_t>& params, int32_t selectorsCount, const Options& options);
    ~ParamCopier() override;

    // False when a parameter of the wrong kind or oversized data stopped it;
    // the entries copied before stay.
    bool Copy();
    void Paste();

    void UpdateViewFromModel(int32_t) override {}
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    int32_t GetSelectorsCount() const { return mSelectorsCount; }
    int32_t GetParamsPerSelector() const { return mParamsPerSelector; }
    int32_t GetClipboardCount() const { return mClipboardCount; }
    const std::vector<int32_t>& GetBindingIds() const { return mBindingIds; }

  private:
    struct DataEntry {
        std::unique_ptr<uint8_t[]> mBytes;
        int32_t mSize = 0;
    };

    IParameterController& Binding(size_t index);
    IParameterController& GroupParam(int32_t group, int32_t j)
    {
        return Binding(static_cast<size_t>(mSelectorsCount + group * mParamsPerSelector + j));
    }

    Options mOptions;
    int32_t mSelectorsCount = 0;
    int32_t mParamsPerSelector = 0;
    std::vector<int32_t> mBindingIds;
    std::vector<DataEntry> mDataClipboard;
    std::vector<float> mValueClipboard;
    int32_t mClipboardCount = 0;

    DeclarativeUI::Signal<void(int)> mCopySignal;
    DeclarativeUI::Signal<void(int)> mPasteSignal;
    DeclarativeUI::Signal<void()> mCopySignalVoid;
    DeclarativeUI::Signal<void()> mPasteSignalVoid;
};

} // namespace Norvane::JuceNorvaneLib
