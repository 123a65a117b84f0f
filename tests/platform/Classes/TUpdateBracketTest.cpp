// The update bracket held by a scope: EndUpdate however the scope ends, and the exception the
// caller hears of when the scope's work or EndUpdate fails.
#include "platform/Classes/TUpdateBracket.h"
#include "platform/Classes/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vcl::Exception;
using vcl::TUpdateBracket;

// Records its brackets; its EndUpdate fails when asked to.
struct TRecordingList {
    std::string Calls;
    bool EndFails = false;
    void BeginUpdate() { Calls += "begin "; }
    void EndUpdate()
    {
        Calls += "end ";
        if (EndFails)
            throw Exception("EndUpdate failed");
    }
};

struct TBracketCase {
    const char* Name;
    bool WorkFails;
    bool EndFails;
    // The message of the exception that leaves the scope; empty for none.
    std::string Heard;
};

TEST(UpdateBracket, EndsTheBracketHoweverTheScopeEndsAndPassesOnTheRightException)
{
    const TBracketCase cases[] = {
        { "work and end succeed", false, false, "" },
        { "end fails after the work", false, true, "EndUpdate failed" },
        { "the work fails", true, false, "Add failed" },
        { "both fail: the work's failure goes on", true, true, "Add failed" },
    };
    for (const TBracketCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingList list;
        list.EndFails = c.EndFails;
        std::string heard;
        try {
            TUpdateBracket bracket(list);
            list.Calls += "work ";
            if (c.WorkFails)
                throw Exception("Add failed");
        } catch (const Exception& error) {
            heard = error.Message();
        }
        EXPECT_EQ(list.Calls, "begin work end ");
        EXPECT_EQ(heard, c.Heard);
    }
}

TEST(UpdateBracket, AScopeEndedWhileAnotherExceptionTravelsStillThrowsItsOwn)
{
    // A bracket made during unwinding (in a destructor) ends normally within it: its EndUpdate's
    // failure reaches the code that made it.
    class TUnwinder {
    public:
        TUnwinder(TRecordingList& list, std::string& heard)
            : List(list)
            , Heard(heard)
        {
        }
        TUnwinder(const TUnwinder&) = delete;
        TUnwinder& operator=(const TUnwinder&) = delete;
        ~TUnwinder()
        {
            try {
                TUpdateBracket bracket(List);
            } catch (const Exception& error) {
                Heard = error.Message();
            }
        }

    private:
        TRecordingList& List;
        std::string& Heard;
    };
    TRecordingList list;
    list.EndFails = true;
    std::string heard;
    try {
        TUnwinder unwinder(list, heard);
        throw Exception("outer");
    } catch (const Exception&) {
    }
    EXPECT_EQ(list.Calls, "begin end ");
    EXPECT_EQ(heard, "EndUpdate failed");
}

} // namespace
