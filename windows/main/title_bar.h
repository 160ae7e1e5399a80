#pragma once
// The main window's title bar (pnlTitle): the title or page header lblInfo, the
// Save button (hidden and disabled until a page that stores something opens)
// and the Close button.

#include <QWidget>

class QLabel;
class QToolButton;

class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent);

    QLabel* lblInfo() const { return m_info; }
    QWidget* pnlSaveHolder() const { return m_saveHolder; }
    QToolButton* btnSave() const { return m_save; }
    QWidget* pnlCloseHolder() const { return m_closeHolder; }
    QToolButton* btnClose() const { return m_close; }

private:
    QLabel* m_info;
    QWidget* m_saveHolder;
    QToolButton* m_save;
    QWidget* m_closeHolder;
    QToolButton* m_close;
};
