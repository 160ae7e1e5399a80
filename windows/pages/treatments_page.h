#pragma once
// The treatments page (tsObrab): the organisation's acaricidal (gbObrabAkar) and
// rodent-control (gbObrabDera) treatments, each with its planned, treated and
// untreated area, number of objects, cost and whether its own forces did the work.

#include "windows/pages/client_page.h"

class FigureGroup;
class QLineEdit;

// The edits of one treatment group, in field order.
struct TreatmentEdits {
    FigureGroup* group = nullptr;
    QLineEdit* plan = nullptr;      // ha
    QLineEdit* treated = nullptr;   // ha
    QLineEdit* untreated = nullptr; // ha
    QLineEdit* objects = nullptr;   // number of objects
    QLineEdit* cost = nullptr;      // roubles
};

class TreatmentsPage : public ClientPage {
    Q_OBJECT
public:
    explicit TreatmentsPage(QWidget* parent = nullptr);

    const TreatmentEdits& akar() const { return m_akar; }
    const TreatmentEdits& dera() const { return m_dera; }

private:
    TreatmentEdits m_akar;
    TreatmentEdits m_dera;
};
