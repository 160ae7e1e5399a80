#pragma once
// The grey-out overlay shown under the message window: one black, borderless,
// input-less window at opacity 64 of 255 over each screen's full bounds.

#include <QVector>
#include <QWidget>
#include <memory>

using TGrayOutList = QVector<QWidget*>;

// No list while no overlay is shown; the list owns its windows.
extern std::unique_ptr<TGrayOutList> GrayOutForms;

// Puts one overlay window over every screen, in the order the system lists them.
// Does nothing while a list exists.
void ShowGrayOut();
// Takes the overlay down (frees the windows). Does nothing without a list.
void HideGrayOut();
