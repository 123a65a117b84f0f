// libPellmoor.so loaded as the host loads it: what it declares, what each step of its life cycle
// does, and its component editor.
#include "tests/package/PackageFixture.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"
#include "platform/Classes/TReader.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace anitest;

// Keeps the order of info.Contains and drops the flags, so a comparison with a list of names
// checks the order of the units too.
std::vector<std::string> UnitNames(const vcl::TPackageInformation& info)
{
    std::vector<std::string> names;
    for (const vcl::TPackageUnit& unit : info.Contains)
        names.push_back(unit.Name);
    return names;
}

TEST(Package, DeclaresItsIdentityRequirementAndUnits)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    const vcl::TPackageInformation& info = package->Information();
    EXPECT_EQ(package->Name(), "Pellmoor");
    // The module type is cut out with its mask and compared as a whole value; the two flags after
    // it are tested as bits.
    EXPECT_EQ(info.Flags & vcl::pfModuleTypeMask, vcl::pfPackageModule);
    EXPECT_TRUE(info.Flags & vcl::pfDesignOnly);
    EXPECT_FALSE(info.Flags & vcl::pfRunOnly);
    EXPECT_EQ(info.Requires, std::vector<std::string> { "vcl30" });
    EXPECT_EQ(UnitNames(info),
        (std::vector<std::string> { "Pellmoor", "ANICursorListDlg", "ANICursorList", "SysInit" }));
    // Index 0 is Pellmoor and index 1 is ANICursorListDlg, by the order just compared.
    EXPECT_EQ(info.Contains[0].Flags & vcl::ufMainUnit, vcl::ufMainUnit);
    EXPECT_EQ(info.Contains[1].Flags & vcl::ufImplicitUnit, vcl::ufImplicitUnit);
}

TEST(Package, DescriptionIsUtf16WithItsTerminatingZero)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    EXPECT_EQ(package->Description(), "Marrowvale's ANI components");
    const vcl::TModuleResource* resource = vcl::FindResource(package->ModuleEntry(), "DESCRIPTION");
    ASSERT_NE(resource, nullptr);
    std::string text = "Marrowvale's ANI components";
    // The 27 characters and the closing zero take two bytes each, 56 in all. This is an ASSERT
    // because the reads below rely on that size.
    ASSERT_EQ(resource->Size, (text.size() + 1) * 2);
    // The text is plain ASCII, so each character is one 16-bit unit, low byte first: character 1,
    // the 'a', lies in bytes 2 and 3.
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(vcl::ReadLE16(resource->Data + (2 * i)), static_cast<uint16_t>(text[i])) << "at " << i;
    EXPECT_EQ(vcl::ReadLE16(resource->Data + 2 * text.size()), 0);
}

TEST(Package, PaletteBitmapIs24By24In16Colours)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    const vcl::TModuleResource* bitmap = vcl::FindResource(package->ModuleEntry(), "TANICURSORLIST");
    ASSERT_NE(bitmap, nullptr);
    // The header fields are read by offset, the last one in bytes 32 to 35, so a shorter resource
    // has to stop the test here.
    ASSERT_GE(bitmap->Size, 40u);
    const uint8_t* header = bitmap->Data;
    // The resource starts at the BITMAPINFOHEADER, without a file header: its own size comes
    // first, then width at 4, height at 8, bits per pixel at 14 and colours used at 32.
    EXPECT_EQ(vcl::ReadLE32(header), 40u);
    EXPECT_EQ(vcl::ReadLES32(header + 4), 24);
    // A positive height means that the rows are stored from the bottom up, which the search for
    // the top row below depends on.
    EXPECT_EQ(vcl::ReadLES32(header + 8), 24);
    EXPECT_EQ(vcl::ReadLE16(header + 14), 4);
    EXPECT_EQ(vcl::ReadLE32(header + 32), 16u);
    // Header, 16 palette entries, 24 rows of 12 bytes.
    EXPECT_EQ(bitmap->Size, 40u + 16 * 4 + 24 * 12);
    // The standard palette: silver at 7, and the background (the top right pixel) is silver.
    const uint8_t* silver = header + 40 + 28;
    // A palette entry has four bytes (blue, green, red, reserved), so entry 7 starts 28 bytes into
    // the palette.
    EXPECT_EQ(silver[0], 0xC0);
    EXPECT_EQ(silver[1], 0xC0);
    EXPECT_EQ(silver[2], 0xC0);
    // The top row is stored last: 23 rows of 12 bytes, 276 in all, come before it, after the
    // header of 40 and the palette of 64.
    const uint8_t* topRow = header + 40 + 64 + 276;
    // Two pixels share a byte, the left one in the high half. Pixel 23 is therefore in the low
    // half of byte 11.
    EXPECT_EQ(topRow[11] & 0x0F, 7);
}

TEST(Package, CarriesItsBuildSettings)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    const vcl::TModuleResource* options = vcl::FindResource(package->ModuleEntry(), "PACKAGEOPTIONS");
    ASSERT_NE(options, nullptr);
    // The length is passed along, so the text needs no closing zero in the resource.
    std::string text(reinterpret_cast<const char*>(options->Data), options->Size);
    EXPECT_NE(text.find("Marrowvale's ANI components"), std::string::npos);
}

TEST(Package, LibraryEntryRegistersTheModuleUnderItsFileName)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    const vcl::TModule* module = vcl::FindModule(package->Module());
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->IsLibrary);
    EXPECT_TRUE(module->IsPackage);
    EXPECT_EQ(module->ResInstance, module->Instance);
    char fileName[261];
    vcl::GetModuleFileNameA(package->Module(), fileName, sizeof fileName);
    // Only the expected path is normalized, so the module's own name must already be free of "."
    // and ".." steps.
    EXPECT_EQ(std::filesystem::path(fileName), std::filesystem::path(PellmoorLibrary).lexically_normal());
}

// The table is compared first, without running anything; then the start and stop marks of the
// platform's units show the order in which it was really walked.
TEST(Package, UnitTableRunsForwardsAtInitializeAndBackwardsAtFinalize)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    const vcl::TPackageInfoTable* table = package->UnitTable();
    const std::vector<std::string>& units = vcl::PlatformUnitNames();
    // The start-up unit, the platform's units in their order, ANICursorListDlg and ANICursorList.
    ASSERT_EQ(table->UnitCount, static_cast<int>(units.size()) + 3);
    for (size_t i = 0; i < units.size(); ++i) {
        vcl::TUnitEntry platformUnit = vcl::PlatformUnit(units[i]);
        // Entry 0 is the start-up unit, so platform unit i stands at entry i + 1.
        EXPECT_EQ(table->UnitInfo[i + 1].Initialization, platformUnit.Initialization) << units[i];
        EXPECT_EQ(table->UnitInfo[i + 1].Finalization, platformUnit.Finalization) << units[i];
    }
    // With n platform units the table has n + 3 entries, and the package's own are 0, n + 1 and n
    // + 2. None of them may share its initialization with a platform unit.
    for (int own : { 0, table->UnitCount - 2, table->UnitCount - 1 })
        for (const std::string& unit : units)
            EXPECT_NE(table->UnitInfo[own].Initialization, vcl::PlatformUnit(unit).Initialization)
                << "entry " << own << " is the platform's " << unit;
    // Opening the package alone starts no unit; the counts rise only with Initialize.
    EXPECT_EQ(vcl::PlatformUnitStarts("Classes"), 0);
    package->Initialize();
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(vcl::PlatformUnitStarts(units[i]), 1) << units[i];
        if (i > 0) {
            // Each unit must have a later mark than the one before it, so a tie fails as well.
            EXPECT_GT(vcl::PlatformUnitStartedAt(units[i]), vcl::PlatformUnitStartedAt(units[i - 1]))
                << units[i] << " started before " << units[i - 1];
        }
    }
    package.reset();
    // Dropping the package finalizes it, which brings every count back to 0.
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(vcl::PlatformUnitStarts(units[i]), 0) << units[i];
        if (i > 0) {
            // Here the comparison is turned round: the unit that started later must have stopped
            // earlier.
            EXPECT_LT(vcl::PlatformUnitStoppedAt(units[i]), vcl::PlatformUnitStoppedAt(units[i - 1]))
                << units[i] << " stopped after " << units[i - 1];
        }
    }
}

// Open and Initialize are called singly here, where Load would also register the components.
TEST(Package, InitializingWithoutRegisterRegistersNothingAndTouchesNoScreenCursor)
{
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    package->Initialize();
    EXPECT_TRUE(vcl::PalettePages().empty());
    EXPECT_EQ(vcl::GetClass("TANICursorList"), nullptr);
    EXPECT_EQ(vcl::GetClass("TANICursorListEditorDlg"), nullptr);
    // Only the library entry's module is entered.
    EXPECT_EQ(vcl::Modules(), std::vector<const vcl::TModule*> { &package->ModuleEntry() });
    EXPECT_TRUE(vcl::Headless()->ShownCursors().empty());
    EXPECT_TRUE(vcl::Screen()->CursorNumbers().empty());
}

TEST(Package, RegisterPutsTheListOnWin32WithItsEditor)
{
    auto package = vcl::TPackage::Load(PellmoorLibrary);
    EXPECT_EQ(package->RegisteredUnits(), std::vector<std::string> { "ANICursorList" });
    std::vector<vcl::TPalettePage> pages = vcl::PalettePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Name, "Win32");
    ASSERT_EQ(pages[0].Components.size(), 1u);
    EXPECT_EQ(pages[0].Components[0].Class->ClassName(), "TANICursorList");
    EXPECT_EQ(pages[0].Components[0].Module, package->Module());
    // The class registry the host reads forms with is the one the package registered in.
    const vcl::TClassInfo* listClass = vcl::GetClass("TANICursorList");
    // The pointers are compared, not the names: a second class description of the same name would
    // fail.
    ASSERT_EQ(listClass, pages[0].Components[0].Class);
    const vcl::TComponentEditorClass* editorClass = vcl::FindComponentEditorClass(*listClass);
    ASSERT_NE(editorClass, nullptr);
    EXPECT_EQ(editorClass->ClassName(), "TANICursorListEditor");
    EXPECT_TRUE(vcl::Headless()->ShownCursors().empty());
}

TEST(Package, EditorOffersOneVerbForEveryIndex)
{
    auto package = vcl::TPackage::Load(PellmoorLibrary);
    // The list has no owner, so the unique_ptr alone frees it.
    std::unique_ptr<vcl::TComponent> list(vcl::FindClass("TANICursorList").Create(nullptr));
    list->SetDesigning(true);
    TRecordingDesigner designer;
    auto editor = vcl::GetComponentEditor(list.get(), &designer);
    EXPECT_EQ(editor->ClassName(), "TANICursorListEditor");
    EXPECT_EQ(editor->Component(), list.get());
    EXPECT_EQ(editor->Designer(), &designer);
    EXPECT_EQ(editor->GetVerbCount(), 1);
    // The editor counts one verb, yet 5, -1 and 1 get the same caption as 0: the index is not
    // checked against the count.
    for (int index : { 0, 5, -1, 1 })
        EXPECT_EQ(editor->GetVerb(index), "Cursorlist editor...") << index;
    // The editor refers to the list and so goes first; both go before the package, whose library
    // holds their code.
    editor.reset();
    list.reset();
}

TEST(Package, AFormReadThroughThePackageRegistersItsCursorsWithTheHostsScreen)
{
    ScopedTempDir dir;
    std::string form = (dir / "form.dfm").string();
    std::string pack = std::string(ANICURSOR_PROGRAM) + " form pack " + form + " " + SampleDir
        + "/hourglass.ani " + SampleDir + "/spinner.ani";
    // The form file is written by a separate program, so a failed run ends the test before
    // anything is loaded.
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
    auto package = vcl::TPackage::Load(PellmoorLibrary);
    // The reader finds classes by name. The list's class comes with the package, but the form's
    // has to be registered by the host.
    vcl::RegisterClass(vcl::TForm1Class());
    {
        // Read as a finished program reads it: the list's Loaded, in the package, registers the
        // cursors with the one screen that the host sees too.
        vcl::TFileStream file(form, vcl::fmOpenRead);
        vcl::TReader reader(&file);
        // The root is freed at the end of this block, while its classes are still registered and
        // the library is still loaded.
        std::unique_ptr<vcl::TComponent> root(reader.ReadRootComponent());
        EXPECT_EQ(vcl::Screen()->CursorNumbers(), (std::vector<int> { 1, 2 }));
    }
    vcl::UnRegisterClass(vcl::TForm1Class());
}

TEST(Package, UnloadingLeavesNoRegistrationBehind)
{
    // The handle outlives the package object, so the module can still be asked for after
    // unloading.
    vcl::HMODULE module = nullptr;
    {
        auto package = vcl::TPackage::Load(PellmoorLibrary);
        module = package->Module();
        // Shows that there was a registration to remove; without it the checks below could pass
        // for nothing.
        ASSERT_FALSE(vcl::PalettePages().empty());
    }
    EXPECT_TRUE(vcl::PalettePages().empty());
    EXPECT_EQ(vcl::GetClass("TANICursorList"), nullptr);
    EXPECT_EQ(vcl::FindModule(module), nullptr);
    EXPECT_TRUE(vcl::LoadedPackages().empty());
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is still in the process, so
    // null means that it has gone.
    EXPECT_EQ(dlopen(PellmoorLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed loaded";
}

} // namespace
