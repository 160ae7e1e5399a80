/*
 * Switches the X11 keyboard to the XKB group named for the language, only when built with XKB and
 * running on the xcb platform. Elsewhere ActivateLayout does nothing, and ActiveLanguage always
 * reports 0.
 */
#include "windows/platform/keyboard_layout.h"

#include <QGuiApplication>

#ifdef TRIMELON_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace KeyboardLayout {
namespace {

#ifdef TRIMELON_HAVE_XKB
// Locks the XKB group whose name starts with the wanted language's name. Does
// nothing when the keymap has no such group.
void switchXkbGroup(int languageId)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr)
        return;
    Display* display = x11->display();
    // Any identifier other than 1049 looks for an English group.
    const char* wanted = languageId == LangRussian ? "Russian" : "English";
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr)
        return;
    // The group names are fetched into a freshly allocated description, which is freed at the end
    // on every path after the allocation.
    if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names) {
        for (int group = 0; group < XkbNumKbdGroups; ++group) {
            const Atom atom = keyboard->names->groups[group];
            if (atom == None)
                continue;
            // XGetAtomName returns an allocated copy, so it is freed right after the prefix test.
            char* name = XGetAtomName(display, atom);
            const bool match = name != nullptr && QByteArray(name).startsWith(wanted);
            if (name != nullptr)
                XFree(name);
            if (match) {
                XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
                // Flushing sends the lock request at once instead of leaving it buffered.
                XFlush(display);
                break;
            }
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
}
#endif

} // namespace

void ActivateLayout(int languageId)
{
#ifdef TRIMELON_HAVE_XKB
    switchXkbGroup(languageId);
#else
    (void)languageId;
#endif
}

int ActiveLanguage() { return 0; }

} // namespace KeyboardLayout
