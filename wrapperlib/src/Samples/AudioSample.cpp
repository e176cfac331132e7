#include "Samples/AudioSample.h"

#include "CLog.h"
#include "Samples/PortableBinaryArchive.h"

#include <cstring>

namespace Norvane::WrapperLib {

std::string AudioSample::GetPath() const
{
    // The text ends at the stored length or at the first zero byte, whichever comes first.
    const size_t limit = mPath.mLength > 255 ? 255 : static_cast<size_t>(mPath.mLength);
    return std::string(mPath.mText, strnlen(mPath.mText, limit));
}

bool AudioSample::operator==(const AudioSample& other) const
{
    return std::memcmp(mPath.mText, other.mPath.mText, sizeof(mPath.mText)) == 0 &&
           mPath.mLength == other.mPath.mLength && mIndexerId == other.mIndexerId && mPathIndex == other.mPathIndex;
}

std::string SerializeAudioSample(const AudioSample& sample)
{
    PortableBinaryOArchive archive;
    archive.WriteClassPreamble();
    archive.WriteRaw(sample.mPath.mText, sizeof(sample.mPath.mText));
    archive.WriteUnsigned(sample.mPath.mLength);
    archive.WriteInteger(sample.mIndexerId);
    archive.WriteInteger(sample.mPathIndex);
    return archive.GetBytes();
}

AudioSample DeserializeAudioSampleBytes(const void* data, size_t size)
{
    try {
        PortableBinaryIArchive archive(data, size);
        archive.ReadClassPreamble();
        AudioSample sample;
        archive.ReadRaw(sample.mPath.mText, sizeof(sample.mPath.mText));
        const uint64_t length = archive.ReadSize(UINT64_MAX);
        // The text must fit the buffer with its terminator right after it.
        if (length > 255 || sample.mPath.mText[length] != '\0' ||
            strnlen(sample.mPath.mText, sizeof(sample.mPath.mText)) != length)
            throw ArchiveError("invalid path length");
        sample.mPath.mLength = length;
        sample.mIndexerId = archive.ReadInt32();
        sample.mPathIndex = archive.ReadInt32();
        if (sample.mIndexerId < -1 || sample.mPathIndex < -1)
            throw ArchiveError("invalid indexer reference");
        return sample;
    } catch (const ArchiveError& e) {
        NV_LOG("parameters", kLogError,
               "[AudioSample]: Unable to deserialize audio sample data, boost exception: ", e.what());
    } catch (const std::exception& e) {
        NV_LOG("parameters", kLogError,
               "[AudioSample]: Unable to deserialize audio sample data with error : ", e.what());
    } catch (...) {
        NV_LOG("parameters", kLogError, "[AudioSample]: Unable to deserialize audio sample data");
    }
    return AudioSample();
}

AudioSample DeserializeAudioSample(const std::string& bytes)
{
    return DeserializeAudioSampleBytes(bytes.data(), bytes.size());
}

} // namespace Norvane::WrapperLib
