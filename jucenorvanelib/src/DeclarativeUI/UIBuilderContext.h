#pragma once
// The build context of one UI builder: what every component and action creator
// reads while a skin is built (constants, styles, sizes, the slot, the action
// table, the parameter lookup, the shared managers).
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {
class SamplesManager;
}

namespace Norvane::JuceNorvaneLib {

class ParamTooltipManager;

namespace DeclarativeUI {

class IParameterControllerGenerator;
class ISmartComponentListener;
class SmartComponent;
class ViewComp;

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
using XmlDocument = rapidxml::xml_document<char>;

// Text constants and numeric constants, sorted by name in byte order.
using TextConstants = std::map<std::string, std::string>;
using NumericConstants = std::map<std::string, double>;
// Predefined styles by title; the elements belong to the skin documents.
using PredefinedStyles = std::map<std::string, XmlNode*>;
// (component name, parameter name, internal flag in and out) -> global parameter id.
using ParamIdLookup = std::function<uint32_t(const std::string&, const std::string&, bool&)>;

// One named size of a skin.
struct Resolution {
    std::string mName;
    std::string mPath;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

struct UIBuilderContext {
    explicit UIBuilderContext(int32_t slotIndex = 0) : mSlotIndex(slotIndex) {}

    NumericConstants mNumericConstants;
    std::vector<Resolution> mResolutions;
    // Name last given to SetResolution.
    std::string mCurrentResolution;
    // The current resolution's percentage divided by the last resolution's.
    float mScale = 1.0f;
    // 0: the plug-in's own interface; 1 and 2: the instrument slots.
    int32_t mSlotIndex;
    std::string mResourcesFolder;
    TextConstants mConstants;
    // Image skin named by __SKIN__; current size text named by __SIZE__.
    std::string mCurrentSkin;
    std::string mCurrentSize;
    int32_t mSizeParamId = -1;
    bool mShowDebugToolbar = false;
    ViewComp* mViewComponent = nullptr;
    SmartComponent* mMessageManagerComponent = nullptr;
    ParamTooltipManager* mParamTooltipManager = nullptr;
    // The sample parameters of the screen's slot; null when it has none.
    WrapperLib::SamplesManager* mSamplesManager = nullptr;
    PredefinedStyles mPredefinedStyles;
    // Actions by name, owned by the builder.
    std::map<std::string, ISmartComponentListener*> mActions;
    IParameterControllerGenerator* mParameterControllerGenerator = nullptr;
    // Debug flag bit 2: element names met while building go to mUsedElements.
    bool mRecordUsedElements = false;
    std::set<std::string> mUsedElements;
    ParamIdLookup mGetParamId;
    // Debug flag bit 1: a parameter name without id is an error.
    bool mThrowOnUnknownParam = false;
    // An instrument screen inside the product's window.
    bool mIsHosted = false;
    // The host takes notifications through the vendor extension.
    bool mNotifyingHost = false;
    // Checks of negative component positions.
    bool mCheckBounds = true;
};

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
