/*
 * Builds the about page as one centred column: an empty title label (lblPO) at the top, a painted
 * round logo, two coloured text lines under it, and a foot line held at the bottom by a stretch.
 * Logo paints itself on each repaint, and Line gives every text label its object name, centring,
 * word wrap, colour and pixel font.
 */
#include "windows/pages/about_page.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "windows/widgets/widget_style.h"

namespace {

// The program's logo, drawn: a green disc with a white leaf and the letter "Т".
class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgLogo"));
        // The fixed 160 px square is also the frame that paintEvent's geometry is measured from.
        setFixedSize(160, 160);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The disc is inset 4 px, so it is 152 px across; the 3 px outline, drawn half outside the
        // disc's edge, still fits inside the widget. The gradient's radius is half the disc, 76
        // px.
        const QRectF disc = QRectF(rect()).adjusted(4, 4, -4, -4);
        QRadialGradient fill(disc.center(), disc.width() / 2);
        fill.setColorAt(0, QColor(120, 200, 90));
        fill.setColorAt(1, QColor(40, 130, 60));
        painter.setPen(QPen(QColor(30, 100, 45), 3));
        painter.setBrush(fill);
        painter.drawEllipse(disc);

        QPainterPath leaf;
        const QPointF c = disc.center();
        // Leaf points are offsets from the disc's centre (80, 80): the path starts at (35, 125),
        // curves up to (130, 30) and back, so it lies across the middle, under the letter drawn
        // afterwards.
        leaf.moveTo(c.x() - 45, c.y() + 45);
        leaf.cubicTo(c.x() - 50, c.y() - 30, c.x() + 20, c.y() - 55, c.x() + 50, c.y() - 50);
        leaf.cubicTo(c.x() + 45, c.y() + 10, c.x() - 5, c.y() + 50, c.x() - 45, c.y() + 45);
        painter.setPen(Qt::NoPen);
        // Alpha 70 of 255 lets the green gradient show through the leaf.
        painter.setBrush(QColor(255, 255, 255, 70));
        painter.drawPath(leaf);

        QFont font(QStringLiteral("Verdana"));
        font.setPixelSize(84);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QStringLiteral("Т"));
    }
};

// Makes one label named `name`, centred and word-wrapped, coloured through a style sheet and set
// in Tahoma at `pixels` pixel size.
QLabel* Line(QWidget* parent, const char* name, const QString& text, int pixels, const QColor& color)
{
    auto* label = MakeNamed<QLabel>(parent, name);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // color.name() gives the #rrggbb form: QColor(40, 110, 55) becomes "color: #286e37;".
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), pixels);
    return label;
}

} // namespace

AboutPage::AboutPage(QWidget* parent) : ClientPage(QStringLiteral("tsAbout"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 30, 20, 15);
    layout->setSpacing(12);
    // The title is created empty; m_title keeps the pointer so lblPO() can hand it out for the
    // title to be written later.
    m_title = Line(this, "lblPO", QString(), 32, QColor(0, 0, 0));
    layout->addWidget(m_title);
    layout->addSpacing(20);
    layout->addWidget(new Logo(this), 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(Line(this, "lblMaker", QStringLiteral("Тримелон"), 27, QColor(40, 110, 55)));
    layout->addWidget(Line(this, "lblAddress",
                           QStringLiteral("Клиент регионального регистра обращений по поводу укусов клещами"),
                           19, QColor(80, 80, 80)));
    // The stretch takes all spare height, so the foot line stays at the bottom margin however tall
    // the page is.
    layout->addStretch(1);
    layout->addWidget(Line(this, "lblCityYear", QStringLiteral("2022"), 16, QColor(120, 120, 120)));
}
