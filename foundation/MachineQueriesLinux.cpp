/*
 * Answers the machine queries on Linux from kernel interfaces. It uses open for readability,
 * /proc/self/mounts and /sys/class/block for volumes, the process environment for %NAME%
 * expansion, statvfs for disk space and getifaddrs for hardware addresses. GetFixedVolumeOfPath
 * resolves the path with realpath and picks the longest mount point that holds it. It keeps that
 * mount point only when the mount's source is a non-removable block device. Failures reach callers
 * either as an empty result, with a log warning for a path that cannot be resolved, or as an
 * Exception from ThrowException.
 */
#include "foundation/MachineQueries.h"

#include "foundation/Exception.h"
#include "foundation/FileText.h"
#include "foundation/Logger.h"
#include "foundation/Win32Exception.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// A field of /proc/self/mounts with its octal escapes ("\040") decoded.
std::string DecodeMountField(const std::string& field) {
    // Each backslash followed by three octal digits becomes one byte: "\040" gives 0*64 + 4*8 + 0
    // = 32. A backslash without three octal digits after it is copied unchanged.
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// `mountPoint` holds `path` at a component boundary.
bool Holds(const std::string& mountPoint, const std::string& path) {
    // The root mount holds every absolute path. Any other mount point must equal the path or be
    // followed in it by "/", so "/home" holds "/home" and "/home/u" but not "/homework".
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::string ReadFirstLine(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text.substr(0, text.find('\n'));
}

// A block device that is not removable (a partition inherits its disk's flag).
bool IsFixedDisk(const std::string& source) {
    // Only sources under /dev/ are treated as block devices; a source such as "proc" or "tmpfs" is
    // never fixed.
    if (source.compare(0, 5, "/dev/") != 0) return false;
    char resolved[PATH_MAX];
    // Symbolic links are resolved to the device they point to; when realpath fails, the source is
    // used as written.
    const std::string device = realpath(source.c_str(), resolved) != nullptr ? resolved : source;
    const std::string name = device.substr(device.rfind('/') + 1);
    if (name.empty()) return false;
    const std::string block = "/sys/class/block/" + name;
    // A device without an entry under /sys/class/block does not count as a disk.
    if (access(block.c_str(), F_OK) != 0) return false;
    std::string removable = ReadFirstLine(block + "/removable");
    // A partition's folder has no removable file, so the parent disk's folder one level up
    // supplies the flag. Only the text "1" means removable, so a device whose files give no text
    // counts as fixed.
    if (removable.empty()) removable = ReadFirstLine(block + "/../removable");
    return removable != "1";
}

// Length of a UTF-8 text in UTF-16 units.
size_t Utf16Length(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text) {
        // Continuation bytes (10xxxxxx) add nothing. Lead bytes of four-byte sequences (0xF0 and
        // up) need a surrogate pair, so "é" counts 1 and a four-byte character counts 2.
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}
}  // namespace

bool CanOpenForReading(const LongPath& path, std::string& error) {
    // Non-blocking, so that a named pipe cannot hold us up; folders open too.
    const int fd = open(path.GetText().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = GetErrorDescription(errno);
        return false;
    }
    // The descriptor is only a probe: nothing is read, and it is closed at once.
    close(fd);
    return true;
}

std::string GetProfilesDirectory() { return "/home"; }

bool FindVolumeInMountTable(const std::string& path, const std::string& mounts, std::string& mountPoint,
                            std::string& source) {
    std::istringstream lines(mounts);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, point;
        // Lines with fewer than two fields are skipped; the first field is the source and the
        // second is the mount point.
        if (!(fields >> device >> point)) continue;
        point = DecodeMountField(point);
        // The longest holder wins; of equal ones the later mount covers the
        // earlier.
        if (Holds(point, path) && (!found || point.size() >= mountPoint.size())) {
            mountPoint = point;
            // The source is decoded as well, so IsFixedDisk gets the device name with any escaped
            // blanks restored.
            source = DecodeMountField(device);
            found = true;
        }
    }
    return found;
}

std::string GetFixedVolumeOfPath(const std::string& path) {
    char resolved[PATH_MAX];
    std::string mountPoint, source;
    std::string mounts;
    ReadWholeFile("/proc/self/mounts", mounts);
    // realpath removes symbolic links and ".." before the text comparison in Holds, so the real
    // location is matched against the mount points.
    if (realpath(path.c_str(), resolved) == nullptr ||
        !FindVolumeInMountTable(resolved, mounts, mountPoint, source)) {
        MakeLogRecord(LogLevelWarning) << "Can not get volume name for path " << path;
        return std::string();
    }
    // A path on a removable device or on a file system without a device returns empty, without the
    // warning.
    if (!IsFixedDisk(source)) return std::string();
    // "/mnt/data" becomes "/mnt/data/", while "/" stays "/".
    if (mountPoint.back() != '/') mountPoint += '/';
    return mountPoint;
}

std::vector<std::string> GetProgramFilesDirectories() {
    std::vector<std::string> folders;
    // Each name is expanded on its own, and one that is not set throws and is skipped.
    for (const char* variable : {"%ProgramFiles%", "%ProgramFiles(x86)%"}) {
        try {
            const std::string folder = ExpandEnvironmentVariables(variable);
            // A result equal to the literal name means nothing was substituted.
            if (!folder.empty() && folder != variable) folders.push_back(folder);
        } catch (const Exception&) {
        }
    }
    return folders;
}

std::string ExpandEnvironmentVariables(const std::string& text) {
    if (text.empty()) return std::string();
    std::string out;
    size_t pos = 0;
    // Example with HOME=/home/u: "%HOME%/x" finds "%" at 0 and 5, looks up "HOME", appends
    // "/home/u", resumes at 6 and gives "/home/u/x".
    while (pos < text.size()) {
        const size_t open = text.find('%', pos);
        if (open == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, open - pos);
        const size_t close = text.find('%', open + 1);
        // An unmatched "%" is copied along with the rest of the text; the check after the loop
        // then reports it.
        if (close == std::string::npos) {
            out.append(text, open, std::string::npos);
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        // "%%" gives an empty name, which is never looked up, so the first "%" is kept and the
        // second starts the next search.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value != nullptr) {
            out += value;
            pos = close + 1;
        } else {
            // Not a variable: the percent sign stays, and the search goes on
            // after it.
            out.push_back('%');
            pos = open + 1;
        }
    }
    // The result may hold at most 16383 UTF-16 units plus a terminator. This is checked before the
    // percent check, so an overlong result reports E2BIG even when it contains undefined names.
    if (Utf16Length(out) + 1 > 16384) ThrowException(MessageStream::Create() << GetErrorDescription(E2BIG));
    // The whole result is searched, so a percent sign that came from a variable's value also
    // fails. "%NOPE%" with no such variable is kept as written and yields Undefined variable
    // "%NOPE%".
    const size_t percent = out.find('%');
    if (percent != std::string::npos) {
        const size_t next = out.find('%', percent + 1);
        const std::string piece =
            next == std::string::npos ? out.substr(percent) : out.substr(percent, next - percent + 1);
        ThrowException(MessageStream::Create() << "Undefined variable \"" << piece << "\"");
    }
    return out;
}

void GetFreeDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) {
        // errno is saved before the message is built.
        const int error = errno;
        ThrowException(MessageStream::Create()
                       << "GetFreeDiskSpace" << " : " << GetErrorDescription(error) << " " << path);
    }
    totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    // f_bfree also counts the blocks reserved for the superuser, unlike f_bavail. Both block
    // counts are in units of f_frsize.
    freeBytes = static_cast<uint64_t>(info.f_bfree) * info.f_frsize;
}

std::string FormatHardwareAddresses(const std::vector<std::vector<uint8_t>>& addresses) {
    std::string text;
    for (const auto& address : addresses) {
        // Bytes past the sixth are ignored and missing ones stay zero, so {1,2,3,4} prints as
        // "01:02:03:04:00:00".
        uint8_t bytes[6] = {};
        bool nonZero = false;
        for (size_t i = 0; i < 6 && i < address.size(); ++i) {
            bytes[i] = address[i];
            nonZero = nonZero || bytes[i] != 0;
        }
        if (!nonZero) continue;
        // 17 characters of address, the ";" and the terminating NUL fill the 19 bytes.
        char group[19];
        std::snprintf(group, sizeof group, "%02x:%02x:%02x:%02x:%02x:%02x;", bytes[0], bytes[1], bytes[2],
                      bytes[3], bytes[4], bytes[5]);
        text += group;
    }
    // Drops the ";" after the last address.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string GetMacAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) ThrowException(MessageStream::Create() << GetErrorDescription(errno));
    std::vector<std::vector<uint8_t>> addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // One link-layer entry per adapter; the loopback has none to give.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // sll_halen is clipped to the size of sll_addr, so a larger reported length reads nothing
        // past the array.
        const size_t length = link->sll_halen < sizeof link->sll_addr ? link->sll_halen : sizeof link->sll_addr;
        addresses.emplace_back(link->sll_addr, link->sll_addr + length);
    }
    // The list is freed before the empty check can throw, so both paths release it.
    freeifaddrs(list);
    if (addresses.empty()) ThrowException(MessageStream::Create() << GetErrorDescription(ENODEV));
    return FormatHardwareAddresses(addresses);
}
