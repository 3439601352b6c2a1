#pragma once
// One backup schedule of the service: at which time of day (seconds since
// midnight) and on which week days (bit 0 Monday ... bit 6 Sunday) a backup
// of which plug-ins (the tab-separated plug-in set text) starts, with the
// scripts around it.
//
// A plain value holder: the setters change only this local copy and send
// nothing. Text getters return the record's own buffer, valid until that
// field is set again or the record is destroyed. A null text argument raises
// InvalidArgumentException (105) and changes nothing. Records made by
// ScheduleRecords belong to it. One thread at a time.

#include <cstdint>
#include <string>

namespace BackupData {
class ScheduleRecord;
}

namespace BackupApi {

class ScheduleRecordInterface {
public:
    virtual void SetId(int id) = 0;
    virtual int GetId() = 0;
    virtual void SetIsActive(bool isActive) = 0;
    virtual bool GetIsActive() = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() = 0;
    virtual void SetTask(int task) = 0;
    virtual int GetTask() = 0;
    virtual void SetPlugins(const char* plugins) = 0;
    virtual const char* GetPlugins() = 0;
    virtual void SetDaysOfWeek(int daysOfWeek) = 0;
    virtual int GetDaysOfWeek() = 0;
    virtual void SetTime(int time) = 0;
    virtual int GetTime() = 0;
    virtual void SetPreScriptId(int id) = 0;
    virtual int GetPreScriptId() = 0;
    virtual void SetPostScriptId(int id) = 0;
    virtual int GetPostScriptId() = 0;
    virtual ~ScheduleRecordInterface() {}
};

class ScheduleRecord : public ScheduleRecordInterface {
public:
    // Id 0, active, no name, time 0, no days, no plug-ins, task 0, scripts 0.
    ScheduleRecord();
    // `name` and `plugins` must not be null.
    ScheduleRecord(int id, bool isActive, const char* name, int time, int daysOfWeek, const char* plugins, int task,
                   int preScriptId, int postScriptId);
    // Each field from the message field of the same name.
    explicit ScheduleRecord(const BackupData::ScheduleRecord& message);
    ScheduleRecord(const ScheduleRecord&) = default;
    ScheduleRecord& operator=(const ScheduleRecord&) = default;
    ~ScheduleRecord() override;

    void SetId(int id) override { id_ = id; }
    int GetId() override { return id_; }
    void SetIsActive(bool isActive) override { isActive_ = isActive; }
    bool GetIsActive() override { return isActive_; }
    void SetName(const char* name) override;
    const char* GetName() override { return name_.c_str(); }
    void SetTask(int task) override { task_ = task; }
    int GetTask() override { return task_; }
    void SetPlugins(const char* plugins) override;
    const char* GetPlugins() override { return plugins_.c_str(); }
    void SetDaysOfWeek(int daysOfWeek) override { daysOfWeek_ = daysOfWeek; }
    int GetDaysOfWeek() override { return daysOfWeek_; }
    void SetTime(int time) override { time_ = time; }
    int GetTime() override { return time_; }
    void SetPreScriptId(int id) override { preScriptId_ = id; }
    int GetPreScriptId() override { return preScriptId_; }
    void SetPostScriptId(int id) override { postScriptId_ = id; }
    int GetPostScriptId() override { return postScriptId_; }

private:
    std::int32_t id_;
    bool isActive_;
    std::string name_;
    std::int32_t time_;
    std::int32_t daysOfWeek_;
    std::string plugins_;
    std::int32_t task_;
    std::int32_t preScriptId_;
    std::int32_t postScriptId_;
};

}  // namespace BackupApi
