/*
 * Builds the exception, then logs its message at Error through the process-wide logger's record.
 */
#include "foundation/InternalLogicConsistencyException.h"

#include "foundation/Logger.h"

InternalLogicConsistencyException::InternalLogicConsistencyException(std::string message, int code)
    : Exception(std::move(message), code) {
    MakeLogRecord(LogLevelError) << what();
}

InternalLogicConsistencyException::~InternalLogicConsistencyException() = default;
