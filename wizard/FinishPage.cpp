/*
 * Builds the outcome page. The constructor puts a word-wrapped text label above a table that has
 * one translated header per session column. ShowSucceeded or ShowFailed then sets the title,
 * subtitle and body through SetTexts, and every string passes through WizardText. On success
 * FillSessionTable fills the table, and its false result swaps in the error texts; on failure the
 * table is hidden.
 */
#include "wizard/FinishPage.h"

#include "wizard/WizardText.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The array is sized by kSessionColumnCount: an extra entry fails to compile, and a missing one
// leaves a null pointer at the end.
const char* const kHeaders[kSessionColumnCount] = {
    "Start",
    "Duration",
    "Data source",
    "Status",
    "Selected Size",
    "Number of files",
    "Files processed",
    "Size of processed files",
    "Total size sent to backup",
    "Number of errors",
};

}  // namespace

FinishPage::FinishPage(QWidget* parent)
    : QWizardPage(parent),
      layout_(new QVBoxLayout(this)),
      finishTextLabel_(new QLabel(this)),
      tableWidget_(new QTableWidget(this)) {
    setObjectName(QStringLiteral("finishPage"));
    layout_->setObjectName(QStringLiteral("verticalLayout_3"));
    finishTextLabel_->setObjectName(QStringLiteral("finishTextLabel"));
    finishTextLabel_->setWordWrap(true);
    tableWidget_->setObjectName(QStringLiteral("tableWidget"));
    // Selection, editing and column sizes stay the toolkit's defaults.
    tableWidget_->setColumnCount(kSessionColumnCount);
    for (int column = 0; column < kSessionColumnCount; ++column) {
        tableWidget_->setHorizontalHeaderItem(column, new QTableWidgetItem(WizardText(kHeaders[column])));
    }
    tableWidget_->horizontalHeader()->setVisible(true);
    tableWidget_->horizontalHeader()->setHighlightSections(false);
    tableWidget_->verticalHeader()->setVisible(false);
    layout_->addWidget(finishTextLabel_);
    layout_->addWidget(tableWidget_);

    // These are the same success texts that ShowSucceeded sets, so the page reads the same before
    // any result arrives.
    setTitle(WizardText("Congratulations!"));
    setSubTitle(WizardText("Seed load of your data has been finished successfully."));
}

void FinishPage::ShowSucceeded(const QList<SessionRow>& sessions) {
    SetTexts("Congratulations!", "Seed load of your data has been finished successfully.",
             "Please safely remove the disk and send it back.");
    // The success texts are written first and replaced only when FillSessionTable returns false;
    // the table keeps its rows in both cases.
    if (!FillSessionTable(tableWidget_, sessions)) {
        SetTexts("Finished!", "Seed load of your data has been finished.",
                 "Errors have been encountered during processing some files. We recommend you to check these "
                 "errors and relaunch the Tamberlo if those files are important. Otherwise please safely remove "
                 "the disk and send it back.");
    }
}

void FinishPage::ShowFailed() {
    // The table is hidden here, so only the title, subtitle and text describe the failure.
    tableWidget_->hide();
    SetTexts("Something Went Wrong", "Seed load of your data has failed.",
             "Due to technical problems backup has failed, please restart the Tamberlo located on the "
             "disk.\n\nIf error reappears please contact your service provider.");
}

void FinishPage::SetTexts(const char* title, const char* subtitle, const char* text) {
    setTitle(WizardText(title));
    setSubTitle(WizardText(subtitle));
    finishTextLabel_->setText(WizardText(text));
}
