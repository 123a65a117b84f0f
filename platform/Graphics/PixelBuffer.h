#pragma once

// Pixel rows that a decoder writes in full before anything reads them: their elements are not
// set to zero when the buffer is made or grown, which would only be overwritten.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vcl {

template <class T> struct TUninitializedAllocator : std::allocator<T> {
    using value_type = T;
    template <class U> struct rebind {
        using other = TUninitializedAllocator<U>;
    };
    TUninitializedAllocator() = default;
    template <class U>
    TUninitializedAllocator(const TUninitializedAllocator<U>&) // NOLINT(google-explicit-constructor)
    {
    }
    template <class U, class... Args> void construct(U* place, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(place)) U;
        else
            ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using TPixelBuffer = std::vector<uint32_t, TUninitializedAllocator<uint32_t>>;

} // namespace vcl
