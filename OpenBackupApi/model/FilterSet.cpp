#include "OpenBackupApi/model/FilterSet.h"

#include "Messages.pb.h"
#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {

using Services = BackupServices::CommunicationService;

FilterSet::FilterSet(const RemoteCall& remoteCall) : remoteCall_(remoteCall) {}

FilterSet::~FilterSet() = default;

FiltersInterface* FilterSet::EnumerateFilters() {
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateFiltersResponse response;
    remoteCall_.CallMethod(&Services::EnumerateFilters, &request, &response);
    return new Filters(response.availablefilters(), response.selectedfilters());
}

void FilterSet::SaveFilters(const FiltersInterface& filters) {
    static const char kOperation[] = "BackupApi::FilterSet::SaveFilters";
    BackupMessages::SaveFiltersRequest request;
    request.set_selectedfilters(RequireText(filters.GetSelectedFilters(), kOperation, "selected filters"));
    request.set_availablefilters(RequireText(filters.GetAvailableFilters(), kOperation, "available filters"));
    BackupMessages::EmptyResponse response;
    remoteCall_.CallMethod(&Services::SaveFilters, &request, &response);
}

SelectionsInterface* FilterSet::EnumerateSelections() {
    BackupMessages::EmptyRequest request;
    BackupMessages::EnumerateSelectionsResponse response;
    remoteCall_.CallMethod(&Services::EnumerateSelections, &request, &response);
    return new Selections(response);
}

}  // namespace BackupApi
