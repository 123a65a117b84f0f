// The vector targets reported for this processor agree with the compiler's own reading of it,
// so that the pixel rules never run instructions it lacks nor leave its widest ones unused.
#include "platform/Graphics/VectorTargets.h"

#include <gtest/gtest.h>

TEST(VectorTargets, AgreeWithTheCompilersReadingOfTheProcessor)
{
    const int64_t targets = vcl::pixel::ProcessorTargets();
    EXPECT_NE(targets & HWY_SCALAR, 0);
    EXPECT_NE(targets & HWY_EMU128, 0);
#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    const bool ssse3 = __builtin_cpu_supports("ssse3") != 0;
    const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul")
        && __builtin_cpu_supports("aes");
    const bool avx2 = sse4 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")
        && __builtin_cpu_supports("fma");
    const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    const struct {
        const char* Name;
        int64_t Target;
        bool Has;
    } cases[] = {
        { "SSSE3", HWY_SSSE3, ssse3 },
        { "SSE4", HWY_SSE4, sse4 },
        { "AVX2", HWY_AVX2, avx2 },
        { "AVX3", HWY_AVX3, avx3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ((targets & c.Target) != 0, c.Has) << c.Name;
#endif
}
