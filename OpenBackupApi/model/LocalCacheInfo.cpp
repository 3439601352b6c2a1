/*
 * Copies one LocalCacheInfo reply into owned LocalCacheDestination values at construction. It
 * hands them out through iterators that make a further copy of each, so the reply message need not
 * outlive the object.
 */
#include "OpenBackupApi/model/LocalCacheInfo.h"

#include "Messages.pb.h"
#include "OpenBackupApi/model/IteratorOf.h"

namespace BackupApi {

LocalCacheDestination::LocalCacheDestination(const BackupData::LocalCacheDestination& message)
    : status_(message.status()),
      totalSize_(message.total_size()),
      totalItemsCount_(message.total_items_count()),
      processedSize_(message.processed_size()),
      processedItemsCount_(message.processed_items_count()),
      errorMessage_(message.error_message()) {}

LocalCacheDestination::~LocalCacheDestination() = default;

LocalCacheInfo::LocalCacheInfo(const BackupMessages::LocalCacheInfo& message) {
    for (const BackupData::LocalCacheDestination& destination : message.destination()) {
        destinations_.emplace_back(destination);
    }
}

LocalCacheInfo::~LocalCacheInfo() = default;

// Each call builds a new owning iterator whose elements are heap copies made by the lambda from
// destinations_, in list order.
Iterator<LocalCacheDestinationInterface>* LocalCacheInfo::GetIterator() {
    return OwningIteratorOf<LocalCacheDestinationInterface>(
        destinations_, [](const LocalCacheDestination& destination) { return new LocalCacheDestination(destination); });
}

}  // namespace BackupApi
