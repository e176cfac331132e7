#pragma once
// The typed value of one parameter: a 32-bit float, or a block of data bytes.
// Blocks of up to 8 bytes live inline; larger ones in a heap buffer the value owns.
#include <cstdint>

namespace Norvane::WrapperLib {

class ParamValue {
  public:
    // Type codes of the processor interface's parameter record.
    static constexpr uint32_t kType_Data = 0;
    static constexpr uint32_t kType_Float = 1;
    static constexpr uint64_t kInlineCapacity = 8;

    ParamValue() = default;
    explicit ParamValue(float value) { SetFloat(value); }
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other) { return Assign(other); }
    ParamValue& operator=(ParamValue&& other) noexcept;
    virtual ~ParamValue();

    ParamValue& Assign(const ParamValue& other);

    // Makes the value a data block of n bytes, copied from bytes or zero-filled.
    void SetData(const void* bytes, uint64_t n);
    void SetFloat(float value);
    // Writes into the storage the value already has, without resizing it.
    bool SetValue(const void* bytes, uint32_t type, uint64_t n);
    void CopyTo(void* out, uint64_t maxBytes) const;
    void GetData(const void** outBytes, int32_t* outSize) const;
    float GetFloat() const;

    bool operator==(const ParamValue& other) const;
    bool operator==(float x) const;
    bool operator!=(const ParamValue& other) const { return !(*this == other); }

    uint32_t GetType() const { return mType; }
    bool IsFloat() const { return mType == kType_Float; }
    bool IsData() const { return mType == kType_Data; }
    uint64_t GetDataSize() const { return mDataByteSize; }
    uint64_t GetHeapCapacity() const { return mHeapCapacity; }
    bool IsHeapHeld() const { return mHeapCapacity != 0; }
    const uint8_t* Bytes() const;

  private:
    void ReleaseHeap();
    uint8_t* MutableBytes();

    union Storage {
        float mFloat;
        uint8_t mInline[kInlineCapacity];
        uint8_t* mHeap;
    } mStorage{};
    uint64_t mHeapCapacity = 0;
    uint64_t mDataByteSize = 4;
    uint32_t mType = kType_Float;
};

} // namespace Norvane::WrapperLib
