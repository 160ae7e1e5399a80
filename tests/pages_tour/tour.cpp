#include "tour.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "windows/main/main_window.h"

namespace {

struct Step {
    int order;
    std::string name;
    TourStepFunction function;
};

std::vector<Step>& steps()
{
    static std::vector<Step> all;
    return all;
}

} // namespace

TfrmMain* Tour::window() const { return frmMain; }

void Tour::require(bool condition, const QString& reason) const
{
    if (!condition)
        throw TourFailure(reason.toStdString());
}

void Tour::waitFor(const std::function<bool()>& condition, const QString& reason) const
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    require(condition(), reason);
}

void Tour::shot(const QString& name, QWidget* widget) const
{
    if (widget == nullptr)
        widget = frmMain;
    if (m_shotsDir.isEmpty() || widget == nullptr)
        return;
    QCoreApplication::processEvents();
    const QString path = QDir(m_shotsDir).filePath(name + ".png");
    QPixmap picture = widget->grab();
    // The window's own small windows that stand over it (the sort drop-down).
    QPainter painter(&picture);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != widget && window->isVisible() && window->parentWidget() == widget &&
            window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            painter.drawPixmap(window->pos() - widget->pos(), window->grab());
    }
    painter.end();
    require(picture.save(path), "cannot save the screenshot " + path);
}

bool RegisterTourStep(int order, const char* name, TourStepFunction function)
{
    steps().push_back({order, name, function});
    return true;
}

int RunTourSteps(Tour& tour)
{
    std::vector<Step> ordered = steps();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Step& a, const Step& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    int failed = 0;
    for (const Step& step : ordered) {
        try {
            step.function(tour);
            std::printf("ok %s\n", step.name.c_str());
        } catch (const TourSkip& reason) {
            std::printf("skip %s: %s\n", step.name.c_str(), reason.what());
        } catch (const std::exception& error) {
            ++failed;
            std::printf("FAIL %s: %s\n", step.name.c_str(), error.what());
        }
        std::fflush(stdout);
    }
    return failed;
}
