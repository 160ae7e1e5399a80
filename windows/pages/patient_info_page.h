#pragma once
// The patient information page (tsInfo): one case as a read-only text (mInfo)
// that the user can read and copy, with the menu "Копировать" and
// "Копировать все".

#include <QStringList>

#include "windows/pages/client_page.h"

class QAction;
class QMenu;
class QTextEdit;

class PatientInfoPage : public ClientPage {
    Q_OBJECT
public:
    explicit PatientInfoPage(QWidget* parent = nullptr);

    QTextEdit* mInfo() const { return m_info; }
    QMenu* pmContex() const { return m_menu; }
    QAction* miCopySelected() const { return m_copySelected; }
    QAction* miCopyAll() const { return m_copyAll; }

    // Replaces the text by the lines; the caret goes to the start.
    void showLines(const QStringList& lines);

private:
    QTextEdit* m_info;
    QMenu* m_menu;
    QAction* m_copySelected;
    QAction* m_copyAll;
};
