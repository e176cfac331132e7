/*
 * Builds log records from fixed-size parts, filters them by cached thresholds and later turns them
 * into text. Post asks IsLogged first, fills a Record through the Add functions and pushes it;
 * Flush pops the records and calls Format. The threshold cache belongs to the posting side, while
 * mReportedDropped belongs to Flush.
 */
#include "NorvaneProcessor/AudioThreadLog.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace Norvane::WrapperLib {

// Stores only the pointer, so the text must stay valid until Flush has formatted the record. Parts
// beyond the eighth are cut without notice.
void AudioThreadLog::Record::Add(const char* text)
{
    if (mPartCount >= kMaxParts)
        return;
    mParts[mPartCount++].mText = text;
}

void AudioThreadLog::Record::Add(std::string_view name)
{
    // One copied name per record; a second one is cut from the record.
    if (mName[0] != '\0' || mPartCount >= kMaxParts)
        return;
    const size_t n = std::min(name.size(), kNameLength - 1);
    std::memcpy(mName, name.data(), n);
    mName[n] = '\0';
    Part& part = mParts[mPartCount++];
    part.mKind = Part::Kind::kName;
}

// Adding "a", 5, "b" fills two parts: "a" with 5, then "b". Joining is tried before the test for a
// full record, so a text in the last part still gets its value.
AudioThreadLog::Part* AudioThreadLog::Record::ValuePart()
{
    // A value joins the text before it, or takes a part of its own.
    if (mPartCount > 0 && mParts[mPartCount - 1].mKind == Part::Kind::kNone)
        return &mParts[mPartCount - 1];
    if (mPartCount >= kMaxParts)
        return nullptr;
    return &mParts[mPartCount++];
}

void AudioThreadLog::Record::AddSigned(int64_t value)
{
    if (Part* part = ValuePart()) {
        part->mKind = Part::Kind::kSigned;
        part->mSigned = value;
    }
}

void AudioThreadLog::Record::AddUnsigned(uint64_t value)
{
    if (Part* part = ValuePart()) {
        part->mKind = Part::Kind::kUnsigned;
        part->mUnsigned = value;
    }
}

void AudioThreadLog::Record::AddReal(double value)
{
    if (Part* part = ValuePart()) {
        part->mKind = Part::Kind::kReal;
        part->mReal = value;
    }
}

std::string AudioThreadLog::Record::Format() const
{
    std::ostringstream stream;
    if (mFile)
        stream << LogTools::SourceFileName(mFile) << ":" << mLine << " [ "
               << LogTools::QualifiedFunctionName(mFunction ? mFunction : "") << " ] ";
    for (uint32_t i = 0; i < mPartCount; ++i) {
        const Part& part = mParts[i];
        if (part.mText)
            stream << part.mText;
        switch (part.mKind) {
        case Part::Kind::kSigned:
            stream << part.mSigned;
            break;
        case Part::Kind::kUnsigned:
            stream << part.mUnsigned;
            break;
        case Part::Kind::kReal:
            stream << part.mReal;
            break;
        case Part::Kind::kName:
            stream << mName;
            break;
        case Part::Kind::kNone:
            break;
        }
    }
    return stream.str();
}

bool AudioThreadLog::IsLogged(const char* category, int level) noexcept
{
    // Direct-mapped by the call site's text address and the level.
    const auto key = reinterpret_cast<uintptr_t>(category) >> 2;
    // Entries that share a slot overwrite each other, which costs only a new lookup. Unused slots
    // carry epoch 0 while mEpoch starts at 1, so they cannot match.
    Threshold& entry = mThresholds[(key ^ (key >> 7) ^ static_cast<uintptr_t>(level) * 11) % kThresholdCache];
    if (entry.mCategory != category || entry.mLevel != level || entry.mEpoch != mEpoch)
        entry = {category, level, CLog::GetInstance().IsLogged(category, level), mEpoch};
    return entry.mLogged;
}

void AudioThreadLog::Flush()
{
    CLog& log = CLog::GetInstance();
    // The logger is asked again because its levels may have changed since the record was queued.
    Record record;
    while (mRing.pop(record))
        if (log.IsLogged(record.mCategory, record.mLevel))
            log.Emit(record.mCategory, record.mLevel, record.Format());
    // The counter is a running total, so the difference is reported: 13 after an earlier 10 gives
    // 3.
    const uint64_t dropped = mDropped.load(std::memory_order_relaxed);
    if (dropped != mReportedDropped) {
        NV_LOG("process", kLogWarning, dropped - mReportedDropped, " audio-thread log records were dropped");
        mReportedDropped = dropped;
    }
}

} // namespace Norvane::WrapperLib
