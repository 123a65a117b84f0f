// The editor dialog's form description on its way from the text form that the build converts
// (formres) to the dialog that reads it: the input is the text; what converts becomes the
// resource the dialog is built from, and the dialog is shown on an empty list and closed.
//
// The dialog is built only from a text of the size of a form description, whose numbers are
// those of a screen (at most MaxNumber): a grid's row and column counts and a control's pixels
// reach the platform's controls and the headless backend as allocations of their size (a grid
// of 2^31 rows, a window surface of 2^31 x 2^31 pixels), which neither bounds. Larger texts and
// numbers still go through the conversion.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "fuzz/FuzzOutcome.h"
#include "platform/Packages/Modules.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/formres/FormResource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The converted form, entered as a module's resource for the input's life.
class TDialogResource {
public:
    explicit TDialogResource(const std::vector<uint8_t>& bytes)
    {
        FModule.Name = "FuzzDialog";
        FModule.Resources = { { "TANICURSORLISTEDITORDLG", bytes.data(), bytes.size() } };
        vcl::RegisterModule(&FModule);
    }
    ~TDialogResource() { vcl::UnregisterModule(&FModule); }
    TDialogResource(const TDialogResource&) = delete;
    TDialogResource& operator=(const TDialogResource&) = delete;

private:
    vcl::TModule FModule;
};

constexpr size_t MaxDialogText = 8192;
constexpr uint64_t MaxNumber = 1000;

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(uint8_t c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsNameCharacter(uint8_t c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Whether every number of the text (decimal, $hex or a #character), outside strings, binary
// data and names, is at most MaxNumber.
bool NumbersOfAScreen(const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;) {
        uint8_t c = text[i];
        if (c == '\'') {
            for (++i; i < size && text[i] != '\''; ++i) { }
            ++i;
        } else if (c == '{') {
            for (++i; i < size && text[i] != '}'; ++i) { }
            ++i;
        } else if (IsNameCharacter(c) && !IsDigit(c)) {
            while (i < size && IsNameCharacter(text[i]))
                ++i;
        } else if (IsDigit(c) || c == '$' || c == '#') {
            bool hex = c == '$';
            size_t start = i + (c == '$' || c == '#' ? 1 : 0);
            uint64_t value = 0;
            for (i = start; i < size && (hex ? IsHexDigit(text[i]) : IsDigit(text[i])); ++i) {
                uint8_t d = text[i];
                value = value * (hex ? 16 : 10) + (IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
                if (value > MaxNumber)
                    return false;
            }
            if (hex && i < size && text[i] == '.')
                return false;
            if (i == start)
                ++i;
        } else {
            ++i;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> resource;
    try {
        resource = formres::TextFormToResource(data, size);
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    // What converts is what formres writes into the build.
    (void)formres::ResourceSource(resource, "Fuzz::Form", "fuzz.dfm");
    if (size > MaxDialogText || !NumbersOfAScreen(data, size))
        return fuzz::Accepted();
    TDialogResource entered(resource);
    vcl::THeadlessWidgetset& headless = *vcl::Headless();
    headless.ClearMessageBoxes();
    try {
        ANICursorList::TANICursorList list(nullptr);
        ANICursorListDlg::TANICursorListEditorDlg dialog(nullptr);
        dialog.FCursorList = &list;
        headless.PostCall([&headless] {
            if (vcl::HWND shown = headless.ModalWindow())
                headless.SimulateCloseBox(shown);
        });
        dialog.ShowModal();
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    return fuzz::Accepted();
}
