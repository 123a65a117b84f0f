#pragma once

// The designer's time on the window system, as a scope: Qt's application and the platform on
// its Qt backend from the start; at the end the platform's Application and Screen, whose
// windows and timers are the backend's, are freed while Qt still runs, and the headless backend
// takes over for what is freed after that (the statics of the platform and of the packages).

#include <QApplication>

namespace vcl {
class TQtWidgetset;
}

namespace designer {

class TQtSession {
public:
    // Unattended (measuring the start, taking pictures), nobody answers a message box: its
    // text and the designer's error reports go to stderr instead, and the run has failed.
    TQtSession(int& argc, char** argv, bool unattended);
    ~TQtSession();
    TQtSession(const TQtSession&) = delete;
    TQtSession& operator=(const TQtSession&) = delete;

    // Whether an unattended run met a message box or an error report.
    bool Failed() const;

private:
    QApplication FApplication;
    vcl::TQtWidgetset* FBackend;
    bool FUnattended;
    bool FReported = false;
};

} // namespace designer
