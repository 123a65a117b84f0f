/*
 * Runs a modal editor that changes a borrowed cursor list in place. Construction reads the form
 * description while a scope object keeps the dialog's class, and if needed its resource module,
 * registered; the reader binds controls and handlers by the names given in the class info. The
 * caller then sets the list and designer before showing the form, since the show handler already
 * reads the list. The grid stores no cell text: its draw handler fetches what it paints from the
 * list by row number, so row and cursor index are the same. The editing handlers change the list
 * first, then bring grid and buttons into line, and tell the designer last.
 */
#include "ANICursorListDlg/ANICursorListDlg.h"

#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlgResource.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TUpdateBracket.h"
#include "platform/Packages/Modules.h"
#include "platform/Windows/Windows.h"

#include <memory>
#include <utility>

namespace ANICursorListDlg {

using ANICursorList::TANICursorList;

namespace {

constexpr const char* FormResourceName = "TANICURSORLISTEDITORDLG";

// This unit's module: the dialog's form description as the unit compiles it in, for a program
// that links the unit without the package. In the package, the package's module (or the
// resource library that translates it) carries the form, and this one is never entered.
vcl::TModule& UnitModule()
{
    // Being static, the module keeps one address, so the scope below registers and unregisters the
    // same object.
    static vcl::TModule module { "ANICursorListDlg",
        { { FormResourceName, ANICursorListEditorDlgForm, ANICursorListEditorDlgFormSize } } };
    return module;
}

// Loading the unit registers nothing, so that the unit's own library and the package, which
// both hold it, load into one process, and a package changes nothing until its Register. The
// dialog's class, which the reader binds the form's fields and handlers through, and, where no
// registered module carries the form, this unit's module, are entered only while a dialog reads
// its form description. Another class of the dialog's name raises EFilerError.
class TFormReadingScope {
public:
    TFormReadingScope()
    {
        const vcl::TClassInfo& dialogClass = TANICursorListEditorDlgClass();
        // Compared by address: if this very class is already registered, FClass stays null and the
        // destructor leaves that registration alone.
        if (vcl::GetClass(dialogClass.ClassName()) != &dialogClass) {
            vcl::RegisterClass(dialogClass);
            FClass = &dialogClass;
        }
        if (vcl::FindResource(FormResourceName) == nullptr) {
            vcl::RegisterModule(&UnitModule());
            FModule = &UnitModule();
        }
    }
    ~TFormReadingScope()
    {
        // Undone in reverse order of entry, and only for what this scope itself entered.
        if (FModule != nullptr)
            vcl::UnregisterModule(FModule);
        if (FClass != nullptr)
            vcl::UnRegisterClass(*FClass);
    }
    // A copy would unregister the same class and module a second time.
    TFormReadingScope(const TFormReadingScope&) = delete;
    TFormReadingScope& operator=(const TFormReadingScope&) = delete;

private:
    const vcl::TClassInfo* FClass = nullptr;
    const vcl::TModule* FModule = nullptr;
};

} // namespace

TANICursorListEditorDlg::TANICursorListEditorDlg(vcl::TComponent* owner)
    : vcl::TForm(owner)
{
    // Must be alive before the form is read on the next line; it is also unwound when that reading
    // throws.
    TFormReadingScope reading;
    InitInheritedComponent();
}

TANICursorListEditorDlg::~TANICursorListEditorDlg() = default;

void TANICursorListEditorDlg::Loaded()
{
    vcl::TForm::Loaded();
    // These are the controls the handlers use through their pointers. ButtonAdd, ButtonClose and
    // the labels are not used that way here, so a form without them passes this check.
    const std::pair<const char*, const vcl::TComponent*> controls[]
        = { { "StringGrid", StringGrid }, { "ButtonDelete", ButtonDelete }, { "OpenDialog", OpenDialog },
              { "SpeedButtonUp", SpeedButtonUp }, { "SpeedButtonDown", SpeedButtonDown } };
    for (const auto& [name, control] : controls)
        if (control == nullptr)
            throw vcl::EReadError(
                vcl::Format("The form description of %s lacks %s", ClassName().c_str(), name));
}

TANICursorList& TANICursorListEditorDlg::CursorList() const
{
    // The cast gives null for a null pointer too, so a list that was never set raises the same
    // EInvalidCast as a component of another class.
    auto* list = dynamic_cast<TANICursorList*>(FCursorList);
    if (list == nullptr)
        throw vcl::EInvalidCast(vcl::SInvalidCast);
    return *list;
}

void TANICursorListEditorDlg::Modified()
{
    if (FDesigner != nullptr)
        FDesigner->Modified();
}

void TANICursorListEditorDlg::EnableMoveButtons()
{
    int count = CursorList().GetCount();
    // With 3 cursors, row 2 turns Down off (2 < 2 fails) and row 0 turns Up off. The move handlers
    // rely on this and do no range check of their own.
    SpeedButtonDown->SetEnabled(StringGrid->Row() < count - 1);
    SpeedButtonUp->SetEnabled(StringGrid->Row() > 0);
}

void TANICursorListEditorDlg::EnableButtons()
{
    ButtonDelete->SetEnabled(CursorList().GetCount() > 0);
    EnableMoveButtons();
}

void TANICursorListEditorDlg::FormCreate(vcl::TObject*)
{
    StringGrid->SetColWidths(0, 24);
    StringGrid->SetColWidths(1, 32);
    // Title and author share what is left in equal parts: a grid 400 wide gives (400 - 24 - 32 -
    // 24) / 2 = 160 for each.
    int w = (StringGrid->Width() - StringGrid->ColWidths(0) - StringGrid->ColWidths(1) - 24) / 2;
    StringGrid->SetColWidths(2, w);
    StringGrid->SetColWidths(3, StringGrid->ColWidths(2));
}

void TANICursorListEditorDlg::FormShow(vcl::TObject*)
{
    // The row count is set before the row, so that the selection is made in a grid already sized
    // to the list.
    StringGrid->SetRowCount(CursorList().GetCount());
    StringGrid->SetRow(0);
    EnableButtons();
}

void TANICursorListEditorDlg::StringGridDrawCell(
    vcl::TObject*, int col, int row, vcl::TRect rect, vcl::TGridDrawState)
{
    TANICursorList& list = CursorList();
    // A grid row with no cursor behind it stays blank; the calls below would otherwise index past
    // the list's end.
    if (row >= list.GetCount())
        return;
    vcl::TCanvas* canvas = StringGrid->Canvas();
    switch (col) {
    case 0:
        canvas->TextOut(rect.Left, rect.Top, vcl::IntToStr(row));
        break;
    case 1: {
        auto brush = std::make_unique<vcl::TBrush>();
        brush->SetColor(vcl::RGB(255, 255, 255));
        // The row height serves as both width and height, so the cursor's first step is drawn
        // square.
        int h = StringGrid->RowHeights(row);
        list.DrawIcon(row, 0, canvas, rect.Left, rect.Top, h, h, brush.get());
        break;
    }
    case 2: {
        std::string title = list.GetTitle(row);
        vcl::DrawTextA(
            canvas->Handle(), title.c_str(), static_cast<int>(title.size()), &rect, vcl::DT_WORDBREAK);
        break;
    }
    case 3: {
        std::string author = list.GetAuthor(row);
        vcl::DrawTextA(
            canvas->Handle(), author.c_str(), static_cast<int>(author.size()), &rect, vcl::DT_WORDBREAK);
        break;
    }
    default:
        break;
    }
}

void TANICursorListEditorDlg::StringGridClick(vcl::TObject*)
{
    EnableMoveButtons();
}

void TANICursorListEditorDlg::ButtonAddClick(vcl::TObject*)
{
    // Cleared so that a name from an earlier use is not offered again.
    OpenDialog->SetFileName("");
    if (!OpenDialog->Execute())
        return;
    TANICursorList& list = CursorList();
    int last = 0;
    {
        // The inner braces end the bracket before the grid is brought up to date.
        vcl::TUpdateBracket bracket(list);
        for (const std::string& file : OpenDialog->Files())
            last = list.Add(file);
    }
    int count = list.GetCount();
    StringGrid->SetRowCount(count);
    // Keeps the selection on an existing row: with 4 cursors, a last of 4 becomes 3; with none it
    // becomes -1, which the SetRow call turns into 0.
    if (last >= count)
        last = count - 1;
    StringGrid->SetRow(last < 0 ? 0 : last);
    StringGrid->Refresh();
    EnableButtons();
    Modified();
}

void TANICursorListEditorDlg::ButtonDeleteClick(vcl::TObject*)
{
    TANICursorList& list = CursorList();
    list.Delete(StringGrid->Row());
    StringGrid->SetRowCount(list.GetCount());
    StringGrid->Refresh();
    // The count has changed, so Delete is reconsidered as well: removing the last remaining cursor
    // disables it.
    EnableButtons();
    Modified();
}

void TANICursorListEditorDlg::SpeedButtonUpClick(vcl::TObject*)
{
    // Read once, before the selection moves. For row 2 the cursor goes to index 1 and the
    // selection follows it, so repeated clicks carry the same cursor upwards.
    int r = StringGrid->Row();
    CursorList().Move(r, r - 1);
    StringGrid->SetRow(r - 1);
    StringGrid->Refresh();
    EnableMoveButtons();
    Modified();
}

void TANICursorListEditorDlg::SpeedButtonDownClick(vcl::TObject*)
{
    int r = StringGrid->Row();
    // Needs a row below r, which the enabled state of the button ensures. The count stays the
    // same, so Delete needs no update.
    CursorList().Move(r, r + 1);
    StringGrid->SetRow(r + 1);
    StringGrid->Refresh();
    EnableMoveButtons();
    Modified();
}

const vcl::TClassInfo& TANICursorListEditorDlgClass()
{
    using T = TANICursorListEditorDlg;
    // Built on the first call and shared afterwards; the reading scope depends on this single
    // address to recognise the class.
    static const vcl::TClassInfo info(
        "TANICursorListEditorDlg", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new T(owner); },
        [](vcl::TClassInfo& c) {
            // The strings are the names by which the form description refers to these members, so
            // renaming one here requires the same change there.
            c.Field("StringGrid", &T::StringGrid)
                .Field("ButtonAdd", &T::ButtonAdd)
                .Field("ButtonDelete", &T::ButtonDelete)
                .Field("ButtonClose", &T::ButtonClose)
                .Field("OpenDialog", &T::OpenDialog)
                .Field("Label1", &T::Label1)
                .Field("Label2", &T::Label2)
                .Field("Label3", &T::Label3)
                .Field("Label4", &T::Label4)
                .Field("SpeedButtonUp", &T::SpeedButtonUp)
                .Field("SpeedButtonDown", &T::SpeedButtonDown);
            c.Method("FormCreate", &T::FormCreate)
                .Method("FormShow", &T::FormShow)
                .Method("StringGridDrawCell", &T::StringGridDrawCell)
                .Method("StringGridClick", &T::StringGridClick)
                .Method("ButtonAddClick", &T::ButtonAddClick)
                .Method("ButtonDeleteClick", &T::ButtonDeleteClick)
                .Method("SpeedButtonUpClick", &T::SpeedButtonUpClick)
                .Method("SpeedButtonDownClick", &T::SpeedButtonDownClick);
        });
    return info;
}

} // namespace ANICursorListDlg
