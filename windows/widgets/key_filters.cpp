#include "windows/widgets/key_filters.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

constexpr char16_t Backspace = 0x0008;
constexpr char16_t Enter = 0x000D;

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Applies a filter to the characters typed into one edit.
class KeyFilterHook : public QObject {
public:
    KeyFilterHook(QLineEdit* edit, KeyFilter filter)
        : QObject(edit), m_edit(edit), m_filter(std::move(filter))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            // pasting goes through the filter as the character Ctrl+V types, which
            // only a filter that lets everything pass accepts
            QChar paste(0x16);
            m_filter(paste, m_edit->text());
            return paste.isNull();
        }
        const QString typed = key->text();
        if (typed.isEmpty() || (typed.size() == 1 && typed[0].category() == QChar::Other_Control))
            return false;
        // a character outside the 16-bit range (a surrogate pair) no filter accepts
        QChar c = typed.size() == 1 ? typed[0] : QChar(0);
        m_filter(c, m_edit->text());
        if (c.isNull())
            return true;
        if (c == typed[0])
            return false;
        // The replacement goes through the edit's own key handling, so that its
        // length limit holds for it as for any typed character.
        QKeyEvent replaced(key->type(), key->key(), key->modifiers(), QString(c), key->isAutoRepeat(),
                           static_cast<quint16>(key->count()));
        static_cast<QObject*>(m_edit)->event(&replaced);
        return true;
    }

private:
    QLineEdit* m_edit;
    KeyFilter m_filter;
};

} // namespace

QChar LocaleDecimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    return separator.isEmpty() ? QChar(u'.') : separator[0];
}

void DigitsKeyFilter(QChar& key, const QString& text)
{
    if (key == u'#' || key == QChar(0x2116)) {
        if (!text.isEmpty())
            key = QChar(0);
        return;
    }
    if (key == QChar(Backspace) || key == QChar(Enter) || IsAsciiDigit(key))
        return;
    key = QChar(0);
}

void NumberKeyFilter(QChar& key, const QString& text, bool decimalAllowed, bool minusAllowed)
{
    key = key.toUpper();
    if (key == QChar(Backspace) || key == QChar(Enter))
        return;
    const QChar separator = LocaleDecimalSeparator();
    if (key == u',' || key == u'.' || key == QChar(0x0411) || key == QChar(0x042E)) {
        if (!decimalAllowed || text.contains(separator))
            key = QChar(0);
        else
            key = separator;
        return;
    }
    if (key == u'-') {
        if (!minusAllowed || !text.isEmpty())
            key = QChar(0);
        return;
    }
    if (IsAsciiDigit(key)) {
        const qsizetype at = text.indexOf(separator);
        // at most two characters after the separator (p 1-based: n <= p + 1)
        if (decimalAllowed && at >= 0 && text.size() > at + 2)
            key = QChar(0);
        return;
    }
    key = QChar(0);
}

bool IsAllDigits(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) != QChar::Number_DecimalDigit)
            return false;
    return true;
}

void NameKeyFilter(QChar& key)
{
    key = key.toUpper();
    const char16_t c = key.unicode();
    const bool accepted = c == Backspace || c == Enter || c == u' ' || c == u'+' || c == u'-' ||
                          IsAsciiDigit(key) || c == 0x0401 || (c >= 0x0410 && c <= 0x042F);
    if (!accepted)
        key = QChar(0);
}

void InstallKeyFilter(QLineEdit* edit, KeyFilter filter) { new KeyFilterHook(edit, std::move(filter)); }
