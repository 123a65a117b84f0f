/*
 * Installs the Qt widget backend for the life of one session object and puts the headless one back
 * at its end. In an unattended session errors and messages go to stderr, and Failed tells whether
 * there were any.
 */
#include "designer/QtSession.h"

#include "designer/ErrorReport.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"

#include <cstdio>
#include <memory>

namespace designer {

TQtSession::TQtSession(int& argc, char** argv, bool unattended)
    : FApplication(argc, argv)
    , FUnattended(unattended)
{
    auto backend = std::make_unique<vcl::TQtWidgetset>();
    // Taken before the move hands ownership on; it serves until the destructor replaces the
    // backend.
    FBackend = backend.get();
    vcl::SetWidgetset(std::move(backend));
    if (!unattended)
        return;
    SetErrorReporter([this](const QString& text) {
        FReported = true;
        std::fprintf(stderr, "designer: %s\n", text.toLocal8Bit().constData());
    });
    FBackend->SetUnattended([](const std::string& text) {
        std::fprintf(stderr, "designer: %s\n", vcl::AnsiToQString(text).toLocal8Bit().constData());
    });
}

TQtSession::~TQtSession()
{
    // The reporter captures this session, so it is cleared before the object goes.
    SetErrorReporter(nullptr);
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
}

bool TQtSession::Failed() const
{
    return FUnattended && (FReported || FBackend->UnattendedMessages() > 0);
}

} // namespace designer
