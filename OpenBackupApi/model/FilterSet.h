#pragma once
// FilterSet: reads and writes the service's filter texts (Filters.h) and
// reads its selections (Selections.h). Every operation is exactly one call of
// the service; nothing is kept locally.
//
// Ownership: the client makes a new filter set on every GetFilters; the
// caller owns it and deletes it through FilterSetInterface. Every object it
// returns is new and belongs to the caller too. The filter set copies the
// client's RemoteCall and must not be used after the client is gone; the
// objects it returns hold no link to it. One thread at a time, that of the
// client.
//
// Failures: whatever the remote call raises passes unchanged
// (BackupClientException); a failed call returns no object, and the filters
// passed to SaveFilters are never changed. A filters object whose getter
// gives a null text raises InvalidArgumentException (105) before anything
// is sent.

#include "OpenBackupApi/RemoteCall.h"
#include "OpenBackupApi/model/Filters.h"
#include "OpenBackupApi/model/Selections.h"

namespace BackupApi {

class FilterSetInterface {
public:
    virtual ~FilterSetInterface() {}
    // The service's texts; an absent available-filters text reads as empty.
    virtual FiltersInterface* EnumerateFilters() = 0;
    // Sends both texts, the available filters always (also when empty).
    virtual void SaveFilters(const FiltersInterface& filters) = 0;
    virtual SelectionsInterface* EnumerateSelections() = 0;
};

class FilterSet : public FilterSetInterface {
public:
    explicit FilterSet(const RemoteCall& remoteCall);
    FilterSet(const FilterSet&) = delete;
    FilterSet& operator=(const FilterSet&) = delete;
    ~FilterSet() override;

    FiltersInterface* EnumerateFilters() override;
    void SaveFilters(const FiltersInterface& filters) override;
    SelectionsInterface* EnumerateSelections() override;

private:
    RemoteCall remoteCall_;
};

}  // namespace BackupApi
