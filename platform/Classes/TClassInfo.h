#pragma once

#include "platform/Classes/Events.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TComponent.h"
#include "platform/Classes/TSet.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vcl {

// The kinds of published properties that form streams carry.
// tkComponent is a reference to another component of the form, streamed as its name.
enum class TTypeKind {
    tkInteger,
    tkInt64,
    tkBool,
    tkString,
    tkEnumeration,
    tkSet,
    tkMethod,
    tkClass,
    tkComponent
};
using enum TTypeKind;

// A method reference with its signature erased: the object, and the code as the bytes of the
// member pointer (every method pointer of TObject has the same size), with whether it is set.
struct TMethod {
    using TCode = std::array<unsigned char, sizeof(void (TObject::*)())>;
    TObject* Data = nullptr;
    TCode Code {};
    bool HasCode = false;
    bool Assigned() const { return Data != nullptr && HasCode; }

    template <typename M> static TCode CodeOf(M method)
    {
        static_assert(sizeof(M) == sizeof(TCode), "method pointers of TObject differ in size");
        TCode code {};
        std::memcpy(code.data(), &method, sizeof method);
        return code;
    }
    template <typename M> static M CodeAs(const TCode& code)
    {
        static_assert(sizeof(M) == sizeof(TCode), "method pointers of TObject differ in size");
        M method;
        std::memcpy(&method, code.data(), sizeof method);
        return method;
    }
};

class TClassInfo;

// One published property: how to get and set it, its default and when it is stored.
struct TPropInfo {
    std::string Name;
    TTypeKind Kind = tkInteger;
    // The member names of an enumeration or of a set's base type, in ordinal order.
    std::vector<std::string> Names;
    // Names of integer values (clBtnFace, crHourGlass): such a value is streamed as its name.
    std::vector<std::pair<std::string, int64_t>> Idents;
    int64_t Default = 0;
    bool HasDefault = true;
    std::function<bool(TObject*)> Stored;
    std::function<int64_t(TObject*)> GetOrd;
    std::function<void(TObject*, int64_t)> SetOrd;
    std::function<std::string(TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    std::function<TMethod(TObject*)> GetMethod;
    std::function<void(TObject*, const TMethod&)> SetMethod;
    // The event's signature: only a published method of the same signature binds to it.
    const std::type_info* MethodType = nullptr;
    // A nested object (Font): its properties are streamed under "Font.Size" and the like.
    std::function<TPersistent*(TObject*)> GetObject;
    // A reference to a component (ActiveControl); setting one of the wrong class raises
    // EInvalidCast.
    std::function<TComponent*(TObject*)> GetComponent;
    std::function<void(TObject*, TComponent*)> SetComponent;

    bool IsStored(TObject* instance) const { return !Stored || Stored(instance); }
};

// A published method, which an event of the same signature can be bound to by name.
struct TMethodInfo {
    std::string Name;
    TMethod::TCode Code {};
    const std::type_info* Type = nullptr;
};

// A published field: the root's member that the component of that name is assigned to when
// a form is read (and cleared with null). Assigning a component of another class raises
// EInvalidCast.
struct TFieldInfo {
    std::string Name;
    std::function<void(TObject* root, TComponent* component)> Assign;
};

// A class reference: a streamable class's name, parent, factory (the virtual constructor of
// the platform), published properties and published methods. Instances are made once (a
// function-level static of the class) and registered with RegisterClass:
//
//     static const TClassInfo info("TMyList", &TComponentClass(), [](TComponent* o) { return new TMyList(o);
//     },
//         [](TClassInfo& c) { c.Event<TMyList>("OnChange", &TMyList::OnChange, &TMyList::SetOnChange); });
class TClassInfo {
public:
    using TFactory = std::function<TComponent*(TComponent* owner)>;

    // declare, when given, adds the published properties and methods.
    TClassInfo(std::string className, const TClassInfo* parent, TFactory factory = nullptr,
        const std::function<void(TClassInfo&)>& declare = nullptr);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const std::string& ClassName() const { return FClassName; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo& other) const;
    // A new component of the class, owned by owner; EClassNotFound for an abstract class.
    TComponent* Create(TComponent* owner) const;

    // Found by name, case-insensitively, in this class and then its ancestors.
    const TPropInfo* FindProperty(const std::string& name) const;
    const TMethodInfo* FindMethod(const std::string& name) const;
    const TFieldInfo* FindField(const std::string& name) const;
    // The published method of this class or an ancestor that has this code, or null.
    const TMethodInfo* FindMethodByCode(TMethod::TCode code) const;
    // Every published property, the base class's first, each in declaration order.
    std::vector<const TPropInfo*> Properties() const;
    // Whether a defined property of the class holds raw bytes rather than tagged values, so
    // that it cannot be shown as text.
    bool IsRawProperty(const std::string& name) const;

    template <typename C, typename Getter, typename Setter>
    TClassInfo& Integer(const std::string& name, Getter get, Setter set, int64_t defaultValue = 0);
    template <typename C, typename Getter, typename Setter>
    TClassInfo& Int64(const std::string& name, Getter get, Setter set, int64_t defaultValue = 0);
    template <typename C, typename Getter, typename Setter>
    TClassInfo& Boolean(const std::string& name, Getter get, Setter set, bool defaultValue = false);
    template <typename C, typename Getter, typename Setter>
    TClassInfo& String(const std::string& name, Getter get, Setter set);
    template <typename C, typename Getter, typename Setter>
    TClassInfo& Enumeration(const std::string& name, std::vector<std::string> names, Getter get, Setter set,
        int64_t defaultValue = 0);
    template <typename C, typename E, typename Getter, typename Setter>
    TClassInfo& Set(const std::string& name, std::vector<std::string> names, Getter get, Setter set,
        TSet<E> defaultValue = {});
    template <typename C, typename... Args>
    TClassInfo& Event(const std::string& name, const TMethodEvent<Args...>& (C::*get)() const,
        void (C::*set)(const TMethodEvent<Args...>&));
    template <typename C, typename Getter> TClassInfo& Object(const std::string& name, Getter get);
    template <typename C, typename T, typename Getter, typename Setter>
    TClassInfo& Reference(const std::string& name, Getter get, Setter set);
    template <typename C, typename... Args>
    TClassInfo& Method(const std::string& name, void (C::*method)(Args...));
    template <typename C, typename T> TClassInfo& Field(const std::string& name, T* C::*member);
    // Only stores the last declared property when the predicate holds.
    TClassInfo& StoredWhen(std::function<bool(TObject*)> stored);
    TClassInfo& NoDefault();
    // Gives the last declared integer property names for some of its values.
    TClassInfo& Idents(std::vector<std::pair<std::string, int64_t>> idents);
    TClassInfo& RawProperty(const std::string& name);

    TClassInfo& AddProperty(TPropInfo info);

private:
    template <typename C> static C* As(TObject* instance, const std::string& property);

    std::string FClassName;
    const TClassInfo* FParent;
    TFactory FFactory;
    std::vector<TPropInfo> FProperties;
    std::vector<TMethodInfo> FMethods;
    std::vector<TFieldInfo> FFields;
    std::vector<std::string> FRawProperties;
};

// The platform's class list. Registering the same class twice does nothing; another class of
// the same name raises EFilerError. TComponent is always there. Each class of the platform
// library registers itself where it is defined, in a function the library runs when it is
// loaded ([[gnu::constructor]]): the class list and every class reference are function-level
// statics, made on first use, so the order in which the library's files are initialised does
// not matter, and the programs and packages that link to the library find the classes there.
void RegisterClass(const TClassInfo& info);
void UnRegisterClass(const TClassInfo& info);
// Null when no class of that name is registered.
const TClassInfo* GetClass(const std::string& className);
// Raises EClassNotFound "Class X not found" when no class of that name is registered.
const TClassInfo& FindClass(const std::string& className);
// The class of an object, found by its ClassName; raises EClassNotFound when unregistered.
const TClassInfo& ClassInfoOf(const TObject* instance);

// Registers a class when the unit that defines it is loaded, as a static of that unit:
//     static const TClassRegistrar Registrar(TButtonClass);
// A clash of class names at load time is a fault of the program and ends it.
class TClassRegistrar {
public:
    explicit TClassRegistrar(const TClassInfo& (*info)()) noexcept
    {
        try {
            RegisterClass(info());
        } catch (...) {
            std::terminate();
        }
    }
};

const TClassInfo& TPersistentClass();
const TClassInfo& TComponentClass();

template <typename C> C* TClassInfo::As(TObject* instance, const std::string& property)
{
    auto* typed = dynamic_cast<C*>(instance);
    if (typed == nullptr)
        throw EFilerError(Format("Property %s does not belong to a %s", property.c_str(),
            instance != nullptr ? instance->ClassName().c_str() : "nil object"));
    return typed;
}

template <typename C, typename Getter, typename Setter>
TClassInfo& TClassInfo::Integer(const std::string& name, Getter get, Setter set, int64_t defaultValue)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkInteger;
    info.Default = defaultValue;
    info.GetOrd = [get, name](TObject* o) -> int64_t { return std::invoke(get, As<C>(o, name)); };
    info.SetOrd
        = [set, name](TObject* o, int64_t v) { std::invoke(set, As<C>(o, name), static_cast<int32_t>(v)); };
    return AddProperty(std::move(info));
}

template <typename C, typename Getter, typename Setter>
TClassInfo& TClassInfo::Int64(const std::string& name, Getter get, Setter set, int64_t defaultValue)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkInt64;
    info.Default = defaultValue;
    info.GetOrd = [get, name](TObject* o) -> int64_t { return std::invoke(get, As<C>(o, name)); };
    info.SetOrd = [set, name](TObject* o, int64_t v) { std::invoke(set, As<C>(o, name), v); };
    return AddProperty(std::move(info));
}

template <typename C, typename Getter, typename Setter>
TClassInfo& TClassInfo::Boolean(const std::string& name, Getter get, Setter set, bool defaultValue)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkBool;
    info.Default = defaultValue ? 1 : 0;
    info.GetOrd = [get, name](TObject* o) -> int64_t { return std::invoke(get, As<C>(o, name)) ? 1 : 0; };
    info.SetOrd = [set, name](TObject* o, int64_t v) { std::invoke(set, As<C>(o, name), v != 0); };
    return AddProperty(std::move(info));
}

template <typename C, typename Getter, typename Setter>
TClassInfo& TClassInfo::String(const std::string& name, Getter get, Setter set)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkString;
    info.GetStr = [get, name](TObject* o) -> std::string { return std::invoke(get, As<C>(o, name)); };
    info.SetStr = [set, name](TObject* o, const std::string& v) { std::invoke(set, As<C>(o, name), v); };
    return AddProperty(std::move(info));
}

template <typename C, typename Getter, typename Setter>
TClassInfo& TClassInfo::Enumeration(
    const std::string& name, std::vector<std::string> names, Getter get, Setter set, int64_t defaultValue)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkEnumeration;
    info.Names = std::move(names);
    info.Default = defaultValue;
    info.GetOrd = [get, name](TObject* o) -> int64_t {
        return static_cast<int64_t>(std::invoke(get, As<C>(o, name)));
    };
    info.SetOrd = [set, name](TObject* o, int64_t v) {
        using Value = std::decay_t<std::invoke_result_t<Getter, C*>>;
        std::invoke(set, As<C>(o, name), static_cast<Value>(v));
    };
    return AddProperty(std::move(info));
}

template <typename C, typename E, typename Getter, typename Setter>
TClassInfo& TClassInfo::Set(
    const std::string& name, std::vector<std::string> names, Getter get, Setter set, TSet<E> defaultValue)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkSet;
    info.Names = std::move(names);
    info.Default = static_cast<int64_t>(defaultValue.Bits());
    info.GetOrd = [get, name](TObject* o) -> int64_t {
        TSet<E> value = std::invoke(get, As<C>(o, name));
        return static_cast<int64_t>(value.Bits());
    };
    info.SetOrd = [set, name](TObject* o, int64_t bits) {
        TSet<E> value;
        for (unsigned i = 0; i < 64; ++i)
            if ((static_cast<uint64_t>(bits) >> i) & 1)
                value.Include(static_cast<E>(i));
        std::invoke(set, As<C>(o, name), value);
    };
    return AddProperty(std::move(info));
}

template <typename C, typename... Args>
TClassInfo& TClassInfo::Event(const std::string& name, const TMethodEvent<Args...>& (C::*get)() const,
    void (C::*set)(const TMethodEvent<Args...>&))
{
    using Event = TMethodEvent<Args...>;
    TPropInfo info;
    info.Name = name;
    info.Kind = tkMethod;
    info.MethodType = &typeid(typename Event::Code);
    info.GetMethod = [get, name](TObject* o) {
        const Event& event = (As<C>(o, name)->*get)();
        TMethod method;
        method.Data = event.Data();
        method.HasCode = event.Method() != nullptr;
        if (method.HasCode)
            method.Code = TMethod::CodeOf(event.Method());
        return method;
    };
    info.SetMethod = [set, name](TObject* o, const TMethod& method) {
        Event event;
        if (method.HasCode)
            event = Event(method.Data, TMethod::CodeAs<typename Event::Code>(method.Code));
        (As<C>(o, name)->*set)(event);
    };
    return AddProperty(std::move(info));
}

template <typename C, typename Getter> TClassInfo& TClassInfo::Object(const std::string& name, Getter get)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkClass;
    info.GetObject = [get, name](TObject* o) -> TPersistent* { return std::invoke(get, As<C>(o, name)); };
    return AddProperty(std::move(info));
}

template <typename C, typename T, typename Getter, typename Setter>
TClassInfo& TClassInfo::Reference(const std::string& name, Getter get, Setter set)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = tkComponent;
    info.GetComponent = [get, name](TObject* o) -> TComponent* { return std::invoke(get, As<C>(o, name)); };
    info.SetComponent = [set, name](TObject* o, TComponent* value) {
        T* typed = dynamic_cast<T*>(value);
        if (value != nullptr && typed == nullptr)
            throw EInvalidCast(SInvalidCast);
        std::invoke(set, As<C>(o, name), typed);
    };
    return AddProperty(std::move(info));
}

template <typename C, typename T> TClassInfo& TClassInfo::Field(const std::string& name, T* C::*member)
{
    FFields.push_back({ name, [member, name](TObject* root, TComponent* component) {
                           T* typed = dynamic_cast<T*>(component);
                           if (component != nullptr && typed == nullptr)
                               throw EInvalidCast(SInvalidCast);
                           As<C>(root, name)->*member = typed;
                       } });
    return *this;
}

template <typename C, typename... Args>
TClassInfo& TClassInfo::Method(const std::string& name, void (C::*method)(Args...))
{
    using Code = void (TObject::*)(Args...);
    FMethods.push_back({ name, TMethod::CodeOf(static_cast<Code>(method)), &typeid(Code) });
    return *this;
}

} // namespace vcl
