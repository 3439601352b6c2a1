// Linked into every fuzz target: protobuf logs an ERROR line for each
// message that misses required fields, which bad input does all the time.
// The lines say nothing the target does not already handle, and writing them
// slows the fuzzing down, so the targets run without protobuf's log.

#include <google/protobuf/stubs/logging.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}
