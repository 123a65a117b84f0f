/*
 * Turns a binary form stream into a tree of live components. The root is read first, then its
 * properties, then its children, recursively, each list closed by an end marker that has to be
 * consumed. Property names are resolved through class information; names not published there are
 * offered to the instance's DefineProperties, which calls back into this reader. References to
 * other components are queued and set after the last component is read, because they may point
 * forward. Only then does reading end for the components and Loaded run on them.
 */
#include "platform/Classes/TReader.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>

namespace vcl {

// "Font.Size" gives "Font" and "Size"; a path without a dot gives itself as the one part. The
// result is never empty, which lets ReadProperty take parts.back() unchecked.
static std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// The owner and what it owns, to be asked in constant time.
static std::unordered_set<const TComponent*> OwnerAndOwned(const TComponent* owner)
{
    std::unordered_set<const TComponent*> owned { owner };
    owned.reserve(static_cast<size_t>(owner->ComponentCount()) + 1);
    for (int i = 0; i < owner->ComponentCount(); ++i)
        owned.insert(owner->Components(i));
    return owned;
}

TReader::TReader(TStream* stream, int32_t bufferSize)
    : FDriver(std::make_unique<TBinaryObjectReader>(stream, bufferSize))
{
}

TReader::~TReader() = default;

TComponent* TReader::ReadRootComponent(TComponent* root)
{
    FDriver->ReadSignature();
    uint8_t flags = 0;
    int32_t childPos = -1;
    std::string className, name;
    FDriver->BeginComponent(flags, childPos, className, name);
    // Owns a root made here until the successful return. It is declared outside the try block, so
    // the root is still alive while the handler below resets the states, and is freed afterwards
    // as the exception leaves.
    std::unique_ptr<TComponent> made;
    if (root == nullptr) {
        made.reset(FindClass(className).Create(nullptr));
        root = made.get();
    }
    FRoot = root;
    // State left by an earlier read is dropped, since these lists hold plain pointers to
    // components that may be gone by now.
    FLoaded.clear();
    FLoadedSet.clear();
    FFixups.clear();
    try {
        if (FDesigning)
            root->SetDesigning(true);
        root->SetLoading(true);
        root->SetReading(true);
        AddLoaded(root);
        root->SetName(name);
        ReadProperties(root);
        while (!FDriver->EndOfList())
            ReadComponent(root, 1);
        // EndOfList only looks ahead, so the marker that closes the list of children is consumed
        // here.
        FDriver->ReadValue();
        ResolveReferences();
    } catch (...) {
        // Only what the root still owns is left; a component whose reading failed is gone.
        const std::unordered_set<const TComponent*> owned = OwnerAndOwned(root);
        for (TComponent* component : FLoaded) {
            // The pointer is only compared, not followed, because it may belong to a component
            // that has already been freed.
            if (owned.count(component) == 0)
                continue;
            component->SetReading(false);
            component->SetLoading(false);
        }
        FLoaded.clear();
        FLoadedSet.clear();
        FFixups.clear();
        FRoot = nullptr;
        throw;
    }
    // The list is moved into a local, leaving the reader's own list empty before any Loaded runs.
    // Reading is switched off for all components before the first Loaded, so a Loaded that looks
    // at another component does not find it still reading.
    std::vector<TComponent*> loaded;
    loaded.swap(FLoaded);
    FLoadedSet.clear();
    for (TComponent* component : loaded)
        component->SetReading(false);
    try {
        for (TComponent* component : loaded)
            component->Loaded();
    } catch (...) {
        // Those whose Loaded did not run are not left loading.
        for (TComponent* component : loaded)
            component->SetLoading(false);
        throw;
    }
    // A root made here is the caller's from now on.
    return made != nullptr ? made.release() : root;
}

void TReader::ReadComponent(TComponent* parent, int depth)
{
    // Each nested component costs one level of recursion, so the limit keeps a deeply nested
    // stream from exhausting the stack. Children of the root are depth 1.
    if (depth > MaxFormNesting)
        throw EReadError("Form nesting is too deep");
    uint8_t flags = 0;
    int32_t childPos = -1;
    std::string className, name;
    FDriver->BeginComponent(flags, childPos, className, name);
    std::unique_ptr<TComponent> made;
    TComponent* component = nullptr;
    // An inherited component already exists in the root and is looked up by name; its stored
    // properties are applied over what it has. Any other component is made new, with the root as
    // its owner however deep its parent lies.
    if (flags & FilerFlagBit(ffInherited)) {
        component = FRoot->FindComponent(name);
        if (component == nullptr)
            throw EReadError(Format("Ancestor class for \"%s\" not found.", name.c_str()));
    } else {
        made.reset(FindClass(className).Create(FRoot));
        component = made.get();
    }
    component->SetLoading(true);
    component->SetReading(true);
    AddLoaded(component);
    try {
        // Only a new component needs its name and the root's field set. The name is set before the
        // properties are read, so that error messages can give it.
        if (made) {
            component->SetName(name);
            AssignField(name, component);
        }
        // The parent is set before the properties, so they are applied to a component that is
        // already in its place.
        component->SetParentComponent(parent);
        ReadProperties(component);
        while (!FDriver->EndOfList())
            ReadComponent(component, depth + 1);
        FDriver->ReadValue();
    } catch (...) {
        // The new component is freed when this exception leaves the function, so it is first taken
        // out of the loaded list and the root's field is set back to null. Otherwise both would
        // keep a dangling pointer. An inherited component stays, as it was not made here.
        if (made) {
            Forget(component);
            AssignField(name, nullptr);
        }
        throw;
    }
    // Its owner, which frees it, holds it now.
    static_cast<void>(made.release());
}

// Points the root's field of the same name at the component, or clears it when given null. A root
// class that is not registered, or has no such field, is passed over silently: a component does
// not need a field.
void TReader::AssignField(const std::string& name, TComponent* component)
{
    const TClassInfo* rootClass = GetClass(FRoot->ClassName());
    const TFieldInfo* field = rootClass != nullptr ? rootClass->FindField(name) : nullptr;
    if (field == nullptr)
        return;
    try {
        field->Assign(FRoot, component);
    } catch (const EInvalidCast&) {
        throw EReadError(Format("Field %s of %s cannot hold a %s", name.c_str(), FRoot->ClassName().c_str(),
            component->ClassName().c_str()));
    }
}

void TReader::ResolveReferences()
{
    // The queue is emptied before any setter runs, so nothing is left in it if one of them raises.
    std::vector<TFixup> fixups;
    fixups.swap(FFixups);
    for (const TFixup& fixup : fixups) {
        // The root is compared separately because FindComponent is asked of the root itself, while
        // a reference may also name the root.
        TComponent* target = SameText(fixup.Name, FRoot->Name()) ? FRoot : FRoot->FindComponent(fixup.Name);
        try {
            if (target == nullptr)
                throw EReadError(Format("No component named %s", fixup.Name.c_str()));
            fixup.Property->SetComponent(fixup.Instance, target);
        } catch (const Exception& error) {
            throw EReadError(Format("Error reading %s.%s: %s", fixup.Component->Name().c_str(),
                fixup.Path.c_str(), error.Message().c_str()));
        }
    }
}

void TReader::AddLoaded(TComponent* component)
{
    // The insert reports whether the pointer was new, so a component met twice is listed once and
    // gets Loaded once.
    if (FLoadedSet.insert(component).second)
        FLoaded.push_back(component);
}

void TReader::Forget(TComponent* component)
{
    if (FLoadedSet.erase(component) != 0)
        FLoaded.erase(std::remove(FLoaded.begin(), FLoaded.end(), component), FLoaded.end());
}

void TReader::ReadProperties(TComponent* component)
{
    while (!FDriver->EndOfList())
        ReadProperty(component);
    FDriver->ReadValue();
}

void TReader::ReadProperty(TComponent* component)
{
    std::string path = FDriver->ReadStr();
    try {
        std::vector<std::string> parts = SplitPath(path);
        TPersistent* instance = component;
        // Walks all parts but the last, each of which has to be a class property holding an
        // object. For "Font.Size" the loop steps from the component to its Font object, and "Size"
        // is then looked up in that object's class.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const TPropInfo* nested = ClassInfoOf(instance).FindProperty(parts[i]);
            TPersistent* object
                = nested != nullptr && nested->Kind == tkClass ? nested->GetObject(instance) : nullptr;
            if (object == nullptr)
                throw EReadError(Format("Unknown property: \"%s\"", parts[i].c_str()));
            instance = object;
        }
        const TPropInfo* property = ClassInfoOf(instance).FindProperty(parts.back());
        // A published property that is not an object is read directly. An object property named as
        // the last part, or an unknown name, goes on to the defined properties below.
        if (property != nullptr && property->Kind != tkClass) {
            ReadPropValue(component, instance, *property, path);
            return;
        }
        // DefineProperties names its properties to this reader one after another. DefineProperty
        // and DefineBinaryProperty compare each with FPropName and set FPropFound on a match; if
        // the flag is still false afterwards, nobody knows the name.
        FPropName = parts.back();
        FPropFound = false;
        instance->DefineProperties(this);
        if (!FPropFound)
            throw EReadError(Format("Unknown property: \"%s\"", parts.back().c_str()));
    } catch (const Exception& error) {
        throw EReadError(Format(
            "Error reading %s.%s: %s", component->Name().c_str(), path.c_str(), error.Message().c_str()));
    }
}

static int64_t IdentValue(const TPropInfo& property, const std::string& ident)
{
    for (const auto& [name, value] : property.Idents)
        if (SameText(name, ident))
            return value;
    throw EReadError("Invalid value for property");
}

void TReader::ReadPropValue(
    TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path)
{
    switch (property.Kind) {
    case tkInteger:
    case tkInt64:
        // An integer property with named values may be stored as an identifier or as a plain
        // number, so the type is checked ahead without consuming it.
        if (!property.Idents.empty() && FDriver->NextValue() == vaIdent) {
            property.SetOrd(instance, IdentValue(property, ReadIdent()));
            return;
        }
        property.SetOrd(instance, property.Kind == tkInteger ? ReadInteger() : ReadInt64());
        return;
    case tkBool:
        property.SetOrd(instance, ReadBoolean() ? 1 : 0);
        return;
    case tkString:
        property.SetStr(instance, ReadString());
        return;
    case tkEnumeration: {
        std::string ident = ReadIdent();
        // The ordinal is the position in Names, so the third name is stored as 2.
        for (size_t i = 0; i < property.Names.size(); ++i) {
            if (SameText(property.Names[i], ident)) {
                property.SetOrd(instance, static_cast<int64_t>(i));
                return;
            }
        }
        throw EReadError("Invalid value for property");
    }
    case tkSet: {
        CheckValue(vaSet);
        uint64_t bits = 0;
        for (const std::string& member : FDriver->ReadSet()) {
            auto found = std::find_if(property.Names.begin(), property.Names.end(),
                [&](const std::string& name) { return SameText(name, member); });
            // Positions from 64 on are refused because the bits are collected in a 64-bit word,
            // where such a shift would be undefined.
            if (found == property.Names.end() || found - property.Names.begin() >= 64)
                throw EReadError("Invalid value for property");
            // With the first and third names present, the bits are 1 and 4, and the property is
            // set to 5.
            bits |= uint64_t { 1 } << (found - property.Names.begin());
        }
        property.SetOrd(instance, static_cast<int64_t>(bits));
        return;
    }
    case tkMethod:
        ReadMethod(component, instance, property, path);
        return;
    case tkComponent:
        if (FDriver->NextValue() == vaNil) {
            FDriver->ReadValue();
            property.SetComponent(instance, nullptr);
            return;
        }
        // The identifier is read now, to move the stream on, but it is looked up in
        // ResolveReferences, once the component it names has been made.
        FFixups.push_back({ component, instance, &property, path, ReadIdent() });
        return;
    case tkClass:
        break;
    }
    throw EReadError("Invalid value for property");
}

// Nil clears the event. A method of the root with the matching type is bound to the root. While
// designing, a name the root lacks is kept as text with the event left empty. A method that exists
// with another type is an error even while designing.
void TReader::ReadMethod(
    TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path)
{
    if (FDriver->NextValue() == vaNil) {
        FDriver->ReadValue();
        property.SetMethod(instance, {});
        component->SetMethodName(path, {});
        return;
    }
    std::string name = ReadIdent();
    const TMethodInfo* method = ClassInfoOf(FRoot).FindMethod(name);
    if (method != nullptr && method->Type == property.MethodType) {
        property.SetMethod(instance, { FRoot, method->Code, true });
        // The event is really bound now, so a name kept for it earlier is removed.
        component->SetMethodName(path, {});
        return;
    }
    if (method == nullptr && FDesigning) {
        property.SetMethod(instance, {});
        component->SetMethodName(path, name);
        return;
    }
    throw EReadError("Invalid value for property");
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool)
{
    // The first definition with a matching name and a reading routine takes the value. Later ones
    // are ignored, as the value has already been consumed.
    if (!FPropFound && readData && SameText(name, FPropName)) {
        FPropFound = true;
        readData(this);
    }
}

void TReader::DefineBinaryProperty(
    const std::string& name, const TStreamProc& readData, const TStreamProc&, bool)
{
    if (FPropFound || !readData || !SameText(name, FPropName))
        return;
    FPropFound = true;
    CheckValue(vaBinary);
    // The whole block is taken from the form first and handed over as a stream of its own. The
    // routine can therefore neither read past its value nor, by leaving bytes unread, put the form
    // stream out of step.
    std::vector<uint8_t> bytes = FDriver->ReadBinary();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    readData(&stream);
}

void TReader::CheckValue(TValueType expected)
{
    // Looks before consuming, so on a mismatch the value is still in the stream.
    if (FDriver->NextValue() != expected)
        throw EReadError("Invalid value for property");
    FDriver->ReadValue();
}

void TReader::ReadListBegin()
{
    CheckValue(vaList);
}

void TReader::ReadListEnd()
{
    CheckValue(vaNull);
}

bool TReader::EndOfList()
{
    return FDriver->EndOfList();
}

int32_t TReader::ReadInteger()
{
    TValueType type = FDriver->ReadValue();
    if (type != vaInt8 && type != vaInt16 && type != vaInt32)
        throw EReadError("Invalid value for property");
    return static_cast<int32_t>(FDriver->ReadInt(type));
}

int64_t TReader::ReadInt64()
{
    // Only the 64-bit form is handled here; the smaller ones are widened from ReadInteger, which
    // also raises for values that are not integers.
    if (FDriver->NextValue() == vaInt64) {
        FDriver->ReadValue();
        return FDriver->ReadInt(vaInt64);
    }
    return ReadInteger();
}

bool TReader::ReadBoolean()
{
    TValueType type = FDriver->ReadValue();
    if (type != vaTrue && type != vaFalse)
        throw EReadError("Invalid value for property");
    return type == vaTrue;
}

std::string TReader::ReadString()
{
    TValueType type = FDriver->ReadValue();
    switch (type) {
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
    case vaUString:
        return FDriver->ReadString(type);
    default:
        throw EReadError("Invalid value for property");
    }
}

std::string TReader::ReadIdent()
{
    // Null, False, True and nil are stored as value types of their own without any text, so their
    // spelling is supplied here. This also lets an enumeration with members of these names be read
    // by name.
    TValueType type = FDriver->ReadValue();
    switch (type) {
    case vaIdent:
        return FDriver->ReadStr();
    case vaNull:
        return "Null";
    case vaFalse:
        return "False";
    case vaTrue:
        return "True";
    case vaNil:
        return "nil";
    default:
        throw EReadError("Invalid value for property");
    }
}

void TReader::Read(void* buffer, int32_t count)
{
    FDriver->Read(buffer, count);
}

TValueType TReader::NextValue()
{
    return FDriver->NextValue();
}

void TReader::SkipValue()
{
    FDriver->SkipValue();
}

} // namespace vcl
