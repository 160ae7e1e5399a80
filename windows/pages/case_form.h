#pragma once
// The case form over its two pages (patient and dates; territory and bite area)
// and the case list whose cursor it reads: filling the form from a case,
// preparing it for a new case, the validation with its frame colours, and storing
// and deleting a case. Which page shows and the side menu are the window's: the
// form asks for them by its signals.
//
// The form is bound to one case: the case it was filled from, or, once a new case
// has been added, that new case. Saving a change stores over the bound case
// whatever the list's cursor shows by then, and a second save after an add
// changes the added case instead of adding it again.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "records/date_time.h"

class CaseListPage;
class CasePatientPage;
class CasePlacePage;
class DayEdit;
class TSQLRecs;
class QToolButton;
class QWidget;
struct ClientState;

// Frame colours of the validation.
inline const QColor FrameNeutral{192, 192, 192}; // also an optional input left empty
inline const QColor FrameValid{128, 255, 0};
inline const QColor FrameInvalid{255, 21, 21};

// The object name of the first input the last validation found invalid; empty
// when it found none.
extern QString InvalidControlName;

// The edit shows the day of `value`, or is emptied for 0.
void SetDateOrClear(DayEdit* edit, TDateTime value);
// Empties every input of the list (edits, date and time edits, combo boxes with
// their selection, memos).
void ClearControls(const QList<QWidget*>& controls);
// Releases every button of the list.
void ResetButtons(const QList<QToolButton*>& buttons);
// Frame colour and hot frame colour of an edit, date or time edit, combo box or
// memo; other controls are left alone.
void SetControlFrameColor(QWidget* control, const QColor& color);
void SetControlsFrameColor(const QList<QWidget*>& controls, const QColor& color);
// The frame colour SetControlFrameColor gave the control (invalid when none).
QColor ControlFrameColor(const QWidget* control);
// Binds the form to a case (0: a new case not stored yet).
void BindFormToCase(std::int64_t id);
// The form's last add went out, no answer came back and the look-up of the case
// failed too: the server may hold the case or not. Cleared when the form is
// bound or prepared again.
bool FormAddUnresolved();
void NoteFormAddUnresolved();
// Shows a failed server call in the message window: "Ошибка!", what failed, and
// the reason on the next line; a session the server no longer knows is told as
// such and the login page offered instead (RenewSessionIfEnded).
void ShowCaseError(const QString& what, const std::string& reason);
// The ID of the case the form is bound to (0: a new case not stored yet).
std::int64_t FormCaseId();

class CaseForm : public QObject {
    Q_OBJECT
public:
    CaseForm(ClientState& state, CaseListPage* list, CasePatientPage* patient, CasePlacePage* place,
             QObject* parent = nullptr);

    // The form's required and optional controls (nine each, in a fixed order),
    // empty until BuildControlLists.
    QList<QWidget*> RequiredControls;
    QList<QWidget*> OptionalControls;
    void BuildControlLists();

    // Loads the case under the case list's cursor, shows it on the form and binds
    // the form to it.
    void FillFormFromRecord();
    // Empties every input, selects the tenth bite place, releases the twelve result
    // toggles (the sex pair keeps its state) and unbinds the form.
    void PrepareNewCase();
    // The end of both preparations: all frames silver, the first form page active.
    void FinishFormPreparation();
    // When the form's value lists could not be read (either page's loadFailure),
    // the message window says so and offers to read them again (OfferReload);
    // what the form holds stays. Page switching calls it once the form is open.
    void OfferListsReload();

    // Judges and colours every input of the list; notes the first invalid one in
    // InvalidControlName. True when InvalidControlName is still empty afterwards.
    bool ValidateControls(const QList<QWidget*>& controls);
    // Judges both form pages; when something is invalid, makes the page of the
    // first invalid input active, shows "Все поля должны быть верно заполнены" and
    // then gives that input the focus. True when the form can be stored.
    bool ValidateForm();
    // Makes a form page active and notes, for the running ValidateForm, that a page
    // has been chosen.
    void ActivateFormPage(QWidget* page);

    // Stores the form as a new case (newCase, unless the form is bound to a case
    // added before) or over the bound case; reports a failure with its reason in
    // the message window; reloads the case list.
    // An add whose answer did not come is read back (ReadBackAddedCase). While the
    // outcome of the form's last add is unknown (FormAddUnresolved), the message
    // window first asks whether to send it again: "Отправить" sends, "Закрыть"
    // sends nothing.
    void SaveRecord(bool newCase);
    // After an add of unknown outcome: looks on the server for the case `sent`
    // (AddedCaseCondition). Found, the form is bound to it and the message says
    // "Запись сохранена под номером <ID>."; not found, the message says it was not
    // stored and the form stays a new case; the look-up failing too, the message
    // says the outcome is unknown and the add is noted as unresolved. True when
    // found.
    bool ReadBackAddedCase(TSQLRecs& sent);
    // Asks, then deletes the case under the list's cursor; a refused or unanswered
    // delete is reported with its reason. Reloads the list and updates its buttons.
    void DeleteRecord();

    // The form's inputs into the record; the fields without an input (MO, Children)
    // stay as the record holds them.
    void FormRecordFromControls(TSQLRecs& record) const;
    // The case under the list's cursor; a case the server did not give (no answer,
    // an error) is reported as "Ошибка при загрузке записи" and comes back with ID 0.
    std::unique_ptr<TSQLRecs> LoadListCase() const;
    // The result table's row of the case under the case list's cursor (1 for the
    // first row; 0 when the list shows no case).
    int ListCursorRow() const;

signals:
    // A form page is to become the active page.
    void pageRequested(QWidget* page);
    // The side menu is to close.
    void menuCloseRequested();

private:
    // The question before an add is sent again; true for "Отправить".
    bool ConfirmAddAgain() const;

    ClientState& m_state;
    CaseListPage* m_list;
    CasePatientPage* m_patient;
    CasePlacePage* m_place;
    bool m_pageChosen = false; // ValidateForm has made a page active
};
