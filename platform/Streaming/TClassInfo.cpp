/*
 * Describes classes at run time: each record holds a name, a link to its parent, a factory and
 * lists of properties, methods and raw property names. Records are filled by chained calls that
 * return the record itself, and lookups walk from a class up through its parents until one
 * matches. Names are compared without regard to case, while classes are told apart by the address
 * of their record.
 */
#include "platform/Streaming/TClassInfo.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vcl {

static bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

TClassInfo::TClassInfo(std::string className, const TClassInfo* parent, TFactory factory)
    : FClassName(std::move(className))
    , FParent(parent)
    , FFactory(std::move(factory))
{
}

// A class inherits from itself. Two records with equal names are different classes here, so each
// class needs one lasting record.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        if (info == &other)
            return true;
    return false;
}

TComponent* TClassInfo::Create(TComponent* owner) const
{
    if (!FFactory)
        throw EClassNotFound(Format("Class %s cannot be created", FClassName.c_str()));
    return FFactory(owner);
}

// A property declared again in a derived class hides the parent's, because the derived list is
// searched first. The result points into that list and is null when no class in the chain has the
// name.
const TPropInfo* TClassInfo::FindProperty(const std::string& name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TPropInfo& property : info->FProperties)
            if (SameName(property.Name, name))
                return &property;
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(const std::string& name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TMethodInfo& method : info->FMethods)
            if (SameName(method.Name, name))
                return &method;
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethodByCode(TMethod::TCode code) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TMethodInfo& method : info->FMethods)
            if (method.Code == code)
                return &method;
    return nullptr;
}

// Parents' properties come first: for a child of TComponent the chain is child, TComponent,
// TPersistent, and walking it backwards starts at TPersistent. A name declared at two levels
// appears twice, unlike in FindProperty.
std::vector<const TPropInfo*> TClassInfo::Properties() const
{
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
            if (SameName(raw, name))
                return true;
    return false;
}

TClassInfo& TClassInfo::AddProperty(TPropInfo info)
{
    FProperties.push_back(std::move(info));
    return *this;
}

// Applies to the property added last, so it must come before the next AddProperty; a RawProperty
// call in between does not change which one that is.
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
    FProperties.back().HasDefault = false;
    return *this;
}

TClassInfo& TClassInfo::RawProperty(const std::string& name)
{
    FRawProperties.push_back(name);
    return *this;
}

// The local static is built on the first call and keeps one address, which InheritsFrom depends
// on.
const TClassInfo& TPersistentClass()
{
    static const TClassInfo info("TPersistent", nullptr);
    return info;
}

const TClassInfo& TComponentClass()
{
    static const TClassInfo info = [] {
        TClassInfo* made = nullptr;
        (void)made;
        return 0;
    }() == 0
        ? TClassInfo("TComponent", &TPersistentClass(), [](TComponent* owner) { return new TComponent(owner); })
        : TClassInfo("TComponent", nullptr);
    return info;
}

} // namespace vcl
