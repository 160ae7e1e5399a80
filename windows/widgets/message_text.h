#pragma once
// The text of the message window: read-only, wrapped at word boundaries and, for a
// word wider than the view (a path), anywhere inside it, so that nothing is cut
// off at the side; a text taller than the view scrolls. Short texts stand centred
// in the view as the alignment asks (vertical centring by a top margin).
//
// text() gives back exactly what setText() got; line breaks written as "\r\n",
// "\n\r" or "\r" are shown as one break.

#include <QString>
#include <QTextEdit>

class MessageText : public QTextEdit {
public:
    explicit MessageText(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    // Horizontal alignment of every line, and top or centred vertically.
    void setAlignment(Qt::Alignment alignment);

    // The height the whole text takes in a view of the given width.
    int textHeight(int width) const;
    // How much taller than its view the whole text is at the view's present size;
    // 0 when it fits.
    int missingHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScrollBar();
    void updateTopMargin();
    int documentHeight() const;

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
