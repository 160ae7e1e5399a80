#pragma once
// The case list page (tsList): the button bar tsClient (add, change, delete,
// patient information, sort, menu; the administrator's and auditor's buttons
// stay hidden) over the grid dgList.

#include "windows/pages/client_page.h"

class QTableView;
class QToolButton;

class CaseListPage : public ClientPage {
    Q_OBJECT
public:
    explicit CaseListPage(QWidget* parent = nullptr);

    QTableView* dgList() const { return m_grid; }
    QToolButton* btnAdd() const { return m_add; }
    QToolButton* btnEdit() const { return m_edit; }
    QToolButton* btnDel() const { return m_delete; }
    QToolButton* btnInfo() const { return m_info; }
    QToolButton* btnSort() const { return m_sort; }
    QToolButton* btnMenu() const { return m_menu; }
    QToolButton* btnInfoAdmin() const { return m_infoAdmin; }
    QToolButton* btnMenuAdmin() const { return m_menuAdmin; }
    QToolButton* btnAuditorMenu() const { return m_auditorMenu; }

private:
    QTableView* m_grid;
    QToolButton* m_add;
    QToolButton* m_edit;
    QToolButton* m_delete;
    QToolButton* m_info;
    QToolButton* m_sort;
    QToolButton* m_menu;
    QToolButton* m_infoAdmin;
    QToolButton* m_menuAdmin;
    QToolButton* m_auditorMenu;
};
