// The main window's data-entry pages and side menu. This client keeps them hidden
// after login; they hold the controls that the window's creation fills from the
// server and tags, so that the case list and the data-entry pages can be laid out
// around them.
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/animation_module.h"
#include "windows/main_window.h"
#include "windows/widget_style.h"

namespace {

// Creates a T under parent and gives it the UTF-8 name as its object name.
template <class T>
T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

QComboBox* addCombo(QFormLayout* form, const char* name, const char* caption)
{
    // The combo's parent is the form's own widget, so the form must already be installed on a
    // page. The combo is editable, so text outside its list can be typed.
    auto* combo = named<QComboBox>(form->parentWidget(), name);
    combo->setEditable(true);
    form->addRow(QString::fromUtf8(caption), combo);
    return combo;
}

QDateEdit* addDate(QFormLayout* form, const char* name, const char* caption)
{
    auto* edit = named<QDateEdit>(form->parentWidget(), name);
    // Dates are shown and typed as dd.MM.yyyy, with a calendar popup.
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form->addRow(QString::fromUtf8(caption), edit);
    return edit;
}

// Keeps the menu buttons of the list's button bar at a fixed distance from the
// bar's right edge, as anchored to the right at the design width of 1000.
class RightAnchor : public QObject {
public:
    // The filter is parented to the bar and deleted with it. The buttons are children of the same
    // bar, so they live as long as the filter moves them.
    RightAnchor(QWidget* bar, QList<QWidget*> buttons, int rightMargin)
        : QObject(bar), m_buttons(std::move(buttons)), m_rightMargin(rightMargin)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // On each resize every button keeps its y and moves so its right edge lies rightMargin
            // from the bar's edge. With a bar 990 wide, a margin of 9 and a width of 124, x = 990
            // - 9 - 124 = 857.
            const int width = static_cast<QWidget*>(watched)->width();
            for (QWidget* button : m_buttons)
                button->move(width - m_rightMargin - button->width(), button->y());
        }
        // The event is never consumed: the base filter returns false, so the bar still handles its
        // own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QWidget*> m_buttons;
    int m_rightMargin;
};

}  // namespace

void TfrmMain::createDataEntryPages()
{
    // Case list: its button bar and grid.
    auto* listLayout = new QVBoxLayout(tsList);
    auto* bar = new QWidget(tsList);
    bar->setObjectName(QStringLiteral("tsClient"));
    // The bar has no layout. Its buttons are placed by absolute geometry, 8 pixels from the top
    // and 50 high within the bar's 65.
    bar->setFixedHeight(65);
    auto button = [bar](const char* name, const char* caption, int left, int width) {
        QToolButton* b = WidgetStyle::MakeFlatButton(bar, QString::fromUtf8(name), QString::fromUtf8(caption),
                                                      QString(), 23);
        b->setGeometry(left, 8, width, 50);
        return b;
    };
    btnAdd = button("btnAdd", "Добавить", 10, 165);
    btnEdit = button("btnEdit", "Изменить", 179, 165);
    btnDel = button("btnDel", "Удалить", 350, 150);
    btnInfo = button("btnInfo", "Сведения", 506, 170);
    btnSort = button("btnSort", "Сортировка", 682, 185);
    btnMenu = button("btnMenu", "Меню", 857, 124);
    // Edit, Delete and Details start disabled.
    btnEdit->setEnabled(false);
    btnDel->setEnabled(false);
    btnInfo->setEnabled(false);
    SetTag(btnSort, 99);
    SetTag(btnMenu, 4);
    // The alternative buttons take the same spots as the user bar's Details (left 10) and Menu
    // (left 857). They are tagged like btnMenu.
    btnInfoAdmin = button("btnInfoAdmin", "Сведения", 10, 170);
    btnMenuAdmin = button("btnMenuAdmin", "Меню", 857, 124);
    btnAuditorMenu = button("btnAuditorMenu", "Меню", 857, 124);
    for (QToolButton* alternative : {btnInfoAdmin, btnMenuAdmin, btnAuditorMenu})
        alternative->hide();  // the administrator's and auditor's bars are never selected
    SetTag(btnMenuAdmin, 4);
    SetTag(btnAuditorMenu, 4);
    // At the design width the bar is 990 wide and "Меню" ends at 981.
    new RightAnchor(bar, {btnMenu, btnMenuAdmin, btnAuditorMenu}, 9);
    listLayout->addWidget(bar);
    dgList = named<QTableView>(tsList, "dgList");
    // With stretch 1 the grid takes all the height below the bar.
    listLayout->addWidget(dgList, 1);

    // Case form, first page.
    auto* patForm = new QFormLayout(tsDataPat);
    cbbFam = addCombo(patForm, "cbbFam", "Фамилия");
    cbbIm = addCombo(patForm, "cbbIm", "Имя");
    cbbOt = addCombo(patForm, "cbbOt", "Отчество");
    dedtDr = addDate(patForm, "dedtDr", "Дата рождения");
    dedtDateNapad = addDate(patForm, "dedtDateNapad", "Дата нападения");
    dedtDateObr = addDate(patForm, "dedtDateObr", "Дата обращения");
    dedtDateIzvl = addDate(patForm, "dedtDateIzvl", "Дата извлечения");
    dedtTimeIzvl = named<QDateTimeEdit>(tsDataPat, "dedtTimeIzvl");
    // The removal time uses a QDateTimeEdit that shows only hours and minutes, with no calendar
    // popup.
    dedtTimeIzvl->setDisplayFormat(QStringLiteral("hh:mm"));
    patForm->addRow(QStringLiteral("Время извлечения"), dedtTimeIzvl);
    dedtDateImmunog = addDate(patForm, "dedtDateImmunog", "Дата иммуноглобулинизации");
    dedtDateVakzin = addDate(patForm, "dedtDateVakzin", "Дата вакцинации");

    // Case form, second page.
    auto* infoForm = new QFormLayout(tsDataInfo);
    cbbMestoUkusa = addCombo(infoForm, "cbbMestoUkusa", "Место укуса");
    cbbMestoName = addCombo(infoForm, "cbbMestoName", "Название места");
    cbbRegion = addCombo(infoForm, "cbbRegion", "Район");
    cbbLocality = addCombo(infoForm, "cbbLocality", "Населённый пункт");
    cbbStreet = addCombo(infoForm, "cbbStreet", "Улица");
    edtHouse = named<QLineEdit>(tsDataInfo, "edtHouse");
    infoForm->addRow(QStringLiteral("Дом"), edtHouse);
    edtFlat = named<QLineEdit>(tsDataInfo, "edtFlat");
    infoForm->addRow(QStringLiteral("Квартира"), edtFlat);
    cbbOblUkusa = addCombo(infoForm, "cbbOblUkusa", "Область укуса");
    mComment = named<QPlainTextEdit>(tsDataInfo, "mComment");
    infoForm->addRow(QStringLiteral("Комментарий"), mComment);

    // Settings: the reporting year.
    auto* settingForm = new QFormLayout(tsSetting);
    // Unlike the case-form combos, the year combo is not made editable.
    cbbCurrentYear = named<QComboBox>(tsSetting, "cbbCurrentYear");
    settingForm->addRow(QStringLiteral("Отчётный год"), cbbCurrentYear);

    // About: the program's title.
    auto* aboutLayout = new QVBoxLayout(tsAbout);
    lblPO = named<QLabel>(tsAbout, "lblPO");
    aboutLayout->addWidget(lblPO);
    aboutLayout->addStretch(1);
}

void TfrmMain::createSideMenu()
{
    pnlMenu = WidgetStyle::MakePanel(pnlHolderBG, QStringLiteral("pnlMenu"), QColor(245, 245, 245));
    // The menu is parented to pnlHolderBG but kept out of its layout, so it floats over the pages
    // at a fixed 320 by 495. width() here is the 1000 set by the constructor's resize.
    pnlMenu->setFixedSize(320, 495);
    pnlMenu->move(width(), 0);  // closed: right of the visible area
    // Buttons are 290 wide, 15 pixels from each side of the 320-wide panel, and 50 high. Most tops
    // step by 56, as in 80, 136, 192.
    auto button = [this](const char* name, const char* caption, int top) {
        QToolButton* b = WidgetStyle::MakeFlatButton(pnlMenu, QString::fromUtf8(name), QString::fromUtf8(caption),
                                                      QString(), 23);
        b->setGeometry(15, top, 290, 50);
        return b;
    };
    btnMenuClose = button("btnMenuClose", "Закрыть меню", 8);
    btnStatistics = button("btnStatistics", "Статистика", 80);
    btnExport = button("btnExport", "Экспорт", 136);
    btnHelp = button("btnHelp", "Помощь", 192);
    btnAbout = button("btnAbout", "О программе", 248);
    btnWork = button("btnWork", "Работы", 304);
    btnObrab = button("btnObrab", "Обработки", 359);
    btnUpdate = button("btnUpdate", "Обновить", 377);
    // Update is hidden as soon as it is made, which leaves Settings at 433 as the last visible
    // button.
    btnUpdate->hide();
    btnSetting = button("btnSetting", "Настройки", 433);
}
