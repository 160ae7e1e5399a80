// The case form, the patient information and page switching in the main window
// after a login as "ДЗО" against the development server: a new case and a
// change read back from the server field by field, the validation with its
// colours, message, page and focus, the address inputs by bite place, the visit
// date taken from the attack date, stored texts and times kept whole by a save
// that leaves them unchanged, the patient information of a full and a
// sparse case, and deleting confirmed, cancelled and refused.
//
// The server's bite-place dictionary has a gap (no ID 11) and an entry without a
// name (ID 12), so that the form's items and the dictionary's IDs part after the
// tenth entry. The server refuses to add a case named "ОТКАЗНОЙ", to change a
// case with the comment "НЕ МЕНЯТЬ" and to delete one with "НЕ УДАЛЯТЬ".
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <optional>
#include <stdexcept>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "tests/support/dev_server.h"
#include "tests/support/scratch_folder.h"
#include "window_driver.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/page_switching.h"
#include "windows/main/startup.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_form_rules.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/patient_info.h"
#include "windows/pages/patient_info_page.h"
#include "windows/pages/patient_info_text.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/pages/treatments_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/period_frame.h"
#include "windows/widgets/time_edit.h"

using trimelon::testing::DevServer;

namespace {

// The fixed day the clock seam of initTestCase returns, at 10:30. The date rules count today and
// tomorrow from it, and the statistics period ends on it.
const QDate TestToday(2025, 5, 14);

// Whole days since 30 December 1899, the day numbers the records store: day(1900, 1, 1) is 2.
TDateTime day(int year, int month, int d) { return QDate(1899, 12, 30).daysTo(QDate(year, month, d)); }
// A time of day as a fraction of a day: at(14, 30) is 870 / 1440, about 0.604.
TDateTime at(int hour, int minute) { return (hour * 60 + minute) / 1440.0; }

// Seeds the server before it starts. refuse_change fires only when OblUkusa also changes, so a
// save over a 'НЕ МЕНЯТЬ' case that keeps OblUkusa goes through.
const char* const SeedSql = R"(
INSERT INTO MestoUkusa(ID, Name) VALUES
 (1, 'ЛЕС'), (2, 'ПАРК'), (3, 'ДАЧА'), (4, 'ОГОРОД'), (5, 'ДВОР'), (6, 'КЛАДБИЩЕ'), (7, 'ТРАССА'),
 (8, 'УЛИЦА'), (9, 'ПОЛЕ'), (10, 'ПРОЧЕЕ'), (12, ''), (13, 'БЕРЕГ'), (14, 'ЛУГ'), (15, 'БОЛОТО'),
 (16, 'ПОСЁЛОК'), (17, 'ТУРБАЗА'), (18, 'ЛАГЕРЬ');
CREATE TRIGGER refuse_add BEFORE INSERT ON Recs WHEN new.Fam = 'ОТКАЗНОЙ'
 BEGIN SELECT RAISE(ABORT, 'refused'); END;
CREATE TRIGGER refuse_change BEFORE UPDATE ON Recs WHEN old.Comment = 'НЕ МЕНЯТЬ' AND new.OblUkusa <> old.OblUkusa
 BEGIN SELECT RAISE(ABORT, 'refused'); END;
CREATE TRIGGER refuse_delete BEFORE DELETE ON Recs WHEN old.Comment = 'НЕ УДАЛЯТЬ'
 BEGIN SELECT RAISE(ABORT, 'refused'); END;
)";

// Every field of a case with an input on the form, as the server holds it.
QStringList caseFields(const TSQLRecs& r)
{
    // Dates are printed with six decimals, so two stored times compare equal within a millionth of
    // a day, about 0.09 s. ID, MO and Children are not in the list; they are checked on their own.
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    return {q(r.Fam),
            q(r.Im),
            q(r.Ot),
            q(r.Sex),
            QString::number(r.Dr, 'f', 6),
            QString::number(r.DateNapad, 'f', 6),
            QString::number(r.DateObr, 'f', 6),
            QString::number(r.DateIzvl, 'f', 6),
            QString::number(r.DateImmunog, 'f', 6),
            QString::number(r.DateVakzin, 'f', 6),
            q(r.LabIFAKlesh),
            q(r.LabPCRKlesh),
            q(r.LabIFAHuman),
            q(r.LabPCRHuman),
            q(r.ZabolKVEKlesh),
            q(r.ZabolKBKlesh),
            q(r.ZabolMEKlesh),
            q(r.ZabolGAKlesh),
            q(r.ZabolKVE),
            q(r.ZabolKB),
            q(r.ZabolME),
            q(r.ZabolGA),
            QString::number(r.MestoUkusa),
            q(r.MestoName),
            q(r.UkusRegion),
            q(r.UkusLocality),
            q(r.UkusStreet),
            q(r.UkusHouse),
            q(r.UkusFlat),
            q(r.OblUkusa),
            q(r.Comment)};
}

// A case with every input used. The texts have quotes of both kinds and a hyphen, the birth falls
// on a leap day, and the times have minutes. Every toggle is set, bite place 13 lies past the
// dictionary's gap, and MO and Children are set for the tests that check they are kept.
TSQLRecs fullCase()
{
    TSQLRecs r;
    r.Fam = "ЁЛКИНА-\"ОГОНЁК\"";
    r.Im = "АННА";
    r.Ot = "ПЕТРОВНА";
    r.Sex = "Ж";
    r.Dr = day(1980, 2, 29);
    r.DateNapad = day(2025, 5, 1) + at(14, 30);
    r.DateObr = day(2025, 5, 2);
    r.DateIzvl = day(2025, 5, 2) + at(9, 5);
    r.DateImmunog = day(2025, 5, 3);
    r.DateVakzin = day(2024, 4, 20);
    for (const CaseToggle& toggle : CaseToggles())
        r.*toggle.field = "Д";
    r.MestoUkusa = 13;
    r.MestoName = "СНТ 'РОМАШКА'";
    r.UkusRegion = "ЗАРЕЧНЫЙ";
    r.UkusLocality = "Г. ТОМСК";
    r.UkusStreet = "ЛЕНИНА";
    r.UkusHouse = "12а";
    r.UkusFlat = "7";
    r.OblUkusa = "РУКА";
    r.Comment = "СНЯТ В \"ТРАВМПУНКТЕ\"; 'ПОВТОРНО'";
    r.MO = 3;
    r.Children = "ДЕТИ";
    return r;
}

// A case with little filled in: an empty Ot, bite place 0, and the visit, immunoglobulin and
// vaccination dates left unset, with every toggle 'Н'. Tests that save it through the form add a
// visit date, which the validation requires.
TSQLRecs sparseCase()
{
    TSQLRecs r;
    r.Fam = "ПУСТОВ";
    r.Im = "ИВАН";
    r.Ot = "";
    r.Sex = "М";
    r.Dr = day(1990, 1, 1);
    r.DateNapad = day(2025, 4, 30) + at(8, 0);
    r.DateIzvl = day(2025, 4, 30) + at(9, 15);
    for (const CaseToggle& toggle : CaseToggles())
        r.*toggle.field = "Н";
    r.LabPCRHuman = "д"; // a lower-case д is no "yes"
    r.MestoUkusa = 0;
    r.UkusRegion = "СЕВЕРНЫЙ";
    r.UkusLocality = "С. ЛУГОВОЕ";
    r.OblUkusa = "НОГА";
    return r;
}

} // namespace

// Each test gets a freshly opened main window in mode 0 and a new modal driver. The server, its
// seed and the login are set up once for all tests, so cases added by one test stay on the server
// for the next.
class CaseFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void newCaseIsAddedAndReadBack();
    void secondSaveAfterAddChangesTheAddedCase();
    void changeIsStoredOverTheOpenedCase();
    void changeKeepsOrganisationAndChildren();
    void formShowsTheCase();
    void storedValuesComeBackWhole();
    void newCaseAfterChangeStartsEmpty();
    void validation_data();
    void validation();
    void freshNewCaseFocusesTheRemovalTime();
    void emptyRegionOpensThePlacePage();
    void addressInputsByBitePlace_data();
    void addressInputsByBitePlace();
    void visitDateTakesTheAttackDate();
    void patientInfoOfAFullCase();
    void patientInfoOfASparseCase();
    void copyAllLeavesTheTextSelected();
    void deleteConfirmedRemovesTheCase();
    void deleteCancelledSendsNothing();
    void deleteRefusedIsReported();
    void refusedAddAndChangeAreReported();
    void changeOfADeletedCaseIsReported();
    void pagesByMode_data();
    void pagesByMode();
    void settingsSaveStoresTheYear();
    void treatmentsStayOpenUntilStored();
    void pageSwitchingKeepsEveryMode();
    void doubleClickOnEmptyListDoesNothing();
    void formInputs();
    void timePicker();
    void dateRules_data();
    void dateRules();
    void flagLists();

private:
    // Adds a copy of the record straight through Client with its ID cleared, so the server assigns
    // one. A refused add throws with the server's reason.
    std::int64_t addCase(TSQLRecs record);
    // Reloads the case list and puts its cursor on the case (0: leaves it).
    void reloadList(std::int64_t cursorOnId = 0);
    void fillForm(const TSQLRecs& r);
    // Reads a case back from the server. The delete tests take an ID of 0 in the result as a case
    // the server no longer has.
    TSQLRecs serverCase(std::int64_t id);
    // Finds an input of the main window by its object name; null when there is none.
    QWidget* control(const char* name) const { return frmMain->findChild<QWidget*>(QString::fromUtf8(name)); }
    CasePatientPage* pat() const { return frmMain->casePatientPage(); }
    CasePlacePage* place() const { return frmMain->casePlacePage(); }

    std::unique_ptr<trimelon::testing::ScratchFolder> m_scratch;
    std::unique_ptr<DevServer> m_server;
    // The scratch home the login uses; the seed file is written into it too.
    QTemporaryDir m_home;
    std::unique_ptr<ScopedSeam<QDateTime()>> m_clock;
    // Answers the modal windows the tests expect and records what they showed. cleanup fails a
    // test that met any modal it did not expect.
    std::unique_ptr<ModalDriver> m_driver;
};

void CaseFormTest::initTestCase()
{
    // The scratch home comes first, then the clock. The seed file must exist before the server
    // starts, since only its path is passed.
    QVERIFY(UseScratchHome(m_home));
    m_clock = std::make_unique<ScopedSeam<QDateTime()>>(DayClock::seam(),
                                                        []() { return QDateTime(TestToday, QTime(10, 30)); });
    const QString seed = m_home.filePath("seed.sql");
    QFile seedFile(seed);
    QVERIFY(seedFile.open(QIODevice::WriteOnly));
    seedFile.write(SeedSql);
    seedFile.close();
    m_server = std::make_unique<DevServer>(std::vector<std::string>{"--seed-sql", seed.toStdString()});
    QVERIFY(ConnectAsSupervisor(m_home, *m_server));
}

void CaseFormTest::cleanupTestCase()
{
    // Teardown runs in reverse order: the client units first, then the server they talked to, then
    // the clock seam.
    FinalizeUnits();
    m_server.reset();
    m_clock.reset();
}

void CaseFormTest::init()
{
    QVERIFY(OpenMainWindow());
    // Every test starts in mode 0, whatever the previous test left.
    frmMain->state().CurrentMode = 0;
    m_driver = std::make_unique<ModalDriver>();
}

void CaseFormTest::cleanup()
{
    if (m_driver)
        QCOMPARE(m_driver->unexpected(), 0);
    m_driver.reset();
    // ListTable is reset too, since doubleClickOnEmptyListDoesNothing sets it by hand.
    CloseMainWindow();
    ListTable.reset();
}

std::int64_t CaseFormTest::addCase(TSQLRecs record)
{
    record.ID = 0;
    const std::int64_t id = Client->Add(record);
    if (id == 0)
        throw std::runtime_error("the test case was not added: " +
                                 Client->LastFailure().Reason()); // fails the case, not the program
    return id;
}

void CaseFormTest::reloadList(std::int64_t cursorOnId)
{
    // With a non-zero ID the cursor moves to that case's grid row, the row that btnEdit, btnInfo
    // and btnDel then act on.
    frmMain->caseListPage()->LoadList();
    TSQLTableToGrid* adapter = TSQLTableToGrid::From(frmMain->caseListPage()->dgList());
    QVERIFY(adapter != nullptr && ListTable != nullptr);
    frmMain->caseListPage()->UpdateRecordButtons(); // as after a deletion: the record buttons follow the rows
    if (cursorOnId != 0)
        adapter->SetCurrentRow(adapter->GridRowFromID(cursorOnId));
}

TSQLRecs CaseFormTest::serverCase(std::int64_t id)
{
    TSQLRecs r;
    Client->Retrieve(id, r);
    return r;
}

void CaseFormTest::fillForm(const TSQLRecs& r)
{
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // Fills every input the way a user would leave it. Texts go into the combos' edit text, the
    // same TDateTime goes into a day edit and a time edit, the sex is set by clicking one button,
    // and the toggles are set in CaseToggles order.
    pat()->cbbFam()->setEditText(q(r.Fam));
    pat()->cbbIm()->setEditText(q(r.Im));
    pat()->cbbOt()->setEditText(q(r.Ot));
    pat()->dedtDr()->setDay(r.Dr);
    (r.Sex == "М" ? pat()->btnSexM() : pat()->btnSexW())->click();
    pat()->dedtDateNapad()->setDay(r.DateNapad);
    pat()->dedtTimeNapad()->SetTimeOfDay(r.DateNapad);
    pat()->dedtDateObr()->setDay(r.DateObr);
    pat()->dedtDateIzvl()->setDay(r.DateIzvl);
    pat()->dedtTimeIzvl()->SetTimeOfDay(r.DateIzvl);
    pat()->dedtDateImmunog()->setDay(r.DateImmunog);
    pat()->dedtDateVakzin()->setDay(r.DateVakzin);
    for (int i = 0; i < static_cast<int>(CaseToggles().size()); ++i)
        pat()->toggle(i)->setChecked(r.*CaseToggles()[static_cast<std::size_t>(i)].field == "Д");
    // A dictionary ID, not an item index: 13 selects the eleventh item.
    place()->selectBitePlaceId(r.MestoUkusa);
    place()->cbbMestoName()->setEditText(q(r.MestoName));
    place()->cbbRegion()->setEditText(q(r.UkusRegion));
    place()->cbbLocality()->setEditText(q(r.UkusLocality));
    place()->cbbStreet()->setEditText(q(r.UkusStreet));
    place()->edtHouse()->setText(q(r.UkusHouse));
    place()->edtFlat()->setText(q(r.UkusFlat));
    place()->cbbOblUkusa()->setEditText(q(r.OblUkusa));
    place()->mComment()->setPlainText(q(r.Comment));
}

void CaseFormTest::newCaseIsAddedAndReadBack()
{
    reloadList();
    // btnAdd opens mode 0 on the first page with the add caption.
    frmMain->caseListPage()->btnAdd()->click();
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{0});
    QCOMPARE(frmMain->lblInfo()->text(), QStringLiteral("Добавление данных"));
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(pat()));
    TSQLRecs wanted = fullCase();
    fillForm(wanted);
    frmMain->pnlTitle()->btnSave()->click();
    // No modal window at all: the form passed its validation and the server took the case.
    QCOMPARE(m_driver->seen().size(), std::size_t{0});

    const std::int64_t id = FormCaseId();
    QVERIFY(id != 0);
    const TSQLRecs stored = serverCase(id);
    // Every input's value arrives on the server as typed, quotes and the leap day included.
    QCOMPARE(caseFields(stored), caseFields(wanted));
    QCOMPARE(stored.MestoUkusa, 13); // the dictionary's ID, not the item's index + 1 (11)
    QCOMPARE(stored.MO, 0);          // a supervisor's new case: no organisation
    QCOMPARE(QString::fromStdString(stored.Children), QString());
}

void CaseFormTest::secondSaveAfterAddChangesTheAddedCase()
{
    reloadList();
    // Mode 0: a new case.
    ClientControl(0);
    TSQLRecs twice = sparseCase();
    twice.Fam = "ДВАЖДЫ";
    twice.DateObr = day(2025, 4, 30);
    fillForm(twice);
    // The first save adds the case, and the form takes the new ID. The second save must change
    // that case instead of adding another, so only one row has the name.
    ClientSave();
    const std::int64_t id = FormCaseId();
    QVERIFY(id != 0);
    place()->cbbOblUkusa()->setEditText(QStringLiteral("ШЕЯ"));
    ClientSave();
    QCOMPARE(FormCaseId(), id);
    std::unique_ptr<TSQLTable> all = Client->ExecuteList("SELECT ID FROM Recs WHERE Fam = 'ДВАЖДЫ'");
    QVERIFY(all != nullptr);
    QCOMPARE(all->RowCount(), 1);
    QCOMPARE(QString::fromStdString(serverCase(id).OblUkusa), QStringLiteral("ШЕЯ"));
}

void CaseFormTest::changeIsStoredOverTheOpenedCase()
{
    TSQLRecs first = sparseCase();
    first.Fam = "ПЕРВОВ";
    first.DateObr = day(2025, 4, 30);
    TSQLRecs second = sparseCase();
    second.Fam = "ВТОРОВ";
    const std::int64_t firstId = addCase(first);
    const std::int64_t secondId = addCase(second);
    reloadList(firstId);
    frmMain->caseListPage()->btnEdit()->click();
    // The edit button opens the case under the cursor in mode 1, with the change caption.
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{1});
    QCOMPARE(frmMain->lblInfo()->text(), QStringLiteral("Изменение данных"));
    QCOMPARE(pat()->cbbFam()->currentText(), QStringLiteral("ПЕРВОВ"));

    // Another order of the list puts another case under the cursor meanwhile.
    reloadList(secondId);
    place()->cbbOblUkusa()->setEditText(QStringLiteral("СПИНА"));
    // The save goes to the case the form opened, not to the one now under the list cursor.
    ClientSave();
    QCOMPARE(m_driver->seen().size(), std::size_t{0});
    QCOMPARE(QString::fromStdString(serverCase(firstId).OblUkusa), QStringLiteral("СПИНА"));
    QCOMPARE(QString::fromStdString(serverCase(secondId).OblUkusa), QStringLiteral("НОГА"));
    QCOMPARE(QString::fromStdString(serverCase(secondId).Fam), QStringLiteral("ВТОРОВ"));
}

void CaseFormTest::changeKeepsOrganisationAndChildren()
{
    // fullCase has MO 3 and Children set. The form has no inputs for them, and a change that
    // replaces every other field must keep both.
    const std::int64_t id = addCase(fullCase());
    reloadList(id);
    ClientControl(1);
    TSQLRecs changed = sparseCase();
    changed.DateObr = day(2025, 4, 30);
    // Bite place ID 4, the fourth item.
    changed.MestoUkusa = 4;
    fillForm(changed);
    ClientSave();
    const TSQLRecs stored = serverCase(id);
    QCOMPARE(caseFields(stored), caseFields(changed) /* the lower-case д goes out as "Н" */
                                     .replaceInStrings(QStringLiteral("д"), QStringLiteral("Н")));
    QCOMPARE(stored.MO, 3);
    QCOMPARE(QString::fromStdString(stored.Children), QStringLiteral("ДЕТИ"));
}

void CaseFormTest::formShowsTheCase()
{
    TSQLRecs shown = fullCase();
    shown.Sex = "М";
    shown.LabPCRHuman = "Н";
    shown.MestoUkusa = 8; // item 7: street and house, no flat
    const std::int64_t id = addCase(shown);
    reloadList(id);
    ClientControl(1);
    QVERIFY(pat()->btnSexM()->isChecked());
    QVERIFY(!pat()->btnSexW()->isChecked());
    QVERIFY(!pat()->toggle(3)->isChecked()); // btnLabPCRHuman
    QVERIFY(pat()->toggle(0)->isChecked());
    QCOMPARE(pat()->dedtTimeNapad()->time(), QTime(14, 30));
    QCOMPARE(pat()->dedtDateNapad()->date(), QDate(2025, 5, 1));
    // ID 8 is item index 7, since the IDs from 1 to 10 fill indices 0 to 9.
    QCOMPARE(place()->cbbMestoUkusa()->currentIndex(), 7);
    QVERIFY(!place()->cbbStreet()->isHidden());
    QVERIFY(!place()->edtHouse()->isHidden());
    QVERIFY(place()->edtFlat()->isHidden());
    QVERIFY(place()->lblFlat()->isHidden());
    QCOMPARE(place()->mComment()->toPlainText(), QString::fromStdString(shown.Comment));
    // Opening a case for a change leaves every frame neutral; colours come only from a validation.
    for (QWidget* c : frmMain->caseForm()->RequiredControls + frmMain->caseForm()->OptionalControls)
        QCOMPARE(ControlFrameColor(c), FrameNeutral);
    QVERIFY(frmMain->pcMain()->tabVisible(pat()));
    QVERIFY(frmMain->pcMain()->tabVisible(place()));
    // In mode 1 the two form tabs are offered and the list tab is not.
    QVERIFY(!frmMain->pcMain()->tabVisible(frmMain->caseListPage()));

    // A case without a bite place selects none and shows every address input.
    TSQLRecs nowhere = sparseCase();
    const std::int64_t nowhereId = addCase(nowhere);
    reloadList(nowhereId);
    ClientControl(1);
    // Bite place 0 is no dictionary ID, so no item is selected and, as for index -1, street, house
    // and flat are shown.
    QCOMPARE(place()->cbbMestoUkusa()->currentIndex(), -1);
    QVERIFY(!place()->cbbStreet()->isHidden() && !place()->edtHouse()->isHidden() &&
            !place()->edtFlat()->isHidden());
}

void CaseFormTest::storedValuesComeBackWhole()
{
    // A case written elsewhere: texts longer than the form takes by typing, times
    // with seconds.
    TSQLRecs stored = fullCase();
    stored.Fam = "КОНСТАНТИНОПОЛЬСКАЯ-ВОСКРЕСЕНСКАЯ"; // 33 characters
    stored.Im = "ЕЛИЗАВЕТА-АЛЕКСАНДРА-МАРГАРИТА";
    stored.Ot = "ВЛАДИСЛАВОВНА-КОНСТАНТИНОВНА";
    stored.MestoName = "САДОВОДЧЕСКОЕ ТОВАРИЩЕСТВО 'РОМАШКА-2'";
    stored.UkusRegion = "ВЕРХНЕЗАРЕЧНО-НИЖНЕПОДГОРНЫЙ РАЙОН N 2"; // 38
    stored.UkusLocality = "ПОСЁЛОК ГОРОДСКОГО ТИПА НОВОСЕЛКИ";    // 34
    stored.UkusStreet = "УЛИЦА ИМЕНИ ГЕРОЕВ ПЕРВОЙ МИРОВОЙ ВОЙНЫ";
    stored.MestoUkusa = 0; // every address input shown
    // 14:30:45 as a fraction is 52245 / 86400 of a day; the time edit shows only hours and
    // minutes.
    stored.DateNapad = day(2025, 5, 1) + (14 * 3600 + 30 * 60 + 45) / 86400.0;
    // 09:05:59 carries seconds the time edit cannot show.
    stored.DateIzvl = day(2025, 5, 2) + (9 * 3600 + 5 * 60 + 59) / 86400.0;
    const std::int64_t id = addCase(stored);
    const TSQLRecs before = serverCase(id);
    // The server keeps the seconds, so any later loss would come from the form.
    QCOMPARE(QString::fromStdString(DateTimeToIso(before.DateNapad)), QStringLiteral("2025-05-01T14:30:45"));

    // Opened, shown whole, saved unchanged: read back equal.
    reloadList(id);
    ClientControl(1);
    QCOMPARE(pat()->cbbFam()->currentText(), QString::fromStdString(stored.Fam));
    QCOMPARE(place()->cbbRegion()->currentText(), QString::fromStdString(stored.UkusRegion));
    // The time edit shows 14:30; saving without touching it must not drop the 45 seconds.
    QCOMPARE(pat()->dedtTimeNapad()->time(), QTime(14, 30));
    ClientSave();
    QCOMPARE(m_driver->seen().size(), std::size_t{0});
    const TSQLRecs after = serverCase(id);
    QCOMPARE(caseFields(after), caseFields(before));
    QCOMPARE(QString::fromStdString(DateTimeToIso(after.DateNapad)), QStringLiteral("2025-05-01T14:30:45"));
    QCOMPARE(QString::fromStdString(DateTimeToIso(after.DateIzvl)), QStringLiteral("2025-05-02T09:05:59"));

    // What the user changes follows the form: typing does not lengthen a long
    // text, a time set anew has no seconds; the rest stays whole.
    TypeAfterText(pat()->cbbFam()->lineEdit(), QStringLiteral("А"));
    // The typed letter is refused: the 33-character name is already past the 28 characters the
    // combos take by typing.
    QCOMPARE(pat()->cbbFam()->currentText(), QString::fromStdString(stored.Fam));
    pat()->dedtTimeNapad()->setTime(QTime(16, 15)); // as the picker's "Установить" sets it
    ClientSave();
    QCOMPARE(m_driver->seen().size(), std::size_t{0});
    const TSQLRecs changed = serverCase(id);
    QCOMPARE(QString::fromStdString(DateTimeToIso(changed.DateNapad)), QStringLiteral("2025-05-01T16:15:00"));
    // Only the time set anew loses its seconds; the removal time still has its 59.
    QCOMPARE(QString::fromStdString(DateTimeToIso(changed.DateIzvl)), QStringLiteral("2025-05-02T09:05:59"));
    QCOMPARE(QString::fromStdString(changed.Fam), QString::fromStdString(stored.Fam));
    QCOMPARE(QString::fromStdString(changed.UkusStreet), QString::fromStdString(stored.UkusStreet));
}

void CaseFormTest::newCaseAfterChangeStartsEmpty()
{
    TSQLRecs shown = fullCase();
    shown.Sex = "М";
    const std::int64_t id = addCase(shown);
    reloadList(id);
    ClientControl(1);
    // The validation colours the frames, so the checks below show that mode 0 clears the colours
    // too.
    frmMain->caseForm()->ValidateForm(); // colours the frames
    ClientControl(0);
    for (QComboBox* c :
         {pat()->cbbFam(), pat()->cbbIm(), pat()->cbbOt(), place()->cbbMestoName(), place()->cbbRegion(),
          place()->cbbLocality(), place()->cbbStreet(), place()->cbbOblUkusa()}) {
        QCOMPARE(c->currentText(), QString());
        QCOMPARE(c->currentIndex(), -1);
    }
    for (DayEdit* d : {pat()->dedtDr(), pat()->dedtDateNapad(), pat()->dedtDateObr(), pat()->dedtDateIzvl(),
                       pat()->dedtDateImmunog(), pat()->dedtDateVakzin()})
        QVERIFY(d->isEmpty());
    QCOMPARE(pat()->dedtTimeNapad()->TimeOfDay(), 0.0);
    QCOMPARE(pat()->dedtTimeIzvl()->TimeOfDay(), 0.0);
    QVERIFY(place()->edtHouse()->text().isEmpty() && place()->edtFlat()->text().isEmpty());
    QVERIFY(place()->mComment()->toPlainText().isEmpty());
    // A new case starts on item index 9, dictionary ID 10. That item hides street, house and flat,
    // as the address table lists for index 9.
    QCOMPARE(place()->cbbMestoUkusa()->currentIndex(), 9);
    QCOMPARE(place()->bitePlaceId(), 10);
    QVERIFY(place()->cbbStreet()->isHidden() && place()->edtHouse()->isHidden() &&
            place()->edtFlat()->isHidden());
    for (QToolButton* t : pat()->toggles())
        QVERIFY(!t->isChecked());
    QVERIFY(pat()->btnSexM()->isChecked()); // the pair keeps its state
    for (QWidget* c : frmMain->caseForm()->RequiredControls + frmMain->caseForm()->OptionalControls)
        QCOMPARE(ControlFrameColor(c), FrameNeutral);
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(pat()));
    // No case ID, so the next save adds a case instead of changing the one opened before.
    QCOMPARE(FormCaseId(), std::int64_t{0});
}

// One input changed from a valid full form: the colour it gets, the page that
// becomes active and the input that gets the focus.
void CaseFormTest::validation_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("colour"); // "valid", "silver", "invalid"
    QTest::addColumn<QString>("page");   // the active page afterwards; "" when the form is valid

    // An empty name is allowed and framed silver, the neutral colour.
    QTest::newRow("no names are needed") << "cbbFam"
                                         << ""
                                         << "silver"
                                         << "";
    // A single blank counts as filled and is framed valid.
    QTest::newRow("a blank is a name") << "cbbIm"
                                       << " "
                                       << "valid"
                                       << "";
    QTest::newRow("immunoglobulin empty") << "dedtDateImmunog"
                                          << "0"
                                          << "silver"
                                          << "";
    QTest::newRow("immunoglobulin tomorrow") << "dedtDateImmunog"
                                             << "2025-05-15"
                                             << "invalid"
                                             << "tsDataPat";
    // Birth dates must be from 1 January 1901 on; one day earlier is invalid.
    QTest::newRow("birth 31.12.1900") << "dedtDr"
                                      << "1900-12-31"
                                      << "invalid"
                                      << "tsDataPat";
    QTest::newRow("birth 01.01.1901") << "dedtDr"
                                      << "1901-01-01"
                                      << "valid"
                                      << "";
    // The visit may fall on TestToday itself; one day later is invalid.
    QTest::newRow("visit today") << "dedtDateObr"
                                 << "2025-05-14"
                                 << "valid"
                                 << "";
    QTest::newRow("visit tomorrow") << "dedtDateObr"
                                    << "2025-05-15"
                                    << "invalid"
                                    << "tsDataPat";
    // A removal time of 00:00 is invalid, while an attack time of 00:00 is never framed and does
    // not stop the save.
    QTest::newRow("removal at midnight") << "dedtTimeIzvl"
                                         << "00:00"
                                         << "invalid"
                                         << "tsDataPat";
    QTest::newRow("attack at midnight") << "dedtTimeNapad"
                                        << "00:00"
                                        << ""
                                        << "";
    // An empty locality sends the user to the place page.
    QTest::newRow("no locality") << "cbbLocality"
                                 << ""
                                 << "invalid"
                                 << "tsDataInfo";
    // Street and comment are optional: left empty they stay silver and the form stays valid.
    QTest::newRow("no street") << "cbbStreet"
                               << ""
                               << "silver"
                               << "";
    QTest::newRow("no comment") << "mComment"
                                << ""
                                << "silver"
                                << "";
}

void CaseFormTest::validation()
{
    QFETCH(QString, input);
    QFETCH(QString, value);
    QFETCH(QString, colour);
    QFETCH(QString, page);
    ClientControl(0);
    fillForm(fullCase());
    // The row names the input by object name. The value is set in the way its widget type takes
    // it, and '0' clears a day edit.
    QWidget* c = control(input.toUtf8().constData());
    QVERIFY(c != nullptr);
    if (auto* time = qobject_cast<TimeEdit*>(c))
        time->setTime(QTime::fromString(value, QStringLiteral("HH:mm")));
    else if (auto* d = qobject_cast<DayEdit*>(c))
        value == "0" ? d->clear() : d->setDate(QDate::fromString(value, Qt::ISODate));
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        combo->setEditText(value);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(c))
        memo->setPlainText(value);
    // The list page is made active first, so the active page afterwards shows which page the
    // validation chose.
    frmMain->setActivePage(Page::List);
    // A message is expected only for an invalid form; Esc closes it.
    if (!page.isEmpty())
        m_driver->then(PressEsc());

    const bool valid = frmMain->caseForm()->ValidateForm();
    QCOMPARE(valid, page.isEmpty());
    const QColor expected = colour == "valid"     ? FrameValid
                            : colour == "invalid" ? FrameInvalid
                                                  : FrameNeutral;
    if (colour.isEmpty())
        QVERIFY(!ControlFrameColor(c).isValid()); // never framed by the validation
    else
        QCOMPARE(ControlFrameColor(c), expected);
    if (page.isEmpty()) {
        QCOMPARE(m_driver->seen().size(), std::size_t{0});
        QCOMPARE(InvalidControlName, QString());
        return;
    }
    // The message must have been shown once and closed before the page and focus are checked.
    QTRY_VERIFY(m_driver->seen().size() == 1 && !frmMessage->isVisible());
    QCOMPARE(m_driver->seen()[0].title, QStringLiteral("Внимание"));
    QCOMPARE(m_driver->seen()[0].errorText, QStringLiteral("Все поля должны быть верно заполнены"));
    QCOMPARE(frmMain->pcMain()->activePage()->objectName(), page);
    QCOMPARE(InvalidControlName, input);
    // A combo box may hand the focus to its line edit, so a child of the input is accepted too.
    QTRY_VERIFY(frmMain->focusWidget() == c || c->isAncestorOf(frmMain->focusWidget()));
}

void CaseFormTest::freshNewCaseFocusesTheRemovalTime()
{
    ClientControl(0);
    // Enter closes the message the empty form raises.
    m_driver->then(PressEnter());
    QVERIFY(!frmMain->caseForm()->ValidateForm());
    // dedtDr and the other required inputs are framed invalid as well, yet the form names and
    // focuses the removal time.
    QCOMPARE(InvalidControlName, QStringLiteral("dedtTimeIzvl"));
    for (QWidget* c :
         {control("dedtDr"), control("dedtDateNapad"), control("dedtDateObr"), control("dedtDateIzvl"),
          control("cbbRegion"), control("cbbLocality"), control("cbbOblUkusa")})
        QCOMPARE(ControlFrameColor(c), FrameInvalid);
    for (QWidget* c : frmMain->caseForm()->OptionalControls)
        QCOMPARE(ControlFrameColor(c), FrameNeutral);
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(pat()));
    QWidget* time = control("dedtTimeIzvl");
    QTRY_COMPARE(frmMain->focusWidget(), time);
}

void CaseFormTest::emptyRegionOpensThePlacePage()
{
    // Both pages invalid: the first page's input is the one named and focused.
    ClientControl(0);
    fillForm(fullCase());
    pat()->dedtDr()->clear();
    place()->cbbRegion()->setEditText(QString());
    m_driver->then(PressEsc());
    QVERIFY(!frmMain->caseForm()->ValidateForm());
    QCOMPARE(InvalidControlName, QStringLiteral("dedtDr"));
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(pat()));
    // The region is framed invalid even though the name and the focus go to dedtDr.
    QCOMPARE(ControlFrameColor(place()->cbbRegion()), FrameInvalid);
    QTRY_COMPARE(frmMain->focusWidget(), static_cast<QWidget*>(pat()->dedtDr()));
    // Only the second page invalid: its page opens and the region is focused.
    pat()->dedtDr()->setDay(day(1980, 1, 1));
    m_driver->then(PressEsc());
    QVERIFY(!frmMain->caseForm()->ValidateForm());
    QCOMPARE(InvalidControlName, QStringLiteral("cbbRegion"));
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(place()));
    QTRY_VERIFY(frmMain->focusWidget() == place()->cbbRegion() ||
                place()->cbbRegion()->isAncestorOf(frmMain->focusWidget()));
}

void CaseFormTest::addressInputsByBitePlace_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown"); // street, house, flat: 1 shown, 0 hidden
    // Each pair is a combo index and the street, house and flat flags. For -1, and for 16 and 40
    // past the 16 items, all three are shown.
    const QList<QPair<int, QString>> rows{{-1, "111"}, {0, "111"},  {1, "111"},  {2, "100"},  {3, "100"},
                                          {4, "111"},  {5, "111"},  {6, "000"},  {7, "110"},  {8, "000"},
                                          {9, "000"},  {10, "100"}, {15, "100"}, {16, "111"}, {40, "111"}};
    for (const auto& [index, shown] : rows)
        QTest::addRow("index %d", index) << index << shown;
}

void CaseFormTest::addressInputsByBitePlace()
{
    QFETCH(int, index);
    QFETCH(QString, shown);
    // A marker text that hiding must not clear.
    place()->cbbStreet()->setEditText(QStringLiteral("КЕПТ"));
    place()->showAddressInputsFor(index);
    const QString seen = QString("%1%2%3")
                             .arg(place()->cbbStreet()->isHidden() ? 0 : 1)
                             .arg(place()->edtHouse()->isHidden() ? 0 : 1)
                             .arg(place()->edtFlat()->isHidden() ? 0 : 1);
    QCOMPARE(seen, shown);
    QCOMPARE(place()->lblStreet()->isHidden(), place()->cbbStreet()->isHidden());
    QCOMPARE(place()->lblHouse()->isHidden(), place()->edtHouse()->isHidden());
    QCOMPARE(place()->lblFlat()->isHidden(), place()->edtFlat()->isHidden());
    QCOMPARE(place()->cbbStreet()->currentText(), QStringLiteral("КЕПТ")); // hidden inputs keep their text
    // The user's choice in the list applies the same rule.
    if (index >= 0 && index < place()->cbbMestoUkusa()->count()) {
        // Only indices of existing items can be chosen in the list. The inputs are first shown
        // again with -1, so the choice alone must hide them.
        place()->showAddressInputsFor(-1);
        place()->cbbMestoUkusa()->setCurrentIndex(index);
        QCOMPARE(place()->edtFlat()->isHidden(), shown[2] == '0');
    }
}

void CaseFormTest::visitDateTakesTheAttackDate()
{
    ClientControl(0);
    frmMain->setActivePage(Page::DataPat);
    DayEdit* attack = pat()->dedtDateNapad();
    DayEdit* visit = pat()->dedtDateObr();
    // The copy happens when the focus leaves the attack date, so each step waits for the focus
    // change before checking.
    attack->setFocus();
    QTRY_VERIFY(attack->hasFocus());
    attack->setDay(day(2025, 5, 10));
    pat()->cbbFam()->setFocus();
    QTRY_VERIFY(!attack->hasFocus());
    // The visit date was empty, so it takes the attack date.
    QCOMPARE(visit->day(), day(2025, 5, 10));
    // A visit date that is set stays.
    attack->setFocus();
    QTRY_VERIFY(attack->hasFocus());
    attack->setDay(day(2025, 5, 11));
    pat()->cbbFam()->setFocus();
    QTRY_VERIFY(!attack->hasFocus());
    // The visit date is set now, so the new attack date of 11 May leaves it at 10 May.
    QCOMPARE(visit->day(), day(2025, 5, 10));
}

void CaseFormTest::patientInfoOfAFullCase()
{
    const std::int64_t id = addCase(fullCase());
    reloadList(id);
    // btnInfo opens the patient information for the case under the list cursor.
    frmMain->caseListPage()->btnInfo()->click();
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(frmMain->patientInfoPage()));
    QVERIFY(frmMain->pcMain()->tabVisible(frmMain->caseListPage())); // the list keeps its tab
    QCOMPARE(frmMain->lblInfo()->text(), QStringLiteral("Информация о пациенте"));
    // The labels are padded with spaces and tabs to line the values up. The lab and disease lines
    // list the labels of the set toggles, joined by commas.
    const QStringList expected{
        "ФИО: \tЁЛКИНА-\"ОГОНЁК\" АННА ПЕТРОВНА",
        "Д/р: \t29.02.1980",
        "Пол: \tЖ",
        "",
        "Дата нападения клеща: \t01.05.2025 14:30",
        "Дата обращения клеща: \t02.05.2025",
        "Дата удаления клеща:  \t02.05.2025 09:05",
        "Дата иммуноглобулина: \t03.05.2025",
        "Дата вакцинации:      \t\t20.04.2024",
        "",
        "Лабораторное исследование: \tИФА клеща, ПЦР клеща, ИФА человека, ПЦР человека",
        "Заболевание у клеща: \t\tКВЭ, КБ, МЭ, ГА",
        "Заболевание человека: \t\tКВЭ, КБ, МЭ, ГА",
        "",
        "Местность где произошло нападение клеща: БЕРЕГ",
        "Наименование: СНТ 'РОМАШКА'",
        "Регион: ЗАРЕЧНЫЙ",
        "Населенный пункт: Г. ТОМСК",
        "Улица: ЛЕНИНА",
        "Дом: 12а",
        "Квартира: 7",
        "",
        "Область укуса: РУКА",
        "",
        "Комментарий: СНЯТ В \"ТРАВМПУНКТЕ\"; 'ПОВТОРНО'",
    };
    QTextEdit* info = frmMain->patientInfoPage()->mInfo();
    QCOMPARE(info->toPlainText().split('\n'), expected);
    // The cursor stands at the start of the read-only text.
    QCOMPARE(info->textCursor().position(), 0);
    QVERIFY(info->isReadOnly());
}

void CaseFormTest::patientInfoOfASparseCase()
{
    const std::int64_t id = addCase(sparseCase());
    reloadList(id);
    // Mode 7 opens the information page.
    ClientControl(7);
    // The empty Ot leaves a trailing blank in the name line. Unset dates read 'отсутствует', and
    // toggles all 'Н' give the fallback texts. The empty place name, street, house, flat and
    // comment lines are left out, while the bite place line stays with nothing after its label.
    const QStringList expected{
        "ФИО: \tПУСТОВ ИВАН ",
        "Д/р: \t01.01.1990",
        "Пол: \tМ",
        "",
        "Дата нападения клеща: \t30.04.2025 08:00",
        "Дата обращения клеща: \tотсутствует",
        "Дата удаления клеща:  \t30.04.2025 09:15",
        "Дата иммуноглобулина: \tотсутствует",
        "Дата вакцинации:      \t\tотсутствует",
        "",
        "Лабораторное исследование: \tне проводилось",
        "Заболевание у клеща: \t\tне обнаружено",
        "Заболевание человека: \t\tне обнаружено",
        "",
        "Местность где произошло нападение клеща: ",
        "Регион: СЕВЕРНЫЙ",
        "Населенный пункт: С. ЛУГОВОЕ",
        "",
        "Область укуса: НОГА",
        "",
    };
    QCOMPARE(frmMain->patientInfoPage()->mInfo()->toPlainText().split('\n'), expected);
    // Guards the count of the list itself, so a line dropped from it is noticed.
    QCOMPARE(expected.size(), 20);
}

void CaseFormTest::copyAllLeavesTheTextSelected()
{
    const std::int64_t id = addCase(sparseCase());
    reloadList(id);
    ClientControl(7);
    QTextEdit* info = frmMain->patientInfoPage()->mInfo();
    // A known clipboard text shows whether copying the selection changed it.
    QApplication::clipboard()->setText(QStringLiteral("прежнее"));
    frmMain->patientInfoPage()->miCopySelected()->trigger(); // nothing selected: nothing copied
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("прежнее"));
    frmMain->patientInfoPage()->miCopyAll()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), info->toPlainText());
    // The selection spans the whole text: its length equals the text's length.
    QCOMPARE(info->textCursor().selectedText().size(), info->toPlainText().size());
}

void CaseFormTest::deleteConfirmedRemovesTheCase()
{
    const std::int64_t keep = addCase(fullCase());
    const std::int64_t gone = addCase(sparseCase());
    reloadList(gone);
    // Enter accepts the confirmation, so the case is deleted.
    m_driver->then(PressEnter());
    frmMain->caseListPage()->btnDel()->click();
    // btnDel sets mode 2 and asks first.
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{2});
    QCOMPARE(m_driver->seen().size(), std::size_t{1});
    QCOMPARE(m_driver->seen()[0].title, QStringLiteral("Удаление записи"));
    QCOMPARE(m_driver->seen()[0].messageText,
             QStringLiteral("Вы действительно хотите удалить выбранную запись?"));
    // The deleted case reads back with ID 0; the one kept reads back with its own ID.
    QCOMPARE(serverCase(gone).ID, std::int64_t{0});
    QCOMPARE(serverCase(keep).ID, keep);
}

void CaseFormTest::deleteCancelledSendsNothing()
{
    const std::int64_t id = addCase(sparseCase());
    reloadList(id);
    // Esc refuses the confirmation, so nothing goes to the server and the case stays.
    m_driver->then(PressEsc());
    ClientControl(2);
    QCOMPARE(m_driver->seen().size(), std::size_t{1});
    QCOMPARE(serverCase(id).ID, id);
}

void CaseFormTest::deleteRefusedIsReported()
{
    TSQLRecs refused = sparseCase();
    refused.Comment = "НЕ УДАЛЯТЬ";
    const std::int64_t id = addCase(refused);
    reloadList(id);
    m_driver->then(PressEnter()); // "Удалить"
    m_driver->then(PressEsc());   // the error
    ClientControl(2);
    // Both modals, the confirmation and the error, must have come and gone.
    QTRY_VERIFY(m_driver->seen().size() == 2 && !frmMessage->isVisible());
    QCOMPARE(m_driver->seen()[1].title, QStringLiteral("Ошибка!"));
    // The trigger's abort comes back as a 400 answer and is reported with the server's text after
    // it.
    QVERIFY2(m_driver->seen()[1].errorText.startsWith(
                 QStringLiteral("Ошибка при удалении записи\nСервер ответил: 400")),
             qPrintable(m_driver->seen()[1].errorText));
    QCOMPARE(serverCase(id).ID, id);
}

void CaseFormTest::refusedAddAndChangeAreReported()
{
    ClientControl(0);
    TSQLRecs refused = fullCase();
    refused.Fam = "ОТКАЗНОЙ";
    fillForm(refused);
    m_driver->then(PressEsc());
    // The server refuses the add; the error is shown and nothing is stored.
    ClientSave();
    QCOMPARE(m_driver->seen().size(), std::size_t{1});
    QCOMPARE(m_driver->seen()[0].title, QStringLiteral("Ошибка!"));
    QVERIFY2(m_driver->seen()[0].errorText.startsWith(
                 QStringLiteral("Ошибка при добавления записи\nСервер ответил: 400")),
             qPrintable(m_driver->seen()[0].errorText));
    QCOMPARE(FormCaseId(), std::int64_t{0}); // still a new case
    std::unique_ptr<TSQLTable> added = Client->ExecuteList("SELECT ID FROM Recs WHERE Fam = 'ОТКАЗНОЙ'");
    QVERIFY(added != nullptr);
    QCOMPARE(added->RowCount(), 0);

    TSQLRecs fixed = sparseCase();
    fixed.DateObr = day(2025, 4, 30);
    // The trigger refuses the change only when OblUkusa changes too, so the new bite area below is
    // what gets the change refused.
    fixed.Comment = "НЕ МЕНЯТЬ";
    const std::int64_t id = addCase(fixed);
    reloadList(id);
    ClientControl(1);
    place()->cbbOblUkusa()->setEditText(QStringLiteral("СПИНА"));
    m_driver->then(PressEsc());
    ClientSave();
    // The second modal seen is this change's error.
    QCOMPARE(m_driver->seen().size(), std::size_t{2});
    QVERIFY(m_driver->seen()[1].errorText.startsWith(QStringLiteral("Ошибка при изменении записи\n")));
    QCOMPARE(QString::fromStdString(serverCase(id).OblUkusa), QStringLiteral("НОГА"));
}

void CaseFormTest::changeOfADeletedCaseIsReported()
{
    TSQLRecs gone = sparseCase();
    gone.DateObr = day(2025, 4, 30);
    const std::int64_t id = addCase(gone);
    reloadList(id);
    ClientControl(1);
    QVERIFY(Client->Delete("Recs", id)); // another user deletes it meanwhile
    m_driver->then(PressEsc());
    // The form still holds the deleted ID, so its save is a change, and the change fails.
    ClientSave();
    QCOMPARE(m_driver->seen().size(), std::size_t{1});
    QVERIFY2(m_driver->seen()[0].errorText.startsWith(QStringLiteral("Ошибка при изменении записи\n")),
             qPrintable(m_driver->seen()[0].errorText));
    QCOMPARE(serverCase(id).ID, std::int64_t{0}); // not made again
}

// The tabs each mode leaves offered and the page it makes active (after the
// statistics and export tabs of the preparation after login).
void CaseFormTest::pagesByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("active");
    // The statistics and export tabs stay offered in every mode; the other tabs follow the mode.
    const QStringList reports{"Статистика", "Экспорт"};
    QTest::newRow("settings") << 3 << QStringList{"Настройки", "Статистика", "Экспорт"} << "tsSetting";
    QTest::newRow("about") << 4 << QStringList{"О программе", "Статистика", "Экспорт"} << "tsAbout";
    QTest::newRow("statistics") << 5 << reports << "tsStatistics";
    QTest::newRow("help") << 6 << QStringList{"Помощь", "Статистика", "Экспорт"} << "tsHelp";
    QTest::newRow("information keeps the list")
        << 7 << QStringList{"Список", "Информация", "Статистика", "Экспорт"} << "tsInfo";
    QTest::newRow("export") << 8 << reports << "tsExport";
    // Modes 9 and 10 add their tab after the report tabs.
    QTest::newRow("work") << 9 << QStringList{"Статистика", "Экспорт", "Работа"} << "tsWork";
    QTest::newRow("treatments") << 10 << QStringList{"Статистика", "Экспорт", "Обработки"} << "tsObrab";
    QTest::newRow("add") << 0
                         << QStringList{"Сведения и даты", "Территория и область укуса", "Статистика",
                                        "Экспорт"}
                         << "tsDataPat";
}

void CaseFormTest::pagesByMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, tabs);
    QFETCH(QString, active);
    const std::int64_t id = addCase(sparseCase());
    reloadList(id);
    // The work panel is hidden and the begin date set to 2 February 2020 beforehand, so mode 5
    // must show both being reset.
    frmMain->statisticsPage()->pnlStatWork()->hide();
    TfrOP* frame = frmMain->statisticsPage()->frStatOP();
    frame->dedtBegin->setDay(day(2020, 2, 2));
    ClientControl(static_cast<std::uint8_t>(mode));
    QCOMPARE(frmMain->state().CurrentMode, static_cast<std::uint8_t>(mode));
    QCOMPARE(frmMain->pcMain()->visibleTabCaptions(), tabs);
    QCOMPARE(frmMain->pcMain()->activePage()->objectName(), active);
    if (mode == 5) {
        // the period starts again on 1 January; the work report is offered to "ДЗО"
        QCOMPARE(frame->dedtBegin->date(), QDate(2025, 1, 1));
        QCOMPARE(frame->dedtEnd->date(), TestToday);
        QVERIFY(!frmMain->statisticsPage()->pnlStatWork()->isHidden());
    }
}

void CaseFormTest::settingsSaveStoresTheYear()
{
    ClientControl(3);
    QComboBox* year = frmMain->settingsPage()->cbbCurrentYear();
    // Index 3 is stored as the text '3' in the CurrentYear option with MO 0.
    year->setCurrentIndex(3);
    ClientSave();
    // A successful save closes the settings tab.
    QVERIFY(!frmMain->pcMain()->tabVisible(frmMain->settingsPage()));
    TSQLOptions option;
    QVERIFY(Client->Retrieve("Name = ? AND MO = ?", {"CurrentYear", 0}, option));
    QCOMPARE(QString::fromStdString(option.Value), QStringLiteral("3"));
    // Index 0 is set by hand and not saved; reopening the page must bring back the stored 3.
    year->setCurrentIndex(0);
    ClientControl(3); // opening the page reads the stored year again
    QCOMPARE(year->currentIndex(), 3);
    year->setCurrentIndex(0); // "Все года" is stored as 0
    ClientSave();
    QVERIFY(Client->Retrieve("Name = ? AND MO = ?", {"CurrentYear", 0}, option));
    QCOMPARE(QString::fromStdString(option.Value), QStringLiteral("0"));
}

void CaseFormTest::treatmentsStayOpenUntilStored()
{
    QStringList boxes;
    // The seam catches message boxes, so the conversion error is counted instead of shown.
    ScopedSeam<void(MessageBoxes::Kind, const QString&)> boxHandler(
        MessageBoxes::seam(), [&boxes](MessageBoxes::Kind, const QString& text) { boxes << text; });
    ClientControl(10);
    QLineEdit* plan = frmMain->treatmentsPage()->akar().plan;
    plan->setText(QStringLiteral("много"));
    ClientSave(); // the conversion error ends the save before the page closes
    QCOMPARE(boxes.size(), 1);
    QVERIFY(frmMain->pcMain()->tabVisible(frmMain->treatmentsPage()));
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(frmMain->treatmentsPage()));
    // With a number the save goes through without a new box; the tab closes and the list becomes
    // active.
    plan->setText(QStringLiteral("12"));
    ClientSave();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!frmMain->pcMain()->tabVisible(frmMain->treatmentsPage()));
    QCOMPARE(frmMain->pcMain()->activePage(), static_cast<QWidget*>(frmMain->caseListPage()));
}

void CaseFormTest::pageSwitchingKeepsEveryMode()
{
    // Mode 12 has no page of its own, so the statistics page opened after login stays active.
    ClientControl(12);
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{12});
    QCOMPARE(frmMain->pcMain()->activePage(), frmMain->page(Page::Statistics)); // nothing else happened
    ClientSave();                                                               // no page of mode 12: nothing
    QCOMPARE(m_driver->seen().size(), std::size_t{0});
}

void CaseFormTest::doubleClickOnEmptyListDoesNothing()
{
    // First an empty result set as the list, then a null list; in both cases the double click
    // leaves mode 5.
    ListTable = Client->ExecuteList("select * from recs r WHERE r.id < 0");
    QVERIFY(ListTable != nullptr);
    frmMain->state().CurrentMode = 5;
    dgListDblClick();
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{5});
    ListTable.reset();
    dgListDblClick();
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{5});
    // With a case in the list the double click opens it for a change.
    const std::int64_t id = addCase(sparseCase());
    reloadList(id);
    frmMain->state().CurrentMode = 5;
    QTableView* grid = frmMain->caseListPage()->dgList();
    // The grid's doubleClicked signal, emitted by hand, opens the current row's case in mode 1.
    emit grid->doubleClicked(grid->currentIndex());
    QCOMPARE(frmMain->state().CurrentMode, std::uint8_t{1});
    QCOMPARE(pat()->cbbFam()->currentText(), QStringLiteral("ПУСТОВ"));
}

void CaseFormTest::formInputs()
{
    ClientControl(0);
    // The window is activated so that the typed keys reach the inputs.
    frmMain->activateWindow();
    // Typed letters become capitals; edtHouse keeps what is typed.
    TypeText(pat()->cbbFam()->lineEdit(), QStringLiteral("щёкин"));
    QCOMPARE(pat()->cbbFam()->currentText(), QStringLiteral("ЩЁКИН"));
    TypeText(place()->mComment(), QStringLiteral("укус в лесу"));
    QCOMPARE(place()->mComment()->toPlainText(), QStringLiteral("УКУС В ЛЕСУ"));
    TypeText(place()->edtHouse(), QStringLiteral("12а"));
    QCOMPARE(place()->edtHouse()->text(), QStringLiteral("12а"));
    // The name, place and address combos take 28 characters; the bite area more.
    TypeText(place()->cbbStreet()->lineEdit(), QString(30, QChar(u'ж')));
    // 30 letters are typed and 28 are kept.
    QCOMPARE(place()->cbbStreet()->currentText().size(), 28);
    TypeText(place()->cbbOblUkusa()->lineEdit(), QString(30, QChar(u'ж')));
    QCOMPARE(place()->cbbOblUkusa()->currentText().size(), 30);
    // Enter moves on from a name and a date edit, not from the bite area.
    frmMain->setActivePage(Page::DataPat);
    pat()->cbbIm()->setFocus();
    PressKey(pat()->cbbIm()->lineEdit(), Qt::Key_Return);
    // Enter in cbbIm moves the focus to cbbOt or to its line edit.
    QTRY_VERIFY(frmMain->focusWidget() == pat()->cbbOt() ||
                pat()->cbbOt()->isAncestorOf(frmMain->focusWidget()));
    pat()->dedtDr()->setFocus();
    PressKey(pat()->dedtDr(), Qt::Key_Return);
    QTRY_VERIFY(frmMain->focusWidget() != pat()->dedtDr());
    // The value lists are sorted; the bite places keep the server's order and skip the unnamed entry.
    QStringList names;
    for (int i = 0; i < pat()->cbbFam()->count(); ++i)
        names << pat()->cbbFam()->itemText(i);
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(names, sorted);
    // 17 seeded rows less the unnamed ID 12 give 16 items, with ID 13 at index 10.
    QCOMPARE(place()->cbbMestoUkusa()->count(), 16);
    QCOMPARE(place()->cbbMestoUkusa()->itemText(10), QStringLiteral("БЕРЕГ"));
    QVERIFY(!place()->cbbMestoUkusa()->isEditable());
    // The sex pair is exclusive; the result toggles are pressed and released one by one.
    pat()->btnSexW()->click();
    // A second click on the pressed button leaves it pressed.
    pat()->btnSexW()->click();
    QVERIFY(pat()->btnSexW()->isChecked() && !pat()->btnSexM()->isChecked());
    pat()->btnSexM()->click();
    QVERIFY(!pat()->btnSexW()->isChecked() && pat()->btnSexM()->isChecked());
    // Toggle 4 pressed, 5 pressed, 4 released: each toggle keeps its own state.
    pat()->toggle(4)->click();
    pat()->toggle(5)->click();
    pat()->toggle(4)->click();
    QVERIFY(!pat()->toggle(4)->isChecked() && pat()->toggle(5)->isChecked());
    QCOMPARE(pat()->toggle(11)->toolTip(), QStringLiteral("Гранулоцитарного анаплазмоза человека"));
}

void CaseFormTest::timePicker()
{
    TimeEdit* time = pat()->dedtTimeNapad();
    time->setTime(QTime(9, 40));
    // The picker's buttons are found by object name, and their texts are checked as shown.
    time->showPicker();
    QWidget* picker = time->picker();
    QVERIFY(picker != nullptr);
    auto button = [picker](const char* name) {
        return picker->findChild<QToolButton*>(QString::fromUtf8(name));
    };
    QCOMPARE(button("btnTimeBefore")->text(), QStringLiteral(" До  "));
    QCOMPARE(button("btnTimeAfter")->text(), QStringLiteral(" После "));
    // After gives 21:40 from 9:40, but only Установить writes it into the edit.
    button("btnTimeAfter")->click();
    QCOMPARE(time->time(), QTime(9, 40)); // nothing taken before "Установить"
    button("btnTimeSet")->click();
    QCOMPARE(time->time(), QTime(21, 40));
    // at(21, 40) is 1300 / 1440 of a day.
    QCOMPARE(time->TimeOfDay(), at(21, 40));
    time->showPicker();
    time->picker()->findChild<QToolButton*>(QStringLiteral("btnTimeBefore"))->click();
    time->picker()->findChild<QToolButton*>(QStringLiteral("btnTimeSet"))->click();
    QCOMPARE(time->time(), QTime(9, 40));
    // Clear empties the text and gives a time of day of 0.
    time->Clear();
    QCOMPARE(time->text().trimmed(), QString());
    QCOMPARE(time->TimeOfDay(), 0.0);
}

void CaseFormTest::dateRules_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<int>("state");
    const double today = day(2025, 5, 14);
    // An empty date is 0: invalid when required, neutral when optional.
    QTest::newRow("empty required") << 0.0 << false << int(FrameState::Invalid);
    QTest::newRow("empty optional") << 0.0 << true << int(FrameState::Neutral);
    QTest::newRow("31.12.1900") << day(1900, 12, 31) << false << int(FrameState::Invalid);
    QTest::newRow("01.01.1901") << day(1901, 1, 1) << true << int(FrameState::Valid);
    // today + 0.99 is 23:45:36, later in the day than the 09:36 that dateRules passes as now, yet
    // still valid.
    QTest::newRow("today late") << today + 0.99 << false << int(FrameState::Valid);
    // A future day is invalid even for an optional date.
    QTest::newRow("tomorrow optional") << today + 1 << true << int(FrameState::Invalid);
}

void CaseFormTest::dateRules()
{
    QFETCH(double, value);
    QFETCH(bool, optional);
    QFETCH(int, state);
    // now is TestToday plus 0.4 of a day, 09:36.
    QCOMPARE(int(DateState(value, optional, day(2025, 5, 14) + 0.4)), state);
}

void CaseFormTest::flagLists()
{
    const std::string yes = "Д", no = "Н", lower = "д";
    // FlagList joins the labels of the flags equal to 'Д' and falls back to the given text when
    // none is.
    QCOMPARE(FlagList({{&no, "А"}, {&yes, "ГА"}}, "нет"), std::string("ГА"));
    QCOMPARE(FlagList({{&yes, "А"}, {&lower, "Б"}}, "нет"), std::string("А"));
    // With no flag set, the fallback 'нет' comes back.
    QCOMPARE(FlagList({{&lower, "А"}}, "нет"), std::string("нет"));
    // A time of 0, or a whole day number with no fraction, is invalid; 00:01 is valid.
    QCOMPARE(int(TimeState(0)), int(FrameState::Invalid));
    QCOMPARE(int(TimeState(day(2025, 1, 1))), int(FrameState::Invalid));
    QCOMPARE(int(TimeState(at(0, 1))), int(FrameState::Valid));
    // A negative value gives 0; zero and positive values are kept.
    QCOMPARE(NewCaseMO(-1), 0);
    QCOMPARE(NewCaseMO(0), 0);
    QCOMPARE(NewCaseMO(7), 7);
}

TRIMELON_QTEST_MAIN(CaseFormTest)
#include "case_form_test.moc"
