#pragma once
// Control of system services through the service manager.
//
// Linux has no such service manager: every query answers false (or 0), every
// change fails, and nothing is started or stopped.

#include <list>
#include <string>

bool InstallDriverService(const std::string& serviceName, const std::string& displayName,
                          const std::string& driverPath);
bool ServiceExists(const std::string& serviceName);
// The service is not disabled (and, when `mustBeRunning`, not stopped).
bool IsServiceEnabled(const std::u16string& serviceName, bool mustBeRunning);
bool IsServiceRunning(const std::u16string& serviceName);
bool IsServiceRunning(const std::string& serviceName);
// Non-zero when the service was started (and, with `wait`, runs).
int StartServiceAndWait(const std::u16string& serviceName, bool wait);
bool StartServiceAndWait(const std::string& serviceName, bool wait);
// Stops the service and, first, its running dependents, whose names are
// appended to `stoppedDependents`. Non-zero on success.
int StopServiceWithDependents(const std::u16string& serviceName,
                              std::list<std::u16string>& stoppedDependents, bool wait);
