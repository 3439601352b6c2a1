#pragma once
// The offline schedule file of older clients, "RunOnce.cmd.offline": every
// backup schedule of the service as one "[set scheduling]" block, after which
// the schedules are removed from the service.
//
// The file is text with CR LF line ends (the form the client's provider
// reads). It is written whole and atomically before any schedule is removed,
// so a schedule never leaves the service without its copy on disk.

#include <string>

namespace BackupApi {
class IBackupClient;
}  // namespace BackupApi

// What WriteScheduleFile does with the file that it finds.
enum class ScheduleFileMode {
    // The file holds the service's schedules alone (the first seed load of a
    // client).
    kReplace,
    // The blocks that the file holds stay, and the service's schedules are
    // written after them; a block that the file already holds is not written
    // again. A seed load that runs again after a failed one uses this: the
    // schedules that the first one moved exist nowhere else.
    kAppend,
};

// Enumerates the service's schedule records, writes one block per record in
// the service's order to `path` (replacing the file whole, or after what it
// holds, as `mode` says), then removes each record from the service, in the
// same order.
// - The file cannot be written, or (kAppend) it is there but cannot be read:
//   Exception("Unable to write schedule file: " + reason, 101); nothing has
//   been removed and the file is as it was.
// - A failed remote call: the client's exception; records removed before it
//   stay removed, and every record is in the file.
void WriteScheduleFile(BackupApi::IBackupClient& client, const std::string& path,
                       ScheduleFileMode mode = ScheduleFileMode::kReplace);

// One block: "[set scheduling]", "name ", "plugins ", "time ", "days " lines
// and an empty line, each ending in CR LF. A CR or LF inside the name or the
// plug-in text becomes a blank, so a text from the service cannot add lines.
std::string FormatScheduleBlock(const std::string& name, const std::string& plugins, int time,
                                int daysOfWeek);

// The tab-separated plug-in names as a comma list of short names: each item
// cut before "BackupPlugin", repeats dropped (first kept), order kept.
// "FsBackupPlugin\tSystemStateBackupPlugin\tFsBackupPlugin" gives
// "Fs,SystemState"; an empty text gives one empty item, the empty text.
std::string FormatSchedulePlugins(const std::string& plugins);

// Bits 0 (Monday) to 6 (Sunday) as "Mon,Tue,...", "all" for all seven, the
// empty text for none; higher bits are ignored.
std::string FormatWeekdays(int mask);
