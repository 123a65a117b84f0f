/*
 * Walks a component tree and writes it to a stream in binary form through FDriver. Each component
 * goes out as a header, its properties and a list end, then its children and a second list end.
 * WriteProperties descends into sub-objects and hands simple values to WriteProperty; what a class
 * defines for itself comes back in through DefineProperty or DefineBinaryProperty. FRoot, the
 * component where writing began, decides which event handlers can be named.
 */
#include "platform/Classes/TWriter.h"

#include "platform/Classes/SysUtils.h"

namespace vcl {

TWriter::TWriter(TStream* stream, int32_t bufferSize)
    : FDriver(std::make_unique<TBinaryObjectWriter>(stream, bufferSize))
{
}

TWriter::~TWriter() = default;

void TWriter::WriteRootComponent(TComponent* root)
{
    if (root == nullptr)
        throw EWriteError("WriteRootComponent: no component to write");
    FRoot = root;
    FDriver->WriteSignature();
    WriteComponent(root);
    FDriver->FlushBuffer();
}

void TWriter::WriteComponent(TComponent* component)
{
    // A direct call makes its component the root. FRoot then stays set, so later calls on this
    // writer still use it.
    if (FRoot == nullptr)
        FRoot = component;
    uint8_t flags = component->ComponentState().Contains(csInline) ? FilerFlagBit(ffInline) : 0;
    FDriver->BeginComponent(flags, -1, component->ClassName(), component->Name());
    WriteProperties(component, component, {}, 0);
    // Closes the property list. The EndList below closes the child list and is written even when
    // there are no children, so the two must stay paired.
    FDriver->EndList();
    component->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
    FDriver->EndList();
}

void TWriter::WriteProperties(
    TComponent* component, TPersistent* instance, const std::string& prefix, int depth)
{
    // The component itself is depth 0, so sub-objects may reach depth 200 and the next level
    // raises. This also stops objects that refer to each other in a circle.
    if (depth > MaxFormNesting)
        throw EWriteError("Form nesting is too deep");
    for (const TPropInfo* property : ClassInfoOf(instance).Properties()) {
        if (!property->IsStored(instance))
            continue;
        if (property->Kind == tkClass) {
            // A sub-object has no value of its own, only its properties under a dotted path: Color
            // inside Font is written as "Font.Color". A null object writes nothing.
            if (TPersistent* object = property->GetObject(instance))
                WriteProperties(component, object, prefix + property->Name + ".", depth + 1);
            continue;
        }
        WriteProperty(component, instance, *property, prefix + property->Name);
    }
    // DefineProperty is called back without a path, so the prefix travels in FPropPath. The outer
    // value is put back for the caller.
    std::string outer = FPropPath;
    FPropPath = prefix;
    instance->DefineProperties(this);
    FPropPath = outer;
}

static std::string MemberName(const TPropInfo& property, uint64_t ordinal)
{
    // A negative enumeration value arrives here as a huge unsigned number, so it raises as well.
    if (ordinal >= property.Names.size())
        throw EWriteError(Format("Value %llu of property %s has no name",
            static_cast<unsigned long long>(ordinal), property.Name.c_str()));
    return property.Names[ordinal];
}

void TWriter::WriteProperty(
    TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path)
{
    if (property.Kind == tkMethod) {
        WriteMethod(component, instance, property, path);
        return;
    }
    if (property.Kind == tkComponent) {
        TComponent* target = property.GetComponent(instance);
        // References are stored by name, so a target without one cannot be written.
        if (target == nullptr || target->Name().empty())
            return;
        FDriver->BeginProperty(path);
        FDriver->WriteValue(vaIdent);
        FDriver->WriteStr(target->Name());
        return;
    }
    if (property.Kind == tkString) {
        std::string value = property.GetStr(instance);
        if (value.empty())
            return;
        FDriver->BeginProperty(path);
        FDriver->WriteString(value);
        return;
    }
    int64_t value = property.GetOrd(instance);
    if (property.HasDefault && value == property.Default)
        return;
    FDriver->BeginProperty(path);
    switch (property.Kind) {
    case tkBool:
        FDriver->WriteBoolean(value != 0);
        return;
    case tkEnumeration:
        FDriver->WriteValue(vaIdent);
        FDriver->WriteStr(MemberName(property, static_cast<uint64_t>(value)));
        return;
    case tkSet: {
        std::vector<std::string> members;
        // Bit i stands for Names[i]: a value of 5 (binary 101) writes Names[0] and Names[2].
        for (unsigned i = 0; i < 64; ++i)
            if ((static_cast<uint64_t>(value) >> i) & 1)
                members.push_back(MemberName(property, i));
        FDriver->WriteSet(members);
        return;
    }
    default:
        // A number with a known identifier is written as that name, the first match winning;
        // others go out as plain integers.
        for (const auto& [name, named] : property.Idents) {
            if (named == value) {
                FDriver->WriteValue(vaIdent);
                FDriver->WriteStr(name);
                return;
            }
        }
        FDriver->WriteInteger(value);
        return;
    }
}

void TWriter::WriteMethod(
    TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path)
{
    TMethod method = property.GetMethod(instance);
    std::string name;
    if (method.Assigned()) {
        // Only a method of the root that the root publishes has a name to write.
        if (method.Data != FRoot)
            return;
        const TMethodInfo* info = ClassInfoOf(FRoot).FindMethodByCode(method.Code);
        if (info == nullptr)
            return;
        name = info->Name;
    } else {
        // An unbound event is looked up by its full dotted path, so events of sub-objects are
        // found too.
        name = component->MethodName(path);
        if (name.empty())
            return;
    }
    FDriver->BeginProperty(path);
    FDriver->WriteValue(vaIdent);
    FDriver->WriteStr(name);
}

void TWriter::DefineProperty(
    const std::string& name, const TReaderProc&, const TWriterProc& writeData, bool hasData)
{
    if (!hasData || !writeData)
        return;
    // Only the name is written here; writeData must follow it with the value, tag included.
    FDriver->BeginProperty(FPropPath + name);
    writeData(this);
}

void TWriter::DefineBinaryProperty(
    const std::string& name, const TStreamProc&, const TStreamProc& writeData, bool hasData)
{
    if (!hasData || !writeData)
        return;
    // The data is gathered in memory first because WriteBinary needs its size together with the
    // bytes.
    TMemoryStream data;
    writeData(&data);
    FDriver->BeginProperty(FPropPath + name);
    FDriver->WriteBinary(data.Memory(), data.Size());
}

} // namespace vcl
