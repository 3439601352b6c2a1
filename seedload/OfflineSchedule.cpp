/*
 * Formats the service's schedule records as text blocks and moves them into a file.
 * WriteScheduleFile reads each record through the client and builds one block per record with
 * FormatScheduleBlock, which uses FormatSchedulePlugins and FormatWeekdays for two of its lines.
 * It then writes the file atomically, whole or appended, and only after that removes the records
 * by id. HoldsBlock lets the append path skip blocks the file already holds, matching them only at
 * a line start.
 */
#include "seedload/OfflineSchedule.h"

#include "OpenBackupApi/IBackupClient.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/model/ScheduleRecords.h"
#include "foundation/AtomicFile.h"
#include "foundation/CaseAndTrim.h"
#include "foundation/Exception.h"
#include "foundation/FileText.h"
#include "foundation/OsError.h"

#include <algorithm>
#include <vector>

namespace {

// Every line of a block ends in CR LF; the append path also uses it to close an unterminated last
// line.
const char kLineEnd[] = "\r\n";

// Whether `text` holds `block` from the start of one of its lines.
bool HoldsBlock(const std::string& text, const std::string& block) {
    // Each search resumes one character past the last hit, so a copy inside a line does not hide a
    // later one at a line start: in "x[a]\n[a]" the hit at 1 is rejected and the one at 5 follows
    // '\n'.
    for (std::string::size_type at = text.find(block); at != std::string::npos; at = text.find(block, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return true;
    }
    return false;
}

}  // namespace

std::string FormatSchedulePlugins(const std::string& plugins) {
    std::vector<std::string> kept;
    std::string::size_type start = 0;
    while (true) {
        std::string::size_type tab = plugins.find('\t', start);
        // With no further tab the last item runs to the end; two adjacent tabs give an empty item,
        // kept once like any other.
        std::string item = plugins.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        std::string::size_type suffix = item.find("BackupPlugin");
        // Everything from the first "BackupPlugin" on is cut, so "FsBackupPluginX" also becomes
        // "Fs".
        if (suffix != std::string::npos) item.erase(suffix);
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    std::string result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += ',';
        result += kept[i];
    }
    return result;
}

std::string FormatWeekdays(int mask) {
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Only the low seven bits count: 0xFF gives "all", 0x05 gives "Mon,Wed".
    if ((mask & 0x7F) == 0x7F) return "all";
    std::string result;
    for (int bit = 0; bit < 7; ++bit) {
        if ((mask & (1 << bit)) == 0) continue;
        if (!result.empty()) result += ',';
        result += kDays[bit];
    }
    return result;
}

std::string FormatScheduleBlock(const std::string& name, const std::string& plugins, int time,
                                int daysOfWeek) {
    // Integer division and remainder truncate toward zero, as the file's
    // readers expect; the seconds are dropped.
    const int hours = time / 3600;
    // For 3725 seconds: hours 1, minutes 125 / 60 = 2, written "1:2" without zero padding.
    const int minutes = (time % 3600) / 60;
    std::string block;
    block += "[set scheduling]";
    block += kLineEnd;
    block += "name " + SingleLine(name) + kLineEnd;
    block += "plugins " + FormatSchedulePlugins(SingleLine(plugins)) + kLineEnd;
    block += "time " + std::to_string(hours) + ":" + std::to_string(minutes) + kLineEnd;
    block += "days " + FormatWeekdays(daysOfWeek) + kLineEnd;
    block += kLineEnd;
    return block;
}

void WriteScheduleFile(BackupApi::IBackupClient& client, const std::string& path, ScheduleFileMode mode) {
    std::vector<std::string> blocks;
    std::vector<int> ids;
    BackupApi::ScheduleRecordsInterface* records = client.GetScheduleRecords();
    if (records != nullptr) {
        // The records stay with the manager; the iterator owns none of them.
        std::unique_ptr<Iterator<BackupApi::ScheduleRecordInterface>> iterator(records->Enumerate());
        while (iterator && iterator->Next()) {
            BackupApi::ScheduleRecordInterface* record = iterator->Current();
            // A null record is skipped before either push, so blocks and ids stay paired by index.
            if (record == nullptr) continue;
            blocks.push_back(FormatScheduleBlock(record->GetName(), record->GetPlugins(), record->GetTime(),
                                                 record->GetDaysOfWeek()));
            ids.push_back(record->GetId());
        }
    }

    // The whole file is on disk before the first schedule leaves the service.
    std::string error;
    bool written = false;
    if (mode == ScheduleFileMode::kReplace) {
        std::string contents;
        for (const std::string& block : blocks) contents += block;
        written = WriteFileAtomically(path, contents, AtomicWriteOptions(), &error);
    } else {
        const FileChange append = [&path, &blocks](const FileReadResult& read, const std::string& current,
                                                   std::string& replacement, std::string& why) {
            if (!read.Succeeded() && !read.Missing()) {
                // Writing over a file that could not be read would lose it.
                why = OsErrorMessage("Cannot read " + path, read.error);
                return false;
            }
            replacement = current;
            // Ends an unterminated last line so the first appended block starts on a line of its
            // own, where HoldsBlock finds it on a later run.
            if (!replacement.empty() && replacement.back() != '\n') replacement += kLineEnd;
            for (const std::string& block : blocks) {
                // Compared with the file as read, not with the growing replacement, so two
                // identical records of this run are both appended.
                if (!HoldsBlock(current, block)) replacement += block;
            }
            return true;
        };
        written = UpdateFileAtomically(path, append, AtomicWriteOptions(), &error);
    }
    if (!written) throw Exception("Unable to write schedule file: " + error, kErrorGeneral);
    // Runs only after the write succeeded; ids is empty when there were no records, so records is
    // not used then.
    for (int id : ids) records->Remove(id);
}
