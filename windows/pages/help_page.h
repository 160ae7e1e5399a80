#pragma once
// The help page (tsHelp): one word-wrapped label lblHelp filling the page.

#include "windows/pages/client_page.h"

class QLabel;

class HelpPage : public ClientPage {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
    QLabel* lblHelp() const { return m_text; }

private:
    QLabel* m_text;
};
