#pragma once

// The unit ANICursorListDlg: the editor dialog in which a designer edits the cursors of one
// TANICursorList. Its layout comes from its form description, the module's resource
// "TANICURSORLISTEDITORDLG".
#include "platform/Controls/Buttons.h"
#include "platform/Controls/Dialogs.h"
#include "platform/Controls/Grids.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Controls/TForm.h"
#include "platform/DesignIntf/DesignIntf.h"

namespace ANICursorList {
class TANICursorList;
}

namespace ANICursorListDlg {

// Every action applies to the edited list at once and tells the designer; there is no undo
// and closing the dialog in any way keeps every change. Constructed with no owner, it reads
// its form description (making the controls below) and then runs FormCreate. The caller sets
// FCursorList and FDesigner, shows it with ShowModal and frees it.
class TANICursorListEditorDlg : public vcl::TForm {
public:
    explicit TANICursorListEditorDlg(vcl::TComponent* owner);
    ~TANICursorListEditorDlg() override;
    std::string ClassName() const override { return "TANICursorListEditorDlg"; }

    // The controls, made and owned by the form.
    vcl::TStringGrid* StringGrid = nullptr;
    vcl::TButton* ButtonAdd = nullptr;
    vcl::TButton* ButtonDelete = nullptr;
    vcl::TButton* ButtonClose = nullptr;
    vcl::TOpenDialog* OpenDialog = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TSpeedButton* SpeedButtonUp = nullptr;
    vcl::TSpeedButton* SpeedButtonDown = nullptr;
    // The edited list (a TANICursorList, checked at every use) and its form's designer;
    // both borrowed.
    vcl::TComponent* FCursorList = nullptr;
    vcl::TFormDesigner* FDesigner = nullptr;

    // The handlers that the form description binds.
    void FormCreate(vcl::TObject* sender);
    void FormShow(vcl::TObject* sender);
    void StringGridDrawCell(
        vcl::TObject* sender, int col, int row, vcl::TRect rect, vcl::TGridDrawState state);
    void StringGridClick(vcl::TObject* sender);
    void ButtonAddClick(vcl::TObject* sender);
    void ButtonDeleteClick(vcl::TObject* sender);
    void SpeedButtonUpClick(vcl::TObject* sender);
    void SpeedButtonDownClick(vcl::TObject* sender);

protected:
    // The handlers reach the controls without asking: a form description that lacks one of them
    // is refused (EReadError naming it) when it has been read, before any handler runs.
    void Loaded() override;

private:
    // FCursorList as the list; raises EInvalidCast when it is not one.
    ANICursorList::TANICursorList& CursorList() const;
    void EnableButtons();
    void EnableMoveButtons();
    void Modified();
};

// The class reference of the dialog, with its published fields and methods.
const vcl::TClassInfo& TANICursorListEditorDlgClass();

} // namespace ANICursorListDlg
