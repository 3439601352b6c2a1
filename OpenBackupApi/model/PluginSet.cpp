/*
 * Turns a 16-bit plug-in set into tab-terminated plug-in names and back again, with SplitText
 * doing the cutting. Reading drops empty pieces, so doubled or trailing tabs add no bits.
 */
#include "OpenBackupApi/model/PluginSet.h"

#include "OpenBackupApi/model/NameTables.h"

namespace BackupApi {

std::string PluginSetText(const PluginSet& set) {
    std::string text;
    // Walking the ids in order fixes the output order: bits 1 and 3 give the name of 1, a tab, the
    // name of 3 and a tab.
    for (std::size_t id = 0; id < set.size(); ++id) {
        if (!set.test(id)) continue;
        text += PluginName(static_cast<int>(id));
        text += '\t';
    }
    return text;
}

PluginSet PluginSetFromText(const std::string& text) {
    PluginSet set;
    std::vector<std::string> names;
    SplitText(text, names, '\t', false);
    for (const std::string& name : names) {
        const int id = PluginIdFromName(name);
        // Ids come from a table of 0 to 15; anything else would be a fault of
        // the table, and bitset::set would throw on it.
        if (id >= 0 && static_cast<std::size_t>(id) < set.size()) set.set(static_cast<std::size_t>(id));
    }
    return set;
}

int SplitText(const std::string& text, std::vector<std::string>& pieces, char separator, bool keepEmpty) {
    int appended = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // With no separator left, the piece runs to the end of the text: in "a\tb" from start 2,
        // the length is 3 - 2 = 1.
        const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (length != 0 || keepEmpty) {
            pieces.push_back(text.substr(start, length));
            ++appended;
        }
        if (end == std::string::npos) return appended;
        start = end + 1;
    }
}

}  // namespace BackupApi
