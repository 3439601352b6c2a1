#pragma once
// Raised when an internal invariant is broken. Constructing one writes its
// message to the log at level Error, so that it leaves a trace even when no
// caller reports it.

#include "foundation/Exception.h"

class InternalLogicConsistencyException : public Exception {
public:
    InternalLogicConsistencyException(std::string message, int code);
    ~InternalLogicConsistencyException() override;
};
