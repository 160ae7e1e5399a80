// The case form's lists that could not be read after login: the form says so when
// it opens, with the server's answer, and reads them again on "Прочитать".
#include <QComboBox>

#include "tour.h"
#include "tour_relay.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/pages/case_form_pages.h"

using trimelon::testing::FaultRelay;

TOUR_STEP(47, "lists not read: the case form says so and reads them again")
{
    CasePlacePage* place = tour.window()->casePlacePage();
    QString asked;
    {
        ThroughRelay through(tour);
        FaultRelay& relay = through.relay();
        relay.setFault("GET", "^/root$", FaultRelay::Fault::Answer500, "FROM MestoUkusa");
        place->load(); // as after login, with the server refusing the bite places
        tour.require(!place->loadFailure().isEmpty(), "the refused read counts as read");
        tour.expectMessage([&tour, &asked, &relay](TfrmMessage* window) {
            asked = Tour::messageText(window);
            tour.shot(QStringLiteral("form-lists-not-read-question"), window);
            relay.clearFaults(); // the server answers again
            window->FormKeyDown(Qt::Key_Return);
        });
        ClientControl(0);
    }
    ClientCancelClick();
    tour.require(asked == QStringLiteral("Внимание: Списки значений формы не получены. / Сервер ответил: 500 "
                                         "Internal Server Error. / Прочитать их ещё раз?"),
                 "the question is " + asked);
    tour.require(place->loadFailure().isEmpty() && place->cbbMestoUkusa()->count() > 0,
                 "the lists were not read again");
}
