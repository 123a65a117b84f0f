// The headless backend's forms and dialogs: window frames and modality recorded, a fixed
// screen, and open dialogs answered as the test scripted them.
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWindow.h"

#include <utility>
#include <vector>

namespace vcl {

void THeadlessWidgetset::SetWindowFrame(HWND form, const TWindowFrame& frame)
{
    ControlOf(FWindows.Get(form, "SetWindowFrame"), "SetWindowFrame", { ckForm }).Frame = frame;
}

void THeadlessWidgetset::ScreenSize(int& width, int& height)
{
    width = 1024;
    height = 768;
}

void THeadlessWidgetset::SetWindowModal(HWND window, bool modal)
{
    ControlState& state = ControlOf(FWindows.Get(window, "SetWindowModal"), "SetWindowModal", { ckForm });
    state.Modal = modal;
    // Erasing before pushing keeps a window in the list at most once; making it modal again moves
    // it to the end.
    std::erase(FModalWindows, window);
    if (modal)
        FModalWindows.push_back(window);
}

HWND THeadlessWidgetset::ModalWindow() const
{
    // The window made modal last is the current one; when it stops being modal, the one before it
    // takes over.
    return FModalWindows.empty() ? nullptr : FModalWindows.back();
}

bool THeadlessWidgetset::OpenFileDialog(const TOpenFileRequest& request, std::vector<std::string>& files)
{
    // The request is recorded first, so it is kept even when the call raises for want of an
    // answer.
    FFileDialogs.push_back(request);
    if (FFileDialogAnswers.empty())
        throw EInvalidOperation("headless: a file dialog was run with no answer scripted");
    FileDialogAnswer answer = std::move(FFileDialogAnswers.front());
    // A cancelled answer is used up like a confirmed one, but leaves files as the caller passed
    // it.
    FFileDialogAnswers.pop_front();
    if (!answer.Confirmed)
        return false;
    files = std::move(answer.Files);
    return true;
}

} // namespace vcl
