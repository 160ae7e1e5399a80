#pragma once
// Enter moves the focus on from a control to the next one in the tab order, as
// Tab does (an editable combo box's text counts as part of the combo box).

#include <QObject>

class QWidget;

class EnterMovesOn : public QObject {
public:
    // Watches `widget`; owned by it.
    explicit EnterMovesOn(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
};
