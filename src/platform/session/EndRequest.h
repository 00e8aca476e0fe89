#pragma once

#include <QObject>

namespace tolvane {

// The system asks the program to end (on Linux: SIGTERM when the session ends or the machine
// shuts down, SIGHUP, SIGINT). The request arrives on the event loop as `requested`, so that the
// program ends the way every end goes (Desktop::endProcess) and loses nothing. On Windows the
// session's end reaches the windows as close requests instead, and this never fires.
class EndRequest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(EndRequest)

public:
    explicit EndRequest(QObject* parent = nullptr);
    ~EndRequest() override;

Q_SIGNALS:
    void requested();
};

} // namespace tolvane
