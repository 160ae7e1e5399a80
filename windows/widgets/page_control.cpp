/*
 * Keeps the pages in a stack, with a tab bar that lists only pages whose tab is visible; the bar
 * is rebuilt from the page list after every change. m_tabPages maps each tab index back to its
 * page. A tab click goes through setActivePage, which emits activePageChanged only when the shown
 * page actually changes. m_rebuilding stops the bar's own currentChanged signals from switching
 * pages during a rebuild.
 */
#include "windows/widgets/page_control.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_tabs(new QTabBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_tabs);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    connect(m_tabs, &QTabBar::currentChanged, this, &PageControl::onTabClicked);
}

void PageControl::addPage(QWidget* page, const QString& caption)
{
    m_pages.append({page, caption, true});
    m_stack->addWidget(page);
    rebuildTabs();
}

void PageControl::setTabVisible(QWidget* page, bool visible)
{
    for (Page& entry : m_pages) {
        // Only a real change triggers a rebuild; a page added twice is updated in every entry.
        if (entry.widget == page && entry.tabVisible != visible) {
            entry.tabVisible = visible;
            rebuildTabs();
        }
    }
}

bool PageControl::tabVisible(QWidget* page) const
{
    for (const Page& entry : m_pages)
        if (entry.widget == page)
            return entry.tabVisible;
    return false;
}

void PageControl::hideAllTabs()
{
    for (Page& entry : m_pages)
        entry.tabVisible = false;
    rebuildTabs();
}

void PageControl::setActivePage(QWidget* page)
{
    if (page == nullptr || m_stack->indexOf(page) < 0)
        return;
    const bool changed = m_stack->currentWidget() != page;
    m_stack->setCurrentWidget(page);
    // The bar is rebuilt even when the page is unchanged, so the bar's current tab matches the
    // stack.
    rebuildTabs();
    if (changed)
        emit activePageChanged(page);
}

QWidget* PageControl::activePage() const { return m_stack->currentWidget(); }

QStringList PageControl::visibleTabCaptions() const
{
    QStringList result;
    for (const Page& entry : m_pages)
        if (entry.tabVisible)
            result.append(entry.caption);
    return result;
}

void PageControl::rebuildTabs()
{
    m_rebuilding = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabPages.clear();
    for (const Page& entry : m_pages) {
        if (!entry.tabVisible)
            continue;
        m_tabs->addTab(entry.caption);
        m_tabPages.append(entry.widget);
    }
    // An active page whose tab is hidden has no index here, so the bar keeps whichever tab it made
    // current while the tabs were added.
    const int current = m_tabPages.indexOf(m_stack->currentWidget());
    if (current >= 0)
        m_tabs->setCurrentIndex(current);
    // With no visible tabs the bar is hidden, and the stack takes the whole height.
    m_tabs->setVisible(!m_tabPages.isEmpty());
    m_rebuilding = false;
}

void PageControl::onTabClicked(int index)
{
    if (m_rebuilding || index < 0 || index >= m_tabPages.size())
        return;
    setActivePage(m_tabPages.at(index));
}
