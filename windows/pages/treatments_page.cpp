#include "windows/pages/treatments_page.h"

TreatmentsPage::TreatmentsPage(QWidget* parent) : ClientPage(QStringLiteral("tsObrab"), parent) {}
