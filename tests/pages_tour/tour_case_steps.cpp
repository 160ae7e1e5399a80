// One case through the case form: added, read back from the server, changed,
// shown as patient information, and deleted after the confirmation.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "tour.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/patient_info_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/time_edit.h"

namespace {

// Set by step 40 from FormCaseId after the add and read by steps 41 to 43. It stays 0 until an add
// succeeds, and each of those steps first calls tour.needs(AddStep).
std::int64_t tourCaseId = 0; // the case the steps made

// Counts the days from 30 December 1899 to the given date, the day number the TDateTime fields
// here hold. For example, day(1900, 1, 1) is 2. A time of day is added as a fraction of a day, so
// 14:30 adds 14.5 / 24.
TDateTime day(int year, int month, int d) { return QDate(1899, 12, 30).daysTo(QDate(year, month, d)); }

// Reads the case with that id into a fresh record. With no Client the record stays
// default-constructed, and step 43 takes an ID of 0 in it as the case being gone.
TSQLRecs serverCase(std::int64_t id)
{
    TSQLRecs r;
    if (Client)
        Client->Retrieve(id, r);
    return r;
}

// Puts the list's cursor on the tour's case.
void pointAtTourCase(Tour& tour)
{
    // Reloads the list so that a case added or changed by an earlier step is in it before the
    // cursor moves.
    frmMain->caseListPage()->LoadList();
    TSQLTableToGrid* grid = TSQLTableToGrid::From(tour.window()->caseListPage()->dgList());
    tour.require(grid != nullptr && ListTable != nullptr, "the case list did not load");
    // GridRowFromID maps the id to its grid row. The check below reads back the table row under
    // the cursor and fails when that row is 0 or its id differs, so the step stops instead of
    // acting on another case.
    grid->SetCurrentRow(grid->GridRowFromID(tourCaseId));
    const int row = grid->CurrentTableRow();
    tour.require(row != 0 && std::string(ListTable->Get(row, ListTable->FieldIndex("id"))) ==
                                 std::to_string(tourCaseId),
                 "the tour's case is not in the list");
}

// "Сохранить" as the user presses it.
void pressSave(Tour& tour)
{
    QToolButton* save = tour.window()->pnlTitle()->btnSave();
    // QAbstractButton::click does nothing on a disabled button. Without this check, a hidden or
    // disabled Save would pass silently, and the read-back checks would then fail with a
    // misleading reason.
    tour.require(save->isEnabled() && save->isVisibleTo(tour.window()), "no Save button");
    save->click();
}

// Waits until the title bar's colours have settled on the page state.
void waitForTitleBar(Tour& tour)
{
    TitleBar* bar = tour.window()->pnlTitle();
    // The bar and both of its button holders must all be still, so that pictures taken afterwards
    // do not catch a colour halfway through a change.
    tour.waitFor(
        [bar]() {
            return !IsAnimating(bar) && !IsAnimating(bar->pnlSaveHolder()) &&
                   !IsAnimating(bar->pnlCloseHolder());
        },
        "the title bar keeps changing its colours");
}

// Enter on a message window: confirms a question, closes an error.
void pressEnter(TfrmMessage* window) { window->FormKeyDown(Qt::Key_Return); }

// Serves both as the add step's name and as the key that steps 41 to 43 pass to tour.needs, which
// ties them to the add.
constexpr const char* AddStep = "add: a new case through the form, read back from the server";

} // namespace

TOUR_STEP(40, AddStep)
{
    TfrmMain* window = tour.window();
    CasePatientPage* pat = window->casePatientPage();
    CasePlacePage* place = window->casePlacePage();
    // This call must leave the form's first page active, as the next check requires, because the
    // fields below are filled on that form.
    ClientControl(0);
    tour.require(window->pcMain()->activePage() == pat, "the form's first page is not active");
    pat->cbbFam()->setEditText(QStringLiteral("ОБХОДОВ"));
    pat->cbbIm()->setEditText(QStringLiteral("ПЁТР"));
    pat->cbbOt()->setEditText(QStringLiteral("\"ТУРОВИЧ\""));
    pat->dedtDr()->setDay(day(1975, 3, 8));
    pat->btnSexM()->click();
    pat->dedtDateNapad()->setDay(day(2025, 5, 1));
    pat->dedtTimeNapad()->setTime(QTime(14, 30));
    pat->dedtDateObr()->setDay(day(2025, 5, 2));
    pat->dedtDateIzvl()->setDay(day(2025, 5, 2));
    pat->dedtTimeIzvl()->setTime(QTime(9, 5));
    // After Save the server must hold "Д" in LabIFAKlesh and ZabolKVE and "Н" in LabPCRKlesh. Step
    // 41 releases toggle 8 and then expects ZabolKVE to read "Н".
    pat->toggle(0)->setChecked(true);
    pat->toggle(8)->setChecked(true);
    // Index 0 is chosen, and the read-back compares MestoUkusa with that item's data rather than
    // with its text.
    place->cbbMestoUkusa()->setCurrentIndex(0);
    place->cbbRegion()->setEditText(QStringLiteral("ЗАРЕЧНЫЙ"));
    place->cbbLocality()->setEditText(QStringLiteral("С. ЛУГОВОЕ"));
    place->cbbStreet()->setEditText(QStringLiteral("ЛЕСНАЯ"));
    place->edtHouse()->setText(QStringLiteral("3б"));
    place->cbbOblUkusa()->setEditText(QStringLiteral("РУКА"));
    place->mComment()->setPlainText(QStringLiteral("ОБХОД СТРАНИЦ"));
    // The title bar is left to settle before the first picture is taken.
    window->setActivePage(Page::DataPat);
    waitForTitleBar(tour);
    tour.shot("case-form-patient-page");
    window->setActivePage(Page::DataInfo);
    tour.shot("case-form-place-page");
    pressSave(tour);
    // After Save, FormCaseId gives the id of the case the form stands for; 0 means the add did not
    // happen.
    tourCaseId = FormCaseId();
    tour.require(tourCaseId != 0, "the case was not added");
    const TSQLRecs r = serverCase(tourCaseId);
    tour.require(r.Fam == "ОБХОДОВ" && r.Im == "ПЁТР" && r.Ot == "\"ТУРОВИЧ\"",
                 "the names differ on the server");
    tour.require(r.Sex == "М", "the sex differs on the server");
    tour.require(r.Dr == day(1975, 3, 8), "the birth date differs on the server");
    // Date and time are stored as one day number: 1 May 2025 plus 14.5 / 24, about 0.604167 of a
    // day, for 14:30. The tolerance of 1e-6 days is under a tenth of a second.
    tour.require(std::abs(r.DateNapad - (day(2025, 5, 1) + 14.5 / 24)) < 1e-6, "the attack date differs");
    // The time 9:05 adds (9 + 5 / 60) / 24, about 0.378472 of a day, to 2 May 2025.
    tour.require(std::abs(r.DateIzvl - (day(2025, 5, 2) + (9 + 5 / 60.0) / 24)) < 1e-6,
                 "the removal date differs");
    tour.require(r.LabIFAKlesh == "Д" && r.ZabolKVE == "Д" && r.LabPCRKlesh == "Н",
                 "the yes/no fields differ");
    tour.require(r.MestoUkusa == place->cbbMestoUkusa()->itemData(0).toInt(), "the bite place differs");
    tour.require(r.UkusStreet == "ЛЕСНАЯ" && r.UkusHouse == "3б" && r.OblUkusa == "РУКА",
                 "the address differs");
}

TOUR_STEP(41, "change: the case changed through the form, read back")
{
    tour.needs(AddStep);
    TfrmMain* window = tour.window();
    pointAtTourCase(tour);
    // The surname check below confirms that this call opened the form on the case under the list
    // cursor.
    ClientControl(1);
    CasePatientPage* pat = window->casePatientPage();
    tour.require(pat->cbbFam()->currentText() == QStringLiteral("ОБХОДОВ"),
                 "the form does not show the case");
    pat->toggle(8)->setChecked(false);
    window->casePlacePage()->cbbOblUkusa()->setEditText(QStringLiteral("ШЕЯ"));
    pressSave(tour);
    const TSQLRecs r = serverCase(tourCaseId);
    tour.require(r.OblUkusa == "ШЕЯ", "the change is not on the server");
    tour.require(r.ZabolKVE == "Н", "the released toggle is not on the server");

    // A form that fails its validation.
    ClientControl(1);
    // Both the region and the removal time are emptied. The check expects InvalidControlName to
    // name the removal time, so that field is the one reported when both fail.
    window->casePlacePage()->cbbRegion()->setEditText(QString());
    pat->dedtTimeIzvl()->Clear();
    // The handler is registered before the save that brings up the error window, and pressEnter
    // closes that window.
    tour.expectMessage(pressEnter);
    ClientSave();
    tour.require(InvalidControlName == QStringLiteral("dedtTimeIzvl"),
                 "the removal time is not the one named");
    waitForTitleBar(tour);
    tour.shot("case-form-failed-validation");
}

TOUR_STEP(42, "info: the patient information of the case, line by line")
{
    tour.needs(AddStep);
    TfrmMain* window = tour.window();
    // Cancel comes first so that pointAtTourCase works on the list and not on the open form.
    ClientCancelClick(); // "Отмена": back to the list, as the user goes
    pointAtTourCase(tour);
    ClientControl(7);
    // QList::value returns an empty string past the end, so a shorter text fails the comparison
    // instead of reading out of range.
    const QStringList lines = window->patientInfoPage()->mInfo()->toPlainText().split('\n');
    tour.require(lines.value(0) == QStringLiteral("ФИО: \tОБХОДОВ ПЁТР \"ТУРОВИЧ\""),
                 "the name line differs");
    tour.require(lines.value(4) == QStringLiteral("Дата нападения клеща: \t01.05.2025 14:30"),
                 "the attack line differs");
    tour.require(lines.value(10) == QStringLiteral("Лабораторное исследование: \tИФА клеща"),
                 "the tests differ");
    // This entry and the bite area depend on step 41's changes as well as on the add: toggle 8 was
    // released and the area set to "ШЕЯ".
    tour.require(lines.value(12) == QStringLiteral("Заболевание человека: \t\tне обнаружено"),
                 "the infections differ");
    // The bite area is matched as a whole entry at any position, not at a fixed index.
    tour.require(lines.contains(QStringLiteral("Область укуса: ШЕЯ")), "the bite area differs");
    waitForTitleBar(tour);
    tour.shot("patient-information");
}

TOUR_STEP(43, "delete: the case deleted after the confirmation, gone from the server")
{
    tour.needs(AddStep);
    ClientCancelClick();
    pointAtTourCase(tour);
    // The confirmation question comes while ClientControl(2) runs, so its Enter handler is set
    // first; the server read afterwards must find no case.
    tour.expectMessage(pressEnter);
    ClientControl(2);
    tour.require(serverCase(tourCaseId).ID == 0, "the case is still on the server");
}
