/*
 * The constructor logs every instance at level Error, whether or not it is thrown; the destructor
 * adds nothing.
 */
#include "foundation/NotImplementedException.h"

#include "foundation/Logger.h"

NotImplementedException::NotImplementedException(std::string message)
    : Exception(std::move(message), kErrorNotImplemented) {
    MakeLogRecord(LogLevelError) << "NotImplementedException has been thrown: " << what();
}

NotImplementedException::~NotImplementedException() = default;
