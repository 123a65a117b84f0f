/*
 * Registers small component classes and an editor under made-up module handles, then checks what
 * the palette, the class registry and the editor lookup return. A registration belongs to the
 * module whose TRegistrationScope is open at the time, and unregistering that module takes its
 * entries away again. These registries are shared by the whole program, so the fixture clears both
 * modules after each test. Classes are compared by the address of their class info.
 */
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TWidget : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    std::string ClassName() const override { return "TWidget"; }
    // The info is made on first use and keeps one address for the whole run, which the comparisons
    // rely on. It names the parent class and holds the function that creates an instance.
    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TWidget", &vcl::TComponentClass(), [](vcl::TComponent* o) { return new TWidget(o); });
        return info;
    }
};

class TSubWidget : public TWidget {
public:
    using TWidget::TWidget;
    std::string ClassName() const override { return "TSubWidget"; }
    static const vcl::TClassInfo& Class()
    {
        // The link to TWidget's info is what lets the editor lookup climb from TSubWidget to its
        // ancestor.
        static const vcl::TClassInfo info(
            "TSubWidget", &TWidget::Class(), [](vcl::TComponent* o) { return new TSubWidget(o); });
        return info;
    }
};

class TCountingEditor : public vcl::TComponentEditor {
public:
    using vcl::TComponentEditor::TComponentEditor;
    int GetVerbCount() override { return 2; }
    std::string GetVerb(int index) override { return index == 0 ? "First" : "Second"; }
    void ExecuteVerb(int index) override { Executed.push_back(index); }
    // Static, because a test gets its editor from GetComponentEditor and not as a TCountingEditor.
    // It outlives each editor, so clear it before counting.
    static inline std::vector<int> Executed;
    static const vcl::TComponentEditorClass& Class()
    {
        static const vcl::TComponentEditorClass info(
            "TCountingEditor", [](vcl::TComponent* c, vcl::TFormDesigner* d) {
                return std::make_unique<TCountingEditor>(c, d);
            });
        return info;
    }
};

// A module handle of a package that never was loaded: registrations only record it.
vcl::HMODULE FakeModule(int n)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<vcl::HMODULE>(static_cast<uintptr_t>(0x1000 * n));
}

class ComponentEditors : public testing::Test {
protected:
    // Runs after a failed assertion too, so no registration leaks into the next test.
    // Unregistering a module a second time is harmless, as the first test does it itself.
    void TearDown() override
    {
        vcl::UnregisterModuleRegistrations(FakeModule(1));
        vcl::UnregisterModuleRegistrations(FakeModule(2));
    }
};

TEST_F(ComponentEditors, RegisterComponentsFillsPagesAndTheClassRegistryPerModule)
{
    {
        // The module is current for as long as the scope lives; after the block
        // RegisteringModule() is null again.
        vcl::TRegistrationScope scope(FakeModule(1));
        EXPECT_EQ(vcl::RegisteringModule(), FakeModule(1));
        vcl::RegisterComponents("Samples", { &TWidget::Class() });
    }
    EXPECT_EQ(vcl::RegisteringModule(), nullptr);
    {
        vcl::TRegistrationScope scope(FakeModule(2));
        // TWidget is already registered by module 1 and is not added twice. Samples therefore ends
        // with two components, and the page Other, which was offered TWidget alone, stays empty.
        vcl::RegisterComponents("Samples", { &TSubWidget::Class(), &TWidget::Class() });
        vcl::RegisterComponents("Other", { &TWidget::Class() });
    }
    auto pages = vcl::PalettePages();
    ASSERT_EQ(pages.size(), 1u) << "a page left empty is no page";
    ASSERT_EQ(pages[0].Components.size(), 2u);
    EXPECT_EQ(pages[0].Components[0].Class, &TWidget::Class());
    EXPECT_EQ(pages[0].Components[1].Module, FakeModule(2));
    EXPECT_EQ(vcl::GetClass("TSubWidget"), &TSubWidget::Class());

    // Takes away TSubWidget alone. TWidget stays, since module 1 registered it first.
    vcl::UnregisterModuleRegistrations(FakeModule(2));
    pages = vcl::PalettePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Components.size(), 1u);
    EXPECT_EQ(vcl::GetClass("TSubWidget"), nullptr);
    EXPECT_EQ(vcl::GetClass("TWidget"), &TWidget::Class());
    vcl::UnregisterModuleRegistrations(FakeModule(1));
    EXPECT_TRUE(vcl::PalettePages().empty());
    EXPECT_EQ(vcl::GetClass("TWidget"), nullptr);
}

TEST_F(ComponentEditors, EditorOfTheNearestAncestorServesAndTheBaseEditorRunsTheFirstVerb)
{
    vcl::TRegistrationScope scope(FakeModule(1));
    vcl::RegisterComponents("Samples", { &TWidget::Class(), &TSubWidget::Class() });
    vcl::RegisterComponentEditor(TWidget::Class(), TCountingEditor::Class());
    EXPECT_EQ(vcl::FindComponentEditorClass(TSubWidget::Class()), &TCountingEditor::Class());
    TSubWidget widget(nullptr);
    auto editor = vcl::GetComponentEditor(&widget, nullptr);
    TCountingEditor::Executed.clear();
    // The editor does not override Edit; the inherited one runs verb 0, the one named "First".
    editor->Edit();
    EXPECT_EQ(TCountingEditor::Executed, std::vector<int> { 0 });

    vcl::UnregisterModuleRegistrations(FakeModule(1));
    EXPECT_EQ(vcl::FindComponentEditorClass(TSubWidget::Class()), nullptr);
    // With no editor registered, the base class serves, so the caller still gets an object and not
    // null.
    auto base = vcl::GetComponentEditor(&widget, nullptr);
    EXPECT_EQ(base->ClassName(), "TComponentEditor");
    EXPECT_EQ(base->GetVerbCount(), 0);
    // There is no verb to run here, and Edit must cope with that.
    base->Edit();
}

} // namespace
