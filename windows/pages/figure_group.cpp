/*
 * Builds a fixed-height panel of number edits and a yes/no pair, each with a caption to its left.
 * The caller gives absolute positions, and each caption is narrowed to the gap before its control.
 * addEdit and addYesNo chain the tab order in call order through m_lastInTabOrder.
 */
#include "windows/pages/figure_group.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "windows/widgets/key_filters.h"
#include "windows/widgets/limited_edit.h"
#include "windows/widgets/widget_style.h"

namespace {

// A caption in Tahoma 19 px at its designed place, narrowed to `width` so that it
// never runs under its edit: where Tahoma is missing, a wider face takes a
// smaller size.
void FitCaption(QLabel* label, int width)
{
    // Steps down one pixel at a time from 19 and stops at 12 even if the text still overflows;
    // e.g. a caption too wide at 19 px but fitting at 17 px ends at 17 px.
    int pixels = 19;
    WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), pixels);
    while (pixels > 12 && label->fontMetrics().horizontalAdvance(label->text()) > width)
        WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), --pixels);
    // adjustSize sets the height for the final font; the width is then forced to the gap, so the
    // label never reaches its edit.
    label->adjustSize();
    label->resize(width, label->height());
}

} // namespace

// Used for FigureKind::Whole edits; it differs from edtObrabKeyPress only in NumberKeyFilter's
// third argument.
void edtRemainingKeyPress(QChar& key, const QString& text) { NumberKeyFilter(key, text, false, false); }

void edtObrabKeyPress(QChar& key, const QString& text) { NumberKeyFilter(key, text, true, false); }

FigureGroup::FigureGroup(QWidget* parent, const QString& objectName, const QString& headerName,
                         const QString& header)
    : QWidget(parent)
{
    setObjectName(objectName);
    setFixedHeight(199);
    setMinimumWidth(950);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(palette);
    auto* title = new QLabel(header, this);
    title->setObjectName(headerName);
    title->setGeometry(15, 5, 920, 30);
    title->setStyleSheet(QStringLiteral("color: rgb(80, 80, 80);"));
    WidgetStyle::SetFont(title, QStringLiteral("Verdana"), 21);
}

QLineEdit* FigureGroup::addEdit(const QString& editName, QPoint editAt, const QString& labelName,
                                QPoint labelAt, const QString& caption, int maxLength, FigureKind kind)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    label->move(labelAt);
    // The width is the gap less 6 px; e.g. a label at x 15 and an edit at x 300 give 279 px.
    FitCaption(label, editAt.x() - labelAt.x() - 6);
    auto* edit = new LimitedEdit(this);
    edit->setObjectName(editName);
    edit->setGeometry(editAt.x(), editAt.y(), 121, 31);
    edit->setTypingLimit(maxLength);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid rgb(192, 192, 192); background: white; }"
                       "QLineEdit:hover { border: 1px solid rgb(128, 128, 128); }"));
    WidgetStyle::SetFont(edit, QStringLiteral("Tahoma"), 19);
    InstallKeyFilter(edit, kind == FigureKind::Whole ? KeyFilter(edtRemainingKeyPress)
                                                     : KeyFilter(edtObrabKeyPress));
    if (m_lastInTabOrder)
        setTabOrder(m_lastInTabOrder, edit);
    m_lastInTabOrder = edit;
    return edit;
}

void FigureGroup::addYesNo(const QString& groupName, QPoint at, const QString& yesName, const QString& noName,
                           const QString& labelName, QPoint labelAt, const QString& caption)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    label->move(labelAt);
    FitCaption(label, at.x() - labelAt.x() - 6);
    QWidget* box = WidgetStyle::MakePanel(this, groupName, QColor(160, 160, 160));
    box->setGeometry(at.x(), at.y(), 121, 31);
    auto toggle = [box](const QString& name, const QString& text, int left, int width) {
        auto* button = new QToolButton(box);
        button->setObjectName(name);
        button->setText(text);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setGeometry(left, 0, width, 31);
        button->setStyleSheet(QStringLiteral(
            "QToolButton { background: rgb(244, 244, 240); border: 1px solid rgb(160, 160, 160); }"
            "QToolButton:hover { background: rgb(255, 255, 225); }"
            "QToolButton:checked { background: rgb(160, 210, 255); }"));
        WidgetStyle::SetFont(button, QStringLiteral("Tahoma"), 19);
        return button;
    };
    // The buttons overlap by 2 px (0–61 and 59–121), so their borders meet inside the 121 px box.
    m_yes = toggle(yesName, QStringLiteral("Да"), 0, 61);
    m_no = toggle(noName, QStringLiteral("Нет"), 59, 62);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    group->addButton(m_yes);
    group->addButton(m_no);
    // The exclusive group keeps at most one checked; Yes starts checked, so a new pair reads "Д".
    m_yes->setChecked(true);
    if (m_lastInTabOrder)
        setTabOrder(m_lastInTabOrder, m_yes);
    setTabOrder(m_yes, m_no);
    m_lastInTabOrder = m_no;
}

std::string FigureGroup::yesNoValue() const { return m_yes && m_yes->isChecked() ? "Д" : "Н"; }

// Any value other than "Д" checks No; addYesNo must have run first, since both buttons are
// dereferenced.
void FigureGroup::setYesNoValue(const std::string& value) { (value == "Д" ? m_yes : m_no)->setChecked(true); }
