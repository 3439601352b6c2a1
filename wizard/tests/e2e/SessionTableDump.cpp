// Prints the session table that the wizard's finish page shows for the
// final sessions of a service-double scenario, one line a row with the
// wizard's own cell texts, for the demo's closing report:
//   wizard_session_table <scenario.txt>

#include "OpenBackupApi/model/Session.h"
#include "testsupport/double/ScenarioFile.h"
#include "wizard/SessionTable.h"

#include <QApplication>
#include <QTableWidget>

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

namespace {

// Characters, not bytes: the cells may hold non-ASCII text.
std::size_t Width(const std::string& text) { return static_cast<std::size_t>(QString::fromStdString(text).size()); }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "Usage: " << argv[0] << " <scenario.txt>" << std::endl;
        return 2;
    }
    // Read as the double reads it.
    ServiceDouble::Scenario scenario;
    std::string error;
    if (!servicedouble::LoadScenario(argv[1], &scenario, &error)) {
        std::cerr << "Unable to read the scenario " << argv[1] << ": " << error << std::endl;
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // In ascending id, as the wizard lists them.
    std::map<int, SessionRow> rows;
    for (const BackupData::Session& message : scenario.final_sessions().session()) {
        BackupApi::Session session(BackupApi::RemoteCall(nullptr, 1), message);
        rows[session.GetId()] = {session.GetId(), session.GetState(), session.GetPluginName(),
                                 session.GetStatistics()};
    }
    QList<SessionRow> list;
    for (const auto& entry : rows) list.append(entry.second);
    QTableWidget table(0, kSessionColumnCount);
    const char* const headers[kSessionColumnCount] = {
        "Start", "Duration", "Data source", "Status", "Selected Size", "Number of files", "Files processed",
        "Size of processed files", "Total size sent to backup", "Number of errors"};
    FillSessionTable(&table, list);

    std::vector<std::vector<std::string>> cells(1);
    for (const char* header : headers) cells[0].push_back(header);
    for (int row = 0; row < table.rowCount(); ++row) {
        cells.emplace_back();
        for (int column = 0; column < kSessionColumnCount; ++column) {
            cells.back().push_back(table.item(row, column)->text().toStdString());
        }
    }
    std::vector<std::size_t> widths(kSessionColumnCount, 0);
    for (const auto& line : cells) {
        for (int column = 0; column < kSessionColumnCount; ++column) {
            widths[column] = std::max(widths[column], Width(line[column]));
        }
    }
    for (const auto& line : cells) {
        for (int column = 0; column < kSessionColumnCount; ++column) {
            std::cout << line[column] << std::string(widths[column] - Width(line[column]) + 2, ' ');
        }
        std::cout << '\n';
    }
    return 0;
}
