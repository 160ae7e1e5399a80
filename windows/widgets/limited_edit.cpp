#include "windows/widgets/limited_edit.h"

#include <QEvent>
#include <QValidator>
#include <algorithm>

namespace {

// The events through which the user changes the text: keys (pasting and undoing
// included), input methods, drops, the context menu's commands and the middle
// button's pasting of the selection.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonRelease: return true;
    default: return false;
    }
}

// Holds the user's input to the typing limit, or to the length the text had
// before it when that was longer: what the input would add beyond that is cut
// (the characters just before the cursor, the ones just inserted), and an input
// left with nothing to add is refused, as a typed key at the limit is. Text the
// program sets passes whole. (QLineEdit's own maximum length would cut that too,
// and changing it for each input would reset the cursor and the undo history.)
class TypingLimitValidator : public QValidator {
public:
    explicit TypingLimitValidator(LimitedEdit* edit) : QValidator(edit), m_edit(edit) { }

    State validate(QString& input, int& pos) const override
    {
        if (!m_edit->inUserInput())
            return Acceptable;
        const QString& before = m_edit->textBeforeInput();
        const int room = std::max(m_edit->typingLimit(), static_cast<int>(before.size()));
        const int excess = static_cast<int>(input.size()) - room;
        if (excess <= 0)
            return Acceptable;
        const int cut = std::min(excess, pos);
        input.remove(pos - cut, cut);
        pos -= cut;
        return input.size() > room || input == before ? Invalid : Acceptable;
    }

private:
    LimitedEdit* m_edit;
};

} // namespace

LimitedEdit::LimitedEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new TypingLimitValidator(this));
}

bool LimitedEdit::event(QEvent* event)
{
    if (m_typingLimit <= 0 || !IsUserInput(event->type()) || m_inUserInput)
        return QLineEdit::event(event);
    m_inUserInput = true;
    m_textBeforeInput = text();
    const bool handled = QLineEdit::event(event);
    m_inUserInput = false;
    m_textBeforeInput.clear();
    return handled;
}
