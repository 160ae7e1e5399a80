/*
 * Upper-cases letters as the user edits the text, unless m_upperCasing is off.
 */
#include "windows/widgets/upper_case_edit.h"

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : LimitedEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &UpperCaseEdit::upperCase);
}

void UpperCaseEdit::upperCase(const QString& text)
{
    if (!m_upperCasing)
        return;
    const QString upper = text.toUpper();
    // The textEdited signal comes only from user edits, and setText does not raise it again, so
    // this cannot recurse.
    if (upper == text)
        return;
    const int cursor = cursorPosition();
    setText(upper);
    setCursorPosition(cursor);
}
