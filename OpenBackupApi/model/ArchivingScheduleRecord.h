#pragma once
// One archiving schedule of the service: at which time of day (seconds since
// midnight), on which days (week days bit 0 Monday ... bit 6 Sunday; days of
// the month bit 0 the 1st ... bit 30 the 31st, bit 31 the last day; weeks of
// the month bit 0 the first ... bit 4 the last; months bit 0 January ... bit
// 11 December; a working-day setting carried as a number) an archiving task
// of which plug-ins (the tab-separated plug-in set text) runs.
//
// A plain value holder: the setters change only this local copy and send
// nothing. Text getters return the record's own buffer, valid until that
// field is set again or the record is destroyed. A null text argument raises
// InvalidArgumentException (105) and changes nothing. Records made by
// ArchivingScheduleRecords belong to it. One thread at a time.

#include <cstdint>
#include <string>

namespace BackupData {
class ArchivingScheduleRecord;
}

namespace BackupApi {

class ArchivingScheduleRecordInterface {
public:
    virtual void SetId(int id) = 0;
    virtual int GetId() = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() = 0;
    virtual void SetTime(int time) = 0;
    virtual int GetTime() = 0;
    virtual void SetDaysOfWeek(int daysOfWeek) = 0;
    virtual int GetDaysOfWeek() = 0;
    virtual void SetWorkingDays(int workingDays) = 0;
    virtual int GetWorkingDays() = 0;
    virtual void SetDaysOfMonth(int daysOfMonth) = 0;
    virtual int GetDaysOfMonth() = 0;
    virtual void SetWeeksOfMonth(int weeksOfMonth) = 0;
    virtual int GetWeeksOfMonth() = 0;
    virtual void SetMonths(int months) = 0;
    virtual int GetMonths() = 0;
    virtual void SetPlugins(const char* plugins) = 0;
    virtual const char* GetPlugins() = 0;
    virtual void SetTask(int task) = 0;
    virtual int GetTask() = 0;
    virtual void SetIsActive(bool isActive) = 0;
    virtual bool GetIsActive() = 0;
    virtual ~ArchivingScheduleRecordInterface() {}
};

class ArchivingScheduleRecord : public ArchivingScheduleRecordInterface {
public:
    // The task number of archiving.
    static const int kArchivingTask = 5;

    // Id 0, no name, a zero period, no plug-ins, task 5, active.
    ArchivingScheduleRecord();
    // `name` and `plugins` must not be null.
    ArchivingScheduleRecord(int id, const char* name, int time, int daysOfWeek, int workingDays, int daysOfMonth,
                            int weeksOfMonth, int months, const char* plugins, int task, bool isActive);
    // Each field from the message field of the same name.
    explicit ArchivingScheduleRecord(const BackupData::ArchivingScheduleRecord& message);
    ArchivingScheduleRecord(const ArchivingScheduleRecord&) = default;
    ArchivingScheduleRecord& operator=(const ArchivingScheduleRecord&) = default;
    ~ArchivingScheduleRecord() override;

    void SetId(int id) override { id_ = id; }
    int GetId() override { return id_; }
    void SetName(const char* name) override;
    const char* GetName() override { return name_.c_str(); }
    void SetTime(int time) override { time_ = time; }
    int GetTime() override { return time_; }
    void SetDaysOfWeek(int daysOfWeek) override { daysOfWeek_ = daysOfWeek; }
    int GetDaysOfWeek() override { return daysOfWeek_; }
    void SetWorkingDays(int workingDays) override { workingDays_ = workingDays; }
    int GetWorkingDays() override { return workingDays_; }
    void SetDaysOfMonth(int daysOfMonth) override { daysOfMonth_ = daysOfMonth; }
    int GetDaysOfMonth() override { return daysOfMonth_; }
    void SetWeeksOfMonth(int weeksOfMonth) override { weeksOfMonth_ = weeksOfMonth; }
    int GetWeeksOfMonth() override { return weeksOfMonth_; }
    void SetMonths(int months) override { months_ = months; }
    int GetMonths() override { return months_; }
    void SetPlugins(const char* plugins) override;
    const char* GetPlugins() override { return plugins_.c_str(); }
    void SetTask(int task) override { task_ = task; }
    int GetTask() override { return task_; }
    void SetIsActive(bool isActive) override { isActive_ = isActive; }
    bool GetIsActive() override { return isActive_; }

private:
    std::int32_t id_;
    std::string name_;
    std::int32_t time_;
    std::int32_t daysOfWeek_;
    std::int32_t workingDays_;
    std::int32_t daysOfMonth_;
    std::int32_t weeksOfMonth_;
    std::int32_t months_;
    std::string plugins_;
    std::int32_t task_;
    bool isActive_;
};

}  // namespace BackupApi
