#pragma once

#include <string>

namespace vcl {

// The root of the platform's classes. Objects are made with new and freed with delete by
// whoever owns them; the destructor is virtual so that any object frees through TObject*.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class's own name as the platform spells it ("TANICursorList").
    virtual std::string ClassName() const { return "TObject"; }
};

// Frees an object and clears the reference, as the platform's FreeAndNil does.
template <typename T> void FreeAndNil(T*& object)
{
    T* doomed = object;
    object = nullptr;
    delete doomed;
}

} // namespace vcl
