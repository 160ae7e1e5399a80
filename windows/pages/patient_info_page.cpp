#include "windows/pages/patient_info_page.h"

PatientInfoPage::PatientInfoPage(QWidget* parent) : ClientPage(QStringLiteral("tsInfo"), parent) {}
