/*
 * Holds the design-time registry, one list each for palette pages, editor bindings and classes
 * entered in the class registry. Every entry is stamped with the module current at the time, which
 * TRegistrationScope sets and restores, and UnregisterModuleRegistrations later removes entries by
 * that stamp. Looking up an editor goes from the component's class name to its class info, then up
 * the ancestors to a binding, and falls back to the base editor.
 */
#include "platform/DesignIntf/ComponentEditors.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"

#include <algorithm>

namespace vcl {

TComponentEditor::TComponentEditor(TComponent* component, TFormDesigner* designer)
    : FComponent(component)
    , FDesigner(designer)
{
}

void TComponentEditor::Edit()
{
    if (GetVerbCount() > 0)
        ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int) { }

std::string TComponentEditor::GetVerb(int)
{
    return {};
}

int TComponentEditor::GetVerbCount()
{
    return 0;
}

void TComponentEditor::Copy() { }

TComponentEditorClass::TComponentEditorClass(std::string className, TFactory factory)
    : FClassName(std::move(className))
    , FFactory(std::move(factory))
{
}

std::unique_ptr<TComponentEditor> TComponentEditorClass::Create(
    TComponent* component, TFormDesigner* designer) const
{
    // An empty factory would throw std::bad_function_call here.
    return FFactory(component, designer);
}

const TComponentEditorClass& TComponentEditorBaseClass()
{
    static const TComponentEditorClass info(
        "TComponentEditor", [](TComponent* component, TFormDesigner* designer) {
            return std::make_unique<TComponentEditor>(component, designer);
        });
    return info;
}

namespace {

// Both class pointers are borrowed and must stay valid until the binding is removed.
struct TEditorBinding {
    const TClassInfo* ComponentClass;
    const TComponentEditorClass* EditorClass;
    HMODULE Module;
};

struct TRegisteredClass {
    const TClassInfo* Class;
    HMODULE Module;
};

struct TDesignRegistry {
    std::vector<TPalettePage> Pages;
    std::vector<TEditorBinding> Editors;
    // The classes that RegisterComponents entered in the class registry itself.
    std::vector<TRegisteredClass> Classes;
    HMODULE Registering = nullptr;
};

// Built on the first call, so registrations made during static initialisation find it ready.
TDesignRegistry& Registry()
{
    static TDesignRegistry registry;
    return registry;
}

// Searches all pages and compares addresses, not names.
bool OnPalette(const TClassInfo* info)
{
    for (const TPalettePage& page : Registry().Pages)
        for (const TPaletteEntry& entry : page.Components)
            if (entry.Class == info)
                return true;
    return false;
}

} // namespace

void RegisterComponents(const std::string& page, const std::vector<const TClassInfo*>& classes)
{
    TDesignRegistry& registry = Registry();
    auto found = std::find_if(
        registry.Pages.begin(), registry.Pages.end(), [&](const TPalettePage& p) { return p.Name == page; });
    if (found == registry.Pages.end()) {
        registry.Pages.push_back({ page, {} });
        // push_back may move the pages, so the iterator is taken anew.
        found = registry.Pages.end() - 1;
    }
    for (const TClassInfo* info : classes) {
        // True when the name is unknown or belongs to another class info. Only classes entered
        // here are recorded, so removing a module leaves alone those registered by other means.
        if (GetClass(info->ClassName()) != info) {
            RegisterClass(*info);
            registry.Classes.push_back({ info, registry.Registering });
        }
        if (!OnPalette(info))
            found->Components.push_back({ info, registry.Registering });
    }
    // Happens when the page is new and its classes were all on other pages, or the list was empty.
    // It keeps the rule that no page stays empty.
    if (found->Components.empty())
        registry.Pages.erase(found);
}

void RegisterComponentEditor(const TClassInfo& componentClass, const TComponentEditorClass& editorClass)
{
    Registry().Editors.push_back({ &componentClass, &editorClass, Registry().Registering });
}

std::vector<TPalettePage> PalettePages()
{
    return Registry().Pages;
}

const TComponentEditorClass* FindComponentEditorClass(const TClassInfo& componentClass)
{
    const auto& editors = Registry().Editors;
    // Nearness goes before recency: the inner loop runs backwards so the latest binding for one
    // class wins, but an ancestor is tried only when the class itself has none. For TWinControl,
    // its own binding beats a later one for TControl.
    for (const TClassInfo* info = &componentClass; info != nullptr; info = info->Parent())
        for (auto binding = editors.rbegin(); binding != editors.rend(); ++binding)
            if (binding->ComponentClass == info)
                return binding->EditorClass;
    return nullptr;
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, TFormDesigner* designer)
{
    // The lookup goes by name, so a component whose class is not in the class registry gets the
    // base editor, even if an ancestor has a binding.
    const TClassInfo* info = GetClass(component->ClassName());
    const TComponentEditorClass* editorClass = info != nullptr ? FindComponentEditorClass(*info) : nullptr;
    if (editorClass == nullptr)
        editorClass = &TComponentEditorBaseClass();
    return editorClass->Create(component, designer);
}

TRegistrationScope::TRegistrationScope(HMODULE module)
    : FPrevious(Registry().Registering)
{
    Registry().Registering = module;
}

TRegistrationScope::~TRegistrationScope()
{
    // Restoring the previous module lets scopes nest, provided they end in reverse order.
    Registry().Registering = FPrevious;
}

HMODULE RegisteringModule()
{
    return Registry().Registering;
}

void UnregisterModuleRegistrations(HMODULE module)
{
    TDesignRegistry& registry = Registry();
    for (TPalettePage& page : registry.Pages)
        std::erase_if(page.Components, [&](const TPaletteEntry& entry) { return entry.Module == module; });
    // Runs after the entries are gone; a page that still holds another module's components stays.
    std::erase_if(registry.Pages, [](const TPalettePage& page) { return page.Components.empty(); });
    std::erase_if(registry.Editors, [&](const TEditorBinding& binding) { return binding.Module == module; });
    // Must come before the records are erased below. The class infos are still read here, so the
    // module has to be loaded when this is called.
    for (const TRegisteredClass& registered : registry.Classes)
        if (registered.Module == module)
            UnRegisterClass(*registered.Class);
    std::erase_if(
        registry.Classes, [&](const TRegisteredClass& registered) { return registered.Module == module; });
}

} // namespace vcl
