#pragma once
// The settings page (tsSetting): the reporting year cbbCurrentYear, whose index
// the server keeps as the organisation's option "CurrentYear". The load step
// selects the stored year.

#include "windows/pages/client_page.h"

class QComboBox;

class SettingsPage : public ClientPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    // Selects the entry of the option "CurrentYear" (default 0); an option that
    // cannot be read selects the first entry.
    void load() override;

    QComboBox* cbbCurrentYear() const { return m_year; }

private:
    QComboBox* m_year;
};
