#pragma once
// A line edit that turns every letter into upper case as it is typed or pasted,
// Cyrillic included, keeping the cursor where it was.

#include <QLineEdit>

class UpperCaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperCaseEdit(QWidget* parent = nullptr);

private:
    void upperCase(const QString& text);
};
