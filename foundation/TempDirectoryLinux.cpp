/*
 * Finds the temporary folder: SystemTempPath picks the raw path from the environment,
 * ResolveTempPath checks it against the file system, and GetTempDirectory hands the result to
 * EnsureDirectory.
 */
#include "foundation/TempDirectory.h"

#include "foundation/Logger.h"
#include "foundation/Paths.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// The platform's answer: the first variable that is set, ending with "/".
std::string SystemTempPath() {
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            std::string path(value);
            // The empty value was skipped just above, so back() always has a character to read.
            if (path.back() != '/') path += '/';
            return path;
        }
    }
    return "/tmp/";
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ResolveTempPath() {
    std::string answer;
    try {
        answer = SystemTempPath();
    } catch (const std::exception&) {
        answer.clear();
    }
    // The long form exists only for a folder that is there.
    std::string result = IsDirectory(answer) ? answer : std::string();
    // E.g. TMP="/a;/b" names no folder, so the answer "/a;/b/" becomes "/a", without the final
    // "/"; an answer with no ";" is kept whole.
    if (result.empty()) result = answer.substr(0, answer.find(';'));
    if (result.empty()) {
        MakeLogRecord(LogLevelWarning)
            << "Problem encountered during processing of TEMP path. Possible wrong TMP or TEMP variable.";
    }
    return result;
}

std::string GetTempDirectory() { return EnsureDirectory(ResolveTempPath(), true); }
