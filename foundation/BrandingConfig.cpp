#include "foundation/BrandingConfig.h"

#include "foundation/AtomicFile.h"
#include "foundation/BuiltInKeys.h"
#include "foundation/FileText.h"
#include "foundation/Paths.h"
#include "foundation/Utf16Text.h"

#include <iostream>
#include <map>
#include <mutex>

namespace {

// Parameter id → the name the file uses. Ids and names do not run in
// parallel (id 20 is "p004", id 4 is "p005").
const char* const kParameterNames[] = {
    nullptr, "p001", "p002", "p003", "p005", "p006", "p007", "p008", "p009", "p010", "p011",
    "p016",  "p012", "p013", "p017", "p018", "p019", "p014", "p020", "p021", "p004", "p100",
    "p101",  "p200", "p300", "p301", "p302", "p400", "p600", "p500", "p015", "p700", "p800",
    "p801",
};
const int kParameterCount = 33;

struct CacheEntry {
    std::map<int, std::string> values;
    // The values set in this process that no save has written yet: a save
    // puts them over what the file holds by then, so that values another
    // process saved meanwhile are kept.
    std::map<int, std::string> unsaved;
    // The file exists but was not read whole (unreadable or malformed):
    // saving would drop what could not be read, so it is never written.
    bool readIncomplete = false;
};

// The process-wide state. Deliberately never destroyed: the logger may look
// up branding folders from a thread that runs while the process exits.
struct BrandingState {
    // Held for the whole of a lookup-and-read in the constructor, so that a
    // second object of a path never sees a half-read entry.
    std::mutex readLock;
    // Guards the cache and the default path.
    std::mutex cacheLock;
    std::map<std::string, CacheEntry> cache;
    std::string defaultPath;
    bool defaultPathSet = false;
};

BrandingState& State() {
    static BrandingState* state = new BrandingState;
    return *state;
}

int IdOfName(const std::string& name) {
    for (int id = 1; id <= kParameterCount; ++id) {
        if (name == kParameterNames[id]) return id;
    }
    return 0;
}

bool IsKnownId(int id) { return id >= 1 && id <= kParameterCount; }

// UnknownParameterException (105), its text `what` followed by the id.
void RequireKnownId(int id, const char* what) {
    if (IsKnownId(id)) return;
    MessageStream stream(kErrorInvalidArgument);
    stream << what << id;
    throw UnknownParameterException(stream.GetText());
}

// Takes the values of a plain text's lines into `values` (a later line of a
// name wins). False at the first line without "=", when the lines before it
// have taken effect.
bool ParsePlainText(const std::string& plain, std::map<int, std::string>& values) {
    std::string::size_type start = 0;
    while (start < plain.size()) {
        std::string::size_type end = plain.find('\n', start);
        if (end == std::string::npos) end = plain.size();
        const std::string line = plain.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos) return false;
        const int id = IdOfName(line.substr(0, equals));
        if (id != 0) values[id] = line.substr(equals + 1);
    }
    return true;
}

// One line per set parameter, in ascending id order.
std::string PrintPlainText(const std::map<int, std::string>& values) {
    std::string plain;
    for (const auto& value : values) {
        plain += kParameterNames[value.first];
        plain += '=';
        plain += value.second;
        plain += '\n';
    }
    return plain;
}

[[noreturn]] void ThrowFileError(const char* what, const std::string& path) {
    MessageStream stream(kErrorGeneral);
    stream << what << " (" << path << ")";
    ThrowWithCode(stream);
}

}  // namespace

UnknownParameterException::UnknownParameterException(std::string message)
    : Exception(std::move(message), kErrorInvalidArgument) {}

UnknownParameterException::~UnknownParameterException() = default;

std::string BrandingParameterName(int id) {
    return IsKnownId(id) ? std::string(kParameterNames[id]) : std::string();
}

std::string EnsureExeSuffix(int id, const std::string& value) {
    switch (id) {
        case kBrandingClientMarker: case 23: case 24: case 27: case 28: case 29: break;
        default: return value;
    }
    if (value.size() >= 4 && value.compare(value.size() - 4, 4, ".exe") == 0) return value;
    return value + ".exe";
}

std::string ScrambleBranding(const std::string& plain) {
    unsigned char running = static_cast<unsigned char>(~GetBrandingScrambleStart());
    std::string out(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        running ^= static_cast<unsigned char>(~static_cast<unsigned char>(plain[i]));
        out[i] = static_cast<char>(running);
    }
    return out;
}

std::string UnscrambleBranding(const std::string& scrambled) {
    unsigned char key = GetBrandingScrambleStart();
    std::string out(scrambled.size(), '\0');
    for (std::size_t i = 0; i < scrambled.size(); ++i) {
        unsigned char plain = static_cast<unsigned char>(scrambled[i]) ^ key;
        key ^= static_cast<unsigned char>(~plain);
        out[i] = static_cast<char>(plain);
    }
    return out;
}

std::string GetDefaultBrandingConfigPath() {
    BrandingState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.cacheLock);
        if (state.defaultPathSet) return state.defaultPath;
    }
    std::string path = GetBrandingConfigPath();
    std::lock_guard<std::mutex> lock(state.cacheLock);
    if (!state.defaultPathSet) {
        state.defaultPath = path;
        state.defaultPathSet = true;
    }
    return state.defaultPath;
}

void SetDefaultBrandingConfigPathForTesting(const std::string& path) {
    BrandingState& state = State();
    std::lock_guard<std::mutex> lock(state.cacheLock);
    state.defaultPath = path;
    state.defaultPathSet = true;
}

BrandingConfig::BrandingConfig(int strict, const std::string& path)
    : BrandingConfig(strict == 1 ? BrandingStrictness::kStrict : BrandingStrictness::kLenient, path) {}

BrandingConfig::BrandingConfig(BrandingStrictness strictness, const std::string& path)
    : path_(path.empty() ? GetDefaultBrandingConfigPath() : path) {
    BrandingState& state = State();
    std::lock_guard<std::mutex> readLock(state.readLock);
    {
        std::lock_guard<std::mutex> lock(state.cacheLock);
        if (!state.cache.emplace(path_, CacheEntry()).second) return;
    }
    try {
        ReadFile();
    } catch (const std::exception&) {
        modified_ = false;
        if (strictness == BrandingStrictness::kStrict) {
            std::lock_guard<std::mutex> lock(state.cacheLock);
            state.cache.erase(path_);
            throw;
        }
    }
}

BrandingConfig::~BrandingConfig() {
    if (!modified_) return;
    try {
        SaveFile();
    } catch (const std::exception& e) {
        std::cerr << "Unable to save branding config: " << e.what() << std::endl;
    }
}

std::string BrandingConfig::GetValue(int id, const std::string& defaultValue) const {
    RequireKnownId(id, "BrandingConfig::GetValue: Unknown parameter ID ");
    BrandingState& state = State();
    std::lock_guard<std::mutex> lock(state.cacheLock);
    const auto& values = state.cache[path_].values;
    auto found = values.find(id);
    if (found == values.end()) return defaultValue;
    return EnsureExeSuffix(id, found->second);
}

std::u16string BrandingConfig::GetWideValue(int id, const std::string& defaultValue) const {
    return Utf8ToWide(GetValue(id, defaultValue));
}

void BrandingConfig::SetValue(int id, const std::string& value) {
    RequireKnownId(id, "BrandingConfig::SetValue: Unknown parameter's ID ");
    // A line break would end the line in the file and start another
    // parameter's line there.
    if (value.find_first_of("\r\n") != std::string::npos) {
        MessageStream stream(kErrorInvalidArgument);
        stream << "BrandingConfig::SetValue: Line break in the value of parameter " << id;
        ThrowInvalidArgument(stream);
    }
    BrandingState& state = State();
    std::lock_guard<std::mutex> lock(state.cacheLock);
    CacheEntry& entry = state.cache[path_];
    entry.values[id] = value;
    entry.unsaved[id] = value;
    modified_ = true;
}

void BrandingConfig::SetValue(int id, const std::u16string& value) { SetValue(id, WideToUtf8(value)); }

// Called by the constructor with the read lock held and a fresh cache entry.
void BrandingConfig::ReadFile() {
    BrandingState& state = State();
    auto markIncomplete = [&]() {
        std::lock_guard<std::mutex> lock(state.cacheLock);
        state.cache[path_].readIncomplete = true;
    };

    std::string buffer;
    const FileReadResult read = ReadWholeFile(path_, buffer);
    if (!read.Succeeded()) {
        // A missing file may be created by a save; one that is there but
        // cannot be read must not be replaced.
        if (!read.Missing()) markIncomplete();
        switch (read.failedStep) {
            case FileReadStep::kOpen: ThrowFileError("BrandingConfig::ReadFile: File open error", path_);
            case FileReadStep::kInfo: ThrowFileError("BrandingConfig::ReadFile: File size error", path_);
            default: ThrowFileError("BrandingConfig::ReadFile: File read error", path_);
        }
    }
    if (buffer.empty()) ThrowFileError("BrandingConfig::ReadFile: File size error", path_);

    // Values taken from the file are no modification, also when the read
    // ends with an error: they go into the cache, not through SetValue.
    std::map<int, std::string> values;
    const bool whole = ParsePlainText(UnscrambleBranding(buffer), values);
    {
        std::lock_guard<std::mutex> lock(state.cacheLock);
        CacheEntry& entry = state.cache[path_];
        for (const auto& value : values) entry.values[value.first] = value.second;
        if (!whole) entry.readIncomplete = true;
    }
    if (!whole) ThrowFileError("BrandingConfig::ReadFile: Bad file format", path_);
}

// Writes what the file holds now with this process's unsaved values over it:
// a value that another process saved since this one read the file stays.
// The file is read again under the writers' lock (foundation/AtomicFile.h),
// and the values are put over it again when another program changes it
// before it is replaced. With no other writer the bytes are those of the
// cache entry.
void BrandingConfig::SaveFile() {
    BrandingState& state = State();
    std::map<int, std::string> unsaved;
    {
        std::lock_guard<std::mutex> lock(state.cacheLock);
        const CacheEntry& entry = state.cache[path_];
        if (entry.readIncomplete) {
            ThrowFileError("BrandingConfig::SaveFile: File was not read whole, not overwritten", path_);
        }
        unsaved = entry.unsaved;
    }
    const FileChange change = [&unsaved](const FileReadResult& read, const std::string& current,
                                         std::string& replacement, std::string& error) {
        std::map<int, std::string> values;
        if (!read.Missing() && (!read.Succeeded() || !ParsePlainText(UnscrambleBranding(current), values))) {
            error = "not read whole";
            return false;
        }
        for (const auto& value : unsaved) values[value.first] = value.second;
        replacement = ScrambleBranding(PrintPlainText(values));
        return true;
    };
    AtomicWriteStep failed = AtomicWriteStep::kNone;
    if (!UpdateFileAtomically(path_, change, AtomicWriteOptions(), nullptr, &failed)) {
        switch (failed) {
            case AtomicWriteStep::kChange:
                ThrowFileError("BrandingConfig::SaveFile: File was not read whole, not overwritten", path_);
            // The temporary file beside the target could not be made (the
            // folder is missing or closed to us), or another writer kept the
            // folder locked, as a file held open without sharing would be.
            case AtomicWriteStep::kCreateTemporary:
            case AtomicWriteStep::kLock:
                ThrowFileError("BrandingConfig::SaveFile: File open error", path_);
            default:
                ThrowFileError("BrandingConfig::SaveFile: File write error", path_);
        }
    }
    // Written: what was set since stays unsaved.
    std::lock_guard<std::mutex> lock(state.cacheLock);
    CacheEntry& entry = state.cache[path_];
    for (const auto& value : unsaved) {
        auto found = entry.unsaved.find(value.first);
        if (found != entry.unsaved.end() && found->second == value.second) entry.unsaved.erase(found);
    }
}

void ResetBrandingCacheForTesting() {
    BrandingState& state = State();
    std::lock_guard<std::mutex> readLock(state.readLock);
    std::lock_guard<std::mutex> lock(state.cacheLock);
    state.cache.clear();
}
