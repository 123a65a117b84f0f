// Which of Highway's vector targets this processor runs, read from the processor itself: a
// target is reported only when the processor has every instruction set the target compiles
// with and the operating system saves the vector registers it uses.

#include "platform/Graphics/VectorTargets.h"

#include <cstdint>
#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace vcl::pixel {

namespace {

#if HWY_ARCH_X86

struct TCpuid {
    uint32_t A = 0, B = 0, C = 0, D = 0;
};

TCpuid Cpuid(uint32_t leaf, uint32_t subleaf)
{
    TCpuid r;
    __cpuid_count(leaf, subleaf, r.A, r.B, r.C, r.D);
    return r;
}

constexpr bool Bit(uint32_t word, int bit)
{
    return ((word >> bit) & 1u) != 0;
}

// The register state that the operating system saves on a switch (XCR0).
uint64_t SavedState()
{
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t { high } << 32) | low;
}

int64_t X86Targets()
{
    const uint32_t maxLeaf = Cpuid(0, 0).A;
    const TCpuid one = Cpuid(1, 0);
    const TCpuid seven = maxLeaf >= 7 ? Cpuid(7, 0) : TCpuid {};
    const uint32_t maxExtended = Cpuid(0x80000000u, 0).A;
    const TCpuid extended = maxExtended >= 0x80000001u ? Cpuid(0x80000001u, 0) : TCpuid {};

    const bool ssse3 = Bit(one.D, 25) && Bit(one.D, 26) && Bit(one.C, 0) && Bit(one.C, 9);
    const bool sse4 = ssse3 && Bit(one.C, 19) && Bit(one.C, 20) && Bit(one.C, 1) && Bit(one.C, 25);
    const bool osxsave = Bit(one.C, 27);
    const uint64_t state = osxsave ? SavedState() : 0;
    const bool ymm = (state & 0x6u) == 0x6u;
    const bool zmm = ymm && (state & 0xE0u) == 0xE0u;
    const bool avx2 = sse4 && ymm && Bit(one.C, 28) && Bit(one.C, 12) && Bit(one.C, 29) && Bit(one.C, 22)
        && Bit(seven.B, 5) && Bit(seven.B, 3) && Bit(seven.B, 8) && Bit(extended.C, 5);
    const bool avx3
        = avx2 && zmm && Bit(seven.B, 16) && Bit(seven.B, 31) && Bit(seven.B, 17) && Bit(seven.B, 30);

    int64_t targets = HWY_EMU128 | HWY_SCALAR;
    if (ssse3)
        targets |= HWY_SSSE3;
    if (sse4)
        targets |= HWY_SSE4;
    if (avx2)
        targets |= HWY_AVX2;
    if (avx3)
        targets |= HWY_AVX3;
    return targets;
}

#endif

} // namespace

int64_t ProcessorTargets()
{
#if HWY_ARCH_X86
    static const int64_t targets = X86Targets();
    return targets;
#else
    return HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR;
#endif
}

} // namespace vcl::pixel
