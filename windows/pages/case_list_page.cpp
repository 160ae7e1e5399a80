#include "windows/pages/case_list_page.h"

#include <QEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/widgets/button_tag.h"
#include "windows/widgets/widget_style.h"

namespace {

// Keeps the menu buttons of the list's button bar at a fixed distance from the
// bar's right edge, as anchored to the right at the design width of 1000.
class RightAnchor : public QObject {
public:
    RightAnchor(QWidget* bar, QList<QWidget*> buttons, int rightMargin)
        : QObject(bar), m_buttons(std::move(buttons)), m_rightMargin(rightMargin)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const int width = static_cast<QWidget*>(watched)->width();
            for (QWidget* button : m_buttons)
                button->move(width - m_rightMargin - button->width(), button->y());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QWidget*> m_buttons;
    int m_rightMargin;
};

}  // namespace

CaseListPage::CaseListPage(QWidget* parent) : ClientPage(QStringLiteral("tsList"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tsClient"));
    bar->setFixedHeight(65);
    auto button = [bar](const char* name, const char* caption, int left, int width) {
        QToolButton* b =
            WidgetStyle::MakeFlatButton(bar, QString::fromUtf8(name), QString::fromUtf8(caption), QString(), 23);
        b->setGeometry(left, 8, width, 50);
        return b;
    };
    m_add = button("btnAdd", "Добавить", 10, 165);
    m_edit = button("btnEdit", "Изменить", 179, 165);
    m_delete = button("btnDel", "Удалить", 350, 150);
    m_info = button("btnInfo", "Сведения", 506, 170);
    m_sort = button("btnSort", "Сортировка", 682, 185);
    m_menu = button("btnMenu", "Меню", 857, 124);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_info->setEnabled(false);
    SetTag(m_sort, 99);
    SetTag(m_menu, 4);
    m_infoAdmin = button("btnInfoAdmin", "Сведения", 10, 170);
    m_menuAdmin = button("btnMenuAdmin", "Меню", 857, 124);
    m_auditorMenu = button("btnAuditorMenu", "Меню", 857, 124);
    for (QToolButton* alternative : {m_infoAdmin, m_menuAdmin, m_auditorMenu})
        alternative->hide();  // the administrator's and auditor's bars are never selected
    SetTag(m_menuAdmin, 4);
    SetTag(m_auditorMenu, 4);
    // At the design width the bar is 990 wide and "Меню" ends at 981.
    new RightAnchor(bar, {m_menu, m_menuAdmin, m_auditorMenu}, 9);
    layout->addWidget(bar);
    m_grid = MakeNamed<QTableView>(this, "dgList");
    layout->addWidget(m_grid, 1);
}
