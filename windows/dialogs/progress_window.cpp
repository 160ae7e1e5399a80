/*
 * Shows a borderless modal progress dialog with a title strip, the current step, a progress bar,
 * the elapsed time and a cancel button. ShowStep updates the step text and the bar, and a
 * one-second timer refreshes the elapsed label from a timer started in the constructor.
 * Cancelling, by the button or by reject, is one-way: it sets m_cancelRequested, puts the bar into
 * busy mode, disables the button and emits cancelRequested. After that, ShowStep ignores every
 * update.
 */
#include "windows/dialogs/progress_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/platform/screens.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/widget_style.h"

namespace {

constexpr int TitleBarHeight = 65;
constexpr int Width = 640;
constexpr int Height = 300;
const QColor TitleColor(240, 240, 240);
const QColor White(255, 255, 255);
const QColor CancelColor(255, 128, 0); // the colour of "Отмена" in the main window's title

} // namespace

TfrmProgress::TfrmProgress(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(title);
    setModal(true);
    SetPanelColor(this, TitleColor);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    QWidget* strip = WidgetStyle::MakePanel(this, QStringLiteral("pnlToC"), TitleColor);
    strip->setFixedHeight(TitleBarHeight);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(10, 0, 10, 3);
    lblInfo = new QLabel(title, strip);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WidgetStyle::SetFont(lblInfo, QStringLiteral("Myriad Pro"), 22);
    stripLayout->addWidget(lblInfo);
    root->addWidget(strip);

    auto* frame = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(5, 0, 5, 5);
    QWidget* body = WidgetStyle::MakePanel(frame, QStringLiteral("tsProgress"), White);
    frameLayout->addWidget(body);
    root->addWidget(frame, 1);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    lblStep = new QLabel(QStringLiteral("Подготовка"), body);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setWordWrap(true);
    WidgetStyle::SetFont(lblStep, QStringLiteral("Tahoma"), 18);
    pbSteps = new QProgressBar(body);
    pbSteps->setObjectName(QStringLiteral("pbSteps"));
    pbSteps->setTextVisible(false);
    pbSteps->setFixedHeight(22);
    // A range of 0 to 0 makes the bar show a busy indicator until ShowStep receives a positive
    // total.
    pbSteps->setRange(0, 0);
    lblElapsed = new QLabel(body);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    WidgetStyle::SetFont(lblElapsed, QStringLiteral("Tahoma"), 16);

    QWidget* holder = WidgetStyle::MakePanel(body, QStringLiteral("pnlCancelHolder"), CancelColor);
    // The fixed size keeps the cancel holder the same whatever the dialog's width.
    holder->setFixedSize(170, 52);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(5, 5, 5, 5);
    btnCancel = WidgetStyle::MakeFlatButton(holder, QStringLiteral("btnCancel"), QStringLiteral("Отмена"),
                                            QStringLiteral(":/images/close.png"), 24);
    holderLayout->addWidget(btnCancel);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(lblElapsed, 1);
    bottom->addWidget(holder);
    layout->addWidget(lblStep, 1);
    layout->addWidget(pbSteps);
    layout->addLayout(bottom);

    connect(btnCancel, &QToolButton::clicked, this, &TfrmProgress::btnCancelClick);

    const int dpi = Screens::ScreenDpi();
    // Design size 640 x 300, scaled by the screen DPI like the message window.
    resize(Screens::ScaleByDpi(Width, dpi), Screens::ScaleByDpi(Height, dpi));
    // Started before the first label text, so the dialog opens showing zero minutes and seconds.
    m_elapsed.start();
    lblElapsed->setText(ElapsedText());
    m_clock.setInterval(1000);
    // The timer is a member, so it stops ticking when the dialog is destroyed.
    connect(&m_clock, &QTimer::timeout, this, [this] { lblElapsed->setText(ElapsedText()); });
    m_clock.start();
}

QString TfrmProgress::ElapsedText() const
{
    const qint64 seconds = m_elapsed.elapsed() / 1000;
    // Minutes are not wrapped into hours, and seconds are zero-padded to two digits: 125 s gives
    // 2:05 and 3725 s gives 62:05.
    return QStringLiteral("Прошло %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TfrmProgress::ShowStep(const QString& text, int done, int total)
{
    // Keeps the cancel text and busy bar from being overwritten by late progress reports.
    if (m_cancelRequested)
        return;
    lblStep->setText(text);
    if (total > 0) {
        pbSteps->setRange(0, total);
        // A done value above total is clamped, so 12 of 10 shows a full bar.
        pbSteps->setValue(std::min(done, total));
    } else {
        // A total of zero or below means the number of steps is unknown, so the bar goes back to
        // busy mode.
        pbSteps->setRange(0, 0);
    }
}

void TfrmProgress::btnCancelClick()
{
    // The guard makes cancelRequested fire at most once per dialog.
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    lblStep->setText(QStringLiteral("Отмена…"));
    pbSteps->setRange(0, 0);
    btnCancel->setEnabled(false);
    emit cancelRequested();
}

// Esc and the window system's close request cancel instead of closing the dialog.
void TfrmProgress::reject() { btnCancelClick(); }
