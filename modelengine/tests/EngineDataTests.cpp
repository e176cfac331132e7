// The generated packs and blobs: sizes, contents read back, acceptance by the
// engine, and variations that sound different.
#include "EngineData.h"
#include "EngineFixture.h"
#include "ToneMeasure.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Norvane;
using namespace Norvane::Test;
using namespace Norvane::ModelEngine;

namespace {

std::vector<uint8_t> ReadFile(const std::string& name)
{
    std::ifstream in(std::filesystem::path(PV_ENGINE_DATA_DIR) / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const FlavourCase& CaseOf(uint32_t tag)
{
    return tag == kTineTag ? kTineCase : (tag == kReedTag ? kReedCase : kClavichordCase);
}

} // namespace

TEST(EngineData, EveryFileHasItsSizeAndReadsBackItsPairs)
{
    const std::vector<DataFile> files = AllDataFiles();
    ASSERT_EQ(files.size(), 10u + 9u + 12u);
    int clavichordBlobs = 0;
    for (const DataFile& file : files) {
        SCOPED_TRACE(file.mFileName);
        const std::vector<uint8_t> bytes = ReadFile(file.mFileName);
        ASSERT_EQ(bytes.size(), file.mSize);
        EXPECT_EQ(bytes, Encode(file)); // the tool's output is the tables, byte for byte
        FormatHeader header{};
        ASSERT_TRUE(ReadHeader(bytes.data(), bytes.size(), header));
        EXPECT_EQ(header.mTag, file.mTag);
        ASSERT_EQ(header.mCount, file.mPairs.size());
        for (uint32_t i = 0; i < header.mCount; ++i) {
            int32_t index = 0;
            float value = 0.0f;
            ReadPair(bytes.data(), i, index, value);
            EXPECT_EQ(index, file.mPairs[i].mIndex);
            EXPECT_EQ(value, file.mPairs[i].mValue);
        }
        for (size_t i = kHeaderSize + kPairSize * header.mCount; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], 0) << i;
        if (file.mTag == kClavichordTag && file.mMagic != kPackMagic) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
            ++clavichordBlobs;
        }
    }
    EXPECT_EQ(clavichordBlobs, 10);
}

TEST(EngineData, TheEngineAcceptsEveryPackAndBlob)
{
    for (const DataFile& file : AllDataFiles()) {
        SCOPED_TRACE(file.mFileName);
        const FlavourCase& flavour = CaseOf(file.mTag);
        const std::vector<uint8_t> bytes = ReadFile(file.mFileName);
        const EngineLibrary& engine = flavour.mLibrary();
        if (file.mMagic == kPackMagic) {
            VleMessageBlock block;
            block.mPointer0 = const_cast<uint8_t*>(bytes.data());
            block.mInt30 = int32_t(bytes.size());
            EXPECT_EQ(engine.Send(kVleLoadResource, nullptr, &block), 0);
            continue;
        }
        ScopedInstance instance(flavour);
        for (int32_t flag : {0, 1})
            EXPECT_EQ(LoadBlob(engine, instance.mHandle, bytes, flag), 0) << flag;
        for (const DataPair& pair : file.mPairs) {
            float value = 0.0f;
            Get(engine, instance.mHandle, pair.mIndex, value);
            EXPECT_EQ(value, pair.mValue) << pair.mIndex;
        }
    }
}

// The dark and the bright reed variation differ by more than 6 dB, summed over
// the third, fifth and seventh harmonics taken relative to the fundamental.
TEST(EngineData, TwoReedVariationsSoundDifferent)
{
    double shape[2][3] = {};
    const int32_t variations[2] = {1, 2};
    for (int v = 0; v < 2; ++v) {
        ScopedInstance instance(kReedCase);
        const EngineLibrary& engine = instance.mEngine;
        const std::vector<uint8_t> blob = ReadFile(Numbered("reed_variation", variations[v]));
        ASSERT_EQ(LoadBlob(engine, instance.mHandle, blob, 1), 0);
        Note(engine, instance.mHandle, true, 57, 0.8f);
        std::vector<float> left(24000), right(24000);
        for (size_t done = 0; done < left.size(); done += 32)
            Render(engine, instance.mHandle, left.data() + done, right.data() + done, 32);
        const double f = 220.0;
        const double fundamental = HannMagnitude(left.data() + 2400, 19200, 48000, f);
        ASSERT_GT(fundamental, 0.0);
        for (int h = 0; h < 3; ++h)
            shape[v][h] =
                20.0 * std::log10(HannMagnitude(left.data() + 2400, 19200, 48000, f * (3 + 2 * h)) / fundamental);
    }
    double distance = 0.0;
    for (int h = 0; h < 3; ++h)
        distance += std::fabs(shape[0][h] - shape[1][h]);
    EXPECT_GT(distance, 6.0);
}
