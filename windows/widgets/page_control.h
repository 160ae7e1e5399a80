#pragma once
// A page control whose tabs can be hidden without changing the page shown.
//
// The pages live in a QStackedWidget; a QTabBar under them lists only the pages
// whose tab is visible. Hiding the tab of the active page keeps that page shown
// (QTabWidget would switch to another page). Clicking a tab makes its page active.

#include <QStringList>
#include <QVector>
#include <QWidget>

class QStackedWidget;
class QTabBar;

class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // Appends a page with its tab caption; the tab starts visible.
    void addPage(QWidget* page, const QString& caption);

    void setTabVisible(QWidget* page, bool visible);
    bool tabVisible(QWidget* page) const;
    void hideAllTabs();

    // The active page is shown whether its tab is visible or not.
    void setActivePage(QWidget* page);
    QWidget* activePage() const;

    // Captions of the visible tabs, in page order.
    QStringList visibleTabCaptions() const;
    QTabBar* tabBar() const { return m_tabs; }
    int pageCount() const { return m_pages.size(); }
    QWidget* page(int index) const { return m_pages.value(index).widget; }

signals:
    void activePageChanged(QWidget* page);

private:
    struct Page {
        QWidget* widget = nullptr;
        QString caption;
        bool tabVisible = true;
    };
    void rebuildTabs();
    void onTabClicked(int index);

    QStackedWidget* m_stack;
    QTabBar* m_tabs;
    QVector<Page> m_pages;
    QVector<QWidget*> m_tabPages; // page of each tab of m_tabs
    bool m_rebuilding = false;
};
