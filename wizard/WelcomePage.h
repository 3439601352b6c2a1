#pragma once
// Page 0 of the seed-load wizard: the welcome text and the request to
// confirm with "Continue". The page owns its widgets (children of the page).
// GUI thread only.

#include <QWizardPage>

class QLabel;
class QVBoxLayout;

class WelcomePage : public QWizardPage {
    Q_OBJECT

public:
    explicit WelcomePage(QWidget* parent = nullptr);

private:
    QVBoxLayout* layout_;
    QLabel* label_;
};
