#pragma once
// A line edit that turns every letter into upper case as it is typed or pasted,
// Cyrillic included, keeping the cursor where it was. Text set by the program
// stays as it is.

#include "windows/widgets/limited_edit.h"

class UpperCaseEdit : public LimitedEdit {
    Q_OBJECT
public:
    explicit UpperCaseEdit(QWidget* parent = nullptr);

    // Whether typed and pasted letters are upper-cased (on by default); the
    // administrator's login turns it off while it asks for a password.
    void setUpperCasing(bool on) { m_upperCasing = on; }
    bool upperCasing() const { return m_upperCasing; }

private:
    void upperCase(const QString& text);

    bool m_upperCasing = true;
};
