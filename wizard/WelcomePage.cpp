/*
 * Builds the wizard's first page in code: a single word-wrapping label in a vertical layout, with
 * title, subtitle and body text all passed through WizardText so they translate in the wizard's
 * context.
 */
#include "wizard/WelcomePage.h"

#include "wizard/WizardText.h"

#include <QLabel>
#include <QVBoxLayout>

WelcomePage::WelcomePage(QWidget* parent)
    : QWizardPage(parent), layout_(new QVBoxLayout(this)), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("welcomePage"));
    layout_->setObjectName(QStringLiteral("verticalLayout"));
    label_->setObjectName(QStringLiteral("label"));
    // Word wrap lets the long body text break at the page width instead of widening the wizard.
    label_->setWordWrap(true);
    layout_->addWidget(label_);

    setTitle(WizardText("Welcome to Seed Load Wizard"));
    setSubTitle(WizardText("This wizard will help you to perform seed load (initial offline backup)."));
    label_->setText(WizardText(
        "Please make sure you have configured selection and exclusion filters. If you plan to use "
        "LocalSandevor please make sure it is also configured.\n\nIf you've configured everything "
        "required and are ready to proceed with the seed load please press \"Continue\"."));
}
