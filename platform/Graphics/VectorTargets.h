#pragma once

// The choice among the instruction sets that the pixel rules are compiled for (the files that
// include hwy/foreach_target.h), made by our own reading of the processor when a rule is first
// called: Highway's own dispatch asks its shared library, which calibrates a benchmark timer
// whenever a program loads it, some milliseconds at the start of every program. Internal to
// the platform.

#include <hwy/highway.h>

#include <cstdint>
#include <initializer_list>

namespace vcl::pixel {

// The Highway targets (HWY_SSSE3, HWY_AVX2...) that this processor runs: those whose every
// instruction set it has and whose vector registers the operating system saves; always
// HWY_EMU128 and HWY_SCALAR. Targets that need instructions beyond AVX-512's F, VL, DQ and BW
// are not reported, so such processors run the AVX-512 code. Read once, on the first call.
int64_t ProcessorTargets();

template <class Function> struct TTargetFunction {
    int64_t Target;
    Function Compiled; // null where the target was not compiled
};

// The first of the compiled functions, best target first, that the processor runs.
template <class Function> Function ChooseTarget(std::initializer_list<TTargetFunction<Function>> candidates)
{
    const int64_t runs = ProcessorTargets();
    for (const auto& candidate : candidates)
        if (candidate.Compiled != nullptr && (candidate.Target & runs) != 0)
            return candidate.Compiled;
    return nullptr;
}

} // namespace vcl::pixel

// FUNC, a function defined in HWY_NAMESPACE of the current namespace, for the best target that
// this processor runs, chosen on the first call from this place; the compiler's own baseline
// (HWY_STATIC_TARGET) and the portable fallback are always there to be chosen. For the end of
// a file that includes hwy/foreach_target.h, in its HWY_ONCE part.
#define VCL_DYNAMIC_DISPATCH(FUNC)                                                                           \
    ([] {                                                                                                    \
        using TFunction = decltype(&HWY_STATIC_DISPATCH(FUNC));                                              \
        static const TFunction chosen = ::vcl::pixel::ChooseTarget<TFunction>({                              \
            { HWY_AVX3, HWY_CHOOSE_AVX3(FUNC) },                                                             \
            { HWY_AVX2, HWY_CHOOSE_AVX2(FUNC) },                                                             \
            { HWY_SSE4, HWY_CHOOSE_SSE4(FUNC) },                                                             \
            { HWY_SSSE3, HWY_CHOOSE_SSSE3(FUNC) },                                                           \
            { HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(FUNC) },                                               \
            { HWY_EMU128 | HWY_SCALAR, HWY_CHOOSE_FALLBACK(FUNC) },                                          \
        });                                                                                                  \
        return chosen;                                                                                       \
    }())
