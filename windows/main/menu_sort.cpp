/*
 * Drives the sort drop-down: a frameless, focus-less tool window with a pointer strip over a grey
 * panel of four checkable sort lines. The window's opacity doubles as its open/closed state: it is
 * built at alpha 0, ToggleSortMenu reads that alpha to choose between opening and closing, and
 * slideAndFade animates position and alpha together. A line's click runs SortListBy with the
 * line's tag, which toggles the stored order, moves the arrow icon, closes the drop-down through
 * ToggleSortMenu and reloads the case list. CreateSortMenu must run after frmMain exists, and
 * MenuSortCreate must follow it so the pointer picture is set before the window's mask is cut.
 */
#include "windows/main/menu_sort.h"

#include <QBitmap>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>
#include <string_view>

#include "sql/sort_orders.h"
#include "windows/main/client_app.h"
#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/platform/png_resources.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/button_tag.h"
#include "windows/widgets/widget_style.h"

// The single drop-down; only CreateSortMenu assigns it, and the destructor clears it when the
// instance it points to is destroyed.
TfrmMenuSort* frmMenuSort = nullptr;

namespace {

// One sort line: its object name, its caption, its y inside the panel, and the order template
// handed to ToggleSortOrder; its index in SortLines is also its kind, tag and button-group id.
struct SortLine {
    const char* name;
    const char* caption;
    int top;
    std::string_view orderTemplate;
};

// Tops step by 36 px for 30 px buttons, leaving a 6 px gap between lines; the last ends at 144,
// inside the 159 px panel (177 minus 8 px of margins minus the 10 px strip).
constexpr std::array<SortLine, 4> SortLines = {{
    {"btnOrderByNumber", "По номеру записи", 6, OrderById},
    {"btnOrderByFIO", "По ФИО", 42, OrderByName},
    {"btnOrderByOUFIO", "По области укуса, ФИО", 78, OrderByArea},
    {"btnOrderByDNFIO", "По дате укуса, ФИО", 114, OrderByDateNapad},
}};

// The drop-down's two resting places below the main window's top edge.
constexpr int ClosedOffset = 115;
// The open place lies 13 px below the closed one, which is the length of the slide.
constexpr int OpenOffset = 128;

// Tahoma 17 px fits the longest caption; a wider face that stands in for it is
// made smaller until the caption fits beside the arrow.
void FitCaption(QToolButton* button)
{
    QFont font = button->font();
    // Worked number for a line: 225 - 16 - 11 - 10 - 8 leaves 180 px for the caption text.
    const int room = button->width() - button->iconSize().width() - 11 - 10 - 8;
    // Shrinks one pixel at a time and stops at 11 px even when the caption still does not fit.
    while (font.pixelSize() > 11 && QFontMetrics(font).horizontalAdvance(button->text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    button->setFont(font);
}

// Loads the named PNG resource on every call; nothing is cached.
QIcon Glyph(const char* name)
{
    return QIcon(QPixmap::fromImage(LoadPngResource(QString::fromLatin1(name))));
}

} // namespace

TfrmMenuSort::TfrmMenuSort(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmMenuSort"));
    // The window's own colour and its 4 px border are not drawn: only the pointer
    // and the grey panel show.
    setAttribute(Qt::WA_TranslucentBackground);
    // With the tool, no-focus and stay-on-top flags, showing the drop-down leaves keyboard focus
    // on the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(249, 177);
    WidgetStyle::SetFont(this, QStringLiteral("Tahoma"), 11);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    m_pointer = new QLabel(this);
    m_pointer->setObjectName(QStringLiteral("imgBG"));
    m_pointer->setAlignment(Qt::AlignCenter);
    m_pointer->setFixedHeight(10);
    m_pointer->setEnabled(false);
    m_pointer->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_pointer);
    m_holder = WidgetStyle::MakePanel(this, QStringLiteral("pnlHolder"), QColor(128, 128, 128));
    // The filter watches only the panel's Leave events; see eventFilter.
    m_holder->installEventFilter(this);
    layout->addWidget(m_holder, 1);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true); // group 100: exactly one line is down
    // kind serves at once as array index, button tag, group id and SortListBy argument, so all
    // four stay in step.
    for (int kind = 0; kind < 4; ++kind) {
        const SortLine& line = SortLines[kind];
        QToolButton* button = WidgetStyle::MakeFlatButton(m_holder, QString::fromLatin1(line.name),
                                                          QString::fromUtf8(line.caption), QString(), 17);
        button->setGeometry(8, line.top, 225, 30);
        button->setIconSize(QSize(16, 16));
        button->setIcon(Glyph("sort_none"));
        FitCaption(button);
        button->setCheckable(true);
        SetTag(button, kind);
        m_group->addButton(button, kind);
        connect(button, &QToolButton::clicked, this,
                [button]() { GuardedCall([button]() { SortListBy(Tag(button) & 0xFF); }); });
        m_buttons[kind] = button;
    }
    // The first line starts checked, but every line still carries the sort_none icon until a sort
    // is chosen.
    m_buttons[0]->setChecked(true);

    if (owner != nullptr) {
        const QRect area = owner->geometry();
        // Centres the window on the owner's geometry; ToggleSortMenu moves it under the sort
        // button before it first becomes visible.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Alpha 0 is the closed state that ToggleSortMenu tests for.
    SetAlphaBlendValue(this, 0);
}

TfrmMenuSort::~TfrmMenuSort()
{
    if (frmMenuSort == this)
        frmMenuSort = nullptr;
}

void TfrmMenuSort::slideAndFade(int top, int alpha)
{
    // Disconnecting before stopping keeps the old animation's handlers from moving, fading or
    // hiding the window once it is replaced.
    if (m_animation != nullptr) {
        m_animation->disconnect();
        m_animation->stop();
        m_animation->deleteLater();
    }
    // Only an opening fade shows a hidden window; a closing one leaves it hidden.
    if (alpha > 0 && isHidden())
        show();
    // Start values are read from where the window stands now, so an interrupted fade resumes from
    // its current place; e.g. closing from alpha 128 gives 128 + round(-128 * 0.5) = 64 at t =
    // 0.5.
    const int fromTop = y();
    const int fromAlpha = AlphaBlendValue(this);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(AnimationDuration);
    m_animation->setEasingCurve(QEasingCurve::InQuad);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        const double t = value.toDouble();
        move(x(), fromTop + qRound((top - fromTop) * t));
        SetAlphaBlendValue(this, fromAlpha + qRound((alpha - fromAlpha) * t));
    });
    QVariantAnimation* animation = m_animation;
    connect(m_animation, &QVariantAnimation::finished, this, [this, animation]() {
        // A newer slideAndFade may already have replaced m_animation; only the current animation
        // clears the pointer.
        if (m_animation == animation)
            m_animation = nullptr;
        animation->deleteLater();
        // Hiding at alpha 0 keeps the invisible window from catching the mouse.
        if (AlphaBlendValue(this) == 0)
            hide();
    });
    m_animation->start();
}

void TfrmMenuSort::fitShapeToPicture()
{
    // Forces the layout to place the strip and panel now, so the geometries read below are
    // current.
    layout()->activate();
    QRegion shape(m_holder->geometry());
    const QPixmap pointer = m_pointer->pixmap();
    if (!pointer.isNull()) {
        const QRect strip = m_pointer->geometry();
        // Mirrors the label's centre alignment: in the 241 px strip (249 minus two 4 px margins),
        // a pixmap w wide starts at x = 4 + (241 - w) / 2.
        const QPoint at(strip.x() + (strip.width() - pointer.width()) / 2,
                        strip.y() + (strip.height() - pointer.height()) / 2);
        // The pixmap's mask keeps only its opaque pixels; with no pixmap, the shape is the panel
        // alone.
        shape += QRegion(pointer.mask()).translated(at);
    }
    setMask(shape);
}

bool TfrmMenuSort::isAnimating() const
{
    return m_animation != nullptr && m_animation->state() == QAbstractAnimation::Running;
}

void TfrmMenuSort::pnlHolderMouseLeave()
{
    // Leaving the panel into the pointer strip keeps the pointer inside the window, so nothing
    // closes.
    if (IsMouseOutside(this))
        ToggleSortMenu();
}

bool TfrmMenuSort::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_holder && event->type() == QEvent::Leave)
        GuardedCall([this]() { pnlHolderMouseLeave(); });
    // The event always goes on to the base class; the filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

void CreateSortMenu()
{
    // Deleting the old drop-down first runs its destructor, which clears frmMenuSort before the
    // new one is stored.
    delete frmMenuSort;
    frmMenuSort = new TfrmMenuSort(frmMain);
    MenuSortCreate();
}

void MenuSortCreate()
{
    // Requires frmMenuSort to exist; the mask is cut only after the picture is in place.
    frmMenuSort->imgBG()->setPixmap(QPixmap::fromImage(LoadPngResource(QStringLiteral("menu_tr"))));
    frmMenuSort->fitShapeToPicture();
}

void SetButtonDown(QToolButton* button, bool down)
{
    // A speed button stays down only inside a group; its group is its own tag.
    const int group = down ? Tag(button) : 0;
    button->setProperty("groupIndex", group);
    button->setCheckable(group != 0);
    button->setChecked(group != 0);
}

void ToggleSortMenu()
{
    if (frmMenuSort == nullptr || frmMain == nullptr)
        return;
    // Any alpha but 0, including one mid-fade, counts as open and leads to a close.
    const bool opening = AlphaBlendValue(frmMenuSort) == 0;
    QToolButton* sort = frmMain->caseListPage()->btnSort();
    SetButtonDown(sort, opening);
    // The button's left edge counts from the list page, which lies 5 px inside
    // the window (the page frame's margin): centre under centre.
    const QPoint main = frmMain->pos();
    // Worked number: main x 100, sort x 600, width 40 gives 100 + 600 + 20 - 124 + 5 = 601 (249 /
    // 2 truncates to 124).
    const int left = main.x() + sort->x() + sort->width() / 2 - frmMenuSort->width() / 2 + 5;
    int top = frmMenuSort->y();
    // A top at neither resting place, as after the main window moved, is reset to the closed
    // place; with main y 50 the rests are 165 and 178.
    if (top != main.y() + ClosedOffset && top != main.y() + OpenOffset)
        top = main.y() + ClosedOffset;
    frmMenuSort->move(left, top);
    frmMenuSort->slideAndFade(main.y() + (opening ? OpenOffset : ClosedOffset), opening ? 255 : 0);
}

void SortListBy(int kind)
{
    // Clearing all four arrows first means at most the chosen line ends with one.
    for (int line = 0; line < 4; ++line)
        frmMenuSort->orderButton(line)->setIcon(Glyph("sort_none"));
    // A kind outside 0 to 3 leaves OrderBy and the arrows cleared, but still closes the menu and
    // reloads.
    if (kind >= 0 && kind < 4) {
        std::string& order = frmMain->state().OrderBy;
        order = ToggleSortOrder(order, SortLines[kind].orderTemplate);
        SetSortArrow(frmMenuSort->orderButton(kind));
    }
    // repaint paints the cleared and new icons at once instead of at the next event-loop pass.
    frmMenuSort->pnlHolder()->repaint();
    ToggleSortMenu();
    frmMain->caseListPage()->LoadList();
}

void SetSortArrow(QToolButton* button)
{
    // Reads OrderBy after SortListBy has toggled it, so the arrow shows the new direction.
    button->setIcon(Glyph(frmMain->state().OrderBy.ends_with(" ASC") ? "sort_up" : "sort_down"));
}
