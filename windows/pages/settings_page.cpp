#include "windows/pages/settings_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <charconv>
#include <variant>

#include "records/constants.h"
#include "server_link/server_options.h"

namespace {

// The option's value as an integer: a stored text is read as decimal digits, and
// anything unreadable counts as 0.
int OptionToInt(const TOptionValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return static_cast<int>(*number);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<int>(*real);
    if (const auto* currency = std::get_if<TCurrency>(&value))
        return static_cast<int>(currency->ToDouble());
    const std::string& text = std::get<std::string>(value);
    int result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    return error == std::errc() && end == text.data() + text.size() ? result : 0;
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent) : ClientPage(QStringLiteral("tsSetting"), parent)
{
    auto* form = new QFormLayout(this);
    m_year = MakeNamed<QComboBox>(this, "cbbCurrentYear");
    for (std::string_view year : YearList)
        m_year->addItem(QString::fromUtf8(year.data(), static_cast<int>(year.size())));
    form->addRow(QStringLiteral("Отчётный год"), m_year);
}

void SettingsPage::load()
{
    m_year->setCurrentIndex(OptionToInt(GetMOOption("CurrentYear", std::int64_t{0})));
}
