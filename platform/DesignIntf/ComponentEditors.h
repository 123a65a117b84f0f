#pragma once

// Design-time registration: the component palette (pages of component classes) and the
// component editors bound to component classes, each entry kept with the module that made it,
// so that unloading a package takes away everything it registered.

#include "platform/Classes/TObject.h"
#include "platform/DesignIntf/DesignIntf.h"
#include "platform/Windows/Modules.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TClassInfo;
class TComponent;

// The base of component editors: made by the host for one component of a form being designed
// and the designer of that form, both borrowed. The base class offers no verbs, and its Edit
// runs the first verb when there is one.
class TComponentEditor : public TObject {
public:
    TComponentEditor(TComponent* component, TFormDesigner* designer);
    std::string ClassName() const override { return "TComponentEditor"; }

    // The component's default action (a double-click on it in the designer).
    virtual void Edit();
    virtual void ExecuteVerb(int index);
    virtual std::string GetVerb(int index);
    virtual int GetVerbCount();
    // Copies the component to the clipboard in the host's own way; the base does nothing.
    virtual void Copy();

    TComponent* Component() const { return FComponent; }
    TFormDesigner* Designer() const { return FDesigner; }

private:
    TComponent* FComponent;
    TFormDesigner* FDesigner;
};

// A class reference of a component editor: its name and its constructor.
class TComponentEditorClass {
public:
    using TFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent*, TFormDesigner*)>;
    TComponentEditorClass(std::string className, TFactory factory);
    TComponentEditorClass(const TComponentEditorClass&) = delete;
    TComponentEditorClass& operator=(const TComponentEditorClass&) = delete;

    const std::string& ClassName() const { return FClassName; }
    std::unique_ptr<TComponentEditor> Create(TComponent* component, TFormDesigner* designer) const;

private:
    std::string FClassName;
    TFactory FFactory;
};

// The component editor class of the platform's base editor.
const TComponentEditorClass& TComponentEditorBaseClass();

// Puts the classes on the palette page (made when new), after those already there, and enters
// them in the class registry so that forms holding them can be read. A class already on a page
// stays where it is.
void RegisterComponents(const std::string& page, const std::vector<const TClassInfo*>& classes);
// Binds an editor class to a component class; a later binding for the same class wins.
void RegisterComponentEditor(const TClassInfo& componentClass, const TComponentEditorClass& editorClass);

struct TPaletteEntry {
    const TClassInfo* Class;
    HMODULE Module;
};
struct TPalettePage {
    std::string Name;
    std::vector<TPaletteEntry> Components;
};
// The palette's pages, in the order they were first registered; pages left empty are gone.
std::vector<TPalettePage> PalettePages();

// The editor class bound to the class or its nearest ancestor; null when none is.
const TComponentEditorClass* FindComponentEditorClass(const TClassInfo& componentClass);
// An editor for the component: the bound one, or the platform's base editor.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, TFormDesigner* designer);

// While it lives, registrations are recorded as made by module; the host opens one around each
// unit's Register. Outside any, they belong to the program (module null).
class TRegistrationScope {
public:
    explicit TRegistrationScope(HMODULE module);
    ~TRegistrationScope();
    TRegistrationScope(const TRegistrationScope&) = delete;
    TRegistrationScope& operator=(const TRegistrationScope&) = delete;

private:
    HMODULE FPrevious;
};
HMODULE RegisteringModule();

// Takes away every palette entry, editor binding and registered class that module made.
void UnregisterModuleRegistrations(HMODULE module);

} // namespace vcl
