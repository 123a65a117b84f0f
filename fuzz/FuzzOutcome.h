#pragma once

// What a fuzz entry made of its last input: the standalone runner counts the inputs that the
// reader accepted and those it refused, so that a run says what it exercised. libFuzzer never
// looks at it.
namespace fuzz {

enum class TOutcome { Accepted, Refused };

inline TOutcome LastOutcome = TOutcome::Accepted;

// Each records the outcome and gives the entry's return value.
inline int Accepted()
{
    LastOutcome = TOutcome::Accepted;
    return 0;
}

inline int Refused()
{
    LastOutcome = TOutcome::Refused;
    return 0;
}

} // namespace fuzz
