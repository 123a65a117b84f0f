#pragma once

#include "platform/Classes/TObject.h"

#include <cstdint>
#include <vector>

namespace vcl {

// An ordered list of pointer-sized items. Every index outside 0 .. Count - 1 (0 .. Count for
// Insert) raises EListError "List index out of bounds (%d)" and leaves the list unchanged.
class TList : public TObject {
public:
    std::string ClassName() const override { return "TList"; }

    int Count() const { return static_cast<int>(FItems.size()); }
    void* Get(int index) const;
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    int IndexOf(const void* item) const;
    void Clear();

    // Integers kept in the pointer-sized items, as lists of integers do on the platform.
    int AddInteger(int32_t value) { return Add(FromInteger(value)); }
    int32_t GetInteger(int index) const { return ToInteger(Get(index)); }
    // The item only carries the integer and is never followed as a pointer.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    static void* FromInteger(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
    static int32_t ToInteger(void* item) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(item)); }

    [[noreturn]] static void Error(int index);

private:
    void Check(int index) const;
    std::vector<void*> FItems;
};

} // namespace vcl
