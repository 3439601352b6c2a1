/*
 * Each filter-set operation is one remote call through the copied RemoteCall. It either turns the
 * reply into a new caller-owned object or sends a request built from the caller's filters.
 */
#include "OpenBackupApi/model/FilterSet.h"

#include "Messages.pb.h"
#include "Services.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {

using Services = BackupServices::CommunicationService;

FilterSet::FilterSet(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

FilterSet::~FilterSet() = default;

FiltersInterface* FilterSet::EnumerateFilters() {
    const auto response = remoteCall_.Call(&Services::EnumerateFilters);
    // Filters takes the available text first and the selected one second; swapping these arguments
    // would mix up the two texts.
    return new Filters(response.availablefilters(), response.selectedfilters());
}

void FilterSet::SaveFilters(const FiltersInterface& filters) {
    static const char kOperation[] = "BackupApi::FilterSet::SaveFilters";
    BackupMessages::SaveFiltersRequest request;
    // Both texts are checked before Call, the selected one first, so a null text raises before
    // anything is sent.
    request.set_selectedfilters(RequireText(filters.GetSelectedFilters(), kOperation, "selected filters"));
    request.set_availablefilters(RequireText(filters.GetAvailableFilters(), kOperation, "available filters"));
    remoteCall_.Call(&Services::SaveFilters, request);
}

SelectionsInterface* FilterSet::EnumerateSelections() {
    const auto response = remoteCall_.Call(&Services::EnumerateSelections);
    return new Selections(response);
}

}  // namespace BackupApi
