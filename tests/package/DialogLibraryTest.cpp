// The dialog's unit has a library of its own (libANICursorListDlg.so, which programs that show
// the dialog without the package link) and is contained in the package too: both load into one
// process, in either order, and loading either changes no class registry and no palette.
#include "tests/package/PackageFixture.h"
#include "tests/support/TestPlatform.h"

#include "platform/Classes/TComponent.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

namespace {

using namespace anitest;

constexpr const char* DialogLibrary = DIALOG_LIBRARY;

// The caption of the dialog that the package's editor opens on a list of its own.
std::string EditorCaption()
{
    std::unique_ptr<vcl::TComponent> list(vcl::FindClass("TANICursorList").Create(nullptr));
    list->SetDesigning(true);
    TRecordingDesigner designer;
    std::string caption;
    Headless().PostCall([&] {
        caption = Headless().Control(Headless().ModalWindow()).Text;
        Headless().SimulateCloseBox(Headless().ModalWindow());
    });
    vcl::GetComponentEditor(list.get(), &designer)->Edit();
    return caption;
}

class TLibrary {
public:
    explicit TLibrary(const char* fileName)
        : FHandle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~TLibrary()
    {
        if (FHandle != nullptr)
            dlclose(FHandle);
    }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    bool Loaded() const { return FHandle != nullptr; }

private:
    void* FHandle;
};

TEST(DialogLibrary, LoadsBeforeThePackageAndChangesNothing)
{
    const TRegistries before = Registries();
    auto dialogLibrary = std::make_unique<TLibrary>(DialogLibrary);
    ASSERT_TRUE(dialogLibrary->Loaded()) << dlerror();
    EXPECT_EQ(Registries(), before);
    EXPECT_TRUE(vcl::Modules().empty());
    auto package = vcl::TPackage::Open(PellmoorLibrary);
    package->Initialize();
    EXPECT_EQ(Registries(), before);
    EXPECT_EQ(vcl::Modules(), std::vector<const vcl::TModule*> { &package->ModuleEntry() });
    package->RegisterUnits();
    EXPECT_NE(vcl::GetClass("TANICursorList"), nullptr);
    EXPECT_EQ(EditorCaption(), "ANICursorList editor");
    // The dialog's class is the reader's only while the dialog reads its form.
    EXPECT_EQ(vcl::GetClass("TANICursorListEditorDlg"), nullptr);
    package.reset();
    dialogLibrary.reset();
    EXPECT_EQ(Registries(), before);
    EXPECT_TRUE(vcl::Modules().empty());
}

TEST(DialogLibrary, LoadsBesideARegisteredPackageAndChangesNothing)
{
    const TRegistries before = Registries();
    auto package = vcl::TPackage::Load(PellmoorLibrary);
    const TRegistries registered = Registries();
    EXPECT_EQ(EditorCaption(), "ANICursorList editor");
    {
        TLibrary dialogLibrary(DialogLibrary);
        ASSERT_TRUE(dialogLibrary.Loaded()) << dlerror();
        EXPECT_EQ(Registries(), registered);
        EXPECT_EQ(vcl::Modules(), std::vector<const vcl::TModule*> { &package->ModuleEntry() });
        EXPECT_EQ(EditorCaption(), "ANICursorList editor");
    }
    EXPECT_EQ(EditorCaption(), "ANICursorList editor");
    EXPECT_EQ(Registries(), registered);
    package.reset();
    EXPECT_EQ(Registries(), before);
}

} // namespace
