#pragma once
// Raised by an operation that exists without an implementation. Code 1200.
// Constructing one writes "NotImplementedException has been thrown: " and the
// message to the log at level Error, so that it leaves a trace even when no
// caller reports it.

#include "foundation/Exception.h"

class NotImplementedException : public Exception {
public:
    // `message`: the qualified name of the operation.
    explicit NotImplementedException(std::string message);
    ~NotImplementedException() override;
};
