#pragma once
// The service's bandwidth-throttling schedule, as the client's
// GetBandwidthThtottlingSchedule hands it out: when throttling begins and
// ends (widened with their sign to 64 bits), whether it holds on weekends,
// and the plug-in set text it applies to. A read-only snapshot of one reply;
// it never calls the service (setting a schedule is the client's
// ScheduleBandwidthThrottling). The caller owns it and deletes it through
// BandwidthScheduleInterface. GetPlugins returns the object's own buffer,
// valid while it lives. Any thread, one at a time.

#include <cstdint>
#include <string>

namespace BackupMessages {
class BandwidthSchedule;
}

namespace BackupApi {

class BandwidthScheduleInterface {
public:
    virtual std::int64_t GetBegin() = 0;
    virtual std::int64_t GetEnd() = 0;
    virtual bool GetWeekends() = 0;
    virtual const char* GetPlugins() = 0;
    virtual ~BandwidthScheduleInterface() {}
};

class BandwidthSchedule : public BandwidthScheduleInterface {
public:
    explicit BandwidthSchedule(const BackupMessages::BandwidthSchedule& message);
    ~BandwidthSchedule() override;

    std::int64_t GetBegin() override { return begin_; }
    std::int64_t GetEnd() override { return end_; }
    bool GetWeekends() override { return weekends_; }
    const char* GetPlugins() override { return plugins_.c_str(); }

private:
    std::int64_t begin_;
    std::int64_t end_;
    bool weekends_;
    std::string plugins_;
};

}  // namespace BackupApi
