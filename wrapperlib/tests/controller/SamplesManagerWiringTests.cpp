#include "ControllerTestSupport.h"

#include "Product/ProductTable.h"
#include "VST3/ControllerSamplesManager.h"
#include "actions/SamplesManager.h"

#include <gtest/gtest.h>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;

namespace {

std::string TextOf(BaseController& c, uint32_t id)
{
    const void* data = nullptr;
    int32_t size = 0;
    c.GetInternalValue(id, size, data);
    if (!data || size <= 0)
        return {};
    const char* bytes = static_cast<const char*>(data);
    return std::string(bytes, std::find(bytes, bytes + size, '\0'));
}

class SampleEvents : public SamplesManager::IListener {
  public:
    void OnSampleChanged(uint32_t id, uint32_t status, const std::string& path) override
    {
        mEvents.push_back({id, status, path});
    }
    struct Event {
        uint32_t mId;
        uint32_t mStatus;
        std::string mPath;
    };
    std::vector<Event> mEvents;
};

} // namespace

TEST_F(ControllerFixture, SamplesManagerElementGivesTheSlotItsManager)
{
    WriteSamplerProduct();
    mController->mRealSamplesManager = true;

    // No slot holds the product yet: the description comes from its actions file.
    SamplesInfo fromFile;
    ASSERT_TRUE(mController->GetProductSamplesInfo(kSampler, fromFile));
    EXPECT_TRUE(fromFile.mSampleParams.empty());
    EXPECT_FALSE(fromFile.mText.empty());
    EXPECT_FALSE(mController->GetSlot(1).mSamplesManager);

    mController->SetSlotProduct(1, kSampler);
    const auto* adapter = dynamic_cast<ControllerSamplesManager*>(mController->GetSlot(1).mSamplesManager.get());
    ASSERT_NE(adapter, nullptr);
    SamplesManager* manager = adapter->GetManager();
    ASSERT_NE(manager, nullptr);
    const uint32_t sample = FindInternal(*mController, 1, "Sample");
    const uint32_t path = FindInternal(*mController, 1, "SamplePath");
    const uint32_t index = FindInternal(*mController, 1, "Index");
    ASSERT_NE(sample, ~0u);
    ASSERT_NE(path, ~0u);
    EXPECT_EQ(manager->GetSampleParamIds(), std::vector<uint32_t>{sample});
    EXPECT_EQ(manager->GetExtensions(), std::vector<std::string>{".aif"});
    EXPECT_EQ(manager->GetSamplesFolder(), fromFile.mText);

    SamplesInfo info;
    ASSERT_TRUE(mController->GetProductSamplesInfo(kSampler, info));
    EXPECT_EQ(info.mSampleParams, std::vector<int32_t>{static_cast<int32_t>(sample)});
    EXPECT_EQ(info.mPathParams, std::vector<int32_t>{static_cast<int32_t>(path)});
    EXPECT_EQ(info.mIndexParams, std::vector<int32_t>{static_cast<int32_t>(index)});

    // A record written into the sample parameter by someone else reaches the
    // manager, which publishes the absolute path for the engine.
    const std::string file = WriteText(manager->GetSamplesFolder() + "/kick.aif", "RIFF");
    AudioSample record;
    ASSERT_TRUE(manager->IdentifySample(file, record));
    const std::string bytes = SerializeAudioSample(record);
    SampleEvents events;
    manager->mListeners.insert(&events);
    ASSERT_TRUE(mController->SetInternalValue(sample, static_cast<uint32_t>(bytes.size()), bytes.data(), 2));
    ASSERT_EQ(events.mEvents.size(), 1u);
    EXPECT_EQ(events.mEvents[0].mId, sample);
    EXPECT_EQ(events.mEvents[0].mStatus, kSampleSuccess);
    EXPECT_EQ(boost::filesystem::canonical(TextOf(*mController, path)), boost::filesystem::canonical(file));

    // A missing file is reported and the engine gets no path.
    record.SetPath(std::string("gone.aif"));
    const std::string missing = SerializeAudioSample(record);
    ASSERT_TRUE(mController->SetInternalValue(sample, static_cast<uint32_t>(missing.size()), missing.data(), 2));
    ASSERT_EQ(events.mEvents.size(), 2u);
    EXPECT_EQ(events.mEvents[1].mStatus, kSampleFileMissing);
    EXPECT_EQ(TextOf(*mController, path), "");

    // A preset of the old form: no record, an engine path relative to the
    // product's resources. The engine keeps that path and the sample shows found.
    const std::string shipped = WriteText(ResourcesFolder() + "Samples/Factory/pad.aif", "FORM");
    const std::string empty = SerializeAudioSample(AudioSample());
    ASSERT_TRUE(mController->SetInternalValue(sample, static_cast<uint32_t>(empty.size()), empty.data(), 2));
    const std::string old = "Samples/Factory/pad.aif";
    ASSERT_TRUE(mController->SetInternalValue(path, static_cast<uint32_t>(old.size() + 1), old.c_str(), 2));
    EXPECT_EQ(TextOf(*mController, path), old);
    EXPECT_EQ(manager->GetSample(sample).GetPath(), "");
    ASSERT_FALSE(events.mEvents.empty());
    EXPECT_EQ(events.mEvents.back().mStatus, kSampleSuccess);
    EXPECT_EQ(boost::filesystem::canonical(events.mEvents.back().mPath), boost::filesystem::canonical(shipped));
    // The connection's resend leaves it to the engine as well.
    manager->SetSampleFromData(sample, empty.data(), static_cast<int32_t>(empty.size()), true);
    EXPECT_EQ(TextOf(*mController, path), old);
    manager->mListeners.erase(&events);

    // Another product in the slot: the manager goes, and no listener is left behind.
    mController->mRealSamplesManager = false;
    mController->SetSlotProduct(1, 2);
    EXPECT_EQ(dynamic_cast<ControllerSamplesManager*>(mController->GetSlot(1).mSamplesManager.get()), nullptr);
}
