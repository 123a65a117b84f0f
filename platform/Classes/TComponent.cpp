#include "platform/Classes/TComponent.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TList.h"

#include <algorithm>
#include <cctype>

namespace vcl {

TComponent::TComponent(TComponent* owner)
{
    if (owner != nullptr)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FComponentState.Include(csDestroying);
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        last->FOwner = nullptr;
        delete last;
    }
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

static bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void TComponent::SetName(const std::string& name)
{
    if (name == FName)
        return;
    if (!name.empty() && FOwner != nullptr) {
        TComponent* other = FOwner->FindComponent(name);
        if (other != nullptr && other != this)
            throw EInvalidOperation(Format("A component named %s already exists", name.c_str()));
    }
    FName = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        TList::Error(index);
    return FComponents[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* component : FComponents)
        if (SameText(component->FName, name))
            return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (component->FOwner != nullptr)
        component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    if (FComponentState.Contains(csDesigning))
        component->SetDesigning(true);
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto found = std::find(FComponents.begin(), FComponents.end(), component);
    if (found != FComponents.end())
        FComponents.erase(found);
    component->FOwner = nullptr;
}

void TComponent::SetDesigning(bool value, bool setChildren)
{
    value ? FComponentState.Include(csDesigning) : FComponentState.Exclude(csDesigning);
    if (setChildren)
        for (TComponent* component : FComponents)
            component->SetDesigning(value, true);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TPersistent::DefineProperties(TFiler*) { }

// The design position is defined to the filer by the form-streaming unit, which knows TFiler.
void TComponent::DefineProperties(TFiler* filer) { TPersistent::DefineProperties(filer); }

} // namespace vcl
