#pragma once
// The settings page (tsSetting): the reporting year (cbbCurrentYear, whose index
// the server keeps as the organisation's option "CurrentYear"), the stocks of
// anti-tick agents (gbRemaining, see stocks.h) and the row of administrative
// buttons, which are never shown (see admin_commands.h).

#include <array>

#include "windows/pages/client_page.h"

class FigureGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

class SettingsPage : public ClientPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    // Selects the entry of the option "CurrentYear" (default 0, added on the server
    // when the organisation has none). An option that cannot be read leaves the
    // choice as it was and is noted as the page's loadFailure.
    void load() override;

    QComboBox* cbbCurrentYear() const { return m_year; }
    FigureGroup* gbRemaining() const { return m_stocks; }
    // The stock edits in field order: IGMO, IGAO, YOMO, YOAO, ANMO, ANAO.
    const std::array<QLineEdit*, 6>& remainingEdits() const { return m_stockEdits; }
    QPushButton* btnUpdateRZ() const { return m_updateRZ; }
    QPushButton* btnAddUser() const { return m_addUser; }
    QPushButton* btnWorkMarking() const { return m_workMarking; }

private:
    QComboBox* m_year;
    FigureGroup* m_stocks;
    std::array<QLineEdit*, 6> m_stockEdits{};
    QPushButton* m_updateRZ;
    QPushButton* m_addUser;
    QPushButton* m_workMarking;
};
