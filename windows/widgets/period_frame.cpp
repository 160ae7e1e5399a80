/*
 * Builds the grey period bar: a basis combo, "с" and "по" date edits, and two buttons that fill
 * the range with today or the last week, both by DayClock. Basis, FirstDay and LastDay read the
 * choices back, with the dates as day counts from the empty date. Basis casts the combo index
 * straight to DateBasis, so the combo's items must follow the enum's order. ResetPeriod sets a
 * pair of edits to the span from the start of the year to today. BasisTexts gives the three basis
 * captions.
 */
#include "windows/widgets/period_frame.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "windows/widgets/animation_module.h"
#include "windows/widgets/enter_moves_on.h"
#include "windows/widgets/widget_style.h"

namespace {

DayEdit* makeDateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new DayEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(150); // 125 at design, with room for the fonts at hand
    WidgetStyle::SetFont(edit, QStringLiteral("Tahoma"), 19);
    return edit;
}

QLabel* makeWhiteLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), 19);
    return label;
}

} // namespace

TfrOP::TfrOP(QWidget* parent) : QWidget(parent)
{
    SetPanelColor(this, QColor(128, 128, 128));
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 10, 10, 10);
    layout->setSpacing(10);

    cbbOPSelector = new QComboBox(this);
    cbbOPSelector->setObjectName(QStringLiteral("cbbOPSelector"));
    cbbOPSelector->setMinimumWidth(360);
    WidgetStyle::SetFont(cbbOPSelector, QStringLiteral("Tahoma"), 19);
    // Enter in the combo moves the focus on; with the default tab order, which follows creation
    // order, that is the begin date.
    new EnterMovesOn(cbbOPSelector);
    lblS = makeWhiteLabel(this, QStringLiteral("lblS"), QStringLiteral("с"));
    dedtBegin = makeDateEdit(this, QStringLiteral("dedtBegin"));
    lblPO = makeWhiteLabel(this, QStringLiteral("lblPO"), QStringLiteral("по"));
    dedtEnd = makeDateEdit(this, QStringLiteral("dedtEnd"));
    btnToday = WidgetStyle::MakeFlatButton(this, QStringLiteral("btnToday"), QStringLiteral("Сегодня"),
                                           QStringLiteral(":/images/today.png"), 21);
    btnWeek = WidgetStyle::MakeFlatButton(this, QStringLiteral("btnWeek"), QStringLiteral("Неделю"),
                                          QStringLiteral(":/images/week.png"), 21);
    for (QToolButton* button : {btnToday, btnWeek}) {
        button->setFixedSize(130, 40);
        button->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
    }

    // Only the combo stretches (factor 1); the labels, edits and buttons keep their widths.
    layout->addWidget(cbbOPSelector, 1);
    layout->addWidget(lblS);
    layout->addWidget(dedtBegin);
    layout->addWidget(lblPO);
    layout->addWidget(dedtEnd);
    layout->addSpacing(5);
    layout->addWidget(btnToday);
    layout->addWidget(btnWeek);

    connect(btnToday, &QToolButton::clicked, this, &TfrOP::btnTodayClick);
    connect(btnWeek, &QToolButton::clicked, this, &TfrOP::btnWeekClick);
}

void TfrOP::btnTodayClick()
{
    const QDate today = DayClock::now().date();
    dedtBegin->setDate(today);
    dedtEnd->setDate(today);
}

void TfrOP::btnWeekClick()
{
    const QDateTime now = DayClock::now();
    // The range covers eight calendar days inclusive: if today is the 10th, it runs from the 3rd
    // to the 10th.
    dedtBegin->setDate(now.addDays(-7).date());
    dedtEnd->setDate(now.date());
}

// With no item selected, the combo index is -1 and is cast as it stands.
DateBasis TfrOP::Basis() const { return static_cast<DateBasis>(cbbOPSelector->currentIndex()); }

// An edit left empty gives day 0.
TDateTime TfrOP::FirstDay() const { return DateEditDay(dedtBegin); }

TDateTime TfrOP::LastDay() const { return DateEditDay(dedtEnd); }

void ResetPeriod(QDateEdit* firstDay, QDateEdit* lastDay)
{
    const QDate today = DayClock::now().date();
    // The span runs from 1 January of today's year to today.
    firstDay->setDate(QDate(today.year(), 1, 1));
    lastDay->setDate(today);
}

QList<QString> BasisTexts()
{
    return {QStringLiteral("ПО ДАТЕ ВВОДА ЗАПИСИ"), QStringLiteral("ПО ДАТЕ УКУСА КЛЕЩЁМ"),
            QStringLiteral("ПО ДАТЕ ОБРАЩЕНИЯ")};
}
