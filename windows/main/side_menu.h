#pragma once
// The side menu (pnlMenu): a panel that slides in from the right edge of the
// page frame and carries the page buttons. Closed, its left edge lies at the
// window's width (out of view); open, at the window's width - its width - 10, so
// that its right edge meets the frame's. The main window places it closed; it keeps
// to its line as the window resizes. The mouse leaving its rectangle closes it
// (HideMenu); moving onto one of its own buttons does not.

#include <QWidget>

class QFrame;
class QToolButton;

class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget* parent);

    QToolButton* btnMenuClose() const { return m_close; }
    // The thin line under "Закрыть меню".
    QFrame* bdSeparator() const { return m_separator; }
    QToolButton* btnStatistics() const { return m_statistics; }
    QToolButton* btnExport() const { return m_export; }
    QToolButton* btnHelp() const { return m_help; }
    QToolButton* btnAbout() const { return m_about; }
    QToolButton* btnWork() const { return m_work; }
    QToolButton* btnObrab() const { return m_treatments; }
    QToolButton* btnUpdate() const { return m_update; }
    QToolButton* btnSetting() const { return m_settings; }

    // The mouse left the menu: HideMenu once the pointer is outside its rectangle.
    void pnlMenuMouseLeave();

protected:
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* m_close;
    QFrame* m_separator;
    QToolButton* m_statistics;
    QToolButton* m_export;
    QToolButton* m_help;
    QToolButton* m_about;
    QToolButton* m_work;
    QToolButton* m_treatments;
    QToolButton* m_update;
    QToolButton* m_settings;
};
