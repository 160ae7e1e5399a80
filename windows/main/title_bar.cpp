/*
 * Builds the title bar as a strip fixed at 65 pixels, laid out left to right: the header label,
 * which stretches, then a 190-wide silver holder with the Save button, then a 176-wide red holder
 * with the Close button. The Save holder starts hidden and its button disabled. The constructor
 * connects neither button, so the owner of the bar wires their clicks through the accessors.
 */
#include "windows/main/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "windows/widgets/animation_module.h"
#include "windows/widgets/widget_style.h"

TitleBar::TitleBar(QWidget* parent) : QWidget(parent)
{
    const QColor silver(192, 192, 192);
    setObjectName(QStringLiteral("pnlTitle"));
    SetPanelColor(this, QColor(240, 240, 240));
    // The height is fixed, so the bar stays 65 pixels however much the parent layout has to share
    // out.
    setFixedHeight(65);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    // The 10-pixel left margin keeps the header text off the window edge. The minimum width of 10
    // lets the label shrink below its text width instead of pushing the button holders out.
    m_info->setContentsMargins(10, 0, 0, 0);
    m_info->setMinimumWidth(10);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WidgetStyle::SetFont(m_info, QStringLiteral("Myriad Pro"), 37);

    m_saveHolder = WidgetStyle::MakePanel(this, QStringLiteral("pnlSaveHolder"), silver);
    m_saveHolder->setFixedWidth(190);
    auto* saveLayout = new QHBoxLayout(m_saveHolder);
    // The 5-pixel margins leave a frame of the holder's colour around its button.
    saveLayout->setContentsMargins(5, 5, 5, 5);
    m_save = WidgetStyle::MakeFlatButton(m_saveHolder, QStringLiteral("btnSave"), QStringLiteral("Сохранить"),
                                         QString(), 27);
    m_save->setEnabled(false);
    saveLayout->addWidget(m_save);
    m_saveHolder->hide();

    m_closeHolder = WidgetStyle::MakePanel(this, QStringLiteral("pnlCloseHolder"), QColor(255, 21, 21));
    m_closeHolder->setFixedWidth(176);
    auto* closeLayout = new QHBoxLayout(m_closeHolder);
    closeLayout->setContentsMargins(5, 5, 5, 5);
    m_close = WidgetStyle::MakeFlatButton(m_closeHolder, QStringLiteral("btnClose"),
                                          QStringLiteral("Закрыть"), QStringLiteral(":/images/close.png"),
                                          27);
    closeLayout->addWidget(m_close);

    // Stretch factor 1 gives the label all the width the fixed holders leave: in a 1000-wide bar
    // that is 1000 - 190 - 176 = 634 with Save shown, and 824 with it hidden.
    layout->addWidget(m_info, 1);
    layout->addWidget(m_saveHolder);
    layout->addWidget(m_closeHolder);
}
