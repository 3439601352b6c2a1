#pragma once
// The state of the service's local cache, as the client's GetLocalCacheInfo
// hands it out: one LocalCacheDestination per cache destination, in reply
// order, each with a status text, total and processed sizes and item counts
// (unsigned 64-bit, passed on unchanged) and an error message (empty when
// the service sent none). A read-only snapshot of one reply; it never calls
// the service.
//
// Ownership: the caller owns the LocalCacheInfo and deletes it through its
// interface. GetIterator returns a new owning iterator of fresh copies on
// every call: the caller deletes the iterator and every destination taken
// from it; the copies are independent of the LocalCacheInfo and of each
// other's iterators and may outlive them. Text getters return the object's
// own buffer, valid while it lives. Any thread, one at a time.

#include <cstdint>
#include <list>
#include <string>

#include "OpenBackupApi/model/Iterator.h"

namespace BackupData {
class LocalCacheDestination;
}
namespace BackupMessages {
class LocalCacheInfo;
}

namespace BackupApi {

class LocalCacheDestinationInterface {
public:
    virtual ~LocalCacheDestinationInterface() {}
    virtual const char* GetStatus() = 0;
    virtual std::uint64_t GetTotalSize() = 0;
    virtual std::uint64_t GetTotalItemsCount() = 0;
    virtual std::uint64_t GetProcessedSize() = 0;
    virtual std::uint64_t GetProcessedItemsCount() = 0;
    virtual const char* GetErrorMessage() = 0;
};

class LocalCacheDestination : public LocalCacheDestinationInterface {
public:
    explicit LocalCacheDestination(const BackupData::LocalCacheDestination& message);
    LocalCacheDestination(const LocalCacheDestination&) = default;
    LocalCacheDestination& operator=(const LocalCacheDestination&) = default;
    ~LocalCacheDestination() override;

    const char* GetStatus() override { return status_.c_str(); }
    std::uint64_t GetTotalSize() override { return totalSize_; }
    std::uint64_t GetTotalItemsCount() override { return totalItemsCount_; }
    std::uint64_t GetProcessedSize() override { return processedSize_; }
    std::uint64_t GetProcessedItemsCount() override { return processedItemsCount_; }
    const char* GetErrorMessage() override { return errorMessage_.c_str(); }

private:
    std::string status_;
    std::uint64_t totalSize_;
    std::uint64_t totalItemsCount_;
    std::uint64_t processedSize_;
    std::uint64_t processedItemsCount_;
    std::string errorMessage_;
};

class LocalCacheInfoInterface {
public:
    virtual ~LocalCacheInfoInterface() {}
    // A new owning iterator over fresh copies of the destinations.
    virtual Iterator<LocalCacheDestinationInterface>* GetIterator() = 0;
};

class LocalCacheInfo : public LocalCacheInfoInterface {
public:
    explicit LocalCacheInfo(const BackupMessages::LocalCacheInfo& message);
    LocalCacheInfo(const LocalCacheInfo&) = delete;
    LocalCacheInfo& operator=(const LocalCacheInfo&) = delete;
    ~LocalCacheInfo() override;

    Iterator<LocalCacheDestinationInterface>* GetIterator() override;

private:
    std::list<LocalCacheDestination> destinations_;
};

}  // namespace BackupApi
