#pragma once
// A plain-text memo that turns the letters the user types or pastes into upper
// case, Cyrillic included. Text set by the program stays as it is.

#include <QPlainTextEdit>

class UpperCaseMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit UpperCaseMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};
