/*
 * Stores one parameter value as either a float or a block of bytes, with small blocks inline and
 * larger ones on the heap. A nonzero mHeapCapacity means that the heap block is owned and current,
 * and it decides which storage Bytes and MutableBytes return. SetFloat and SetData may change the
 * type and release the old block, whereas SetValue can fill a data value only within the size that
 * it already has. Readers get a copy through CopyTo and GetFloat, or a pointer into the live
 * storage through GetData.
 */
#include "Params/ParamValue.h"
#include "Params/SharedFloat.h"

#include "CLog.h"

#include <cstring>

namespace Norvane::WrapperLib {

ParamValue::ParamValue(const ParamValue& other)
{
    // Assign reads the type and heap capacity of this object, so both must already have valid
    // defaults when the body runs.
    Assign(other);
}

ParamValue::ParamValue(ParamValue&& other) noexcept
    : mStorage(other.mStorage), mHeapCapacity(other.mHeapCapacity), mDataByteSize(other.mDataByteSize),
      mType(other.mType)
{
    // The block now belongs to this object. The source must drop its pointer and capacity or both
    // destructors would delete it; it is left as a valid float of 0.
    other.mStorage.mHeap = nullptr;
    other.mHeapCapacity = 0;
    other.mStorage.mFloat = 0.0f;
    other.mDataByteSize = 4;
    other.mType = kType_Float;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    // The own block must go before the members are overwritten, as its only pointer is lost then.
    ReleaseHeap();
    mStorage = other.mStorage;
    mHeapCapacity = other.mHeapCapacity;
    mDataByteSize = other.mDataByteSize;
    mType = other.mType;
    other.mStorage.mHeap = nullptr;
    other.mHeapCapacity = 0;
    other.mStorage.mFloat = 0.0f;
    other.mDataByteSize = 4;
    other.mType = kType_Float;
    return *this;
}

ParamValue::~ParamValue()
{
    ReleaseHeap();
}

void ParamValue::ReleaseHeap()
{
    if (mHeapCapacity != 0) {
        delete[] mStorage.mHeap;
        mStorage.mHeap = nullptr;
        mHeapCapacity = 0;
    }
}

const uint8_t* ParamValue::Bytes() const
{
    return mHeapCapacity != 0 ? mStorage.mHeap : mStorage.mInline;
}

uint8_t* ParamValue::MutableBytes()
{
    return mHeapCapacity != 0 ? mStorage.mHeap : mStorage.mInline;
}

ParamValue& ParamValue::Assign(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.mType == kType_Float)
        SetFloat(other.mStorage.mFloat);
    else
        SetData(other.Bytes(), other.mDataByteSize);
    return *this;
}

void ParamValue::SetFloat(float value)
{
    // A float stays a float: only its four bytes change, atomically, since
    // the audio thread may read or write the same value meanwhile.
    if (mType == kType_Float) {
        StoreSharedFloat(mStorage.mFloat, value);
        return;
    }
    ReleaseHeap();
    mStorage.mInline[4] = mStorage.mInline[5] = mStorage.mInline[6] = mStorage.mInline[7] = 0;
    mStorage.mFloat = value;
    mType = kType_Float;
    mDataByteSize = 4;
}

void ParamValue::SetData(const void* bytes, uint64_t n)
{
    // The source may alias the current storage: new storage is filled before the
    // old one is released, and reused storage is filled with memmove.
    auto fill = [bytes, n](uint8_t* target) {
        if (n == 0)
            return;
        if (bytes)
            std::memmove(target, bytes, n);
        else
            std::memset(target, 0, n);
    };
    if (n <= kInlineCapacity) {
        uint8_t staged[kInlineCapacity] = {};
        fill(staged);
        ReleaseHeap();
        // The whole inline area is copied, so the bytes past n are zero rather than remains of the
        // old value.
        std::memcpy(mStorage.mInline, staged, kInlineCapacity);
    } else {
        // A block is kept if the new size fits and fills at least half of it. A capacity of 100
        // serves sizes 50 to 100, while 40 gets a smaller block of its own.
        const bool reuse = mType == kType_Data && mHeapCapacity != 0 && mHeapCapacity >= n && mHeapCapacity <= 2 * n;
        if (reuse) {
            fill(mStorage.mHeap);
        } else {
            // If this allocation throws, the old value is still intact, since nothing has been
            // released yet.
            uint8_t* buffer = new uint8_t[n];
            fill(buffer);
            ReleaseHeap();
            mStorage.mHeap = buffer;
            mHeapCapacity = n;
        }
    }
    mType = kType_Data;
    mDataByteSize = n;
}

bool ParamValue::SetValue(const void* bytes, uint32_t type, uint64_t n)
{
    if (!bytes)
        return false;
    if (type == kType_Float) {
        float value = 0.0f;
        std::memcpy(&value, bytes, sizeof(value));
        SetFloat(value);
        if (n != 4) {
            NV_LOG("internal", kLogError, "datasize should be 4");
            return false;
        }
        return true;
    }
    if (type == kType_Data) {
        if (mType != kType_Data) {
            NV_LOG("internal", kLogError, "param value : data copied but buffer not initialized ");
            return false;
        }
        // The size is fixed by the earlier SetData, and a larger input is refused with the old
        // content unchanged.
        if (n > mDataByteSize) {
            NV_LOG("internal", kLogError, "param value : data copied is bigger than the buffer size ",
                   NV_LOG_WATCH(mDataByteSize), "\n[LOG] ## inDataSize = ", n);
            return false;
        }
        uint8_t* target = MutableBytes();
        // Clearing first zeroes the tail of a shorter input: 10 bytes into a 16-byte value leave
        // the last 6 at zero, and the size stays 16.
        if (mDataByteSize != 0)
            std::memset(target, 0, mDataByteSize);
        if (n != 0)
            std::memcpy(target, bytes, n);
        return true;
    }
    NV_LOG("internal", kLogError, NV_LOG_WATCH(mType));
    return false;
}

void ParamValue::CopyTo(void* out, uint64_t maxBytes) const
{
    if (!out)
        return;
    if (mType == kType_Float) {
        const float value = LoadSharedFloat(mStorage.mFloat);
        std::memcpy(out, &value, sizeof(float));
        return;
    }
    // Data is cut to the smaller of both sizes without notice, so 16 stored bytes and a limit of
    // 10 copy 10.
    const uint64_t n = mDataByteSize < maxBytes ? mDataByteSize : maxBytes;
    if (n != 0)
        std::memcpy(out, Bytes(), n);
}

void ParamValue::GetData(const void** outBytes, int32_t* outSize) const
{
    if (mType == kType_Float) {
        if (outBytes)
            *outBytes = &mStorage.mFloat;
        if (outSize)
            *outSize = 4;
        return;
    }
    // The caller gets no copy: the pointer holds only until the value is changed, moved from or
    // destroyed.
    if (outBytes)
        *outBytes = Bytes();
    if (outSize)
        *outSize = static_cast<int32_t>(mDataByteSize);
}

float ParamValue::GetFloat() const
{
    if (mType == kType_Float)
        return LoadSharedFloat(mStorage.mFloat);
    NV_LOG_ASSERT("internal", false, "type is wrong");
    return 0.0f;
}

bool ParamValue::operator==(const ParamValue& other) const
{
    if (mType != other.mType)
        return false;
    if (mType == kType_Float)
        return mStorage.mFloat == other.mStorage.mFloat;
    // Sizes are compared first, so memcmp never reads past the shorter block; two empty blocks are
    // equal.
    return mDataByteSize == other.mDataByteSize &&
           (mDataByteSize == 0 || std::memcmp(Bytes(), other.Bytes(), mDataByteSize) == 0);
}

bool ParamValue::operator==(float x) const
{
    NV_LOG_ASSERT("internal", mType == kType_Float, "");
    return mType == kType_Float && mStorage.mFloat == x;
}

} // namespace Norvane::WrapperLib
