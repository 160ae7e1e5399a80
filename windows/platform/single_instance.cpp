#include "windows/platform/single_instance.h"

#include <cstdlib>

#include "windows/platform/message_boxes.h"

void CheckSingleInstance(const QString& name, const QString& folder)
{
    // Kept for the whole run on purpose: the lock must outlive every window.
    static SingleInstanceLock* lock = nullptr;
    if (lock != nullptr && lock->isLocked())
        return;
    auto* candidate = new SingleInstanceLock(name, folder);
    if (candidate->tryLock()) {
        lock = candidate;
        return;
    }
    const bool running = candidate->heldElsewhere();
    delete candidate;
    if (!running)
        return; // no lock file to be had: run unguarded rather than refuse to start
    MessageBoxes::showMessage(QStringLiteral("Внимание! Программа уже запущена."));
    std::_Exit(0); // no finalisation: the running instance owns config.xml
}
