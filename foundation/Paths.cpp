/*
 * Derives the program's folders from two roots: the folder of the running executable, taken from
 * the module path, and the program data folder, which joins the common application-data folder
 * with two branding values that FolderLevel cuts down to at most one level each. Most other paths
 * append a fixed name to one of these roots through JoinPath. Only EnsureDirectory, the two
 * subfolder helpers and CreateDirectories touch the file system, and each path is worked out
 * afresh on every call.
 */
#include "foundation/Paths.h"

#include "foundation/BrandingConfig.h"
#include "foundation/FileText.h"

#include <filesystem>

namespace {

// A branding value names one folder level. A value that could climb out of
// the common application-data folder, or name several levels, is not used.
std::string FolderLevel(const std::string& value) {
    // Examples: "Data" passes unchanged, while ".." or "a/b" becomes empty, which JoinPath then
    // skips.
    if (value == "." || value == ".." || value.find_first_of("/\\") != std::string::npos) {
        return std::string();
    }
    return value;
}

}  // namespace

std::string JoinPath(const std::string& base, const std::string& part) {
    if (part.empty()) return base;
    // No separator goes after a trailing "/" or ":" or before a leading slash: ("/var/lib",
    // "logs") gives "/var/lib/logs", ("/a/", "b") gives "/a/b", and ("", "b") gives "b".
    if (base.empty() || base.back() == '/' || base.back() == ':' || part.front() == '/' ||
        part.front() == '\\') {
        return base + part;
    }
    return base + "/" + part;
}

std::string GetExecutableDirectory() {
    const std::string module = GetModulePath();
    // An unreadable module path names no folder (not the working folder).
    if (module.find('/') == std::string::npos) return std::string();
    return FolderOfPath(module);
}

std::string GetProgramDataDirectory() {
    BrandingConfig branding;
    std::string path = GetCommonAppDataDirectory();
    // Outer level first, then inner: an outer value ".." is dropped, so "/var/lib" with inner
    // "App" gives "/var/lib/App".
    path = JoinPath(path, FolderLevel(branding.GetValue(kBrandingDataFolderOuter, std::string())));
    path = JoinPath(path, FolderLevel(branding.GetValue(kBrandingDataFolderInner, std::string())));
    return path;
}

std::string GetBaseDirectory(int mode) {
    switch (mode) {
        case 0: return GetExecutableDirectory();
        case 1: return GetProgramDataDirectory();
        default: return std::string();
    }
}

std::string GetLogsRootDirectory() { return JoinPath(GetProgramDataDirectory(), "logs"); }
std::string GetDumpsDirectory() { return JoinPath(GetProgramDataDirectory(), "dumps"); }
std::string GetStorageDirectory() { return JoinPath(GetProgramDataDirectory(), "storage"); }
std::string GetConfigDirectory(int mode) { return GetBaseDirectory(mode); }
std::string GetUITemplatesDirectory(int mode) { return JoinPath(GetBaseDirectory(mode), "UITemplates"); }
std::string GetExtraFilesDirectory(int mode) { return JoinPath(GetBaseDirectory(mode), "ExtraFiles"); }
std::string GetUpdateDirectory() { return JoinPath(GetExecutableDirectory(), "update"); }
std::string GetBrandingConfigPath() { return JoinPath(GetExecutableDirectory(), "Backup.Branding.config"); }
std::string GetCmcConfigPath() { return GetProgramDataDirectory() + "/config/CMC"; }

std::string EnsureDirectory(const std::string& path, bool create) {
    if (create && !std::filesystem::is_directory(path)) std::filesystem::create_directories(path);
    return path;
}

std::string GetLogDirectory(const std::string& name, bool create) {
    return EnsureDirectory(JoinPath(GetLogsRootDirectory(), name), create);
}

std::string GetStorageSubdirectory(const std::string& name, bool create) {
    return EnsureDirectory(JoinPath(GetStorageDirectory(), name), create);
}

bool CreateDirectories(const std::string& path) { return std::filesystem::create_directories(path); }
