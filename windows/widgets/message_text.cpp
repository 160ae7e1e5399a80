#include "windows/widgets/message_text.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The text as shown: every kind of line break turned into "\n".
QString DisplayedMessageText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Blanks at the end of a line would push a centred line aside.
    static const QRegularExpression blanksAroundBreak(QStringLiteral("[ \\t]*\n[ \\t]*"));
    shown.replace(blanksAroundBreak, QStringLiteral("\n"));
    return shown;
}

} // namespace

MessageText::MessageText(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus); // Enter and Esc stay with the window
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    connect(document(), &QTextDocument::contentsChanged, this, &MessageText::updateTopMargin);
}

void MessageText::setText(const QString& text)
{
    m_text = text;
    setPlainText(DisplayedMessageText(text));
    setAlignment(m_alignment);
    updateScrollBar();
}

void MessageText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // Blocks made before keep their own format: align them too.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    cursor.mergeBlockFormat(format);
    updateTopMargin();
}

int MessageText::documentHeight() const { return static_cast<int>(std::ceil(document()->size().height())); }

int MessageText::textHeight(int width) const
{
    // A copy, so that the view's own layout is left alone (a hidden view has not
    // been laid out at its new size yet).
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    copy->setTextWidth(width);
    return static_cast<int>(std::ceil(copy->size().height()));
}

int MessageText::missingHeight() const
{
    const int room = contentsRect().height();
    return std::max(0, documentHeight() - room);
}

void MessageText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    updateScrollBar();
    updateTopMargin();
}

void MessageText::updateScrollBar()
{
    // A text that fits the view's whole width shows no scroll bar. Left to itself,
    // a bar that came up while the view was smaller would stay: it narrows the
    // text, which then wraps onto one more line and keeps the bar needed.
    const QRect room = contentsRect();
    const bool fits = textHeight(room.width()) <= room.height();
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The view lays its text out again only when its own width changes, not when
    // the bar goes away.
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
}

void MessageText::updateTopMargin()
{
    // The document's width follows the view's width, which a top margin leaves alone.
    int top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = std::max(0, (contentsRect().height() - documentHeight()) / 2);
    setViewportMargins(0, top, 0, 0);
    // The view sets its scroll range again only when it is shown a new size; a
    // hidden view resized twice would keep the range of the size between.
    verticalScrollBar()->setRange(0, std::max(0, documentHeight() - viewport()->height()));
}
