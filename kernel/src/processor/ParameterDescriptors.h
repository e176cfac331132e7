#pragma once
// The descriptor table of a processor's parameters: host parameters first,
// internal parameters after them. Each descriptor says whether the parameter
// is stepped and how many steps it has, or its range and knob curve. The
// table sizes are those of the product; each product fills its own table.

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Processor {

struct ParameterDescriptor {
    bool mIsDiscrete = false;
    int32_t mValueCount = 0;
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::string mName;
    int32_t mCurveIndex = 0;
};

class BaseParameterDescriptors {
  public:
    BaseParameterDescriptors(uint32_t hostCount, uint32_t internalCount);
    virtual ~BaseParameterDescriptors() = default;
    virtual void Fill() = 0;

    uint32_t HostCount() const { return static_cast<uint32_t>(mHost.size()); }
    uint32_t InternalCount() const { return static_cast<uint32_t>(mInternal.size()); }
    uint32_t Count() const { return HostCount() + InternalCount(); }
    bool Filled() const { return mFilled; }

    // The descriptor of an id; throws std::out_of_range for an id outside the table.
    ParameterDescriptor& Descriptor(uint32_t id);

    // One row of a library's table: a stepped parameter (steps > 0, range and
    // curve unused) or a continuous one with its range and knob curve.
    struct Row {
        uint32_t id;
        const char* name;
        int32_t steps;
        float min = 0.0f;
        float max = 1.0f;
        int32_t curve = 0;
    };

  protected:
    // Writes the row's name, steps or range and curve into its descriptor.
    void Describe(uint32_t id, const std::string& name, int32_t steps, float min = 0.0f, float max = 1.0f,
                  int32_t curve = 0);
    void Describe(const Row& row) { Describe(row.id, row.name, row.steps, row.min, row.max, row.curve); }

    std::vector<ParameterDescriptor> mHost;
    std::vector<ParameterDescriptor> mInternal;
    bool mFilled = false;
};

// Throws std::runtime_error without a table and std::out_of_range for an id
// outside it.
ParameterDescriptor& GetDescriptor(BaseParameterDescriptors* table, uint32_t id);

// The tine piano's 235 parameters: 88 host, 147 internal.
class ParameterDescriptors_Brisant : public BaseParameterDescriptors {
  public:
    static constexpr uint32_t kHostCount = 88;
    static constexpr uint32_t kInternalCount = 147;
    ParameterDescriptors_Brisant() : BaseParameterDescriptors(kHostCount, kInternalCount) {}
    void Fill() override;
};

} // namespace Norvane::Processor
