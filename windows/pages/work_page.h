#pragma once
// The work page (tsWork): the daily mark and the work list of the organisation.

#include "windows/pages/client_page.h"

class WorkPage : public ClientPage {
    Q_OBJECT
public:
    explicit WorkPage(QWidget* parent = nullptr);
};
