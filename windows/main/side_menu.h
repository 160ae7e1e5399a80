#pragma once
// The side menu (pnlMenu): a panel that slides in from the right edge of the
// page frame and carries the page buttons. The main window places it closed,
// right of the visible area.

#include <QWidget>

class QToolButton;

class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget* parent);

    QToolButton* btnMenuClose() const { return m_close; }
    QToolButton* btnStatistics() const { return m_statistics; }
    QToolButton* btnExport() const { return m_export; }
    QToolButton* btnHelp() const { return m_help; }
    QToolButton* btnAbout() const { return m_about; }
    QToolButton* btnWork() const { return m_work; }
    QToolButton* btnObrab() const { return m_treatments; }
    QToolButton* btnUpdate() const { return m_update; }
    QToolButton* btnSetting() const { return m_settings; }

private:
    QToolButton* m_close;
    QToolButton* m_statistics;
    QToolButton* m_export;
    QToolButton* m_help;
    QToolButton* m_about;
    QToolButton* m_work;
    QToolButton* m_treatments;
    QToolButton* m_update;
    QToolButton* m_settings;
};
