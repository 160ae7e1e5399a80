#pragma once
// The about page (tsAbout): the program's title with its version (lblPO, written
// by SetProgramTitle), the program's logo, its name and purpose, and a foot line.

#include "windows/pages/client_page.h"

class QLabel;

class AboutPage : public ClientPage {
    Q_OBJECT
public:
    explicit AboutPage(QWidget* parent = nullptr);
    QLabel* lblPO() const { return m_title; }

private:
    QLabel* m_title;
};
