#include "platform/Classes/TComponent.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TList.h"
#include "platform/Classes/TReader.h"
#include "platform/Classes/TWriter.h"

#include <algorithm>
#include <iterator>

namespace vcl {

TComponent::TComponent(TComponent* owner)
{
    // The name is still empty here, so the component enters the owner's list now and its index
    // only with SetName.
    if (owner != nullptr)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FComponentState.Include(csDestroying);
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        other->ForgetFreeNotification(this);
        other->Notification(this, opRemove);
    }
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        last->FOwner = nullptr;
        delete last;
    }
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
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
    if (FOwner != nullptr)
        FOwner->ForgetName(this);
    FName = name;
    if (FOwner != nullptr)
        FOwner->IndexName(this);
}

// Takes the component's name out of the index; another component of the same name (the
// platform lets an owner take in one) then stands for it. Only then are the others searched:
// the owner counts the components whose name another one holds in the index, and without any
// (the usual case) forgetting a name is one look-up, so freeing many components stays linear.
void TComponent::ForgetName(TComponent* component)
{
    if (component->FName.empty())
        return;
    std::string key = LowerCase(component->FName);
    auto found = FComponentsByName.find(key);
    if (found == FComponentsByName.end() || found->second != component) {
        --FShadowedNames;
        return;
    }
    FComponentsByName.erase(found);
    if (FShadowedNames == 0)
        return;
    for (TComponent* other : FComponents)
        if (other != component && SameText(other->FName, component->FName)) {
            FComponentsByName.emplace(key, other);
            --FShadowedNames;
            break;
        }
}

void TComponent::IndexName(TComponent* component)
{
    if (!component->FName.empty()
        && !FComponentsByName.emplace(LowerCase(component->FName), component).second)
        ++FShadowedNames;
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
    auto found = FComponentsByName.find(LowerCase(name));
    return found == FComponentsByName.end() ? nullptr : found->second;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (component->FOwner != nullptr)
        component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    IndexName(component);
    if (FComponentState.Contains(csDesigning))
        component->SetDesigning(true);
}

// Searched from the back: components are freed last made first, so a component that goes is
// mostly the last one.
void TComponent::RemoveComponent(TComponent* component)
{
    auto found = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (found != FComponents.rend()) {
        FComponents.erase(std::next(found).base());
        ForgetName(component);
    }
    component->FOwner = nullptr;
}

void TComponent::SetDesigning(bool value, bool setChildren)
{
    value ? FComponentState.Include(csDesigning) : FComponentState.Exclude(csDesigning);
    if (setChildren)
        for (TComponent* component : FComponents)
            component->SetDesigning(value, true);
}

void TComponent::FreeNotification(TComponent* component)
{
    if (component == nullptr || component == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this)
        == component->FFreeNotifies.end())
        component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (component == nullptr)
        return;
    ForgetFreeNotification(component);
    component->ForgetFreeNotification(this);
}

void TComponent::ForgetFreeNotification(TComponent* component)
{
    auto found = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
    if (found != FFreeNotifies.end())
        FFreeNotifies.erase(found);
}

void TComponent::Notification(TComponent*, TOperation) { }

void TComponent::Loaded()
{
    FComponentState.Exclude(csLoading);
}

void TPersistent::DefineProperties(TFiler*) { }

// The design position is kept as two 16-bit halves, as the platform's other libraries keep it:
// written as the unsigned half, read back with its sign, so that a negative position has the
// same bytes as theirs.
static int ReadDesignCoordinate(TReader* reader)
{
    // Reverses the unsigned form: -8 is written as 65528 and the cast turns it back into -8.
    // Positions outside -32768 to 32767 do not survive; 40000 comes back as -25536.
    return static_cast<int16_t>(reader->ReadInteger() & 0xFFFF);
}

static void WriteDesignCoordinate(TWriter* writer, int value)
{
    writer->WriteInteger(static_cast<uint16_t>(value));
}

void TComponent::DefineProperties(TFiler* filer)
{
    TPersistent::DefineProperties(filer);
    filer->DefineProperty(
        "Left", [this](TReader* reader) { FDesignLeft = ReadDesignCoordinate(reader); },
        [this](TWriter* writer) { WriteDesignCoordinate(writer, FDesignLeft); }, FDesignLeft != 0);
    filer->DefineProperty(
        "Top", [this](TReader* reader) { FDesignTop = ReadDesignCoordinate(reader); },
        [this](TWriter* writer) { WriteDesignCoordinate(writer, FDesignTop); }, FDesignTop != 0);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) { }

std::string TComponent::MethodName(const std::string& event) const
{
    for (const auto& [name, method] : FMethodNames)
        if (SameText(name, event))
            return method;
    return {};
}

// Keeps at most one entry per event, compared without case. An empty method removes the entry, or
// does nothing if there is none.
void TComponent::SetMethodName(const std::string& event, const std::string& method)
{
    for (auto entry = FMethodNames.begin(); entry != FMethodNames.end(); ++entry) {
        if (SameText(entry->first, event)) {
            if (method.empty())
                FMethodNames.erase(entry);
            else
                entry->second = method;
            // Leaves the loop at once, because erase has invalidated the iterator.
            return;
        }
    }
    if (!method.empty())
        FMethodNames.emplace_back(event, method);
}

} // namespace vcl
