/*
 * Upper-cases typed characters by rebuilding key events, and upper-cases pasted or dropped text.
 */
#include "windows/widgets/upper_case_memo.h"

#include <QKeyEvent>
#include <QMimeData>

UpperCaseMemo::UpperCaseMemo(QWidget* parent) : QPlainTextEdit(parent) { }

void UpperCaseMemo::keyPressEvent(QKeyEvent* event)
{
    const QString upper = event->text().toUpper();
    if (upper == event->text()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A copy of the event with the same key, modifiers, repeat and count but the upper-cased text;
    // its acceptance is copied back to the original.
    QKeyEvent upperEvent(event->type(), event->key(), event->modifiers(), upper, event->isAutoRepeat(),
                         static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&upperEvent);
    event->setAccepted(upperEvent.isAccepted());
}

void UpperCaseMemo::insertFromMimeData(const QMimeData* source)
{
    // Sources without text insert nothing.
    if (source->hasText())
        insertPlainText(source->text().toUpper());
}
