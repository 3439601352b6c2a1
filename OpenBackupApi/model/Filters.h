#pragma once
// The service's two filter texts, the available filters and the selected
// filters, as one read-only value. The texts are passed through as the
// service sent them (or as the caller gave them); their content is the
// service's. Text getters return the object's own buffer, valid while it
// lives. Made by FilterSet::EnumerateFilters (the caller owns it) or by a
// caller who wants to save filters. Any thread, one at a time.

#include <string>

namespace BackupApi {

class FiltersInterface {
public:
    virtual ~FiltersInterface() {}
    virtual const char* GetAvailableFilters() const = 0;
    virtual const char* GetSelectedFilters() const = 0;
};

class Filters : public FiltersInterface {
public:
    // Neither text may be null (InvalidArgumentException, 105).
    Filters(const char* available, const char* selected);
    Filters(std::string available, std::string selected);
    ~Filters() override;

    const char* GetAvailableFilters() const override { return available_.c_str(); }
    const char* GetSelectedFilters() const override { return selected_.c_str(); }

private:
    std::string available_;
    std::string selected_;
};

}  // namespace BackupApi
