// A program that links the dialog's unit (libANICursorListDlg.so and libANICursorList.so, as
// `anicursor edit` does) and loads the package, which holds the same units: the program starts
// with nothing registered, and its own dialog and the package's open in turn.
#include "tests/package/PackageFixture.h"
#include "tests/support/TestPlatform.h"

#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "platform/Classes/TComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The unit's libraries and the package carry the same objects, so the address sanitizer sees
// each of their globals twice, alike: it is held to reporting globals of one name that differ.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "detect_odr_violation=1";
}

namespace {

using namespace anitest;

// The caption of a dialog closed from inside its modal loop by its close box.
std::string CaptionWhileShown(const std::function<void()>& show)
{
    std::string caption;
    Headless().PostCall([&] {
        caption = Headless().Control(Headless().ModalWindow()).Text;
        Headless().SimulateCloseBox(Headless().ModalWindow());
    });
    show();
    return caption;
}

// The program's own dialog, on a list of the program's own.
std::string OwnDialogCaption()
{
    ANICursorList::TANICursorList list(nullptr);
    TRecordingDesigner designer;
    ANICursorListDlg::TANICursorListEditorDlg dialog(nullptr);
    dialog.FCursorList = &list;
    dialog.FDesigner = &designer;
    return CaptionWhileShown([&] { dialog.ShowModal(); });
}

// The package's dialog, opened by its component editor.
std::string PackageDialogCaption()
{
    std::unique_ptr<vcl::TComponent> list(vcl::FindClass("TANICursorList").Create(nullptr));
    list->SetDesigning(true);
    TRecordingDesigner designer;
    auto editor = vcl::GetComponentEditor(list.get(), &designer);
    return CaptionWhileShown([&] { editor->Edit(); });
}

TEST(LinkedDialog, TheProgramStartsWithNothingRegistered)
{
    EXPECT_EQ(vcl::GetClass("TANICursorListEditorDlg"), nullptr);
    EXPECT_EQ(vcl::GetClass("TANICursorList"), nullptr);
    EXPECT_TRUE(vcl::Modules().empty());
    EXPECT_EQ(vcl::FindResource("TANICURSORLISTEDITORDLG"), nullptr);
}

TEST(LinkedDialog, TheProgramsDialogAndThePackagesOpenInTurn)
{
    const TRegistries before = Registries();
    EXPECT_EQ(OwnDialogCaption(), "ANICursorList editor");
    EXPECT_EQ(Registries(), before);
    EXPECT_TRUE(vcl::Modules().empty());

    auto package = vcl::TPackage::Open(PellmoorLibrary);
    package->Initialize();
    EXPECT_EQ(Registries(), before) << "the package registered something before its Register";
    package->RegisterUnits();
    const TRegistries registered = Registries();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(PackageDialogCaption(), "ANICursorList editor") << "round " << round;
        EXPECT_EQ(OwnDialogCaption(), "ANICursorList editor") << "round " << round;
        EXPECT_EQ(Registries(), registered) << "round " << round;
    }
    package.reset();
    EXPECT_EQ(Registries(), before);
    EXPECT_EQ(OwnDialogCaption(), "ANICursorList editor");
    EXPECT_TRUE(vcl::Modules().empty());
}

} // namespace
