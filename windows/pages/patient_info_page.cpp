/*
 * Builds the read-only information page: a full-page text edit with its context menu, whose two
 * actions call the copy procedures on this page. showLines replaces the whole text at once and
 * puts the caret at the top.
 */
#include "windows/pages/patient_info_page.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

#include "windows/pages/patient_info.h"
#include "windows/widgets/widget_style.h"

PatientInfoPage::PatientInfoPage(QWidget* parent) : ClientPage(QStringLiteral("tsInfo"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_info = MakeNamed<QTextEdit>(this, "mInfo");
    m_info->setReadOnly(true);
    m_info->setAcceptRichText(false);
    m_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Read-only with selection by mouse and keyboard: the user can select and copy the text but
    // never change it.
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    WidgetStyle::SetFont(m_info, QStringLiteral("Tahoma"), 19);
    // A wide tab stop of 110 makes the tab characters in the labels line up the values into a
    // column.
    m_info->setTabStopDistance(110);
    layout->addWidget(m_info);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmContex"));
    m_copySelected = m_menu->addAction(QStringLiteral("Копировать"));
    m_copySelected->setObjectName(QStringLiteral("miCopySelected"));
    m_copyAll = m_menu->addAction(QStringLiteral("Копировать все"));
    m_copyAll->setObjectName(QStringLiteral("miCopyAll"));
    connect(m_copySelected, &QAction::triggered, this, [this]() { CopyPatientInfo(*this); });
    connect(m_copyAll, &QAction::triggered, this, [this]() { CopyAllPatientInfo(*this); });
    // With the custom policy the edit's standard menu is replaced by pmContex; the signal's
    // position is in viewport coordinates, which is why it is mapped from the viewport to global
    // coordinates.
    m_info->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_info, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { m_menu->popup(m_info->viewport()->mapToGlobal(position)); });
}

void PatientInfoPage::showLines(const QStringList& lines)
{
    // Updates are switched off while the text is replaced and the caret moved, so the edit
    // repaints once instead of showing the intermediate scroll position.
    m_info->setUpdatesEnabled(false);
    m_info->setPlainText(lines.join(QLatin1Char('\n')));
    // After setPlainText the caret is moved explicitly to position 0, so the view starts at the
    // first line.
    QTextCursor cursor = m_info->textCursor();
    cursor.setPosition(0);
    m_info->setTextCursor(cursor);
    m_info->setUpdatesEnabled(true);
    m_info->show();
}
