#pragma once
// A set of backup plug-ins and its text form.
//
// Bit n of a PluginSet stands for the plug-in whose id is n in the plug-in
// tables (NameTables.h). On the wire a set travels as plug-in names, each
// followed by one tab character: the form in which schedule records carry
// their plug-ins. Plain values and pure functions; any thread.

#include <bitset>
#include <string>
#include <vector>

namespace BackupApi {

using PluginSet = std::bitset<16>;

// The names of the plug-ins in the set, in increasing id order, each followed
// by a tab ("FsBackupPlugin\t" for {1}); the empty set gives the empty text.
// Ids that share a name (2 and 7) write it once each; ids without a plug-in
// of their own (0, 9) write "UndefinedBackupPlugin".
std::string PluginSetText(const PluginSet& set);

// The set named by a tab-separated list of plug-in names. Empty pieces are
// skipped; names are compared without regard to ASCII case; a name outside
// the table sets bit 0. Raises what IsVistaOrLater raises when the system
// state plug-in is named and the system version cannot be read.
PluginSet PluginSetFromText(const std::string& text);

// Appends the pieces of `text` between `separator` characters to `pieces`,
// leaving out empty pieces unless `keepEmpty`. Returns how many were
// appended. "a\t\tb\t" gives a, "", b, "" with keepEmpty, else a, b.
int SplitText(const std::string& text, std::vector<std::string>& pieces, char separator, bool keepEmpty);

}  // namespace BackupApi
