/*
 * Holds the two filter texts as owned copies, checking raw pointers for null.
 */
#include "OpenBackupApi/model/Filters.h"

#include <utility>

#include "OpenBackupApi/ArgumentChecks.h"

namespace BackupApi {

Filters::Filters(const char* available, const char* selected)
    : available_(RequireText(available, "BackupApi::Filters::Filters", "available")),
      selected_(RequireText(selected, "BackupApi::Filters::Filters", "selected")) {}

// This overload needs no null check, since a std::string cannot be null; it moves the texts in.
Filters::Filters(std::string available, std::string selected)
    : available_(std::move(available)), selected_(std::move(selected)) {}

Filters::~Filters() = default;

}  // namespace BackupApi
