#pragma once

// What the tests and benchmarks see inside a cursor and a cursor list: each field by the name
// it has in the class, read-only through a const object, writable through a mutable one.
#include "ANICursorList/TANICursor.h"
#include "ANICursorList/TANICursorList.h"

#include <memory>
#include <utility>

namespace ANICursorList {

class TANICursorTestPeer {
public:
    static vcl::TMemoryStream* Data(const TANICursor& cursor) { return cursor.FData.get(); }
    static vcl::TList* Icons(const TANICursor& cursor) { return cursor.FIcons.get(); }
    static vcl::TList* Rates(const TANICursor& cursor) { return cursor.FRates.get(); }
    static vcl::TList* Sequence(const TANICursor& cursor) { return cursor.FSequence.get(); }
    static vcl::TTimer* Timer(const TANICursor& cursor) { return cursor.FTimer.get(); }
    // As LoadData does, the frames forget the bytes that go.
    static void ReplaceData(TANICursor& cursor, std::unique_ptr<vcl::TMemoryStream> data)
    {
        cursor.ForgetData();
        cursor.FData = std::move(data);
    }
    template <class Cursor> static auto& StepCount(Cursor& cursor) { return cursor.FStepCount; }
    template <class Cursor> static auto& Title(Cursor& cursor) { return cursor.FTitle; }
    template <class Cursor> static auto& Author(Cursor& cursor) { return cursor.FAuthor; }
    template <class Cursor> static auto& DefaultRate(Cursor& cursor) { return cursor.FDefaultRate; }
    template <class Cursor> static auto& Animated(Cursor& cursor) { return cursor.FAnimated; }
    template <class Cursor> static auto& Control(Cursor& cursor) { return cursor.FControl; }
    template <class Cursor> static auto& X(Cursor& cursor) { return cursor.FX; }
    template <class Cursor> static auto& Y(Cursor& cursor) { return cursor.FY; }
    template <class Cursor> static auto& Width(Cursor& cursor) { return cursor.FWidth; }
    template <class Cursor> static auto& Height(Cursor& cursor) { return cursor.FHeight; }
    template <class Cursor> static auto& Brush(Cursor& cursor) { return cursor.FBrush; }
    template <class Cursor> static auto& Step(Cursor& cursor) { return cursor.FStep; }
};

class TANICursorListTestPeer {
public:
    static vcl::TList* Cursors(const TANICursorList& list) { return list.FCursors.get(); }
    // Goes through the list's own lookup, so its handling of the index applies here too.
    static TANICursor* Cursor(const TANICursorList& list, int index) { return list.Cursor(index); }
    template <class List> static auto& OnChange(List& list) { return list.FOnChange; }
    template <class List> static auto& Modified(List& list) { return list.FModified; }
    template <class List> static auto& Updating(List& list) { return list.FUpdating; }
};

} // namespace ANICursorList
