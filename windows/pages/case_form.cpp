/*
 * Moves a case between a server record (TSQLRecs) and the form's two pages, and judges and colours
 * the inputs. FillFormFromRecord loads the case under the list's cursor, binds the form to its ID
 * and writes every input; PrepareNewCase unbinds and empties them; FormRecordFromControls reads
 * them back into a record. Validation colours each control's frame through its own style sheet and
 * notes the first invalid input in the global InvalidControlName, which ValidateForm clears and
 * then uses to choose the page and the input to focus. The bound ID and the unresolved-add flag
 * are file-wide, reset together by BindFormToCase.
 */
#include "windows/pages/case_form.h"
#include "windows/pages/server_reason.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include "server_link/globals.h"
#include "windows/dialogs/message_window.h"
#include "windows/dialogs/session_renewal.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_form_rules.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_store.h"
#include "windows/pages/client_state.h"
#include "windows/pages/load_failure.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/time_edit.h"

QString InvalidControlName;

namespace {

std::int64_t boundCaseId = 0; // the case the form stores over; 0 for a new one
bool addUnresolved = false;   // the form's last add may or may not have been stored

const char* const FrameColorProperty = "frameColor";
const char* const FrameBaseProperty = "frameBackground";

// Neutral, and any value outside the enum, maps to the silver FrameNeutral.
QColor colorOf(FrameState state)
{
    switch (state) {
    case FrameState::Valid: return FrameValid;
    case FrameState::Invalid: return FrameInvalid;
    case FrameState::Neutral: break;
    }
    return FrameNeutral;
}

// The rule is chosen by the control's class in this order; `optional` reaches only the date and
// text rules, and a control of any other class counts as valid.
FrameState stateOf(QWidget* control, bool optional)
{
    if (auto* time = qobject_cast<TimeEdit*>(control))
        return TimeState(time->TimeOfDay());
    if (auto* day = qobject_cast<DayEdit*>(control)) {
        const QDate today = DayClock::now().date();
        // Today is passed as the number of days from DayEdit's empty date.
        return DateState(day->day(), optional, static_cast<TDateTime>(DayEdit::emptyDate().daysTo(today)));
    }
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return TextState(combo->currentText().isEmpty(), optional);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return TextState(edit->text().isEmpty(), optional);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return TextState(memo->toPlainText().isEmpty(), optional);
    return FrameState::Valid;
}

bool framed(const QWidget* control)
{
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QDateTimeEdit*>(control) ||
           qobject_cast<const QComboBox*>(control) || qobject_cast<const QPlainTextEdit*>(control);
}

QString text(const std::string& value) { return QString::fromStdString(value); }
std::string text(const QString& value) { return value.toStdString(); }

} // namespace

CaseForm::CaseForm(ClientState& state, CaseListPage* list, CasePatientPage* patient, CasePlacePage* place,
                   QObject* parent)
    : QObject(parent), m_state(state), m_list(list), m_patient(patient), m_place(place)
{
}

void CaseForm::BuildControlLists()
{
    const CasePatientPage* pat = m_patient;
    const CasePlacePage* place = m_place;
    // dedtTimeNapad and cbbMestoName are in neither list, so FinishFormPreparation leaves their
    // frames as they are.
    RequiredControls = {pat->dedtDr(),        pat->dedtDateNapad(),   pat->dedtDateObr(),
                        pat->dedtDateIzvl(),  pat->dedtTimeIzvl(),    place->cbbRegion(),
                        place->cbbLocality(), place->cbbMestoUkusa(), place->cbbOblUkusa()};
    OptionalControls = {pat->cbbFam(),          pat->cbbIm(),          pat->cbbOt(),
                        pat->dedtDateImmunog(), pat->dedtDateVakzin(), place->cbbStreet(),
                        place->edtHouse(),      place->edtFlat(),      place->mComment()};
}

void CaseForm::FormRecordFromControls(TSQLRecs& r) const
{
    const CasePatientPage* pat = m_patient;
    const CasePlacePage* place = m_place;
    r.Fam = text(pat->cbbFam()->currentText());
    r.Im = text(pat->cbbIm()->currentText());
    r.Ot = text(pat->cbbOt()->currentText());
    r.MestoName = text(place->cbbMestoName()->currentText());
    r.UkusRegion = text(place->cbbRegion()->currentText());
    r.UkusLocality = text(place->cbbLocality()->currentText());
    r.UkusStreet = text(place->cbbStreet()->currentText());
    r.UkusHouse = text(place->edtHouse()->text());
    r.UkusFlat = text(place->edtFlat()->text());
    r.OblUkusa = text(place->cbbOblUkusa()->currentText());
    r.Comment = text(place->mComment()->toPlainText());
    r.Dr = pat->dedtDr()->day();
    r.DateObr = pat->dedtDateObr()->day();
    r.DateImmunog = pat->dedtDateImmunog()->day();
    r.DateVakzin = pat->dedtDateVakzin()->day();
    r.DateNapad = JoinDateAndTime(pat->dedtDateNapad()->day(), pat->dedtTimeNapad()->TimeOfDay());
    r.DateIzvl = JoinDateAndTime(pat->dedtDateIzvl()->day(), pat->dedtTimeIzvl()->TimeOfDay());
    // Sex is "Ж" only when the W button is checked; with neither button checked the record gets
    // "М".
    r.Sex = pat->btnSexW()->isChecked() ? "Ж" : "М";
    const auto toggles = CaseToggles();
    for (std::size_t i = 0; i < toggles.size(); ++i)
        r.*toggles[i].field = pat->toggle(static_cast<int>(i))->isChecked() ? "Д" : "Н";
    r.MestoUkusa = place->bitePlaceId();
}

void BindFormToCase(std::int64_t id)
{
    boundCaseId = id;
    addUnresolved = false;
}

bool FormAddUnresolved() { return addUnresolved; }

void NoteFormAddUnresolved() { addUnresolved = true; }

int CaseForm::ListCursorRow() const
{
    const TSQLTableToGrid* grid = TSQLTableToGrid::From(m_list->dgList());
    // A list view with no grid adapter counts as a list showing no case: row 0.
    return grid != nullptr ? grid->CurrentTableRow() : 0;
}

std::int64_t FormCaseId() { return boundCaseId; }

void ShowCaseError(const QString& what, const std::string& reason)
{
    // When the session had ended, the renewal's message stands in for this one and `reason` is not
    // shown.
    if (RenewSessionIfEnded())
        return; // told as an ended session, with the login to start a new one
    ShowErrorText(what + "\n" + QString::fromStdString(reason));
}

std::unique_ptr<TSQLRecs> CaseForm::LoadListCase() const
{
    std::string failure;
    std::unique_ptr<TSQLRecs> record = CaseAtListRow(ListCursorRow(), failure);
    // The record is returned whether or not the load failed; only the failure text decides whether
    // a message appears.
    if (!failure.empty())
        ShowCaseError(QStringLiteral("Ошибка при загрузке записи"), failure);
    return record;
}

void SetDateOrClear(DayEdit* edit, TDateTime value)
{
    // 0 stands for no date, so the edit is emptied instead of being set to day 0.
    if (value != 0)
        edit->setDay(value);
    else
        edit->clear();
}

void ClearControls(const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        if (auto* time = qobject_cast<TimeEdit*>(control)) {
            time->Clear();
        } else if (auto* day = qobject_cast<DayEdit*>(control)) {
            day->clear();
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Index -1 removes the selection; for an editable combo the edit text is emptied as
            // well.
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(QString());
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->clear();
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            memo->clear();
        }
    }
}

void ResetButtons(const QList<QToolButton*>& buttons)
{
    for (QToolButton* button : buttons)
        button->setChecked(false);
}

void SetControlFrameColor(QWidget* control, const QColor& color)
{
    if (!framed(control))
        return;
    control->setProperty(FrameColorProperty, color);
    // A style sheet replaces the palette's background, so the input's own
    // background (the required inputs have theirs) goes into it, kept from the
    // first framing on.
    QVariant base = control->property(FrameBaseProperty);
    if (!base.isValid()) {
        base = control->palette().color(QPalette::Base);
        control->setProperty(FrameBaseProperty, base);
    }
    // Colours go into the sheet as rgb() text, for example "rgb(128, 255, 0)" for FrameValid. The
    // selector #<objectName> limits the rule to this control.
    auto rgb = [](const QColor& c) {
        return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    // The same colour framed while hot-tracked.
    control->setStyleSheet(QStringLiteral("#%1, #%1:hover { border: 2px solid %2; background-color: %3; }")
                               .arg(control->objectName(), rgb(color), rgb(base.value<QColor>())));
}

void SetControlsFrameColor(const QList<QWidget*>& controls, const QColor& color)
{
    for (QWidget* control : controls)
        SetControlFrameColor(control, color);
}

QColor ControlFrameColor(const QWidget* control)
{
    // A control that was never framed has no such property, and the empty variant yields an
    // invalid QColor.
    return control->property(FrameColorProperty).value<QColor>();
}

bool CaseForm::ValidateControls(const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        // A control counts as optional only when it is in OptionalControls; any other control,
        // listed or not, is judged as required.
        const FrameState state = stateOf(control, OptionalControls.contains(control));
        SetControlFrameColor(control, colorOf(state));
        if (state == FrameState::Invalid && InvalidControlName.isEmpty())
            InvalidControlName = control->objectName();
    }
    // The result follows InvalidControlName, not just this list: once an earlier call has noted an
    // invalid input, later calls return false even when all of their own inputs are valid.
    return InvalidControlName.isEmpty();
}

void CaseForm::ActivateFormPage(QWidget* page)
{
    emit pageRequested(page);
    m_pageChosen = true;
}

bool CaseForm::ValidateForm()
{
    const CasePatientPage* pat = m_patient;
    const CasePlacePage* place = m_place;
    // Both are reset first, so the two ValidateControls calls below share one first-invalid name
    // and one page choice.
    InvalidControlName.clear();
    m_pageChosen = false;

    const bool patientValid = ValidateControls(
        {pat->cbbFam(), pat->cbbIm(), pat->cbbOt(), pat->dedtTimeIzvl(), pat->dedtDr(), pat->dedtDateNapad(),
         pat->dedtDateObr(), pat->dedtDateIzvl(), pat->dedtDateImmunog(), pat->dedtDateVakzin()});
    if (!patientValid)
        ActivateFormPage(m_patient);
    // When the patient page was invalid, placeValid is false too and m_pageChosen is already set,
    // so the patient page stays the active one.
    const bool placeValid = ValidateControls({place->cbbRegion(), place->cbbLocality(), place->cbbOblUkusa(),
                                              place->cbbStreet(), place->edtHouse(), place->edtFlat(),
                                              place->mComment()});
    // The page of the first invalid input is the active one.
    if (!placeValid && !m_pageChosen)
        ActivateFormPage(m_place);
    if (patientValid && placeValid)
        return true;

    // The invalid input gets the focus only when the message returns mrCancel; its name is looked
    // up on the patient page first, then on the place page.
    if (frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"),
                                  QStringLiteral("Все поля должны быть верно заполнены")) == mrCancel) {
        QWidget* control = m_patient->findChild<QWidget*>(InvalidControlName);
        if (control == nullptr)
            control = m_place->findChild<QWidget*>(InvalidControlName);
        if (control != nullptr)
            control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void CaseForm::FillFormFromRecord()
{
    CasePatientPage* pat = m_patient;
    CasePlacePage* place = m_place;
    const std::unique_ptr<TSQLRecs> r = LoadListCase();
    // The binding is made before the inputs are written, with whatever ID the load returned.
    BindFormToCase(r->ID);

    pat->cbbFam()->setEditText(text(r->Fam));
    pat->cbbIm()->setEditText(text(r->Im));
    pat->cbbOt()->setEditText(text(r->Ot));
    SetDateOrClear(pat->dedtDr(), r->Dr);
    if (r->Sex == "Ж")
        pat->btnSexW()->setChecked(true);
    else if (r->Sex == "М")
        pat->btnSexM()->setChecked(true);
    pat->dedtTimeNapad()->SetTimeOfDay(r->DateNapad);
    pat->dedtTimeIzvl()->SetTimeOfDay(r->DateIzvl);
    SetDateOrClear(pat->dedtDateObr(), r->DateObr);
    SetDateOrClear(pat->dedtDateNapad(), r->DateNapad);
    SetDateOrClear(pat->dedtDateIzvl(), r->DateIzvl);
    SetDateOrClear(pat->dedtDateImmunog(), r->DateImmunog);
    SetDateOrClear(pat->dedtDateVakzin(), r->DateVakzin);
    const auto toggles = CaseToggles();
    for (std::size_t i = 0; i < toggles.size(); ++i)
        pat->toggle(static_cast<int>(i))->setChecked((*r).*toggles[i].field == "Д");

    place->selectBitePlaceId(r->MestoUkusa);
    place->cbbMestoName()->setEditText(text(r->MestoName));
    place->cbbRegion()->setEditText(text(r->UkusRegion));
    place->cbbLocality()->setEditText(text(r->UkusLocality));
    place->cbbStreet()->setEditText(text(r->UkusStreet));
    place->edtHouse()->setText(text(r->UkusHouse));
    place->edtFlat()->setText(text(r->UkusFlat));
    // The bite-place change handler runs after the address fields are written and before OblUkusa,
    // so the stored bite area is the last thing written.
    place->cbbMestoUkusaChange();
    place->cbbOblUkusa()->setEditText(text(r->OblUkusa));
    place->mComment()->setPlainText(text(r->Comment));
}

void CaseForm::PrepareNewCase()
{
    CasePatientPage* pat = m_patient;
    CasePlacePage* place = m_place;
    BindFormToCase(0);
    ClearControls(
        {pat->cbbFam(),          pat->cbbIm(),          pat->cbbOt(),         pat->dedtDr(),
         place->cbbRegion(),     place->cbbLocality(),  place->cbbStreet(),   place->edtHouse(),
         place->edtFlat(),       pat->dedtDateNapad(),  pat->dedtDateObr(),   pat->dedtDateIzvl(),
         pat->dedtDateImmunog(), pat->dedtDateVakzin(), pat->dedtTimeNapad(), pat->dedtTimeIzvl(),
         place->cbbMestoUkusa(), place->cbbOblUkusa(),  place->mComment(),    place->cbbMestoName()});
    // ClearControls has just left cbbMestoUkusa at -1; the new case's default bite place is
    // selected now, and the address inputs are shown for it.
    place->cbbMestoUkusa()->setCurrentIndex(NewCaseBitePlaceIndex);
    place->showAddressInputsFor(NewCaseBitePlaceIndex);
    ResetButtons(pat->toggles());
}

void CaseForm::OfferListsReload()
{
    OfferReload(
        FormListsNotRead, FormListsQuestion,
        [this]() {
            // The patient page's failure is reported first; the place page's is reported only when
            // the patient page read its lists.
            return !m_patient->loadFailure().isEmpty() ? m_patient->loadFailure() : m_place->loadFailure();
        },
        [this]() {
            m_patient->load();
            if (m_patient->loadFailure().isEmpty())
                m_place->load();
        });
}

void CaseForm::FinishFormPreparation()
{
    // Both lists go back to silver, so frames from an earlier validation do not carry over to a
    // new or freshly loaded case.
    SetControlsFrameColor(OptionalControls, FrameNeutral);
    SetControlsFrameColor(RequiredControls, FrameNeutral);
    emit pageRequested(m_patient);
}
