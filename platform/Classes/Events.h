#pragma once

#include "platform/Classes/TObject.h"

namespace vcl {

// A method reference: an object and one of its methods, empty when no handler is assigned.
// Two references are equal when both the object and the method are the same.
template <typename... Args> class TMethodEvent {
public:
    using Code = void (TObject::*)(Args...);

    TMethodEvent() = default;
    TMethodEvent(TObject* data, Code code)
        : FData(data)
        , FCode(code)
    {
    }

    template <typename T> static TMethodEvent Bind(T* object, void (T::*method)(Args...))
    {
        return TMethodEvent(object, static_cast<Code>(method));
    }

    bool Assigned() const { return FData != nullptr && FCode != nullptr; }
    explicit operator bool() const { return Assigned(); }
    void operator()(Args... args) const
    {
        if (Assigned())
            (FData->*FCode)(args...);
    }
    TObject* Data() const { return FData; }
    Code Method() const { return FCode; }
    bool operator==(const TMethodEvent& other) const { return FData == other.FData && FCode == other.FCode; }

private:
    TObject* FData = nullptr;
    Code FCode = nullptr;
};

using TNotifyEvent = TMethodEvent<TObject*>;

} // namespace vcl
