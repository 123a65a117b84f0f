#pragma once

#include "platform/Classes/Events.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TFont.h"

#include <memory>

namespace vcl {

class TClassInfo;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
using enum TFormBorderStyle;
using enum TBorderIcon;
using enum TPosition;

// A form: a top-level window, the root of the form stream that holds it and everything it
// owns (its children in a stream are the components it owns). A new form is hidden.
//
// A form class with a form description calls InitInheritedComponent at the end of its
// constructor: the form then reads the resource named after its class in capitals
// ("TANICURSORLISTEDITORDLG"), which makes the controls it owns, assigns them to the form's
// published fields of their names, sets their properties and binds their events to the form's
// published methods by name; then OnCreate runs. A description naming an unknown class,
// property or method fails with an error naming it.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;
    std::string ClassName() const override { return "TCustomForm"; }

    // Passes back the controls on the form that it owns, then the components it owns that have
    // no parent (controls are written under their parent).
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;

    // A top-level window's size is its client area's.
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }
    // The user resized the form's window: the form takes its size where the window stands,
    // without moving the window, and paints all of it.
    void TakeWindowSize(int width, int height);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    TFont* Font() { return FFont.get(); }
    const TFont& DrawingFont() const override { return *FFont; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }
    // The control that has the focus when the form is shown.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* value) { FActiveControl = value; }
    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(const TNotifyEvent& handler) { FOnCreate = handler; }
    const TNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(const TNotifyEvent& handler) { FOnShow = handler; }

    // Shows the form, then handles messages until ModalResult is set (a button with a modal
    // result was pressed, or the close box, which gives mrCancel); hides it and returns the
    // result. Other windows take no input meanwhile.
    int ShowModal();
    void Show();
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    bool Modal() const { return FModal; }

    void WindowClosed() override;

protected:
    void InitInheritedComponent();
    std::optional<TControlKind> ControlKind() const override { return ckForm; }
    void InitializeHandle() override;

private:
    void PlaceOnScreen();
    void ShowWindow();
    // Hides the form that a modal loop showed, and gives the other windows their input back.
    void EndModal();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons { biSystemMenu, biMinimize, biMaximize };
    TPosition FPosition = poDesigned;
    std::unique_ptr<TFont> FFont;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    TWinControl* FActiveControl = nullptr;
    TNotifyEvent FOnCreate;
    TNotifyEvent FOnShow;
    int FModalResult = mrNone;
    bool FModal = false;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    std::string ClassName() const override { return "TForm"; }
};

// The class of the forms a designer makes (Form1: TForm1). It publishes no methods of its own,
// so that an event read in design mode keeps the name of the method it is bound to.
class TForm1 : public TForm {
public:
    using TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }
};

// The class reference of TForm, as the class registry holds it.
const TClassInfo& TFormClass();
// The class reference of TForm1. Programs that read designed forms register it; it is not
// registered when the library is loaded, so that a program may have a TForm1 of its own.
const TClassInfo& TForm1Class();

} // namespace vcl
