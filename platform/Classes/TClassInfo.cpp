/*
 * Keeps run-time descriptions of streamable classes and the list that finds them by name. Each
 * description points to its parent's, and lookups by name climb that chain from the derived class,
 * so a derived declaration hides an inherited one of the same name. Descriptions are filled during
 * construction through chained calls, in which a modifier acts on the property added just before
 * it. The class list holds plain pointers, so a registered description must outlive its entry.
 */
#include "platform/Classes/TClassInfo.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>

namespace vcl {

TClassInfo::TClassInfo(std::string className, const TClassInfo* parent, TFactory factory,
    const std::function<void(TClassInfo&)>& declare)
    : FClassName(std::move(className))
    , FParent(parent)
    , FFactory(std::move(factory))
{
    // Runs once all members are initialised, because declare calls back into this object to fill
    // its lists.
    if (declare)
        declare(*this);
}

// Compares addresses, not names, so a class inherits from itself, and a second TClassInfo made for
// the same class would not match.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        if (info == &other)
            return true;
    return false;
}

TComponent* TClassInfo::Create(TComponent* owner) const
{
    // TPersistentClass, for one, passes no factory: it can be a parent in the chain but cannot be
    // instantiated.
    if (!FFactory)
        throw EClassNotFound(Format("Class %s cannot be created", FClassName.c_str()));
    return FFactory(owner);
}

// The result points into FProperties, so adding another property to that class can invalidate it.
const TPropInfo* TClassInfo::FindProperty(const std::string& name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TPropInfo& property : info->FProperties)
            if (SameText(property.Name, name))
                return &property;
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(const std::string& name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TMethodInfo& method : info->FMethods)
            if (SameText(method.Name, name))
                return &method;
    return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const std::string& name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TFieldInfo& field : info->FFields)
            if (SameText(field.Name, name))
                return &field;
    return nullptr;
}

// Matches the raw bytes of the member pointer alone; the signature in Type is not compared.
const TMethodInfo* TClassInfo::FindMethodByCode(TMethod::TCode code) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TMethodInfo& method : info->FMethods)
            if (method.Code == code)
                return &method;
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const
{
    // The parent links only lead upwards, so the chain is collected first and then walked
    // backwards: for TComponent it holds TComponent, TPersistent, and the result is Name, Tag. A
    // property declared again in a descendant is listed twice, unlike in FindProperty.
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        chain.push_back(info);
    std::vector<const TPropInfo*> result;
    for (auto info = chain.rbegin(); info != chain.rend(); ++info)
        for (const TPropInfo& property : (*info)->FProperties)
            result.push_back(&property);
    return result;
}

bool TClassInfo::IsRawProperty(const std::string& name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const std::string& raw : info->FRawProperties)
            if (SameText(raw, name))
                return true;
    return false;
}

TClassInfo& TClassInfo::AddProperty(TPropInfo info)
{
    FProperties.push_back(std::move(info));
    return *this;
}

TClassInfo& TClassInfo::StoredWhen(std::function<bool(TObject*)> stored)
{
    if (FProperties.empty())
        throw EFilerError("StoredWhen needs a property before it");
    FProperties.back().Stored = std::move(stored);
    return *this;
}

TClassInfo& TClassInfo::NoDefault()
{
    if (FProperties.empty())
        throw EFilerError("NoDefault needs a property before it");
    // Default keeps its value; only the flag says that it no longer counts.
    FProperties.back().HasDefault = false;
    return *this;
}

TClassInfo& TClassInfo::Idents(std::vector<std::pair<std::string, int64_t>> idents)
{
    if (FProperties.empty() || (FProperties.back().Kind != tkInteger && FProperties.back().Kind != tkInt64))
        throw EFilerError("Idents need an integer property before them");
    FProperties.back().Idents = std::move(idents);
    return *this;
}

TClassInfo& TClassInfo::RawProperty(const std::string& name)
{
    FRawProperties.push_back(name);
    return *this;
}

const TClassInfo& TPersistentClass()
{
    static const TClassInfo info("TPersistent", nullptr);
    return info;
}

const TClassInfo& TComponentClass()
{
    static const TClassInfo info(
        "TComponent", &TPersistentClass(), [](TComponent* owner) { return new TComponent(owner); },
        [](TClassInfo& c) {
            // The name is the component's own and is written with its head, never as a property.
            c.String<TComponent>("Name", &TComponent::Name, &TComponent::SetName).StoredWhen([](TObject*) {
                return false;
            });
            c.Integer<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
        });
    return info;
}

namespace {

struct TClassList {
    std::vector<const TClassInfo*> Classes;
    // TComponent is entered here directly, so the list is never empty when first used. TPersistent
    // is not entered, and GetClass finds it only if something registers it.
    TClassList() { Classes.push_back(&TComponentClass()); }
};

TClassList& ClassList()
{
    static TClassList list;
    return list;
}

} // namespace

void RegisterClass(const TClassInfo& info)
{
    std::vector<const TClassInfo*>& classes = ClassList().Classes;
    for (const TClassInfo* known : classes) {
        // The address is tested before the name, so registering a class again returns quietly.
        // Names clash regardless of case: with TMyList known, another class called tmylist raises.
        if (known == &info)
            return;
        if (SameText(known->ClassName(), info.ClassName()))
            throw EFilerError(Format("A class named %s already exists", info.ClassName().c_str()));
    }
    classes.push_back(&info);
}

void UnRegisterClass(const TClassInfo& info)
{
    std::vector<const TClassInfo*>& classes = ClassList().Classes;
    // Removing a class that is not in the list changes nothing.
    classes.erase(std::remove(classes.begin(), classes.end(), &info), classes.end());
}

const TClassInfo* GetClass(const std::string& className)
{
    for (const TClassInfo* known : ClassList().Classes)
        if (SameText(known->ClassName(), className))
            return known;
    return nullptr;
}

const TClassInfo& FindClass(const std::string& className)
{
    const TClassInfo* info = GetClass(className);
    if (info == nullptr)
        throw EClassNotFound(Format("Class %s not found", className.c_str()));
    return *info;
}

const TClassInfo& ClassInfoOf(const TObject* instance)
{
    // Goes by the virtual ClassName, so instance must not be null, and a class that does not
    // override it gets the description of the nearest ancestor that does.
    std::string name = instance->ClassName();
    const TClassInfo* info = GetClass(name);
    if (info == nullptr)
        throw EClassNotFound(Format("Class %s is not registered", name.c_str()));
    return *info;
}

} // namespace vcl
