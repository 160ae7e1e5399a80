#pragma once
// The case form, on two pages: the patient, the dates and the results
// (tsDataPat), the place and area of the bite (tsDataInfo). Their load step
// fills the value lists of the combo boxes from the server.
//
// The text combo boxes and the comment turn letters into capitals; the name,
// place and address combos take at most 28 characters and keep their lists
// sorted; Enter moves on from the name, place and address combos and from every
// date and time edit. Dates and times can be empty (the day or time 0).

#include <span>
#include <string>

#include "records/data_records.h"
#include "windows/pages/client_page.h"

class DayEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TimeEdit;

// A yes/no field of a case and the object name of its toggle on the form.
struct CaseToggle {
    const char* objectName;
    std::string TSQLRecs::*field;
};
// The twelve yes/no fields: the four laboratory tests, the tick's four
// infections, the person's four infections.
std::span<const CaseToggle> CaseToggles();

class CasePatientPage : public ClientPage {
    Q_OBJECT
public:
    explicit CasePatientPage(QWidget* parent = nullptr);
    // The distinct names stored in the register.
    void load() override;

    QComboBox* cbbFam() const { return m_fam; }
    QComboBox* cbbIm() const { return m_im; }
    QComboBox* cbbOt() const { return m_ot; }
    DayEdit* dedtDr() const { return m_birthDay; }
    QToolButton* btnSexW() const { return m_female; }
    QToolButton* btnSexM() const { return m_male; }
    DayEdit* dedtDateNapad() const { return m_biteDay; }
    TimeEdit* dedtTimeNapad() const { return m_biteTime; }
    DayEdit* dedtDateObr() const { return m_visitDay; }
    DayEdit* dedtDateIzvl() const { return m_removalDay; }
    TimeEdit* dedtTimeIzvl() const { return m_removalTime; }
    DayEdit* dedtDateImmunog() const { return m_immunoglobulinDay; }
    DayEdit* dedtDateVakzin() const { return m_vaccinationDay; }
    // The toggle of a yes/no field, in the order of CaseToggles().
    QToolButton* toggle(int index) const { return m_toggles.at(index); }
    const QList<QToolButton*>& toggles() const { return m_toggles; }

    // Leaving the attack date: an empty visit date takes the attack date (a visit
    // date that is set stays).
    void dedtDateNapadExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_fam;
    QComboBox* m_im;
    QComboBox* m_ot;
    DayEdit* m_birthDay;
    QToolButton* m_female;
    QToolButton* m_male;
    DayEdit* m_biteDay;
    TimeEdit* m_biteTime;
    DayEdit* m_visitDay;
    DayEdit* m_removalDay;
    TimeEdit* m_removalTime;
    DayEdit* m_immunoglobulinDay;
    DayEdit* m_vaccinationDay;
    QList<QToolButton*> m_toggles;
};

class CasePlacePage : public ClientPage {
    Q_OBJECT
public:
    explicit CasePlacePage(QWidget* parent = nullptr);
    // The bite-place dictionary (each item keeping its entry's ID) and the
    // distinct place names, addresses and bite areas stored in the register.
    void load() override;

    QComboBox* cbbMestoUkusa() const { return m_bitePlace; }
    QComboBox* cbbMestoName() const { return m_placeName; }
    QComboBox* cbbRegion() const { return m_region; }
    QComboBox* cbbLocality() const { return m_locality; }
    QLabel* lblStreet() const { return m_streetLabel; }
    QComboBox* cbbStreet() const { return m_street; }
    QLabel* lblHouse() const { return m_houseLabel; }
    QLineEdit* edtHouse() const { return m_house; }
    QLabel* lblFlat() const { return m_flatLabel; }
    QLineEdit* edtFlat() const { return m_flat; }
    QComboBox* cbbOblUkusa() const { return m_biteArea; }
    QPlainTextEdit* mComment() const { return m_comment; }

    // The dictionary ID of the selected bite place (0 for none), and the
    // selection of the item of an ID (none for 0 or an ID without an item).
    int bitePlaceId() const;
    void selectBitePlaceId(int id);

    // Shows or hides the street, house and flat inputs for the selected bite
    // place; hidden inputs keep their text.
    void cbbMestoUkusaChange();
    // The same for a list index (-1 for no place).
    void showAddressInputsFor(int index);

private:
    QComboBox* m_bitePlace;
    QComboBox* m_placeName;
    QComboBox* m_region;
    QComboBox* m_locality;
    QLabel* m_streetLabel;
    QComboBox* m_street;
    QLabel* m_houseLabel;
    QLineEdit* m_house;
    QLabel* m_flatLabel;
    QLineEdit* m_flat;
    QComboBox* m_biteArea;
    QPlainTextEdit* m_comment;
};
