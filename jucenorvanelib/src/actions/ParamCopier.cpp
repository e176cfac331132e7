#include "actions/ParamCopier.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::ParamCopier::Create";

// Leading decimal digits, 0 without any.
int32_t IntegerAttribute(const XmlNode* node, const char* name)
{
    return std::atoi(XmlTools::AttributeValue(node->first_attribute(name)).c_str());
}

// The bindings of the copier, checked before anything is bound.
std::vector<uint32_t> BindingIdsOf(const std::vector<int32_t>& params, int32_t selectors)
{
    if (selectors < 0 || params.size() != static_cast<size_t>(selectors) + 3)
        throw CException("[ParamCopier] invalid number of parameters :" + std::to_string(params.size()), kCreate,
                         __LINE__);
    const auto s = static_cast<size_t>(selectors);
    const int64_t first = params[s];
    const int64_t perGroup = static_cast<int64_t>(params[s + 1]) - first + 1;
    if (perGroup < 1)
        throw CException("[ParamCopier] the last parameter of the first group comes before its first one", kCreate,
                         __LINE__);
    const int64_t entries = perGroup * selectors;
    if (entries > ParamCopier::kMaxClipboardEntries)
        throw CException("[ParamCopier] clipboard too big: " + std::to_string(entries) + " parameters (at most " +
                             std::to_string(ParamCopier::kMaxClipboardEntries) + ")",
                         kCreate, __LINE__);
    std::vector<uint32_t> ids;
    ids.reserve(static_cast<size_t>(entries) + s + 1);
    for (size_t g = 0; g < s; ++g)
        ids.push_back(static_cast<uint32_t>(params[g]));
    for (int64_t i = 0; i < entries; ++i)
        ids.push_back(static_cast<uint32_t>(first + i));
    ids.push_back(static_cast<uint32_t>(params[s + 2]));
    return ids;
}

} // namespace

ParamCopier* ParamCopier::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, name, context);
    Options options;
    options.mIsData = IntegerAttribute(node, "is_data") == 1;
    options.mReset = IntegerAttribute(node, "reset") == 1;
    options.mPasteInSelected = IntegerAttribute(node, "paste-in-selected") == 1;
    options.mNotEmpty = IntegerAttribute(node, "not-empty") == 1;
    return new ParamCopier(name, context.mParameterControllerGenerator, attributes.mParamIds,
                           IntegerAttribute(node, "selectors_count"), options);
}

ParamCopier::ParamCopier(const std::string& name, IParameterControllerGenerator* builder,
                         const std::vector<int32_t>& params, int32_t selectorsCount, const Options& options)
    : IViewControlled(builder, BindingIdsOf(params, selectorsCount), nullptr), ISmartComponentListener(name),
      mOptions(options), mSelectorsCount(selectorsCount)
{
    const auto s = static_cast<size_t>(selectorsCount);
    mParamsPerSelector = params[s + 1] - params[s] + 1;
    for (const ParamBinding& binding : GetBindings())
        mBindingIds.push_back(static_cast<int32_t>(binding.mParamId));
    const auto entries = static_cast<size_t>(mSelectorsCount) * static_cast<size_t>(mParamsPerSelector);
    if (mOptions.mIsData) {
        mDataClipboard.resize(entries);
        for (DataEntry& entry : mDataClipboard)
            entry.mBytes = std::make_unique<uint8_t[]>(kDataBufferSize);
    } else {
        mValueClipboard.assign(entries, 0.0f);
    }

    RegisterSignal<void(int)>("CopySignal", &mCopySignal);
    RegisterSignal<void(int)>("PasteSignal", &mPasteSignal);
    RegisterSignal<void()>("CopySignalVoid", &mCopySignalVoid);
    RegisterSignal<void()>("PasteSignalVoid", &mPasteSignalVoid);
    RegisterSlot<void()>("Copy", [this] { Copy(); });
    RegisterSlot<void()>("Paste", [this] { Paste(); });
}

ParamCopier::~ParamCopier()
{
    EndLife();
}

IParameterController& ParamCopier::Binding(size_t index)
{
    ParamBinding& binding = GetBindings().at(index);
    if (!binding.mController)
        return GetParameterController(static_cast<int32_t>(binding.mParamId));
    return *binding.mController;
}

bool ParamCopier::Copy()
{
    mClipboardCount = 0;
    for (int32_t g = 0; g < mSelectorsCount; ++g) {
        if (Binding(static_cast<size_t>(g)).GetValue() != 1.0f)
            continue;
        for (int32_t j = 0; j < mParamsPerSelector; ++j) {
            IParameterController& param = GroupParam(g, j);
            const auto entry = static_cast<size_t>(mClipboardCount);
            if (mOptions.mIsData) {
                if (!param.IsData())
                    return false;
                const DataBlock data = param.GetDataValue();
                if (data.mSize > kMaxDataSize) {
                    NV_LOG_LOC("parameters", kLogError,
                               "[Param Copier] : param data is bigger than max allowed : ", data.mSize);
                    return false;
                }
                const int32_t size = data.mData ? std::max(data.mSize, 0) : 0;
                if (size > 0)
                    std::memcpy(mDataClipboard[entry].mBytes.get(), data.mData, static_cast<size_t>(size));
                mDataClipboard[entry].mSize = size;
            } else {
                if (param.IsData())
                    return false;
                mValueClipboard[entry] =
                    mOptions.mReset ? static_cast<float>(param.GetDefaultValue()) : param.GetValue();
            }
            ++mClipboardCount;
            mCopySignal(g);
        }
    }
    mCopySignalVoid();
    return true;
}

void ParamCopier::Paste()
{
    if (mParamsPerSelector < 1 || mClipboardCount < mParamsPerSelector)
        return;
    const int32_t copied = mClipboardCount / mParamsPerSelector;
    const int32_t position = Binding(GetBindings().size() - 1).GetItemIndex();
    const int32_t start = mOptions.mNotEmpty ? position : position - 1;
    const LifeWatch self = GetLifeWatch();
    for (int32_t i = 0; i < mSelectorsCount; ++i) {
        int32_t block = 0;
        if (mOptions.mPasteInSelected) {
            if (Binding(static_cast<size_t>(i)).GetValue() == 0.0f)
                continue;
        } else {
            if (i < start)
                continue;
            if (i >= start + copied)
                break;
            block = i - start;
        }
        for (int32_t j = 0; j < mParamsPerSelector; ++j) {
            const auto entry = static_cast<size_t>(block * mParamsPerSelector + j);
            IParameterController& param = GroupParam(i, j);
            if (mOptions.mIsData)
                param.SetData({mDataClipboard[entry].mBytes.get(), mDataClipboard[entry].mSize}, true);
            else
                param.SetValue(mValueClipboard[entry], true);
            // A write's listeners may end the interface.
            if (!self.IsAlive())
                return;
        }
        mPasteSignal(i);
        if (!self.IsAlive())
            return;
    }
    mPasteSignalVoid();
}

} // namespace Norvane::JuceNorvaneLib
