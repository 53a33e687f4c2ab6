#pragma once

#include <QApplication>

namespace tw {

// The application object: Qt's own texts in the language of the system locale, and a failure
// that escapes an event handler ends in the standard error report, after which the program
// goes on with the next event.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tw
