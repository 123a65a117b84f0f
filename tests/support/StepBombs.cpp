#include "tests/support/StepBombs.h"

#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace anitest::hostile {

namespace {

Bytes SteppedCursor(int frames, int side, const std::vector<int32_t>& rates)
{
    std::vector<int32_t> sequence(rates.size());
    for (size_t step = 0; step < sequence.size(); ++step)
        sequence[step] = static_cast<int32_t>(step % static_cast<size_t>(frames));
    Ani ani;
    ani.Anih(static_cast<int32_t>(rates.size()), rates.empty() ? 6 : rates.front(), frames)
        .Rate(rates)
        .Seq(sequence)
        .List("fram");
    for (int frame = 0; frame < frames; ++frame) {
        const uint32_t grey = frame % 2 == 0 ? 0xFF808080U : 0xFFFFFFFFU;
        ani.Icon(
            Ico().Png(side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side, grey)).Bytes());
    }
    return ani.End().Bytes();
}

} // namespace

Bytes StepBomb(int steps, int side, int frames, int32_t rate)
{
    return SteppedCursor(frames, side, std::vector<int32_t>(static_cast<size_t>(steps), rate));
}

Bytes RateBomb(int steps, int frames)
{
    std::vector<int32_t> rates(static_cast<size_t>(steps));
    const int32_t huge[] = { INT32_MAX, INT32_MIN, -1 };
    for (size_t step = 0; step < rates.size(); ++step)
        rates[step] = huge[step % 3];
    return SteppedCursor(frames, 16, rates);
}

std::vector<TInput> StepFuzzInputs()
{
    const std::string entry = "fuzz_preview_sheet";
    return {
        { entry, "steps-of-256.ani", StepBomb(MostSteps, 256) },
        { entry, "steps-of-three-32.ani", StepBomb(MostSteps, 32, 3) },
        { entry, "steps-of-two-16.ani", StepBomb(MostSteps, 16, 2) },
        { entry, "rates-of-years.ani", RateBomb(MostSteps) },
        { entry, "rates-of-years-two-frames.ani", RateBomb(MostSteps, 2) },
        { entry, "three-rates-of-years.ani", RateBomb(3, 2) },
    };
}

} // namespace anitest::hostile
