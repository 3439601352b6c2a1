#pragma once
// Canonical text of a compiled schema, for comparing the generated
// descriptors with a golden list written by hand.
//
// DumpSchema prints one line per item in declaration order:
//
//   file Data.proto package BackupData syntax proto2
//   import Other.proto
//   option cc_generic_services true
//   enum BackupData.Kind
//     value Kind_A = 0
//   message BackupData.Node
//     field 1 name optional string default="x"
//     field 2 kind optional enum BackupData.Kind default=Kind_A
//     field 3 child repeated message BackupData.Node
//     enum BackupData.Node.Inner
//       value Inner_A = 1
//     message BackupData.Node.Leaf
//       field 1 id required int32
//   service BackupServices.CommunicationService
//     method 0 GetStatus BackupMessages.EmptyRequest -> BackupMessages.StatusResponse
//
// Top-level enums come first, then messages, then services (a compiled
// descriptor keeps the order within each kind, not between kinds). Inside a
// message: its fields, then its nested enums, then its nested messages.
// Nesting adds two blanks of indentation. Defaults appear only when the
// schema gives one explicitly: strings quoted with C escapes, enums by value
// name, numbers in the classic locale. Options other than the defaults are
// printed as "option NAME VALUE" lines for the file and as a trailing
// " [NAME=VALUE, ...]" for other items.

#include <string>

namespace google {
namespace protobuf {
class FileDescriptor;
}  // namespace protobuf
}  // namespace google

std::string DumpSchema(const google::protobuf::FileDescriptor* file);

// Contents of TAMBERLO_SOURCE_DIR "/OpenBackupApi/tests/golden/" + name.
// Throws std::runtime_error when the file cannot be read.
std::string ReadGoldenFile(const std::string& name);

// Empty when both texts hold the same lines (a missing final line feed and
// "\r\n" line ends are ignored); otherwise a description of the first line
// that differs, with its number and both versions.
std::string FirstSchemaDifference(const std::string& expected, const std::string& actual);
