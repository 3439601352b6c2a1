#pragma once
// Small queries about files, volumes, folders, the environment and the
// network adapters.

#include "foundation/LongPath.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether the path (a file or a folder) can be opened for reading; on
// failure `error` receives the reason.
bool CanOpenForReading(const LongPath& path, std::string& error);

// The folder that holds the users' home folders.
std::string GetProfilesDirectory();

// The mount point, ending in "/", of the volume that holds `path` when that
// volume is a fixed local disk; else the empty text. Logs a warning when the
// path cannot be resolved. (Paths are case-sensitive here: the mount point is
// not lower-cased.)
std::string GetFixedVolumeOfPath(const std::string& path);
// The longest mount point of /proc/self/mounts text `mounts` that holds the
// absolute `path`, and its source; false when none does.
bool FindVolumeInMountTable(const std::string& path, const std::string& mounts, std::string& mountPoint,
                            std::string& source);

// The expansions of "%ProgramFiles%" and "%ProgramFiles(x86)%" that exist.
std::vector<std::string> GetProgramFilesDirectories();

// Replaces each %NAME% by the variable's value. Exception 101 "Undefined
// variable \"%...%\"" when a percent sign is left after the expansion, and
// Exception 101 when the result exceeds 16383 UTF-16 characters.
std::string ExpandEnvironmentVariables(const std::string& text);

// Total and free bytes of the file system that holds `path` (free bytes not
// limited to the caller's quota). Exception 101 on failure.
void GetFreeDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

// The non-zero hardware addresses of the network adapters,
// "aa:bb:cc:dd:ee:ff" joined by ";". Exception 101 when the adapters cannot
// be listed or there are none.
std::string GetMacAddresses();
// The text of a list of hardware addresses (the first six bytes of each;
// a shorter one is padded with zeros; all-zero addresses are skipped).
std::string FormatHardwareAddresses(const std::vector<std::vector<uint8_t>>& addresses);
