#pragma once
// The treatments page (tsObrab): the acaricide and deratization treatments of the organisation.

#include "windows/pages/client_page.h"

class TreatmentsPage : public ClientPage {
    Q_OBJECT
public:
    explicit TreatmentsPage(QWidget* parent = nullptr);
};
