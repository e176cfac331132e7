/*
 * Turns a chosen path into a stored sample parameter and a visible outcome. A path arrives through
 * the slot or the chooser, LoadFile hands it to the samples manager, and ShowStatus turns the
 * resulting status into text and background. ShowStatus also serves a sample already stored when
 * the interface is built and the changes the manager reports for this parameter. A signal handler
 * may delete the widget, so code that goes on after a signal asks a LifeWatch first.
 */
#include "widgets/SampleLoader.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "dialogs/Presenter.h"
#include "dialogs/SampleMissingPopup.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"

#include <boost/filesystem/path.hpp>

#include <optional>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;
using WrapperLib::SamplesManager;

namespace {
constexpr const char* kLoadText = "Load";
}

SampleLoader::SampleLoader(const std::string& name, int32_t paramId, SamplesManager* manager)
    : SmartComponent(name), mSamplesManager(manager), mParamId(paramId)
{
    // Checked before the registration below uses the pointer; the destructor relies on it too.
    if (!mSamplesManager)
        NV_THROW("[SAMPLE LOADER] Unable to find samples manager");
    mSamplesManager->mListeners.insert(this);
    RegisterSignal<void(const std::string&)>("SampleNameLoaded", &mSampleNameLoaded);
    RegisterSignal<void(const std::string&)>("SampleNameLoadedNoExt", &mSampleNameLoadedNoExt);
    RegisterSignal<void()>("SampleLoaded", &mSampleLoaded);
    RegisterSlot<void(const std::string&)>("FileSelected", [this](const std::string& path) { LoadFile(path); });
}

SampleLoader::~SampleLoader()
{
    EndLife();
    // The manager's set holds a plain pointer to this listener, so it has to leave the set before
    // the object is gone.
    mSamplesManager->mListeners.erase(this);
}

SampleLoader* SampleLoader::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes params(node, name, context);
    return new SampleLoader(name, params.mParamId, context.mSamplesManager);
}

void SampleLoader::LoadFile(const std::string& path)
{
    const uint32_t id = static_cast<uint32_t>(mParamId);
    uint32_t status = mSamplesManager->LoadSampleFile(path, id, true);
    // A stored reference is not yet a usable sample: a missing file or a type
    // the instrument does not read shows as the failure it is.
    if (status == WrapperLib::kSampleSuccess) {
        std::string resolved;
        status = mSamplesManager->ResolveSample(mSamplesManager->GetSample(id), resolved);
    }
    // Only the last part of the path is announced: "kits/snare.wav" gives "snare.wav". The three
    // signals go out for a failed load too; the status reaches ShowStatus alone.
    const std::string fileName = boost::filesystem::path(path).filename().string();
    const LifeWatch self = GetLifeWatch();
    mSampleNameLoaded(fileName);
    if (self.IsAlive())
        mSampleNameLoadedNoExt(RemoveExtension(fileName));
    if (self.IsAlive())
        mSampleLoaded();
    if (self.IsAlive())
        ShowStatus(status, path);
}

void SampleLoader::ShowStatus(uint32_t status, const std::string& path)
{
    // An empty parameter is a normal state, not a failure: it takes the loaded background without
    // a text, and nothing is logged.
    if (status == WrapperLib::kSampleSuccess || status == WrapperLib::kSampleEmpty) {
        mStatusText = status == WrapperLib::kSampleSuccess ? "Loaded" : "";
        mBgColour = juce::Colour(kLoadedColour);
    } else {
        mStatusText = "Error";
        mBgColour = juce::Colour(kErrorColour);
        NV_LOG("internal", kLogError,
               "[SAMPLE LOADER] Error loading sample: ", WrapperLib::GetSampleStatusText(status));
    }
    // Under the pointer it keeps offering to load; the outcome shows on leaving.
    SetText(isMouseOver(false) ? std::string(kLoadText) : mStatusText);
    repaint();
}

void SampleLoader::UpdateAfterChildrenLoading()
{
    const WrapperLib::AudioSample sample = mSamplesManager->GetSample(static_cast<uint32_t>(mParamId));
    // With no stored path the widget keeps the look it was built with.
    if (sample.GetPath().empty())
        return;
    std::string resolved;
    ShowStatus(mSamplesManager->ResolveSample(sample, resolved), sample.GetPath());
}

void SampleLoader::OnSampleChanged(uint32_t sampleParamId, uint32_t status, const std::string& path)
{
    if (sampleParamId == static_cast<uint32_t>(mParamId))
        ShowStatus(status, path);
}

void SampleLoader::ChooseFile()
{
    FileChooserRequest request;
    request.mMode = FileChooserRequest::Mode::kOpen;
    request.mTitle = "Load Sample";
    const uint32_t id = static_cast<uint32_t>(mParamId);
    std::string current;
    // A current sample that does not resolve leaves the start of the chooser at its default.
    if (mSamplesManager->ResolveSample(mSamplesManager->GetSample(id), current) == WrapperLib::kSampleSuccess)
        request.mStart = current;
    request.mFilter = SampleMissingPopup::ChooserFilter(mSamplesManager->GetExtensions());
    request.mParent = this;
    GetPresenter().ChooseFile(request, GetLifeToken().Guard([this](std::optional<std::string> chosen) {
        // An empty result means that no file was chosen; the parameter then stays as it is.
        if (chosen)
            LoadFile(*chosen);
    }));
}

void SampleLoader::mouseEnter(const juce::MouseEvent& event)
{
    SetText(kLoadText);
    SmartComponent::mouseEnter(event);
}

void SampleLoader::mouseExit(const juce::MouseEvent& event)
{
    // Brings back the outcome that ShowStatus kept while the pointer hid it.
    SetText(mStatusText);
    SmartComponent::mouseExit(event);
}

void SampleLoader::mouseUp(const juce::MouseEvent& event)
{
    const LifeWatch self = GetLifeWatch();
    // Worked out before the base class runs handlers that may delete the widget. JUCE still
    // reports the released button in a mouseUp, and a release outside the bounds cancels the
    // click.
    const bool click = isEnabled() && event.mods.isLeftButtonDown() && getLocalBounds().contains(event.getPosition());
    SmartComponent::mouseUp(event);
    if (click && self.IsAlive())
        ChooseFile();
}

} // namespace Norvane::JuceNorvaneLib
