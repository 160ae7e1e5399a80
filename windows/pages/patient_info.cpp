/*
 * Connects the patient information page to its data: the case's fields are turned into lines, with
 * the bite place's name looked up from MestoUkusa, and the page's text can be copied either as the
 * selection or whole.
 */
#include "windows/pages/patient_info.h"

#include <QTextEdit>

#include "records/data_records.h"
#include "windows/pages/case_store.h"
#include "windows/pages/patient_info_page.h"
#include "windows/pages/patient_info_text.h"

void ShowPatientInfo(PatientInfoPage& page, const TSQLRecs& record)
{
    QStringList lines;
    for (const std::string& line : PatientInfoLines(record, BitePlaceName(record.MestoUkusa)))
        lines.append(QString::fromStdString(line));
    page.showLines(lines);
}

void CopyPatientInfo(PatientInfoPage& page) { page.mInfo()->copy(); }

void CopyAllPatientInfo(PatientInfoPage& page)
{
    // selectAll changes the edit's own selection, so the whole text remains selected after the
    // copy.
    page.mInfo()->selectAll();
    CopyPatientInfo(page);
}
