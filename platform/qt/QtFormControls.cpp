// The Qt backend's forms and dialogs: a form is a QDialog holding a client-painted window, and
// the open dialog a QFileDialog unless the test scripted its answer.
#include "platform/Classes/SysUtils.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"
#include "platform/qt/QtWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>

namespace vcl {

namespace {

// A form: a dialog whose client area is a client-painted window holding the form's controls.
// The close box asks the client, which decides; Escape does nothing of itself.
class TQtFormDialog : public QDialog {
public:
    TQtFormDialog(IWindowClient* client)
        : FClient(client)
    {
    }
    void reject() override { }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        FClient->WindowClosed();
    }

private:
    IWindowClient* FClient;
};

} // namespace

QWidget* TQtWidgetset::NewFormDialog(IWindowClient* client)
{
    return new TQtFormDialog(client);
}

void TQtWidgetset::FormBoundsChanged(TQtWindowRecord& record)
{
    QWidget* dialog = record.Native;
    record.Widget->setGeometry(0, 0, dialog->width(), dialog->height());
}

void TQtWidgetset::SetWindowFrame(HWND form, const TWindowFrame& frame)
{
    TQtWindowRecord& record = Control(FWindows.Get(form, "SetWindowFrame"), "SetWindowFrame", ckForm);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (frame.SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (frame.Minimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (frame.Maximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (frame.Help)
        flags |= Qt::WindowContextHelpButtonHint;
    if (frame.Dialog)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    bool visible = record.Native->isVisible();
    record.Native->setWindowFlags(flags);
    if (frame.Dialog)
        record.Native->setFixedSize(record.Native->size());
    if (visible)
        record.Native->show();
}

void TQtWidgetset::ScreenSize(int& width, int& height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    width = area.width();
    height = area.height();
}

void TQtWidgetset::SetWindowModal(HWND window, bool modal)
{
    QWidget* form = Control(FWindows.Get(window, "SetWindowModal"), "SetWindowModal", ckForm).Native;
    Qt::WindowModality modality = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (form->windowModality() == modality)
        return;
    // Qt takes a window's modality when it is shown and hidden: changed while the window is
    // shown, the window would go on blocking the others' mouse input after it is hidden.
    bool shown = form->isVisible();
    if (shown)
        form->hide();
    form->setWindowModality(modality);
    if (shown)
        form->show();
}

void TQtWidgetset::ScriptFileDialog(std::vector<std::string> files)
{
    FFileDialogAnswers.push_back({ true, std::move(files) });
}

void TQtWidgetset::ScriptFileDialogCancel()
{
    FFileDialogAnswers.push_back({ false, {} });
}

bool TQtWidgetset::OpenFileDialog(const TOpenFileRequest& request, std::vector<std::string>& files)
{
    if (!FFileDialogAnswers.empty()) {
        TFileDialogAnswer answer = std::move(FFileDialogAnswers.front());
        FFileDialogAnswers.erase(FFileDialogAnswers.begin());
        if (answer.Confirmed)
            files = std::move(answer.Files);
        return answer.Confirmed;
    }
    QFileDialog dialog(
        QApplication::activeWindow(), AnsiToQString(request.Title), AnsiToQString(request.InitialDir));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& [description, pattern] : request.Filters)
        filters << AnsiToQString(description) + " (" + AnsiToQString(pattern).replace(';', ' ') + ")";
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(AnsiToQString(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(AnsiToQString(request.FileName));
    if (request.HideReadOnly)
        dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    files.clear();
    for (const QString& file : dialog.selectedFiles())
        files.push_back(QStringToAnsi(file));
    return true;
}

} // namespace vcl
