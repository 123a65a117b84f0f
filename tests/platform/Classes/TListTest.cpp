// TList: the bounds of every index and the order that insertion, moves and exchanges keep.
#include "platform/Classes/TList.h"

#include "platform/Classes/SysUtils.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace vcl;

namespace {

// Turns the outcome of an action into text that can be compared. A call that wrongly succeeds
// gives "no error", which matches no expected message, and an exception of another type passes
// through and fails the test.
template <typename F> std::string ListErrorOf(F&& action)
{
    try {
        action();
    } catch (const EListError& e) {
        return e.Message();
    }
    return "no error";
}

void Fill(TList& list, std::initializer_list<int> values)
{
    for (int v : values)
        list.AddInteger(v);
}

std::vector<int> Values(const TList& list)
{
    std::vector<int> out;
    out.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetInteger(i));
    return out;
}

} // namespace

TEST(TList, EveryIndexOutsideTheRangeRaisesAndLeavesTheListAlone)
{
    TList list;
    list.AddInteger(1);
    list.AddInteger(2);
    // The actions hold the list by reference, so all rows work on the same two items. Insert
    // accepts Count itself, which makes 3 its first bad index, while Get and Delete already refuse
    // 2. Move(7, 7) shows that the range is checked before equal indexes are treated as nothing to
    // do.
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        { "Get -1", [&] { list.Get(-1); }, "List index out of bounds (-1)" },
        { "Get Count", [&] { list.Get(2); }, "List index out of bounds (2)" },
        { "Insert Count+1", [&] { list.Insert(3, nullptr); }, "List index out of bounds (3)" },
        { "Insert -1", [&] { list.Insert(-1, nullptr); }, "List index out of bounds (-1)" },
        { "Delete Count", [&] { list.Delete(2); }, "List index out of bounds (2)" },
        { "Exchange second bad", [&] { list.Exchange(0, 5); }, "List index out of bounds (5)" },
        { "Move to Count", [&] { list.Move(0, 2); }, "List index out of bounds (2)" },
        { "Move equal but bad", [&] { list.Move(7, 7); }, "List index out of bounds (7)" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListErrorOf(c.action), c.message) << c.what;
        // Checked after each row, so a call that changes the list before it raises is caught at
        // its own row.
        EXPECT_EQ(Values(list), (std::vector<int> { 1, 2 })) << c.what;
    }
}

TEST(TList, InsertMoveAndExchangeKeepTheOrderTheyPromise)
{
    TList list;
    Fill(list, { 0, 1, 2, 3 });
    list.Insert(4, TList::FromInteger(4));
    EXPECT_EQ(Values(list), (std::vector<int> { 0, 1, 2, 3, 4 }));
    // The target index counts after the item is taken out: removing 0 leaves 1, 2, 3, 4, and index
    // 3 then lies before the 4.
    list.Move(0, 3);
    EXPECT_EQ(Values(list), (std::vector<int> { 1, 2, 3, 0, 4 }));
    list.Move(4, 0);
    EXPECT_EQ(Values(list), (std::vector<int> { 4, 1, 2, 3, 0 }));
    list.Exchange(1, 3);
    EXPECT_EQ(Values(list), (std::vector<int> { 4, 3, 2, 1, 0 }));
    list.Delete(0);
    EXPECT_EQ(Values(list), (std::vector<int> { 3, 2, 1, 0 }));
    // A negative number must survive being stored as a list item. Four items remain after the
    // deletion, so it lands at index 4.
    list.AddInteger(-7);
    EXPECT_EQ(list.GetInteger(4), -7);
}
