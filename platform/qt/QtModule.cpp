#include "platform/qt/QtModule.h"

#include "platform/qt/QtWidgetset.h"

#include <QApplication>

#include <memory>
#include <string>

namespace vcl {

namespace {

// The QApplication of a backend loaded at run time, with the arguments it keeps references to.
// A base of TQtOwnApplicationWidgetset, so that it is made before the backend and goes after.
class TQtApplicationHolder {
protected:
    explicit TQtApplicationHolder(const char* programName)
        : FName(programName != nullptr ? programName : "vcl")
        , FArgv { FName.data(), nullptr }
        , FApplication(std::make_unique<QApplication>(FArgc, FArgv))
    {
    }

private:
    std::string FName;
    int FArgc = 1;
    char* FArgv[2];
    std::unique_ptr<QApplication> FApplication;
};

class TQtOwnApplicationWidgetset : private TQtApplicationHolder, public TQtWidgetset {
public:
    explicit TQtOwnApplicationWidgetset(const char* programName)
        : TQtApplicationHolder(programName)
    {
    }
};

} // namespace

} // namespace vcl

// Found by name with dlsym. Its errors are the backend's (EInvalidOperation); the caller is
// C++ built with the same compiler, so they reach it as they are.
extern "C" __attribute__((visibility("default"))) vcl::TWidgetset* VclQtNewWidgetset(const char* programName)
{
    if (QCoreApplication::instance() != nullptr)
        return new vcl::TQtWidgetset();
    return new vcl::TQtOwnApplicationWidgetset(programName);
}
