#pragma once
// TSQLTableToGrid: shows a result table in a QTableView, the way the lists of the
// main window want it (the case list, the work list).
//
// Rows are numbered as the lists number them: row 0 is the header (the view's
// horizontal header), rows 1..n the data rows; grid row r is model row r - 1. An
// answer without rows shows one empty row, so the grid always has a row 1.
//
// The adapter copies no cell: every text shown is read from the table when the view
// asks for it. A click on a column title sorts the shown rows through a permutation
// of row numbers (first click ascending, the next on the same column descending);
// the table itself keeps its order. So grid rows and table rows differ after a sort:
// the hooks get table rows, and TableRow / GridRow convert.
//
// Ownership: Create makes the adapter a child of the view and frees the adapter the
// view had before, which drops that adapter's hold on its table. The adapter shares
// the table with whoever else holds it (ListTable); the last holder frees it.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "server_link/sql_table.h"
#include "windows/platform/sql_table_order.h"

class SqlTableModel;

enum class TAlignment { alLeft, alRight, alCenter };

// Raised by Create when it is given no table.
class EGridAdapter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSQLTableToGrid : public QObject {
    Q_OBJECT
public:
    // Text of a cell: the table shown, the column, the table row (0 the header), the
    // text in/out. True when it has set the text; false leaves the adapter's own.
    using TValueTextEvent = std::function<bool(const TSQLTable* sender, int field, int row, QString& text)>;
    // Background of a data cell before it is drawn (not asked for the titles or the
    // empty row of an empty answer, which keep the view's own look). `brush` comes in
    // as the view's base colour, or its highlight for a selected cell; the hook may
    // change it, and the cell is painted in it with the text over it. `gridRow` counts shown rows (1 the first),
    // `tableRow` is the row of the table the cell shows.
    struct CellDraw {
        int field;
        int gridRow;
        int tableRow;
        bool selected;
    };
    using TDrawCellBackgroundEvent = std::function<void(const CellDraw& cell, QColor& brush)>;

    // Shows `table` in `grid`: frees the grid's previous adapter, sets the model, one
    // header row, whole-row single selection, uniform fixed row heights and the
    // adapter's own drawing. Raises EGridAdapter for a null table (the previous
    // adapter then stays in place).
    static TSQLTableToGrid* Create(QTableView* grid, std::shared_ptr<TSQLTable> table);
    // The adapter showing in `grid`, or nullptr.
    static TSQLTableToGrid* From(const QTableView* grid);
    ~TSQLTableToGrid() override;

    const TSQLTable& Table() const { return *m_table; }
    QTableView* Grid() const { return m_grid; }

    TValueTextEvent OnValueText;
    // Asked for the hint of a cell shown by a Ctrl-click or a right or middle click
    // (no hint when it gives false: the cell's own text is shown then).
    TValueTextEvent OnHintText;
    // Setting it also draws the titles in the view's regular font instead of bold.
    void SetOnDrawCellBackground(TDrawCellBackgroundEvent event);
    const TDrawCellBackgroundEvent& OnDrawCellBackground() const { return m_onBackground; }
    // Characters typed in the grid (Esc and Enter included). Unset, the view's own
    // search by typed keys runs; set, the hook takes every character and the view
    // sees only the keys that type none (arrows, paging).
    std::function<void(QChar key)> OnKeyPress;
    // When true, a title that does not fit its column is not shown as a tooltip.
    bool FieldTitleTruncatedNotShownAsHint = false;

    // Type and width weight of the column named `name` (ASCII case ignored); a name
    // the table lacks is ignored. contentSize < 0 keeps the measured length. A
    // sftDateTime column without a custom format shows "dd.mm.yyyy", with
    // " hh:nn:ss" for a time of day.
    void SetFieldType(std::string_view name, TSQLFieldType type, int contentSize = -1);
    void SetAlign(int field, TAlignment align);
    // Display format of a date column, Delphi style: d dd m mm yy yyyy h hh n nn s ss
    // ("mm" right after an hour means minutes). A cell that is no ISO date shows as is.
    void SetCustomFormat(int field, const QString& format);

    // Shares the view's client width among the columns in proportion to their mean
    // content length over the rows (a forced content size stands in for it; 0 gives
    // a zero-width column). Without rows the titles' lengths decide.
    void Resize();
    // The width weights Resize uses, one per column, and one column's.
    std::vector<double> ColumnWeights() const;
    double ColumnWeight(int field) const;

    // Sorts the shown rows by a column (what a title click does). The current row
    // stays on the same table row.
    void SortByField(int field, bool ascending);
    int SortedField() const { return m_sortField; } // -1 before any sort
    bool SortedAscending() const { return m_sortAscending; }

    // Grid rows: 1..GridRowCount() (GridRowCount is at least 1).
    int GridRowCount() const;
    // Table row shown in a grid row; 0 for the empty row of an empty answer or a row
    // out of range.
    int TableRow(int gridRow) const;
    // Grid row showing a table row; 0 when out of range.
    int GridRow(int tableRow) const;
    // The grid's current row (1-based; 0 when none) and setting it (clamped to the rows).
    int CurrentRow() const;
    void SetCurrentRow(int gridRow);
    // The table row under the cursor (0 when none, or on the empty row of an empty
    // answer): the row to read the current case from.
    int CurrentTableRow() const { return TableRow(CurrentRow()); }
    // The grid row showing the case with this ID (the table's ID column); the grid's
    // last row when no row holds it.
    int GridRowFromID(std::int64_t id) const;

    // The text the adapter shows in a cell of a grid row (0 the title), hooks applied.
    QString CellText(int field, int gridRow) const;
    QString HintText(int field, int gridRow) const;
    // The effective type of a column: set by SetFieldType, else guessed from its cells.
    TSQLFieldType FieldType(int field) const;

private:
    TSQLTableToGrid(QTableView* grid, std::shared_ptr<TSQLTable> table);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnTitleClicked(int field);
    QString OwnText(int field, int tableRow) const;

    friend class SqlTableModel;
    friend class SqlTableDelegate;

    struct Column {
        TSQLFieldType forcedType = TSQLFieldType::sftUnknown;
        mutable TSQLFieldType guessedType = TSQLFieldType::sftUnknown; // sftUnknown = not yet
        int contentSize = -1;
        TAlignment align = TAlignment::alLeft;
        QString format;
    };

    QPointer<QTableView> m_grid;
    std::shared_ptr<TSQLTable> m_table;
    SqlTableModel* m_model = nullptr;
    std::vector<Column> m_columns;
    std::vector<int> m_order;   // grid row - 1 -> table row; empty = table order
    std::vector<int> m_inverse; // table row - 1 -> grid row
    TDrawCellBackgroundEvent m_onBackground;
    int m_sortField = -1;
    bool m_sortAscending = true;
};
