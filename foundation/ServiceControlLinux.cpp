#include "foundation/ServiceControl.h"

// The service manager cannot be opened here; each operation fails the way it
// does when the manager cannot be reached.

bool InstallDriverService(const std::string&, const std::string&, const std::string&) { return false; }

bool ServiceExists(const std::string&) { return false; }

bool IsServiceEnabled(const std::u16string&, bool) { return false; }

bool IsServiceRunning(const std::u16string&) { return false; }

bool IsServiceRunning(const std::string&) { return false; }

int StartServiceAndWait(const std::u16string&, bool) { return 0; }

bool StartServiceAndWait(const std::string&, bool) { return false; }

int StopServiceWithDependents(const std::u16string&, std::list<std::u16string>&, bool) { return 0; }
