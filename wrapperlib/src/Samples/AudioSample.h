#pragma once
// The record by which a sample slot remembers its audio file: a path relative to
// entry pathIndex of file indexer indexerId, or (pathIndex -1) an absolute path.
// Stored as a portable binary archive in the value of a sample parameter.
#include "FixedString256.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

struct AudioSample {
    FixedString256 mPath{};
    int32_t mIndexerId = -1;
    int32_t mPathIndex = -1;

    AudioSample() { mPath.Assign(""); }
    std::string GetPath() const;
    void SetPath(const std::string& text) { mPath.Assign(text); }
    void SetPath(const boost::filesystem::path& path) { mPath.Assign(path.string()); }
    bool operator==(const AudioSample& other) const;
};

std::string SerializeAudioSample(const AudioSample& sample);
// Undecodable data gives the default record (no sample) and a log line.
AudioSample DeserializeAudioSample(const std::string& bytes);
AudioSample DeserializeAudioSampleBytes(const void* data, size_t size);

} // namespace Norvane::WrapperLib
