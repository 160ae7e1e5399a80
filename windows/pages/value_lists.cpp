/*
 * Replaces a combo's items with one field's server values, only after a read that did not fail.
 */
#include "windows/pages/value_lists.h"

#include <QComboBox>
#include <string>
#include <vector>

#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/server_options.h"
#include "windows/pages/server_reason.h"

bool FillComboFromField(QComboBox* combo, std::unique_ptr<TSQLRecord> table, const char* field, bool distinct)
{
    std::vector<std::string> values;
    FillFieldValues(std::move(table), values, field, std::string(), distinct);
    // FillFieldValues gives nothing to test, so the client's last-call state decides; no client
    // counts as failure.
    if (!Client || LastCallFailed(*Client))
        return false;
    combo->clear();
    for (const std::string& value : values)
        combo->addItem(QString::fromStdString(value));
    return true;
}
