#pragma once
// A group of figures on the settings and treatments pages: a light panel of the
// designed size with a header, captioned number edits at fixed places, and the
// own-forces choice of a treatment ("Да" / "Нет", one always down).

#include <QPoint>
#include <QString>

#include <QWidget>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;

// The two key handlers of the figure edits (typed key in/out, the edit's text):
// whole numbers (stocks, object counts) and amounts with a decimal separator
// (areas, costs). Neither takes a minus sign.
void edtRemainingKeyPress(QChar& key, const QString& text);
void edtObrabKeyPress(QChar& key, const QString& text);

enum class FigureKind {
    Whole,  // edtRemainingKeyPress
    Amount, // edtObrabKeyPress
};

class FigureGroup : public QWidget {
    Q_OBJECT
public:
    // A 950 x 199 panel of (250, 250, 250) under `objectName` with its header label.
    FigureGroup(QWidget* parent, const QString& objectName, const QString& headerName, const QString& header);

    // A caption at `labelAt` and an edit of 121 x 31 at `editAt`, in tab order, that
    // takes at most `maxLength` typed characters and shows a stored figure whole.
    QLineEdit* addEdit(const QString& editName, QPoint editAt, const QString& labelName, QPoint labelAt,
                       const QString& caption, int maxLength, FigureKind kind);

    // The own-forces choice: a 121 x 31 group `groupName` at `at` with the toggle
    // buttons "Да" and "Нет" (exclusive), captioned at `labelAt`.
    void addYesNo(const QString& groupName, QPoint at, const QString& yesName, const QString& noName,
                  const QString& labelName, QPoint labelAt, const QString& caption);

    QToolButton* yes() const { return m_yes; }
    QToolButton* no() const { return m_no; }
    // "Д" when "Да" is down, else "Н"; and the reverse: "Д" presses "Да", any other
    // text "Нет".
    std::string yesNoValue() const;
    void setYesNoValue(const std::string& value);

private:
    QWidget* m_lastInTabOrder = nullptr;
    QToolButton* m_yes = nullptr;
    QToolButton* m_no = nullptr;
};
