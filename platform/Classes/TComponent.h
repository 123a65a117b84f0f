#pragma once

#include "platform/Classes/Events.h"
#include "platform/Classes/TObject.h"
#include "platform/Classes/TSet.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vcl {

class TFiler;
class TReader;
class TWriter;

// The base of objects that can be streamed: properties beyond the published ones are
// defined to the filer here.
class TPersistent : public TObject {
public:
    std::string ClassName() const override { return "TPersistent"; }
    virtual void DefineProperties(TFiler* filer);
};

enum class TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;
using enum TComponentStateItem;

// What Notification reports of a component.
enum class TOperation { opInsert, opRemove };
using enum TOperation;

// A component: it has an owner, which frees it, and owns the components made with it as
// their owner, freeing them (last made first) when it is freed itself.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    std::string ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& name);
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    TComponent* FindComponent(const std::string& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponentState ComponentState() const { return FComponentState; }
    // The design-state flag (csDesigning) of this component and of every component it owns.
    void SetDesigning(bool value, bool setChildren = true);
    void SetLoading(bool value)
    {
        value ? FComponentState.Include(csLoading) : FComponentState.Exclude(csLoading);
    }
    void SetReading(bool value)
    {
        value ? FComponentState.Include(csReading) : FComponentState.Exclude(csReading);
    }

    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    // The design position (Left and Top) that a designer keeps for non-visual components.
    int DesignLeft() const { return FDesignLeft; }
    int DesignTop() const { return FDesignTop; }
    void SetDesignPosition(int left, int top)
    {
        FDesignLeft = left;
        FDesignTop = top;
    }

    // Asks for Notification(this, opRemove) on component when this one is freed, whoever owns
    // either; it holds both ways, so that the one freed first is forgotten by the other.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Called once the whole form holding the component has been read.
    virtual void Loaded();
    // Defines the design position as the properties "Left" and "Top", each stored when not 0.
    void DefineProperties(TFiler* filer) override;

    using TGetChildProc = std::function<void(TComponent*)>;
    // The components written as this one's children in a form stream; a plain component has none.
    virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
    // Components with a parent (controls on a window) are written under their parent, not
    // under their owner; the reader hands each child the component it was read under.
    virtual bool HasParent() const { return false; }
    virtual void SetParentComponent(TComponent*) { }

    // The method name that a designer keeps for an event (by property path, "OnChange") whose
    // method the form does not have; empty when none is kept. Writing the form writes it again.
    std::string MethodName(const std::string& event) const;
    void SetMethodName(const std::string& event, const std::string& method);

protected:
    // A component asked for (FreeNotification) is being freed: with opRemove it is already
    // past its own destructor's body and only to be forgotten, never used.
    virtual void Notification(TComponent* component, TOperation operation);

    TComponentState FComponentState;

private:
    void ForgetName(TComponent* component);
    void IndexName(TComponent* component);
    void ForgetFreeNotification(TComponent* component);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    // The owned components by name, the name in lower case (names compare as ASCII without
    // case), so that naming one of many components is no scan of all of them.
    std::unordered_map<std::string, TComponent*> FComponentsByName;
    // How many owned components have a name that another one holds in the index.
    int FShadowedNames = 0;
    int FTag = 0;
    int FDesignLeft = 0;
    int FDesignTop = 0;
    std::vector<std::pair<std::string, std::string>> FMethodNames;
    // The components that asked to be told when this one is freed, or that this one asked.
    std::vector<TComponent*> FFreeNotifies;
};

} // namespace vcl
