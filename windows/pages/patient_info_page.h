#pragma once
// The patient information page (tsInfo): what the register holds on the patient of the case under the list's cursor.

#include "windows/pages/client_page.h"

class PatientInfoPage : public ClientPage {
    Q_OBJECT
public:
    explicit PatientInfoPage(QWidget* parent = nullptr);
};
