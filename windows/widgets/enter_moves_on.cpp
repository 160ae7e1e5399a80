/*
 * Turns Enter and Return in a control into a move to the next control Tab would reach, through an
 * event filter that the control owns.
 */
#include "windows/widgets/enter_moves_on.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

EnterMovesOn::EnterMovesOn(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
    // An editable combo box receives keys in its inner line edit, so that edit is watched too.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->lineEdit() != nullptr)
        combo->lineEdit()->installEventFilter(this);
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (QWidget* next = m_widget->nextInFocusChain(); next != nullptr && next != m_widget;
                 next = next->nextInFocusChain()) {
                // Widgets inside the control itself, such as a combo's line edit, are passed over.
                if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible() &&
                    !m_widget->isAncestorOf(next)) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
            // The key is swallowed even when no other control takes focus.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
