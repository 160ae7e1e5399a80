/*
 * Builds layout names and holds the replaceable switch and the last requested language.
 */
#include "windows/platform/keyboard_layout.h"

namespace KeyboardLayout {
namespace {

int g_lastRequested = 0;

} // namespace

QString LayoutName(int languageId)
{
    return QStringLiteral("0000") + QStringLiteral("%1").arg(languageId, 4, 16, QLatin1Char('0')).toUpper();
}

Seam<void(int languageId)>& seam()
{
    static Seam<void(int)> switcher(ActivateLayout);
    return switcher;
}

int lastRequested() { return g_lastRequested; }

} // namespace KeyboardLayout

void SetKeyboardLayout(int languageId, QString& text)
{
    // Recorded before the switch, so lastRequested reports the request even while a test replaces
    // the seam.
    KeyboardLayout::g_lastRequested = languageId;
    KeyboardLayout::seam()(languageId);
    text = languageId == KeyboardLayout::LangRussian ? QStringLiteral("РУ") : QStringLiteral("EN");
}
