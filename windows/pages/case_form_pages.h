#pragma once
// The case form, on two pages: the patient and the dates (tsDataPat), the
// place and area of the bite (tsDataInfo). Their load step fills the value
// lists of the combo boxes from the cases already stored.

#include "windows/pages/client_page.h"

class DayEdit;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;

class CasePatientPage : public ClientPage {
    Q_OBJECT
public:
    explicit CasePatientPage(QWidget* parent = nullptr);
    void load() override;

    QComboBox* cbbFam() const { return m_fam; }
    QComboBox* cbbIm() const { return m_im; }
    QComboBox* cbbOt() const { return m_ot; }
    DayEdit* dedtDr() const { return m_birthDay; }
    DayEdit* dedtDateNapad() const { return m_biteDay; }
    DayEdit* dedtDateObr() const { return m_visitDay; }
    DayEdit* dedtDateIzvl() const { return m_removalDay; }
    QDateTimeEdit* dedtTimeIzvl() const { return m_removalTime; }
    DayEdit* dedtDateImmunog() const { return m_immunoglobulinDay; }
    DayEdit* dedtDateVakzin() const { return m_vaccinationDay; }

private:
    QComboBox* m_fam;
    QComboBox* m_im;
    QComboBox* m_ot;
    DayEdit* m_birthDay;
    DayEdit* m_biteDay;
    DayEdit* m_visitDay;
    DayEdit* m_removalDay;
    QDateTimeEdit* m_removalTime;
    DayEdit* m_immunoglobulinDay;
    DayEdit* m_vaccinationDay;
};

class CasePlacePage : public ClientPage {
    Q_OBJECT
public:
    explicit CasePlacePage(QWidget* parent = nullptr);
    void load() override;

    QComboBox* cbbMestoUkusa() const { return m_bitePlace; }
    QComboBox* cbbMestoName() const { return m_placeName; }
    QComboBox* cbbRegion() const { return m_region; }
    QComboBox* cbbLocality() const { return m_locality; }
    QComboBox* cbbStreet() const { return m_street; }
    QLineEdit* edtHouse() const { return m_house; }
    QLineEdit* edtFlat() const { return m_flat; }
    QComboBox* cbbOblUkusa() const { return m_biteArea; }
    QPlainTextEdit* mComment() const { return m_comment; }

private:
    QComboBox* m_bitePlace;
    QComboBox* m_placeName;
    QComboBox* m_region;
    QComboBox* m_locality;
    QComboBox* m_street;
    QLineEdit* m_house;
    QLineEdit* m_flat;
    QComboBox* m_biteArea;
    QPlainTextEdit* m_comment;
};
