/*
 * Application object that installs Qt's translations and keeps running when its window closes.
 * Exceptions thrown from event handlers are reported instead of ending the program.
 */
#include "app/Application.h"

#include "ui/ErrorReport.h"
#include "ui/QtTranslations.h"

#include <stdexcept>

namespace tw {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("tankwarden"));
    setOrganizationName(QStringLiteral("Quorix"));
    setQuitOnLastWindowClosed(false); // closing the window only hides it
    InstallQtTranslations(*this);
}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &failure) {
        ShowErrorReport(failure);
    } catch (...) {
        ShowErrorReport(std::runtime_error("Unknown failure"));
    }
    // Reached only after a failure; the event then counts as not handled.
    return false;
}

} // namespace tw
