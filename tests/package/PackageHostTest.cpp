// The loader's refusals, a resource library that replaces the package's resources, and many
// load-register-edit-unload cycles.
#include "tests/package/PackageFixture.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestPlatform.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace anitest;

// Gives the message of the refusal, or "loaded". The package that Load returns is not kept, so a
// successful load is undone again before this returns. An exception of another type passes through
// to the test.
std::string LoadError(const std::string& fileName)
{
    try {
        vcl::TPackage::Load(fileName);
    } catch (const vcl::EPackageError& e) {
        return e.Message();
    }
    return "loaded";
}

// Reason is the text expected straight after FileName in the message; Case only labels a failed
// check.
struct TRefusal {
    const char* Case;
    std::string FileName;
    std::string Reason;
};

TEST(PackageHost, RefusesWhatIsNotAWholePackageNamingWhy)
{
    ScopedTempDir dir;
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // loader reads it.
    std::ofstream(dir / "text.so") << "not a library";
    const TRefusal cases[] = {
        { "missing file", (dir / "absent.so").string(), ": file not found" },
        { "not a library", (dir / "text.so").string(), ": cannot be loaded: " },
        { "no module", FixtureDir + "/libFixtureNoModule.so",
            ": not a package: its library entry registered no module" },
        { "plain library", FixtureDir + "/libFixtureNotPackageModule.so",
            ": not a package: its information does not mark a package module" },
        { "missing entry", FixtureDir + "/libFixtureNoFinalize.so", ": missing entry Finalize" },
    };
    for (const TRefusal& refusal : cases) {
        std::string error = LoadError(refusal.FileName);
        // rfind from position 0 can match only at the start, so this is a prefix test: whatever
        // follows Reason, such as the system loader's own words, is left open.
        EXPECT_EQ(error.rfind(refusal.FileName + refusal.Reason, 0), 0u) << refusal.Case << ": " << error;
        EXPECT_TRUE(vcl::LoadedPackages().empty()) << refusal.Case;
        EXPECT_TRUE(vcl::Modules().empty()) << refusal.Case;
        // RTLD_NOLOAD loads nothing and gives a handle only for a library already in the process,
        // so null shows that the refused file did not stay mapped.
        EXPECT_EQ(dlopen(refusal.FileName.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << refusal.Case;
    }
}

// The first size bytes of a file, written beside it as a copy cut short.
std::string CutCopy(const std::string& from, const std::filesystem::path& to, size_t size)
{
    // A size beyond the file's end is cut to the bytes there are, so the write never reads past
    // the vector.
    std::vector<uint8_t> bytes = ReadFileBytes(from);
    std::ofstream(to, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(std::min(size, bytes.size())));
    return to.string();
}

// A package cut short would be mapped by the system's loader past the file's end, which kills
// the process (SIGBUS): it is refused before, naming the file and what lies past its end.
TEST(PackageHost, RefusesAPackageCutShortBeforeTheSystemMapsIt)
{
    ScopedTempDir dir;
    const size_t size = std::filesystem::file_size(PellmoorLibrary);
    // Each size ends in a later part of the file: 40 is short of the 64-byte ELF header; 100 is
    // past it but 36 bytes into the first 56-byte program header; size - 1 takes only the last
    // byte, which belongs to the section headers.
    const struct {
        const char* Case;
        size_t Size;
        std::string Reason;
    } cuts[] = {
        { "inside the ELF header", 40, "the file ends inside its ELF header (40 of 64 bytes)" },
        { "inside the program headers", 100, "its program headers (bytes 64 to " },
        { "inside the segments", 65536, "its segment " },
        { "a byte short", size - 1, "its section headers (bytes " },
    };
    for (const auto& cut : cuts) {
        // Every round writes over the same path, which needs the round before to have left nothing
        // mapped from it; the dlopen check below holds that.
        std::string file = CutCopy(PellmoorLibrary, dir / "libPellmoor.so", cut.Size);
        std::string error = LoadError(file);
        EXPECT_EQ(error.rfind(file + ": cannot be loaded: " + cut.Reason, 0), 0u)
            << cut.Case << ": " << error;
        EXPECT_TRUE(vcl::LoadedPackages().empty()) << cut.Case;
        EXPECT_TRUE(vcl::Modules().empty()) << cut.Case;
        EXPECT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << cut.Case;
    }
    // The whole copy loads.
    std::string whole = CutCopy(PellmoorLibrary, dir / "libPellmoor.so", size);
    // Same path and same way of copying as the refused files, so the length alone made the
    // difference.
    EXPECT_EQ(LoadError(whole), "loaded");
}

TEST(PackageHost, RefusesToLoadAPackageTwice)
{
    auto package = vcl::TPackage::Load(PellmoorLibrary);
    // The first package has to stay alive in its variable here: LoadError would otherwise get
    // "loaded".
    EXPECT_EQ(LoadError(PellmoorLibrary), PellmoorLibrary + ": package Pellmoor is loaded already");
    EXPECT_EQ(vcl::LoadedPackages().size(), 1u);
    // The refused second load neither added a palette page nor took away the first package's.
    EXPECT_EQ(vcl::PalettePages().size(), 1u);
}

TEST(PackageHost, RegisterProcedureIsFoundByItsQualifiedName)
{
    // The name in the Itanium C++ ABI's encoding: each part after its length, 13 for ANICursorList
    // and 8 for Register, then E to close the qualified name and v for no parameters.
    EXPECT_EQ(vcl::RegisterProcName("ANICursorList"), "_ZN13ANICursorList8RegisterEv");
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    // The three entries are looked up both under their plain names and as functions of the
    // namespace Pellmoor. They are only found, not called, so Open is enough.
    for (const char* name : { "Initialize", "Finalize", "GetPackageInfoTable", "_ZN8Pellmoor10InitializeEv",
             "_ZN8Pellmoor8FinalizeEv", "_ZN8Pellmoor19GetPackageInfoTableEv",
             "_ZN13ANICursorList8RegisterEv" })
        EXPECT_NE(vcl::GetProcAddress(package->Module(), name), nullptr) << name;
}

// The package copied into a folder with a resource library for the language "de" beside it.
class SatelliteTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(PellmoorLibrary, FDir / "libPellmoor.so");
        // The resource library goes by the package's whole file name with the language appended,
        // in the same folder.
        std::filesystem::copy_file(PellmoorSatellite, FDir / "libPellmoor.so.de");
    }
    std::string Package() const { return (FDir / "libPellmoor.so").string(); }
    std::string Satellite() const { return (FDir / "libPellmoor.so.de").string(); }
    ScopedTempDir FDir;
};

TEST_F(SatelliteTest, ResourceLibraryOfTheLocaleTakesOver)
{
    // Holds a copy of the bytes, since the resource's data may not be used once the block's end
    // has unloaded the package.
    std::vector<uint8_t> ownBitmap;
    {
        auto own = vcl::TPackage::Open(PellmoorLibrary);
        const vcl::TModuleResource* bitmap = vcl::FindResource(own->ModuleEntry(), "TANICURSORLIST");
        ownBitmap.assign(bitmap->Data, bitmap->Data + bitmap->Size);
    }
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    // LC_ALL and LC_MESSAGES outrank LANG, and an empty value counts as not set, so LANG decides
    // whatever the caller's environment holds. The package is declared after these three and is
    // therefore gone before they restore the old values.
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "");
    auto package = vcl::TPackage::Load(Package());
    const vcl::TModule& module = package->ModuleEntry();
    EXPECT_NE(module.ResInstance, module.Instance);
    EXPECT_EQ(package->Description(), "Marrowvales ANI-Komponenten");
    const vcl::TModuleResource* bitmap = vcl::FindResource(module, "TANICURSORLIST");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Size, ownBitmap.size());
    // Equal size but different bytes: the bitmap found is the resource library's and not the
    // package's own.
    EXPECT_NE(std::vector<uint8_t>(bitmap->Data, bitmap->Data + bitmap->Size), ownBitmap);
    EXPECT_EQ(vcl::FindResource("TANICURSORLIST"), bitmap);
    // The editor dialog's form comes from the resource library too.
    {
        // The list's class lives in the package, so the block frees the list before the package is
        // reset below.
        std::unique_ptr<vcl::TComponent> list(vcl::FindClass("TANICursorList").Create(nullptr));
        list->SetDesigning(true);
        TRecordingDesigner designer;
        std::string caption;
        // Posted before Edit because Edit returns only when the dialog closes: the call runs
        // inside the modal loop, reads the caption and then ends the loop.
        anitest::Headless().PostCall([&] {
            caption = anitest::Headless().Control(anitest::Headless().ModalWindow()).Text;
            anitest::Headless().SimulateCloseBox(anitest::Headless().ModalWindow());
        });
        vcl::GetComponentEditor(list.get(), &designer)->Edit();
        EXPECT_EQ(caption, "ANICursorList-Editor");
    }
    // What the resource library lacks still comes from the package.
    EXPECT_NE(vcl::FindResource(module, "PACKAGEOPTIONS"), nullptr);
    package.reset();
    EXPECT_EQ(dlopen(Satellite().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the resource library stayed";
}

TEST_F(SatelliteTest, WithoutAResourceLibraryOfTheLocaleThePackagesOwnServe)
{
    // Only a "de" library lies beside the package, so this language finds none.
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "");
    auto package = vcl::TPackage::Load(Package());
    EXPECT_EQ(package->ModuleEntry().ResInstance, package->ModuleEntry().Instance);
    EXPECT_EQ(package->Description(), "Marrowvale's ANI components");
}

// A resource library cut short is passed over as an absent one is: the package's own serve.
TEST_F(SatelliteTest, AResourceLibraryCutShortIsPassedOver)
{
    std::filesystem::remove(Satellite());
    // Half the file under the expected name: it is found for the language but cannot be used.
    CutCopy(PellmoorSatellite, Satellite(), std::filesystem::file_size(PellmoorSatellite) / 2);
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "");
    auto package = vcl::TPackage::Load(Package());
    EXPECT_EQ(package->ModuleEntry().ResInstance, package->ModuleEntry().Instance);
    EXPECT_EQ(package->Description(), "Marrowvale's ANI components");
}

TEST(PackageHost, HundredLoadRegisterEditUnloadCyclesLeaveNothingBehind)
{
    for (int cycle = 0; cycle < 100; ++cycle) {
        auto package = vcl::TPackage::Load(PellmoorLibrary);
        std::unique_ptr<vcl::TComponent> list(vcl::FindClass("TANICursorList").Create(nullptr));
        list->SetDesigning(true);
        TRecordingDesigner designer;
        auto editor = vcl::GetComponentEditor(list.get(), &designer);
        ASSERT_EQ(editor->GetVerb(0), "Cursorlist editor...");
        // Editor, list and package go in this order because the code that destroys the first two
        // is in the package. They are reset by hand so that the checks below see the state after
        // unloading.
        editor.reset();
        list.reset();
        package.reset();
        ASSERT_TRUE(vcl::PalettePages().empty()) << "cycle " << cycle;
        ASSERT_TRUE(vcl::Modules().empty()) << "cycle " << cycle;
    }
}

} // namespace
