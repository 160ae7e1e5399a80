#include "windows/pages/patient_info.h"

#include <QTextEdit>

#include "records/data_records.h"
#include "windows/main/main_window.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_store.h"
#include "windows/pages/patient_info_page.h"
#include "windows/pages/patient_info_text.h"

void ShowPatientInfo()
{
    const std::unique_ptr<TSQLRecs> record = LoadListCase();
    QStringList lines;
    for (const std::string& line : PatientInfoLines(*record, BitePlaceName(record->MestoUkusa)))
        lines.append(QString::fromStdString(line));
    frmMain->patientInfoPage()->showLines(lines);
}

void CopyPatientInfo() { frmMain->patientInfoPage()->mInfo()->copy(); }

void CopyAllPatientInfo()
{
    frmMain->patientInfoPage()->mInfo()->selectAll();
    CopyPatientInfo();
}
