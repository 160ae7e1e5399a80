/*
 * Shows a shared result table in a QTableView without copying cells. SqlTableModel reads every
 * text from the adapter on demand, and SqlTableDelegate paints through the background hook.
 * TSQLTableToGrid keeps the per-column settings, the sort permutation (m_order) and its inverse,
 * which turn grid rows into table rows. Create swaps adapters on a view and hands the existing
 * model over to the new one, so the view keeps its selection model. Column widths come from mean
 * UTF-8 lengths measured over all rows or a sample of them. Sorting rebuilds only the permutation
 * and moves persistent indexes so the current row stays on its table row.
 */
#include "windows/platform/sql_table_grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "records/date_time.h"
#include "server_link/sql_table_lookup.h"

namespace {

// Rows measured for the column widths: all of a table of up to 2,048 rows, else 64
// runs of 32 consecutive rows spread evenly over it. A run reads memory in order; rows
// far apart would each wait for memory, and take four times as long.
constexpr int WidthSampleRuns = 64;
constexpr int WidthSampleRun = 32;

// ---- texts -------------------------------------------------------------------

// Characters of a UTF-8 text: its bytes less the continuation bytes (10xxxxxx),
// counted eight at a time.
std::size_t Utf8Length(std::string_view s)
{
    std::size_t continuation = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // The mask keeps bit 7 of each byte whose bit 7 is 1 and bit 6 is 0, since the shifted
        // word puts each byte's bit 6 in its bit 7. For "é" (C3 A9), only A9 is counted, giving 2
        // - 1 = 1 character. Byte order does not change a count, so memcpy of unaligned bytes is
        // enough.
        continuation += static_cast<std::size_t>(std::popcount(w & ~(w << 1) & 0x8080808080808080ull));
    }
    // The last 0 to 7 bytes are tested one at a time.
    for (; i < s.size(); ++i)
        continuation += (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    return s.size() - continuation;
}

// Delphi-style date format: d dd m mm yy yyyy h hh n nn s ss zzz, texts in quotes kept.
QString FormatDateTime(const QString& format, TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    QString out;
    bool afterHour = false;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Each step takes a run of equal letters (case ignored), so "yyyy" is one token of length 4
    // and "d" is one of length 1.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        if (c == u'"' || c == u'\'') {
            // A quoted text runs to the next quote of the same kind; an unclosed quote copies the
            // rest of the format and sets i past the end, which ends the loop.
            const qsizetype close = format.indexOf(format[i], i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'd')
            out += run >= 2 ? two(p.day) : QString::number(p.day);
        else if (c == u'm' && afterHour)
            out += run >= 2 ? two(p.minute) : QString::number(p.minute);
        else if (c == u'm')
            out += run >= 2 ? two(p.month) : QString::number(p.month);
        else if (c == u'y')
            out += run <= 2 ? two(p.year % 100) : QStringLiteral("%1").arg(p.year, 4, 10, QLatin1Char('0'));
        else if (c == u'h')
            out += run >= 2 ? two(p.hour) : QString::number(p.hour);
        else if (c == u'n')
            out += run >= 2 ? two(p.minute) : QString::number(p.minute);
        else if (c == u's')
            out += run >= 2 ? two(p.second) : QString::number(p.second);
        else if (c == u'z')
            out += QStringLiteral("%1").arg(p.millisecond, run >= 3 ? 3 : 1, 10, QLatin1Char('0'));
        else
            out += format.mid(i, run);
        // Non-letters such as ':' leave afterHour as it is, so in "hh:mm" the m's still mean
        // minutes, while in "dd.mm" the d clears it and they mean the month.
        if (c == u'h')
            afterHour = true;
        else if (c.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

} // namespace

// ---- model ---------------------------------------------------------------------

class SqlTableModel : public QAbstractTableModel {
public:
    // The model is a child of the adapter, so deleting an adapter that still owns its model
    // deletes the model too.
    explicit SqlTableModel(TSQLTableToGrid& adapter) : QAbstractTableModel(&adapter), m_adapter(&adapter) { }

    // Goes over to a new adapter with its table, in a model reset: the views keep
    // their connections, selection model and row header (setting a new model costs
    // more than all the rest of showing a list).
    void MoveTo(TSQLTableToGrid& adapter)
    {
        beginResetModel();
        m_adapter = &adapter;
        // Reparenting is what lets Create delete the previous adapter after the hand-over without
        // deleting this model.
        setParent(&adapter);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Never 0 for the top level: an answer without rows still reports one (empty) row.
        return parent.isValid() ? 0 : m_adapter->GridRowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_adapter->m_table->FieldCount();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Model row r is grid row r + 1; CellText turns that into a table row through the sort
        // order.
        if (role == Qt::DisplayRole)
            return m_adapter->CellText(index.column(), index.row() + 1);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alignment(index.column()));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return m_adapter->CellText(section, 0);
        if (role == Qt::FontRole && m_adapter->m_grid) {
            QFont font = m_adapter->m_grid->font();
            // Titles are bold only while no background hook is set; SetOnDrawCellBackground
            // repaints the header for this.
            font.setBold(!m_adapter->m_onBackground);
            return font;
        }
        if (role == Qt::ToolTipRole && !m_adapter->FieldTitleTruncatedNotShownAsHint && m_adapter->m_grid) {
            const QString title = m_adapter->CellText(section, 0);
            const QHeaderView* header = m_adapter->m_grid->horizontalHeader();
            // The 8 pixels allow for the section's padding; a title narrower than that stays
            // without a tooltip.
            if (header->fontMetrics().horizontalAdvance(title) + 8 > header->sectionSize(section))
                return title;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Puts the rows in a new order; persistent indexes (current row, selection)
    // follow their table rows.
    void Reorder(std::vector<int> order)
    {
        // The table rows behind the persistent indexes are read first, while TableRow still uses
        // the old order.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList from = persistentIndexList();
        std::vector<int> tableRows;
        tableRows.reserve(static_cast<std::size_t>(from.size()));
        for (const QModelIndex& i : from)
            tableRows.push_back(m_adapter->TableRow(i.row() + 1));
        m_adapter->m_order = std::move(order);
        m_adapter->m_inverse.assign(m_adapter->m_order.size(), 0);
        for (std::size_t g = 0; g < m_adapter->m_order.size(); ++g)
            m_adapter->m_inverse[static_cast<std::size_t>(m_adapter->m_order[g] - 1)] = static_cast<int>(g) +
                                                                                        1;
        QModelIndexList to;
        to.reserve(from.size());
        for (qsizetype k = 0; k < from.size(); ++k) {
            const int gridRow = m_adapter->GridRow(tableRows[static_cast<std::size_t>(k)]);
            // An index whose table row is out of range becomes invalid rather than pointing at a
            // wrong row.
            to.append(gridRow > 0 ? index(gridRow - 1, from[k].column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    Qt::Alignment Alignment(int field) const
    {
        const auto& columns = m_adapter->m_columns;
        const TAlignment a = field >= 0 && field < static_cast<int>(columns.size())
                                 ? columns[static_cast<std::size_t>(field)].align
                                 : TAlignment::alLeft;
        const Qt::Alignment h = a == TAlignment::alCenter  ? Qt::AlignHCenter
                                : a == TAlignment::alRight ? Qt::AlignRight
                                                           : Qt::AlignLeft;
        return h | Qt::AlignVCenter;
    }

    TSQLTableToGrid* m_adapter;
};

// ---- drawing -------------------------------------------------------------------

// With a background hook, paints each data cell's background and then its text over
// the whole cell; the empty row of an empty answer keeps the view's own background.
class SqlTableDelegate : public QStyledItemDelegate {
public:
    SqlTableDelegate(TSQLTableToGrid& adapter) : QStyledItemDelegate(&adapter), m_adapter(adapter) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_adapter.m_onBackground) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        const int gridRow = index.row() + 1;
        const int tableRow = m_adapter.TableRow(gridRow);
        const QColor highlight = opt.palette.color(QPalette::Highlight);
        // The hook receives this colour, so an unchanged brush leaves the usual selected or base
        // look.
        QColor brush = selected ? highlight : opt.palette.color(QPalette::Base);
        // Only real rows are filled; the empty row of an empty answer is drawn over the view's own
        // background.
        if (tableRow > 0) {
            m_adapter.m_onBackground({index.column(), gridRow, tableRow, selected}, brush);
            painter->fillRect(opt.rect, brush);
        }
        // Highlighted text is used only while the brush is still the highlight colour, so a hook
        // that recolours a selected row gets the normal text colour on it.
        const bool highlighted = selected && tableRow > 0 && brush == highlight;
        // With selection, focus, hover and the background cleared, the style draws only the text
        // over the rectangle filled above.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        opt.backgroundBrush = Qt::NoBrush;
        opt.palette.setColor(QPalette::Text,
                             opt.palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    TSQLTableToGrid& m_adapter;
};

// ---- adapter -------------------------------------------------------------------

TSQLTableToGrid* TSQLTableToGrid::Create(QTableView* grid, std::shared_ptr<TSQLTable> table)
{
    // Both checks run before the previous adapter is looked up, so a throw leaves the view as it
    // was.
    if (!grid)
        throw EGridAdapter("TSQLTableToGrid: no grid");
    if (!table)
        throw EGridAdapter("TSQLTableToGrid: no table to show");
    TSQLTableToGrid* previous = From(grid);
    auto* adapter = new TSQLTableToGrid(grid, std::move(table), previous);
    delete previous;
    return adapter;
}

TSQLTableToGrid* TSQLTableToGrid::From(const QTableView* grid)
{
    if (!grid)
        return nullptr;
    for (QObject* child : grid->children()) {
        auto* adapter = qobject_cast<TSQLTableToGrid*>(child);
        // Only the child whose model is the view's current model counts, so a stray adapter child
        // of the view is not returned.
        if (adapter && adapter->m_model == grid->model())
            return adapter;
    }
    return nullptr;
}

TSQLTableToGrid::TSQLTableToGrid(QTableView* grid, std::shared_ptr<TSQLTable> table,
                                 TSQLTableToGrid* previous)
    : QObject(grid), m_grid(grid), m_table(std::move(table)),
      m_columns(static_cast<std::size_t>(std::max(0, m_table->FieldCount())))
{
    if (previous != nullptr && previous->m_model != nullptr) {
        // The old adapter loses its model pointer, so deleting it next cannot touch the model that
        // now serves this adapter.
        m_model = std::exchange(previous->m_model, nullptr);
        m_model->MoveTo(*this);
    } else {
        m_model = new SqlTableModel(*this);
        grid->setModel(m_model);
    }
    // The delegate is a child of the adapter and goes with it.
    grid->setItemDelegate(new SqlTableDelegate(*this));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);

    // Uniform fixed rows: the view then finds the rows in sight without walking them.
    // Either setting walks every row, so it is made only when it changes: the header
    // keeps both for the next model (and a new model's rows start with them).
    QHeaderView* rows = grid->verticalHeader();
    rows->hide();
    if (rows->sectionResizeMode(0) != QHeaderView::Fixed)
        rows->setSectionResizeMode(QHeaderView::Fixed);
    // One font line plus 8 pixels; Resize uses this default size to decide whether a vertical
    // scroll bar appears.
    const int rowHeight = grid->fontMetrics().height() + 8;
    if (rows->defaultSectionSize() != rowHeight)
        rows->setDefaultSectionSize(rowHeight);

    QHeaderView* titles = grid->horizontalHeader();
    titles->show();
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(false);
    titles->setMinimumSectionSize(0);
    titles->setStretchLastSection(false);
    connect(titles, &QHeaderView::sectionClicked, this, &TSQLTableToGrid::OnTitleClicked);

    // Three filters: key presses on the view, hint clicks on the cells' viewport and on the
    // titles' viewport.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    titles->viewport()->installEventFilter(this);
    // Starts on grid row 1, which exists even for an empty answer.
    SetCurrentRow(1);
}

TSQLTableToGrid::~TSQLTableToGrid() = default;

void TSQLTableToGrid::SetOnDrawCellBackground(TDrawCellBackgroundEvent event)
{
    m_onBackground = std::move(event);
    if (m_grid) {
        // The header needs repainting as well, because its font depends on whether a hook is set.
        m_grid->horizontalHeader()->viewport()->update();
        m_grid->viewport()->update();
    }
}

void TSQLTableToGrid::SetFieldType(std::string_view name, TSQLFieldType type, int contentSize)
{
    const int field = m_table->FieldIndex(name);
    if (field < 0 || field >= static_cast<int>(m_columns.size()))
        return;
    Column& column = m_columns[static_cast<std::size_t>(field)];
    // A forced type takes precedence over a cached guess, so the guess need not be cleared.
    column.forcedType = type;
    column.contentSize = contentSize;
}

void TSQLTableToGrid::SetAlign(int field, TAlignment align)
{
    if (field >= 0 && field < static_cast<int>(m_columns.size()))
        m_columns[static_cast<std::size_t>(field)].align = align;
}

void TSQLTableToGrid::SetCustomFormat(int field, const QString& format)
{
    if (field >= 0 && field < static_cast<int>(m_columns.size()))
        m_columns[static_cast<std::size_t>(field)].format = format;
}

TSQLFieldType TSQLTableToGrid::FieldType(int field) const
{
    if (field < 0 || field >= static_cast<int>(m_columns.size()))
        return TSQLFieldType::sftUnknown;
    const Column& column = m_columns[static_cast<std::size_t>(field)];
    if (column.forcedType != TSQLFieldType::sftUnknown)
        return column.forcedType;
    if (column.guessedType != TSQLFieldType::sftUnknown)
        return column.guessedType;
    // The guess is cached in the mutable field; a guess of sftUnknown is not kept and is made
    // again on the next call.
    column.guessedType = GuessFieldType(*m_table, field);
    return column.guessedType;
}

// At least 1, for the empty row that an answer without rows shows.
int TSQLTableToGrid::GridRowCount() const { return std::max(1, m_table->RowCount()); }

int TSQLTableToGrid::TableRow(int gridRow) const
{
    if (gridRow < 1 || gridRow > m_table->RowCount())
        return 0;
    // Without a sort, grid and table rows coincide.
    return m_order.empty() ? gridRow : m_order[static_cast<std::size_t>(gridRow - 1)];
}

int TSQLTableToGrid::GridRow(int tableRow) const
{
    if (tableRow < 1 || tableRow > m_table->RowCount())
        return 0;
    return m_inverse.empty() ? tableRow : m_inverse[static_cast<std::size_t>(tableRow - 1)];
}

int TSQLTableToGrid::CurrentRow() const
{
    if (!m_grid)
        return 0;
    const QModelIndex current = m_grid->currentIndex();
    // Model rows are 0-based, grid rows 1-based.
    return current.isValid() ? current.row() + 1 : 0;
}

void TSQLTableToGrid::SetCurrentRow(int gridRow)
{
    if (!m_grid || !m_model)
        return;
    // Values past either end pick the first or last row; the current column is kept, limited to
    // the last column.
    const int row = std::clamp(gridRow, 1, GridRowCount());
    const int column = std::max(0, m_grid->currentIndex().column());
    const QModelIndex index = m_model->index(row - 1,
                                             std::min(column, std::max(0, m_model->columnCount() - 1)));
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

int TSQLTableToGrid::GridRowFromID(std::int64_t id) const
{
    const int row = RowFromID(m_table.get(), id, true);
    // When RowFromID finds no positive row, the last grid row is returned.
    return row > 0 ? GridRow(row) : GridRowCount();
}

QString TSQLTableToGrid::OwnText(int field, int tableRow) const
{
    const std::string_view cell = m_table->Get(tableRow, field);
    // Titles and fields without column settings skip formatting and show the cell's bytes as
    // UTF-8.
    if (tableRow == 0 || field < 0 || field >= static_cast<int>(m_columns.size()))
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    const Column& column = m_columns[static_cast<std::size_t>(field)];
    // A date column, by its type set or guessed from its cells: the format set, or
    // the day (and time) in the Russian way.
    if (!column.format.isEmpty() || FieldType(field) == TSQLFieldType::sftDateTime) {
        const std::optional<TDateTime> value = IsoToDateTime(cell);
        if (value) {
            // A zero date shows as an empty cell.
            if (*value == 0)
                return {};
            if (!column.format.isEmpty())
                return FormatDateTime(column.format, *value);
            // A whole number has no time of day: 45000 shows only the date, while 45000.5 adds
            // hh:nn:ss.
            const bool timed = *value != std::floor(*value);
            return FormatDateTime(
                timed ? QStringLiteral("dd.mm.yyyy hh:nn:ss") : QStringLiteral("dd.mm.yyyy"), *value);
        }
    }
    // Cells that do not parse as ISO dates fall through to their raw text.
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QString TSQLTableToGrid::CellText(int field, int gridRow) const
{
    // Grid row 0 is the title row and is passed to the hooks as table row 0.
    const int tableRow = gridRow == 0 ? 0 : TableRow(gridRow);
    if (gridRow != 0 && tableRow == 0)
        return {}; // the empty row of an empty answer
    QString text;
    // The hook gets the table row, not the grid row, so its answer does not depend on the sort.
    if (OnValueText && OnValueText(m_table.get(), field, tableRow, text))
        return text;
    return OwnText(field, tableRow);
}

QString TSQLTableToGrid::HintText(int field, int gridRow) const
{
    const int tableRow = gridRow == 0 ? 0 : TableRow(gridRow);
    if (gridRow != 0 && tableRow == 0)
        return {};
    QString text;
    if (OnHintText && OnHintText(m_table.get(), field, tableRow, text))
        return text;
    // Without a hint from the hook, the shown text (OnValueText included) becomes the hint.
    return CellText(field, gridRow);
}

double TSQLTableToGrid::ColumnWeight(int field) const
{
    // Every call measures all columns, so a loop over fields repeats the whole measurement per
    // field.
    const std::vector<double> weights = ColumnWeights();
    return field >= 0 && field < static_cast<int>(weights.size()) ? weights[static_cast<std::size_t>(field)]
                                                                  : 0;
}

std::vector<double> TSQLTableToGrid::ColumnWeights() const
{
    const int fields = static_cast<int>(m_columns.size());
    const int rows = m_table->RowCount();
    std::vector<double> weights(static_cast<std::size_t>(fields), 0);
    if (rows == 0) {
        for (int f = 0; f < fields; ++f)
            weights[static_cast<std::size_t>(f)] = std::max<double>(
                1, static_cast<double>(CellText(f, 0).size()));
        return weights;
    }
    std::vector<int> measured;
    for (int f = 0; f < fields; ++f) {
        const int size = m_columns[static_cast<std::size_t>(f)].contentSize;
        // A forced size is used as is, so 0 gives a zero-width column.
        if (size >= 0)
            weights[static_cast<std::size_t>(f)] = size;
        else
            measured.push_back(f);
    }
    // Along the rows, the way the cells lie in memory. A cell's length in characters
    // costs some 15 ns, so all the rows of a long table would take longer than the
    // rest of showing it; the sample moves no column by more than a pixel or so.
    std::vector<std::size_t> totals(measured.size(), 0);
    const auto measure = [&](int first, int count) {
        for (int row = first; row < first + count; ++row)
            for (std::size_t k = 0; k < measured.size(); ++k)
                totals[k] += Utf8Length(m_table->Get(row, measured[k]));
    };
    int sampled = rows;
    if (rows <= WidthSampleRuns * WidthSampleRun) {
        measure(1, rows);
    } else {
        for (int run = 0; run < WidthSampleRuns; ++run)
            measure(1 + static_cast<int>(static_cast<std::int64_t>(run) * rows / WidthSampleRuns),
                    WidthSampleRun);
        // The totals are divided by the rows actually measured, giving a mean length per cell.
        sampled = WidthSampleRuns * WidthSampleRun;
    }
    // a column of empty cells still shows a sliver of its title
    for (std::size_t k = 0; k < measured.size(); ++k)
        weights[static_cast<std::size_t>(measured[k])] = std::max(1.0,
                                                                  static_cast<double>(totals[k]) / sampled);
    return weights;
}

void TSQLTableToGrid::Resize()
{
    if (!m_grid)
        return;
    const int fields = static_cast<int>(m_columns.size());
    const std::vector<double> weights = ColumnWeights();
    double sum = 0;
    for (const double w : weights)
        sum += w;

    // the client width: the view less its frame and, when the rows overflow it, the
    // vertical scroll bar
    int width = m_grid->maximumViewportSize().width();
    const int height = m_grid->maximumViewportSize().height() -
                       m_grid->horizontalHeader()->sizeHint().height();
    // Counted in 64 bits so that a very long table times the row height cannot overflow.
    const qint64 rowsHeight = static_cast<qint64>(GridRowCount()) *
                              m_grid->verticalHeader()->defaultSectionSize();
    if (m_grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
        (m_grid->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && rowsHeight > height))
        width -= m_grid->verticalScrollBar()->sizeHint().width();
    width = std::max(0, width);

    QHeaderView* titles = m_grid->horizontalHeader();
    int given = 0, last = -1;
    for (int f = 0; f < fields; ++f) {
        const double w = weights[static_cast<std::size_t>(f)];
        // Each column gets the floor of its share; with width 100 and weights 1, 1, 1 each gets
        // 33.
        const int size = sum > 0 ? static_cast<int>(width * w / sum) : 0;
        titles->resizeSection(f, size);
        given += size;
        if (w > 0)
            last = f;
    }
    // In that example 99 pixels are given, so the last column grows to 34. With all weights 0 the
    // columns stay at 0 and nothing is added.
    if (last >= 0) // rounding leftovers go to the last column that has a width
        titles->resizeSection(last, titles->sectionSize(last) + (width - given));
}

void TSQLTableToGrid::OnTitleClicked(int field)
{
    // A click on the same column flips the direction; a click on another column starts ascending.
    SortByField(field, field == m_sortField ? !m_sortAscending : true);
}

void TSQLTableToGrid::SortByField(int field, bool ascending)
{
    if (field < 0 || field >= static_cast<int>(m_columns.size()))
        return;
    m_sortField = field;
    m_sortAscending = ascending;
    if (m_grid) {
        QHeaderView* titles = m_grid->horizontalHeader();
        // The indicator is shown even when fewer than two rows leave nothing to reorder.
        titles->setSortIndicatorShown(true);
        titles->setSortIndicator(field, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    if (m_table->RowCount() >= 2 && m_model)
        m_model->Reorder(SortedRows(*m_table, field, FieldType(field), ascending));
}

bool TSQLTableToGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_grid)
        return false;
    if (event->type() == QEvent::KeyPress && watched == m_grid && OnKeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only keys that type exactly one character reach the hook; arrows and paging type none
        // and go to the view.
        if (typed.size() != 1)
            return false;
        OnKeyPress(typed[0]);
        // Control characters such as Esc and Enter go on to the view after the hook; printable
        // ones are consumed, which stops the view's own search by typing.
        return typed[0].category() != QChar::Other_Control;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool hintClick = mouse->button() == Qt::RightButton || mouse->button() == Qt::MiddleButton ||
                           (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier));
    if (!hintClick)
        return false;
    const QPoint at = mouse->position().toPoint();
    QString hint;
    if (watched == m_grid->viewport()) {
        const QModelIndex index = m_grid->indexAt(at);
        if (index.isValid())
            hint = HintText(index.column(), index.row() + 1);
    } else if (watched == m_grid->horizontalHeader()->viewport()) {
        const int field = m_grid->horizontalHeader()->logicalIndexAt(at);
        if (field >= 0)
            hint = HintText(field, 0);
    }
    if (!hint.isEmpty())
        QToolTip::showText(mouse->globalPosition().toPoint(), hint, static_cast<QWidget*>(watched));
    // Always false, so the view still handles the click itself after the tooltip is shown.
    return false;
}
