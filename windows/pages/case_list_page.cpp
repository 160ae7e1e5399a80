/*
 * Builds the case list page: a fixed-height button bar, a filter combo, the list grid, and a
 * search panel that floats over the page and slides in and out. The bar's buttons are placed by
 * absolute geometry, so a resize filter keeps the menu buttons at the right edge. resizeEvent
 * repositions the search panel. Filter choices, double clicks and grid keys all run through
 * GuardedCall, and LoadList fills the list.
 */
#include "windows/pages/case_list_page.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "server_link/connection.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_query.h"
#include "windows/pages/record_search.h"
#include "windows/platform/guarded_call.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/button_tag.h"
#include "windows/widgets/upper_case_edit.h"
#include "windows/widgets/widget_style.h"

namespace {

// Keeps the menu buttons of the list's button bar at a fixed distance from the
// bar's right edge, as anchored to the right at the design width of 1000.
class RightAnchor : public QObject {
public:
    // Parented to the bar, so it is deleted with the bar; the filter sees the bar's own resize
    // events.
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
            // Only x changes; y stays as setGeometry placed it. Example: bar width 1200, margin 9,
            // button width 124 gives x = 1067.
            for (QWidget* button : m_buttons)
                button->move(width - m_rightMargin - button->width(), button->y());
        }
        // Never consumes the event, so the bar still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QWidget*> m_buttons;
    int m_rightMargin;
};

} // namespace

CaseListPage::CaseListPage(ClientState& state, ServerQueries& server, QWidget* parent)
    : ClientPage(QStringLiteral("tsList"), parent), m_state(state), m_server(server)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tsClient"));
    bar->setFixedHeight(65);
    // Each button sits at a fixed left position, 8 from the top and 50 high, inside the 65-high
    // bar.
    auto button = [bar](const char* name, const char* caption, int left, int width) {
        QToolButton* b = WidgetStyle::MakeFlatButton(bar, QString::fromUtf8(name), QString::fromUtf8(caption),
                                                     QString(), 23);
        b->setGeometry(left, 8, width, 50);
        return b;
    };
    m_add = button("btnAdd", "Добавить", 10, 165);
    m_edit = button("btnEdit", "Изменить", 179, 165);
    m_delete = button("btnDel", "Удалить", 350, 150);
    m_info = button("btnInfo", "Сведения", 506, 170);
    m_sort = button("btnSort", "Сортировка", 682, 185);
    m_menu = button("btnMenu", "Меню", 857, 124);
    // Disabled until a loaded list has rows; UpdateRecordButtons enables them.
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_info->setEnabled(false);
    SetTag(m_sort, 99);
    // The menu buttons all carry tag 4; the sort button carries 99.
    SetTag(m_menu, 4);
    m_infoAdmin = button("btnInfoAdmin", "Сведения", 10, 170);
    m_menuAdmin = button("btnMenuAdmin", "Меню", 857, 124);
    m_auditorMenu = button("btnAuditorMenu", "Меню", 857, 124);
    for (QToolButton* alternative : {m_infoAdmin, m_menuAdmin, m_auditorMenu})
        alternative->hide(); // the administrator's and auditor's bars are never selected
    SetTag(m_menuAdmin, 4);
    SetTag(m_auditorMenu, 4);
    // At the design width the bar is 990 wide and "Меню" ends at 981.
    new RightAnchor(bar, {m_menu, m_menuAdmin, m_auditorMenu}, 9);
    layout->addWidget(bar);

    m_filters = new QWidget(this);
    m_filters->setObjectName(QStringLiteral("pnlFilters"));
    m_filters->setFixedHeight(45);
    auto* filterLayout = new QHBoxLayout(m_filters);
    filterLayout->setContentsMargins(7, 7, 7, 7);
    m_filter = MakeNamed<QComboBox>(m_filters, "cbbFilter");
    WidgetStyle::SetFont(m_filter, QStringLiteral("Tahoma"), 19);
    for (const std::string_view caption : ListFilterCaptions)
        m_filter->addItem(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    m_filter->setCurrentIndex(0);
    filterLayout->addWidget(m_filter);
    // activated fires only on a user's choice, not on the setCurrentIndex(0) above.
    connect(m_filter, &QComboBox::activated, this,
            [this]() { GuardedCall([this]() { cbbFilterChange(); }); });
    layout->addWidget(m_filters);

    m_grid = MakeNamed<QTableView>(this, "dgList");
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WidgetStyle::SetFont(m_grid, QStringLiteral("Tahoma"), 16);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this]() {
        GuardedCall([this]() {
            // Emits only while the list has rows; currentCaseId gives 0 if no row is current.
            if (ListTable && ListTable->RowCount() > 0)
                emit caseOpenRequested(currentCaseId());
        });
    });

    m_search = WidgetStyle::MakePanel(this, QStringLiteral("pnlSearch"), QColor(128, 128, 128));
    // Kept out of the layout; its position is set by hand in resizeEvent and slideSearchPanel.
    m_search->resize(SearchPanelWidth, SearchPanelHeight);
    m_searchHint = MakeNamed<QLabel>(m_search, "Label5");
    m_searchHint->setText(QStringLiteral("Enter выбрать, Esc отмена"));
    m_searchHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_searchHint->setStyleSheet(QStringLiteral("color: white"));
    WidgetStyle::SetFont(m_searchHint, QStringLiteral("Tahoma"), 16);
    m_searchHint->setGeometry(5, 2, SearchPanelWidth - 10, 22);
    m_searchBox = new UpperCaseEdit(m_search);
    m_searchBox->setObjectName(QStringLiteral("edtSearch"));
    m_searchBox->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    WidgetStyle::SetFont(m_searchBox, QStringLiteral("Tahoma"), 21);
    QPalette palette = m_searchBox->palette();
    palette.setColor(QPalette::Text, QColor(192, 192, 192));
    m_searchBox->setPalette(palette);
    // The grey text shows in the box until a search replaces it.
    m_searchBox->setText(QStringLiteral("ПОИСК…"));
    m_searchBox->setGeometry(5, SearchPanelHeight - 5 - 33, SearchPanelWidth - 10, 33);
    // Raised so the panel draws over the grid created before it.
    m_search->raise();
    InstallRecordSearch(this);
}

void CaseListPage::slideSearchPanel(bool open)
{
    // Stored first, so resizeEvent can send a running animation on to the right line.
    m_searchOpen = open;
    AnimateMove(m_search, open ? searchOpenLine() : searchClosedLine(), true);
}

void CaseListPage::resizeEvent(QResizeEvent* event)
{
    ClientPage::resizeEvent(event);
    // Anchored to the page's right and bottom edges: a resting panel stays on its
    // line, one on its way is sent on to the line's new place.
    if (IsAnimating(m_search)) {
        // x follows the new width at once; only y is left to the animation.
        m_search->move(width() - SearchPanelWidth, m_search->y());
        slideSearchPanel(m_searchOpen);
    } else {
        m_search->move(width() - SearchPanelWidth, m_searchOpen ? searchOpenLine() : searchClosedLine());
    }
    // Raised again after the move so the panel stays above the grid.
    m_search->raise();
}
