#pragma once
// A line edit whose length limit holds for what the user types, pastes or drops
// only. A text the program sets (a stored value, an item picked from a combo's
// list) is shown and read back whole, however long; the user can shorten it but
// not type it any longer.

#include <QLineEdit>

class LimitedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LimitedEdit(QWidget* parent = nullptr);

    // The most characters typing can bring the text to; 0 for no limit.
    void setTypingLimit(int limit) { m_typingLimit = limit; }
    int typingLimit() const { return m_typingLimit; }

    // Whether an input of the user is being handled, and the text before it.
    bool inUserInput() const { return m_inUserInput; }
    const QString& textBeforeInput() const { return m_textBeforeInput; }

    bool event(QEvent* event) override;

private:
    int m_typingLimit = 0;
    bool m_inUserInput = false;
    QString m_textBeforeInput;
};
