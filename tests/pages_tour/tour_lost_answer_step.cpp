// A write whose answer is lost: through a relay of the step's own in front of the
// server, the add of a case reaches the server, which stores it, and the
// connection is closed before its answer. The client sends it once, and says that
// the outcome is unknown.
#include <QComboBox>
#include <QTimer>
#include <QToolButton>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/rest_client.h"
#include "tests/support/fault_relay.h"
#include "tour.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_form_pages.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/time_edit.h"

using trimelon::testing::FaultRelay;

namespace {

constexpr const char* Surname = "ПОТЕРЯННЫЙ ОТВЕТ";

std::int64_t casesNamed(TSQLHttpClient& client)
{
    const std::unique_ptr<TSQLTable> table = client.ExecuteList(
        std::string("SELECT count(*) FROM Recs WHERE Fam = '") + Surname + "'");
    return table && table->RowCount() == 1 ? table->GetAsInteger(1, 0) : -1;
}

} // namespace

TOUR_STEP(45, "lost answer")
{
    if (ConfiguredSecurity().tls)
        throw TourSkip("the step's relay reads plain HTTP, and this server speaks https");
    TfrmMain* window = tour.window();
    FaultRelay relay(std::stoi(ServerPort), ServerAddress);
    std::unique_ptr<TSQLHttpClient> program = std::move(Client);
    Client = std::make_unique<TSQLHttpClient>("127.0.0.1", relay.portText(), *Model, TimeoutsForMode(0));
    QString shown;
    std::int64_t before = -1;
    std::int64_t after = -1;
    int sent = 0;
    try {
        tour.require(Client->SetUser(tour.user().toStdString(), tour.password().toStdString()),
                     "no session through the relay");
        before = casesNamed(*Client);
        ClientControl(0);
        CasePatientPage* pat = window->casePatientPage();
        CasePlacePage* place = window->casePlacePage();
        pat->cbbFam()->setEditText(QString::fromUtf8(Surname));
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
        relay.setFault("POST", "/Recs$", FaultRelay::Fault::CloseAfterForward);

        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            if (frmMessage == nullptr || !frmMessage->isVisible() || IsAnimating(frmMessage) ||
                AlphaBlendValue(frmMessage) != 255)
                return;
            watch.stop();
            shown = frmMessage->lblError->text();
            try {
                tour.shot("lost-answer-message", frmMessage);
            } catch (const TourFailure&) {
                // the message is checked below; a missing picture fails no write
            }
            frmMessage->btnCloseClick();
        });
        watch.start(20);
        window->pnlTitle()->btnSave()->click();
        watch.stop();
        relay.clearFaults();
        sent = relay.count("POST", "/Recs$");
        after = casesNamed(*Client);
    } catch (...) {
        Client = std::move(program);
        throw;
    }
    Client = std::move(program);
    ClientCancelClick();
    tour.require(sent == 1, QStringLiteral("the add went out %1 times").arg(sent));
    tour.require(before >= 0 && after == before + 1,
                 QStringLiteral("the server holds %1 new cases, not one").arg(after - before));
    tour.require(shown.startsWith(QStringLiteral("Ошибка при добавления записи")), "the message is " + shown);
    tour.require(shown.contains(QStringLiteral("могло быть сохранено на сервере, а могло и нет")),
                 "the message does not say that the outcome is unknown: " + shown);
}
