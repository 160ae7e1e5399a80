/*
 * Stores the language code as a text value under HKEY_CURRENT_USER\Software\i18n, named by
 * KeyName. A failed write comes back as a message naming the value, the key and the system's
 * reason.
 */
#include "windows/platform/language_setting.h"

#include <windows.h>

namespace LanguageSetting {
namespace {

const wchar_t* const KeyPath = L"Software\\i18n";

// The pointer is valid only while the QString lives; each use below passes it within the same
// call.
LPCWSTR Wide(const QString& text) { return reinterpret_cast<LPCWSTR>(text.utf16()); }

// The system's text for an error code, without the line break it ends with.
QString SystemReason(LSTATUS error)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer.
    // LocalFree releases it, and when the call fails the buffer stays null.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed()
                                : QStringLiteral("код ошибки %1").arg(error);
    ::LocalFree(buffer);
    return reason;
}

} // namespace

QString Record(const QString& code)
{
    HKEY key = nullptr;
    // Creates the key when absent, opened for writing values only.
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const QString name = KeyName();
        // REG_SZ holds the text with its terminating zero.
        status = ::RegSetValueExW(key, Wide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(code.utf16()),
                                  static_cast<DWORD>((code.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    // The status here comes from creating the key, or from setting the value once the key opened.
    // For "ru" the value written is 6 bytes: three UTF-16 units including the terminator.
    if (status == ERROR_SUCCESS)
        return {};
    return QStringLiteral("Не удалось записать значение «%1» в раздел реестра HKEY_CURRENT_USER\\%2: %3.")
        .arg(KeyName(), QString::fromWCharArray(KeyPath), SystemReason(status));
}

QString Recorded()
{
    wchar_t value[64] = {};
    // The size is in bytes, 128 for 64 characters. A missing value, a non-text type or a longer
    // value all give an empty result.
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, KeyPath, Wide(KeyName()), RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(value);
}

} // namespace LanguageSetting
