// Adds whose answer is lost, through a relay of the step's own in front of the
// server. The add of a case reaches the server, which stores it, and the
// connection is closed before its answer: the client looks the case up, says that
// it was stored and under which number, and the form stands for that case, so
// saving it again changes it: the server holds the case once. When the look-up
// fails too, the message says that the outcome is unknown, and the next "Сохранить"
// asks before it sends the case again.
#include <QComboBox>
#include <QToolButton>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/rest_client.h"
#include "tests/support/fault_relay.h"
#include "tour.h"
#include "tour_relay.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/time_edit.h"

using trimelon::testing::FaultRelay;

namespace {

constexpr const char* AddPath = "^/root/Recs$";

std::int64_t casesNamed(TSQLHttpClient& client, const char* surname)
{
    const std::unique_ptr<TSQLTable> table = client.ExecuteList(
        std::string("SELECT count(*) FROM Recs WHERE Fam = '") + surname + "'");
    return table && table->RowCount() == 1 ? table->GetAsInteger(1, 0) : -1;
}

// A new case on the form, filled as a user fills it.
void fillNewCase(Tour& tour, const char* surname)
{
    ClientControl(0);
    CasePatientPage* pat = tour.window()->casePatientPage();
    CasePlacePage* place = tour.window()->casePlacePage();
    pat->cbbFam()->setEditText(QString::fromUtf8(surname));
    pat->cbbIm()->setEditText(QStringLiteral("ИВАН"));
    pat->dedtDr()->setDate(QDate(1980, 1, 1));
    pat->btnSexM()->click();
    pat->dedtDateNapad()->setDate(QDate(2025, 5, 1));
    pat->dedtTimeNapad()->setTime(QTime(10, 0));
    pat->dedtDateObr()->setDate(QDate(2025, 5, 1));
    pat->dedtDateIzvl()->setDate(QDate(2025, 5, 1));
    pat->dedtTimeIzvl()->setTime(QTime(11, 0));
    place->cbbRegion()->setEditText(QStringLiteral("ЗАРЕЧНЫЙ"));
    place->cbbLocality()->setEditText(QStringLiteral("С. ЛУГОВОЕ"));
    place->cbbOblUkusa()->setEditText(QStringLiteral("РУКА"));
}

void pressSave(Tour& tour) { tour.window()->pnlTitle()->btnSave()->click(); }

// Expects one message window: its text is kept, a picture taken, and it is
// answered with the key.
void expectAnswered(Tour& tour, QString& text, const QString& shot, int key)
{
    tour.expectMessage([&tour, &text, shot, key](TfrmMessage* window) {
        text = Tour::messageText(window);
        tour.shot(shot, window);
        window->FormKeyDown(key);
    });
}

} // namespace

TOUR_STEP(45, "lost answer")
{
    constexpr const char* Surname = "ПОТЕРЯННЫЙ ОТВЕТ";
    ThroughRelay through(tour);
    FaultRelay& relay = through.relay();
    const std::int64_t before = casesNamed(*Client, Surname);
    fillNewCase(tour, Surname);
    relay.setFault("POST", AddPath, FaultRelay::Fault::CloseAfterForward);
    QString shown;
    expectAnswered(tour, shown, QStringLiteral("lost-answer-message"), Qt::Key_Return);
    pressSave(tour);
    const std::int64_t id = FormCaseId();
    // Saved again, twice, the form changes the case it stands for.
    pressSave(tour);
    pressSave(tour);
    const int adds = relay.count("POST", AddPath);
    const int changes = relay.count("PUT", "^/root/Recs/\\d+$");
    const std::int64_t after = casesNamed(*Client, Surname);
    ClientCancelClick();
    tour.require(shown.startsWith(QStringLiteral("Внимание: Запись сохранена под номером %1.").arg(id)),
                 "the message is " + shown);
    tour.require(shown.endsWith(QStringLiteral("Проверка нашла запись на сервере.")),
                 "the message is " + shown);
    tour.require(id != 0, "the form does not stand for the stored case");
    tour.require(adds == 1 && changes == 2,
                 QStringLiteral("%1 adds and %2 changes went out").arg(adds).arg(changes));
    tour.require(before >= 0 && after == before + 1,
                 QStringLiteral("the server holds %1 new cases, not one").arg(after - before));
}

TOUR_STEP(46, "lost answer, look-up failed: asked before adding again")
{
    constexpr const char* Surname = "НЕИЗВЕСТНЫЙ ИСХОД";
    ThroughRelay through(tour);
    FaultRelay& relay = through.relay();
    const std::int64_t before = casesNamed(*Client, Surname);
    fillNewCase(tour, Surname);
    // The add never reaches the server; the look-up of the case is refused.
    relay.setFault("POST", AddPath, FaultRelay::Fault::CloseBeforeForward);
    relay.setFault("GET", "^/root$", FaultRelay::Fault::Answer500, "ORDER BY ID DESC LIMIT 1$");
    QString unknown;
    expectAnswered(tour, unknown, QStringLiteral("add-outcome-unknown-message"), Qt::Key_Return);
    pressSave(tour);
    relay.clearFaults();
    QString asked;
    expectAnswered(tour, asked, QStringLiteral("add-again-question"), Qt::Key_Escape);
    pressSave(tour); // "Закрыть": nothing goes out
    const int addsAfterNo = relay.count("POST", AddPath);
    QString askedAgain;
    expectAnswered(tour, askedAgain, QStringLiteral("add-again-question-yes"), Qt::Key_Return);
    pressSave(tour); // "Отправить"
    const int adds = relay.count("POST", AddPath);
    const std::int64_t id = FormCaseId();
    const std::int64_t after = casesNamed(*Client, Surname);
    ClientCancelClick();
    tour.require(
        unknown.startsWith(QStringLiteral("Ошибка!: Ошибка при добавления записи / ")) &&
            unknown.contains(QStringLiteral("могло быть сохранено на сервере, а могло и нет")) &&
            unknown.contains(QStringLiteral("Проверить это на сервере не удалось. / Сервер ответил: 500")),
        "the message is " + unknown);
    tour.require(asked.startsWith(QStringLiteral("Внимание: Неизвестно, сохранена ли запись")),
                 "the question is " + asked);
    tour.require(addsAfterNo == 1, QStringLiteral("\"Закрыть\" sent the case: %1 adds").arg(addsAfterNo));
    tour.require(adds == 2 && id != 0, "\"Отправить\" did not add the case");
    tour.require(before >= 0 && after == before + 1,
                 QStringLiteral("the server holds %1 new cases, not one").arg(after - before));
}
