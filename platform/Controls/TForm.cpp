#include "platform/Controls/TForm.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TReader.h"
#include "platform/Controls/TApplication.h"
#include "platform/Packages/Modules.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner)
    , FFont(std::make_unique<TFont>())
{
    // ShowModal refuses a visible form, so a form that started out visible could not be run
    // modally.
    FVisible = false;
}

TCustomForm::~TCustomForm() = default;

namespace {

// The resources that forms of this thread are being read from, outermost first: a resource that
// holds a form whose resource is already being read (its own class, or one whose resource holds
// this one) would be read again inside itself without end.
class TResourcesBeingRead {
public:
    explicit TResourcesBeingRead(const std::string& name)
    {
        std::vector<std::string>& names = Names();
        if (std::find(names.begin(), names.end(), name) != names.end())
            throw EReadError(Format("Resource %s holds a form that is built from resource %s again",
                names.back().c_str(), name.c_str()));
        names.push_back(name);
    }
    ~TResourcesBeingRead() { Names().pop_back(); }
    TResourcesBeingRead(const TResourcesBeingRead&) = delete;
    TResourcesBeingRead& operator=(const TResourcesBeingRead&) = delete;

private:
    static std::vector<std::string>& Names()
    {
        thread_local std::vector<std::string> names;
        return names;
    }
};

} // namespace

void TCustomForm::InitInheritedComponent()
{
    std::string resourceName = UpperCase(ClassName());
    const TModuleResource* resource = FindResource(resourceName);
    if (resource == nullptr)
        throw EResNotFound(Format("Resource %s not found", resourceName.c_str()));
    TResourcesBeingRead reading(resourceName);
    TResourceStream stream(resourceName);
    TReader reader(&stream);
    reader.ReadRootComponent(this);
    FOnCreate(this);
}

void TCustomForm::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    TWinControl::GetChildren(proc, root);
    for (int i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            proc(Components(i));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    // Without a handle the value is just stored, and InitializeHandle picks it up later. With one,
    // the whole frame is sent again, since it depends on style and icons together.
    FBorderStyle = value;
    if (HandleAllocated())
        InitializeHandle();
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    if (HandleAllocated())
        InitializeHandle();
}

void TCustomForm::InitializeHandle()
{
    TWinControl::InitializeHandle();
    TWindowFrame frame;
    frame.Dialog = FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow;
    frame.SystemMenu = FBorderIcons.Contains(biSystemMenu);
    // A dialog frame has neither minimise nor maximise box, whatever the icons say.
    frame.Minimize = FBorderIcons.Contains(biMinimize) && FBorderStyle != bsDialog;
    // With the default icons, bsSingle gives a dialog frame that keeps both boxes, while bsDialog
    // clears both.
    frame.Maximize = FBorderIcons.Contains(biMaximize) && FBorderStyle != bsDialog;
    frame.Help = FBorderIcons.Contains(biHelp);
    Widgetset().SetWindowFrame(Handle(), frame);
}

void TCustomForm::PlaceOnScreen()
{
    if (FPosition != poScreenCenter)
        return;
    int screenWidth = 0, screenHeight = 0;
    Widgetset().ScreenSize(screenWidth, screenHeight);
    // In 64 bits: a form's size from a form stream may be anything an integer holds.
    auto centred = [](int screen, int size) { return static_cast<int>((int64_t { screen } - size) / 2); };
    SetBounds(centred(screenWidth, Width()), centred(screenHeight, Height()), Width(), Height());
}

void TCustomForm::ShowWindow()
{
    HandleNeeded();
    PlaceOnScreen();
    // OnShow runs while a hidden form is still hidden and before FActiveControl is read, so a
    // handler can still change the contents and choose the control that gets the focus.
    FOnShow(this);
    SetVisible(true);
    if (FActiveControl != nullptr && FActiveControl->Visible() && FActiveControl->Enabled())
        FActiveControl->SetFocus();
}

void TCustomForm::Show()
{
    ShowWindow();
}

int TCustomForm::ShowModal()
{
    if (Visible() || FModal)
        throw EInvalidOperation("Cannot make a visible window modal");
    FModalResult = mrNone;
    HandleNeeded();
    TWidgetset& widgetset = Widgetset();
    widgetset.SetWindowModal(Handle(), true);
    FModal = true;
    try {
        ShowWindow();
        while (FModalResult == mrNone)
            Application()->HandleMessage();
    } catch (...) {
        FModal = false;
        if (HandleAllocated())
            EndModal();
        throw;
    }
    FModal = false;
    EndModal();
    return FModalResult;
}

void TCustomForm::EndModal()
{
    // Hidden first: a window system takes a window's modality as it is shown and hidden, and a
    // modal window hidden after it stopped being modal would go on holding the other windows'
    // input.
    SetVisible(false);
    Widgetset().SetWindowModal(Handle(), false);
}

void TCustomForm::TakeWindowSize(int width, int height)
{
    FWidth = width;
    FHeight = height;
    Invalidate();
}

void TCustomForm::WindowClosed()
{
    if (FModal) {
        // The loop in ShowModal sees the result and does the hiding itself.
        FModalResult = mrCancel;
        return;
    }
    SetVisible(false);
}

const TClassInfo& TFormClass()
{
    static const TClassInfo info(
        "TForm", &TWinControlClass(), [](TComponent* owner) { return new TForm(owner); },
        [](TClassInfo& c) {
            c.Reference<TCustomForm, TWinControl>(
                "ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
            c.Set<TCustomForm, TBorderIcon>("BorderIcons",
                { "biSystemMenu", "biMinimize", "biMaximize", "biHelp" }, &TCustomForm::BorderIcons,
                &TCustomForm::SetBorderIcons, TBorderIcons { biSystemMenu, biMinimize, biMaximize });
            c.Enumeration<TCustomForm>("BorderStyle",
                { "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin" },
                &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, static_cast<int64_t>(bsSizeable));
            c.String<TControl>("Caption", &TControl::Caption, &TControl::SetCaption);
            c.Integer<TCustomForm>(
                 "ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight, 0)
                .StoredWhen([](TObject*) { return false; });
            c.Integer<TCustomForm>("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth, 0)
                .StoredWhen([](TObject*) { return false; });
            c.Object<TCustomForm>("Font", [](TCustomForm* form) -> TPersistent* { return form->Font(); });
            c.Enumeration<TCustomForm>("Position",
                { "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter" },
                &TCustomForm::Position, &TCustomForm::SetPosition, static_cast<int64_t>(poDesigned));
            c.Event<TCustomForm>("OnCreate", &TCustomForm::OnCreate, &TCustomForm::SetOnCreate);
            c.Event<TCustomForm>("OnShow", &TCustomForm::OnShow, &TCustomForm::SetOnShow);
            // The last argument repeats the field's initial value in the header, here 96 and below
            // 13. Change both together.
            c.Integer<TCustomForm>(
                "PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch, 96);
            c.Integer<TCustomForm>("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight, 13);
        });
    return info;
}

const TClassInfo& TForm1Class()
{
    static const TClassInfo info(
        "TForm1", &TFormClass(), [](TComponent* owner) { return new TForm1(owner); });
    return info;
}

static const TClassRegistrar Registrar(TFormClass);

} // namespace vcl
