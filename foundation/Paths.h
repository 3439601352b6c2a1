#pragma once
// The folders in which the programs find and place their files: the folder of
// the running executable (where the branding file lies) and the program data
// folder below the common application-data folder (logs, dumps, storage).
//
// Paths are UTF-8 and use "/" as the separator; the native form is the same
// text on this platform. Nothing here creates a folder unless its name says
// so (EnsureDirectory, the `create` arguments, CreateDirectories).

#include <string>

// `base` joined with `part`: a "/" goes between them unless `base` is empty
// or ends with "/" or ":", or `part` starts with "/" or "\". An empty part
// adds nothing.
std::string JoinPath(const std::string& base, const std::string& part);

// $PROGRAMDATA when it is set and not empty, else "/var/lib".
std::string GetCommonAppDataDirectory();
// The full path of the running executable (from /proc/self/exe); empty when
// it cannot be read.
std::string GetModulePath();
// The folder of GetModulePath().
std::string GetExecutableDirectory();

// GetCommonAppDataDirectory() joined with branding parameters 2 and then 1
// of the default branding file. An empty value adds no folder; so does a
// value that would leave its folder (".", "..", or holding "/" or "\").
std::string GetProgramDataDirectory();

// Mode 0: GetExecutableDirectory(); mode 1: GetProgramDataDirectory(); any
// other mode: the empty text.
std::string GetBaseDirectory(int mode);

std::string GetLogsRootDirectory();              // <program data>/logs
std::string GetDumpsDirectory();                 // <program data>/dumps
std::string GetStorageDirectory();               // <program data>/storage
std::string GetConfigDirectory(int mode);        // GetBaseDirectory(mode)
std::string GetUITemplatesDirectory(int mode);   // <base>/UITemplates
std::string GetExtraFilesDirectory(int mode);    // <base>/ExtraFiles
std::string GetUpdateDirectory();                // <executable folder>/update
std::string GetBrandingConfigPath();             // <executable folder>/Backup.Branding.config
std::string GetCmcConfigPath();                  // <program data> + "/config/CMC"

// Returns `path`. When `create` is true and the folder does not exist, it is
// created with its missing parents; a failure raises
// std::filesystem::filesystem_error.
std::string EnsureDirectory(const std::string& path, bool create);
// EnsureDirectory(GetLogsRootDirectory() joined with `name`, create).
std::string GetLogDirectory(const std::string& name, bool create);
// EnsureDirectory(GetStorageDirectory() joined with `name`, create).
std::string GetStorageSubdirectory(const std::string& name, bool create);
// Creates the folder and its missing parents; true when a folder was
// created. A failure raises std::filesystem::filesystem_error.
bool CreateDirectories(const std::string& path);
