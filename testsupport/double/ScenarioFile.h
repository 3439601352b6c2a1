#pragma once
// Reading and checking the scenario of the backup-service double (the
// Scenario message of Scenario.proto, in protobuf text format), and the two
// reflection walks that the scenario's records and MISSING_FIELD faults need.

#include <string>

#include "Scenario.pb.h"

namespace google {
namespace protobuf {
class Descriptor;
class Message;
}  // namespace protobuf
}  // namespace google

namespace servicedouble {

// Parses the text with protobuf's TextFormat, fills the required fields that
// the contract's records leave out, applies the `version` shorthand and the
// default idle progress, and checks every fault (a method of the service; a
// MISSING_FIELD path that the method's reply has). False with the reason
// (line and column for a syntax error) in `error`.
bool ParseScenario(const std::string& text, ServiceDouble::Scenario* scenario, std::string* error);
// The same for the file's contents; a file that cannot be read is an error.
bool LoadScenario(const std::string& path, ServiceDouble::Scenario* scenario, std::string* error);

// Sets every required field that is absent to its default (a message field
// to an empty message), in the message and in every message below it.
void FillRequiredFields(google::protobuf::Message* message);

// Whether the dotted path ("a.b.c") names a field of `type`, every part but
// the last a message field. The empty path is valid when `type` has a
// required field.
bool IsClearablePath(const google::protobuf::Descriptor* type, const std::string& path);
// Clears the field that the dotted path names, in every element of a
// repeated message field on the way; the empty path clears every required
// field of the message itself. Parts that name no field are passed over.
void ClearFieldPath(google::protobuf::Message* message, const std::string& path);

}  // namespace servicedouble
