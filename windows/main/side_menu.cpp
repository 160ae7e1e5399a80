/*
 * Builds the fixed 320x495 side-menu panel with its flat page buttons at fixed places. It filters
 * its top-level window's resize events to stay open or closed against the new width, and hides
 * itself through HideMenu when the mouse leaves it. The page buttons do nothing here;
 * page_switching and panel_header connect them.
 */
#include "windows/main/side_menu.h"

#include <QFrame>
#include <QResizeEvent>
#include <QToolButton>

#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/main/panel_header.h"

#include "windows/widgets/animation_module.h"
#include "windows/widgets/widget_style.h"

SideMenu::SideMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlMenu"));
    SetPanelColor(this, QColor(245, 245, 245));
    setFixedSize(320, 495);
    // The parent's top-level window is filtered so its resizes can be seen here.
    window()->installEventFilter(this);
    auto button = [this](const char* name, const char* caption, int top) {
        QToolButton* b = WidgetStyle::MakeFlatButton(this, QString::fromUtf8(name),
                                                     QString::fromUtf8(caption), QString(), 23);
        // Every button is 290 px wide, inset 15 px on each side of the 320 px panel.
        b->setGeometry(15, top, 290, 50);
        return b;
    };
    m_close = button("btnMenuClose", "Закрыть меню", 8);
    m_separator = new QFrame(this);
    m_separator->setObjectName(QStringLiteral("bdSeparator"));
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setGeometry(15, 65, 290, 2);
    // The separator lets clicks and hover pass through to the panel beneath it.
    m_separator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statistics = button("btnStatistics", "Статистика", 80);
    m_export = button("btnExport", "Экспорт", 136);
    m_help = button("btnHelp", "Помощь", 192);
    m_about = button("btnAbout", "О программе", 248);
    m_work = button("btnWork", "Работы", 304);
    m_treatments = button("btnObrab", "Обработки", 359);
    m_update = button("btnUpdate", "Обновить", 377);
    // Built but hidden, so its place between btnObrab and btnSetting shows nothing.
    m_update->hide();
    m_settings = button("btnSetting", "Настройки", 433);
}

void SideMenu::pnlMenuMouseLeave()
{
    // frmMain is checked because HideMenu reaches through it.
    if (frmMain != nullptr && IsMouseOutside(this))
        HideMenu();
}

void SideMenu::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    GuardedCall([this]() { pnlMenuMouseLeave(); });
}

bool SideMenu::eventFilter(QObject* watched, QEvent* event)
{
    // A resize during a slide is skipped, so the running animation keeps its own target.
    if (watched == window() && event->type() == QEvent::Resize && !IsAnimating(this)) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Open is judged from the old width: old width 1000 and x 670 means open, and a new width
        // of 1200 moves it to 870; an invalid old size, as on the first resize, counts as closed.
        const bool open = resize->oldSize().isValid() && x() == resize->oldSize().width() - width() - 10;
        move(open ? resize->size().width() - width() - 10 : resize->size().width(), y());
    }
    return QWidget::eventFilter(watched, event);
}
