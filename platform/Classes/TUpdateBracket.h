#pragma once

#include <exception>

namespace vcl {

// An update bracket held by a scope: BeginUpdate of a list when it is made, its EndUpdate when
// the scope ends, however it ends. Leaving normally, what EndUpdate raises goes to the caller;
// leaving by an exception, that exception goes on, and one that EndUpdate raises meanwhile is
// dropped, as two cannot travel at once.
//
//     TUpdateBracket bracket(list);
//     for (const std::string& file : files)
//         list.Add(file);
template <typename List> class TUpdateBracket {
public:
    explicit TUpdateBracket(List& list)
        : FList(list)
        , FExceptions(std::uncaught_exceptions())
    {
        FList.BeginUpdate();
    }
    // NOLINTNEXTLINE(bugprone-exception-escape): the scope's EndUpdate fails to its caller.
    ~TUpdateBracket() noexcept(false)
    {
        if (std::uncaught_exceptions() == FExceptions) {
            FList.EndUpdate();
            return;
        }
        try {
            FList.EndUpdate();
        } catch (...) {
            // The exception that ends the scope is the one the caller hears of.
        }
    }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    List& FList;
    int FExceptions;
};

} // namespace vcl
