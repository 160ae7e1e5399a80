#pragma once
// Keystroke filters of the data-entry edits. A filter gets one typed character and
// the edit's whole current text (never the caret or a selection) and leaves the
// character, replaces it, or rejects it by setting it to the null character, which
// the edit then drops. A rejected key has no effect and no message.

#include <QChar>
#include <QString>

#include <functional>

class QLineEdit;

// Record numbers: "#" and "№" only into an empty text; Backspace, Enter and the
// digits 0-9 always; anything else rejected. No upper-casing.
void DigitsKeyFilter(QChar& key, const QString& text);

// Amounts and counts. The key is upper-cased first. ",", ".", "Б" and "Ю" (the two
// punctuation keys in both layouts) become the locale's decimal separator when one is
// allowed and the text holds none yet; "-" only when allowed and the text is empty;
// digits while at most one character follows the separator; Backspace and Enter
// always; anything else rejected.
void NumberKeyFilter(QChar& key, const QString& text, bool decimalAllowed, bool minusAllowed);

// True when every character is a decimal digit (Unicode Nd); true for "".
bool IsAllDigits(const QString& text);

// Names: the key is upper-cased; Backspace, Enter, blank, "+", "-", the digits, "Ё"
// and "А".."Я" pass; everything else, Latin letters included, is rejected.
void NameKeyFilter(QChar& key);

// The decimal separator of the current locale (QLocale's default).
QChar LocaleDecimalSeparator();

// A filter as an edit applies it: the key in/out and the edit's current text.
using KeyFilter = std::function<void(QChar& key, const QString& text)>;

// Runs `filter` on every character typed into `edit` before the edit inserts it: a
// rejected character is dropped, a replaced one inserted instead. Control keys
// (Backspace, Enter, Esc, shortcuts) keep their usual meaning, except the paste keys:
// they go through the filter as Ctrl+V's character (U+0016), so a filtered edit takes
// no pasted text from the keyboard. The hook lives as long as the edit.
void InstallKeyFilter(QLineEdit* edit, KeyFilter filter);
