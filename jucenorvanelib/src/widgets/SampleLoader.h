#pragma once
// Binds one sample parameter of an instrument to a sample file
// ("sampleloader"). A path reaches it through the slot "FileSelected" (a
// chooser the skin connects) or through the sample chooser it opens when
// clicked; the samples manager stores it in the parameter. It announces the
// file's name ("SampleNameLoaded" with the extension, "SampleNameLoadedNoExt"
// without, then "SampleLoaded") and shows the outcome as its text and
// background: "Loaded" on green, "Error" on red with a log record. It reads
// "Load" while the pointer is over it. A sample stored with a preset shows
// its state once the interface is built, and every later change of the
// parameter that the manager reports shows too.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "actions/SamplesManager.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class SampleLoader : public DeclarativeUI::SmartComponent, public WrapperLib::SamplesManager::IListener {
  public:
    static constexpr uint32_t kLoadedColour = 0xFF11C468;
    static constexpr uint32_t kErrorColour = 0xFFC41111;

    // Throws CException without a samples manager.
    SampleLoader(const std::string& name, int32_t paramId, WrapperLib::SamplesManager* manager);
    ~SampleLoader() override;

    static SampleLoader* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void OnSampleChanged(uint32_t sampleParamId, uint32_t status, const std::string& path) override;

    // Stores the file in the parameter, announces its name and shows the outcome.
    virtual void LoadFile(const std::string& path);
    virtual void ShowStatus(uint32_t status, const std::string& path);

    // The chooser of the manager's sample types, starting at the current sample.
    void ChooseFile();

    int32_t GetParamId() const { return mParamId; }
    const std::string& GetStatusText() const { return mStatusText; }

  protected:
    WrapperLib::SamplesManager* mSamplesManager;
    int32_t mParamId;
    std::string mStatusText;

  private:
    DeclarativeUI::Signal<void(const std::string&)> mSampleNameLoaded;
    DeclarativeUI::Signal<void(const std::string&)> mSampleNameLoadedNoExt;
    DeclarativeUI::Signal<void()> mSampleLoaded;
};

} // namespace Norvane::JuceNorvaneLib
