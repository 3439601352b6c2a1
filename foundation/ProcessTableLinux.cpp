#include "foundation/Process.h"

#include "foundation/FileText.h"
#include "foundation/NumberScan.h"

#include <string_view>

#include <dirent.h>

namespace {

// The /proc files read here are a few hundred bytes; more is no stat line.
const std::size_t kStatLimit = 65536;

}  // namespace

void ReadProcessTable(const std::string& procRoot, ProcessMap& processes) {
    processes.clear();
    DIR* directory = opendir(procRoot.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = readdir(directory)) {
        int32_t pid = 0;
        if (!ReadInteger(entry->d_name, kWholeDigits, pid)) continue;
        // The process may end while we read: then its entry is gone and is
        // skipped like one we may not read.
        std::string stat;
        if (!ReadWholeFile(procRoot + "/" + entry->d_name + "/stat", stat, kStatLimit).Succeeded()) continue;
        // "pid (name) state ppid ...": the name may hold ")" and blanks.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        size_t pos = close + 1;
        while (pos < stat.size() && stat[pos] == ' ') ++pos;
        if (pos >= stat.size()) continue;
        ++pos;  // the state letter
        while (pos < stat.size() && stat[pos] == ' ') ++pos;
        int32_t parent = 0;
        if (!ReadInteger(std::string_view(stat).substr(pos), kLeadingDigits, parent)) continue;
        processes.emplace(pid, parent);
    }
    closedir(directory);
}
