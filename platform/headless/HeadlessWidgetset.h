#pragma once

#include "platform/Widgetset.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vcl {

// A complete backend without a display. Message boxes are recorded and answered; the answer
// is the first scripted one, or OK (or the first button offered) when none is left.
class THeadlessWidgetset : public TWidgetset {
public:
    THeadlessWidgetset();
    ~THeadlessWidgetset() override;
    std::string Name() const override { return "headless"; }

    HWND CreateWindowHandle(IWindowClient* client, HWND parent, int left, int top, int width, int height) override;
    void DestroyWindowHandle(HWND window) override;
    void SetWindowBounds(HWND window, int left, int top, int width, int height) override;
    void ShowWindowHandle(HWND window, bool visible) override;
    void InvalidateWindow(HWND window) override;
    HDC GetDC(HWND window) override;
    int ReleaseDC(HWND window, HDC dc) override;

    TTimerId CreateTimer(std::function<void()> onTimer) override;
    void SetTimer(TTimerId timer, bool enabled, uint32_t interval) override;
    void DestroyTimer(TTimerId timer) override;
    void ProcessMessages() override;
    void HandleMessage() override;

    void ShowCursor(int number, HCURSOR cursor) override;

    int MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;

    struct MessageBoxRecord {
        std::string Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        int HelpContext;
    };
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return FMessageBoxes; }
    void ClearMessageBoxes() { FMessageBoxes.clear(); }
    void ScriptMessageBoxAnswer(int modalResult) { FScriptedAnswers.push_back(modalResult); }
    // Where message box texts are echoed (the command line passes stderr); null for none.
    void SetMessageEcho(std::FILE* echo) { FMessageEcho = echo; }

private:
    std::vector<MessageBoxRecord> FMessageBoxes;
    std::vector<int> FScriptedAnswers;
    std::FILE* FMessageEcho = nullptr;
};

// The headless backend when it is the active one, else null.
THeadlessWidgetset* Headless();

} // namespace vcl
