#pragma once

#include <QApplication>

namespace tw {

// The application object: a failure that escapes an event handler ends in the standard
// error report, and the program goes on with the next event.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tw
