/*
 * Builds the work page, a grey strip with the mark button above the dgWork grid, and files the
 * daily mark. btnMarkClick checks the clock through clockSeam, looks up the organisation's mark
 * for the marked day, updates or adds it, sends an unanswered add to read-back and reloads the
 * list. WorkValueText gives the grid its header captions and formatted creation times, but only
 * for the table now in WorkTable.
 */
#include "windows/pages/work_page.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "records/constants.h"
#include "records/data_records.h"
#include "server_link/connection.h"
#include "sql/value_texts.h"
#include "windows/dialogs/message_window.h"
#include "windows/pages/client_state.h"
#include "windows/pages/daily_mark.h"
#include "windows/pages/read_back.h"
#include "windows/pages/server_reason.h"
#include "windows/widgets/widget_style.h"

WorkPage::WorkPage(ClientState& state, ServerQueries& server, QWidget* parent)
    : ClientPage(QStringLiteral("tsWork"), parent), m_state(state), m_server(server)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* strip = WidgetStyle::MakePanel(this, QStringLiteral("Panel3"), QColor(128, 128, 128));
    strip->setFixedHeight(65);
    m_mark = WidgetStyle::MakeFlatButton(strip, QStringLiteral("btnMark"),
                                         QStringLiteral("Клещей в отчетный период не было"),
                                         QStringLiteral(":/images/today.png"), 23);
    // 447 wide as designed, or wider where the caption's face is wider than Tahoma
    m_mark->setGeometry(10, 8, std::max(447, m_mark->sizeHint().width() + 10), 50);
    m_mark->setAutoFillBackground(true);
    connect(m_mark, &QToolButton::clicked, this, &WorkPage::btnMarkClick);
    layout->addWidget(strip);

    m_grid = MakeNamed<QTableView>(this, "dgWork");
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->verticalHeader()->hide();
    WidgetStyle::SetFont(m_grid, QStringLiteral("Tahoma"), 16);
    layout->addWidget(m_grid, 1);
}

Seam<QDateTime()>& WorkPage::clockSeam()
{
    // A function-local static, made on the first call and the same object afterwards, so a test
    // that replaces its function affects every later click.
    static Seam<QDateTime()> seam([] { return QDateTime::currentDateTime(); });
    return seam;
}

void WorkPage::btnMarkClick()
{
    // Only the time of day decides whether the window is open.
    if (!MarkWindowOpen(clockSeam()().time())) {
        frmMessage->ShowModalForm(
            msgtError, QStringLiteral("Внимание"),
            QString::fromUtf8(MarkOutsideWindowText.data(), static_cast<int>(MarkOutsideWindowText.size())));
        return;
    }
    // The clock is read again: a click that began at 10:00 may end after it.
    const QDate day = MarkedDay(clockSeam()());
    TSQLWork mark;
    // Retrieve gives false both when there is no mark and when the call failed; LastCallFailed
    // tells the two apart.
    const bool found = Client->Retrieve(MarkCondition(m_state.CurrentMO, day), mark);
    if (!found && LastCallFailed(*Client)) {
        // Not taken for "no mark yet": adding then would file the day twice.
        ShowServerFailure(QStringLiteral("Отметка не поставлена: не удалось найти отметку этого дня."),
                          *Client);
        LoadWorkList();
        return;
    }
    mark.MO = m_state.CurrentMO;
    mark.Mark = MarkNoBites;
    mark.DateMark = MarkDateTime(day);
    // A mark that was found is updated in place; otherwise a non-zero id from Add counts as
    // stored.
    const bool stored = found ? Client->Update(mark) : Client->Add(mark) != 0;
    const AddTexts texts{QStringLiteral("Отметка поставлена."), QStringLiteral("Отметка не поставлена."),
                         QStringLiteral("Отметка: сервер не подтвердил, что она поставлена."),
                         QStringLiteral("отметку")};
    // Read-back is tried only for an unanswered add; a failed or unanswered update goes to
    // ShowServerFailure, which uses texts.unknown when the outcome is unknown.
    if (!stored && !found && WriteOutcomeUnknown(*Client))
        ShowReadBack(ReadBackAdd(mark, MarkCondition(m_state.CurrentMO, day)), texts);
    else if (!stored)
        ShowServerFailure(texts.notStored, *Client, texts.unknown);
    LoadWorkList();
}

bool WorkValueText(const TSQLTable* sender, int fieldIndex, int rowIndex, QString& text)
{
    // Any other table, including one that WorkTable held before, keeps the adapter's own texts.
    if (sender == nullptr || sender != WorkTable.get())
        return false;
    // Row 0 is the header: field 0 takes ListCaptions[14] and field 2 takes ListCaptions[16].
    if (rowIndex == 0) {
        if (fieldIndex < 0 || fieldIndex > 2)
            return false;
        const std::string_view caption = ListCaptions[static_cast<std::size_t>(14 + fieldIndex)];
        text = QString::fromUtf8(caption.data(), static_cast<int>(caption.size()));
        return true;
    }
    if (fieldIndex != 0)
        return false;
    // Column 0 holds a TimeLog integer, turned into a TDateTime and then into text by
    // DateTimeToText.
    const TDateTime created = TimeLogToDateTime(sender->GetAsInteger(rowIndex, 0));
    text = QString::fromStdString(DateTimeToText(false, created));
    return true;
}
