#pragma once
// A node of a plug-in's tree as a plain value, the counterpart of the wire
// record BackupData::Node (conversions in RecordConverters.h).
//
// Integer fields that may be unspecified are OptionalIntegral values; reading
// an unspecified one writes a Debug line (see OptionalIntegral.h). A default
// record gives every such field an explicit value: the type is unspecified
// (-1), every other field 0. The two flags are 3-bit sets of which bit 1
// carries the flag. A plain, copyable value; no locks.

#include "OpenBackupApi/model/NodePath.h"
#include "OpenBackupApi/model/OptionalIntegral.h"

#include <bitset>
#include <string>

struct NodeRecord {
    OptionalInt32 sessionId{0};
    OptionalId id{0};
    std::string name;
    NodePath path;  // uninitialised until the node has a path
    OptionalEnumeration type{-1};  // a node-type code (NameTables.h)
    OptionalInt64 size{0};
    OptionalInt64 modificationTime{0};
    std::bitset<3> hasChildren;  // bit 1: the node has children
    std::bitset<3> isHidden;     // bit 1: the node is hidden
    OptionalInt64 processedSize{0};
    OptionalInt64 sentSize{0};
    OptionalInt64 startTime{0};
    OptionalInt64 finishTime{0};
};

namespace BackupApi {
using ::NodeRecord;
}  // namespace BackupApi
