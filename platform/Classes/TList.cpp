/*
 * Keeps an ordered list of untyped pointers in a vector. Methods that take a position check it
 * before touching the vector, so a bad index raises with the list unchanged. The items themselves
 * are not freed here.
 */
#include "platform/Classes/TList.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>

namespace vcl {

void TList::Error(int index)
{
    throw EListError(Format("List index out of bounds (%d)", index));
}

void TList::Check(int index) const
{
    if (index < 0 || index >= Count())
        Error(index);
}

void* TList::Get(int index) const
{
    Check(index);
    return FItems[static_cast<size_t>(index)];
}

int TList::Add(void* item)
{
    FItems.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > Count())
        Error(index);
    FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index)
{
    Check(index);
    FItems.erase(FItems.begin() + index);
}

void TList::Exchange(int index1, int index2)
{
    Check(index1);
    Check(index2);
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex)
{
    Check(curIndex);
    Check(newIndex);
    // The new index is the item's final position, counted after its removal: moving 0 to 2 in A B
    // C D gives B C D, then B C A D. Even the last index stays valid for the insert.
    if (curIndex == newIndex)
        return;
    void* item = FItems[static_cast<size_t>(curIndex)];
    FItems.erase(FItems.begin() + curIndex);
    FItems.insert(FItems.begin() + newIndex, item);
}

int TList::IndexOf(const void* item) const
{
    auto found = std::find(FItems.begin(), FItems.end(), item);
    return found == FItems.end() ? -1 : static_cast<int>(found - FItems.begin());
}

void TList::Clear()
{
    FItems.clear();
    FItems.shrink_to_fit();
}

} // namespace vcl
