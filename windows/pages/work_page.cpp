#include "windows/pages/work_page.h"

WorkPage::WorkPage(QWidget* parent) : ClientPage(QStringLiteral("tsWork"), parent) {}
