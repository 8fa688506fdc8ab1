/*
 * Steps the 320-bit state x0 to x4 in x86-64 assembly and gives that step to make_block as its
 * last argument. Each step hands back the old lowest word x0, while the other four words, moved
 * down one place, take in x0 times the four-word multiplier a.
 */
#include "core/keystream/scalar_step.h"
#include "core/keystream/x86.h"

namespace keystream_detail::x86 {

namespace {

// step_plain in assembly: first P = x0 a, then (x >> 64) + P. MUL sets the flags, so P's
// carries go into the high words as they come.
[[gnu::always_inline]] inline std::uint64_t step_mul(generator_regs& g, const std::uint64_t* a) {
    const std::uint64_t w = g.x0;
    // lo and hi bind RAX and RDX as early-clobber outputs, so that no input is put in the
    // registers MUL overwrites.
    std::uint64_t lo, hi, p0, p1, p2, h;
    asm("movq %[w], %%rax\n\t"
        "mulq 0(%[a])\n\t"
        "movq %%rax, %[p0]\n\t"
        "movq %%rdx, %[h]\n\t"
        "movq %[w], %%rax\n\t"
        "mulq 8(%[a])\n\t"
        "addq %[h], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[p1]\n\t"
        "movq %%rdx, %[h]\n\t"
        "movq %[w], %%rax\n\t"
        "mulq 16(%[a])\n\t"
        "addq %[h], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "movq %%rax, %[p2]\n\t"
        "movq %%rdx, %[h]\n\t"
        "movq %[w], %%rax\n\t"
        "mulq 24(%[a])\n\t"
        "addq %[h], %%rax\n\t"
        "adcq $0, %%rdx\n\t"
        "addq %[p0], %[x1]\n\t"
        "adcq %[p1], %[x2]\n\t"
        "adcq %[p2], %[x3]\n\t"
        "adcq %%rax, %[x4]\n\t"
        "adcq $0, %%rdx\n\t"
        : [x1] "+&r"(g.x1), [x2] "+&r"(g.x2), [x3] "+&r"(g.x3), [x4] "+&r"(g.x4), "=&a"(lo),
          "=&d"(hi), [p0] "=&r"(p0), [p1] "=&r"(p1), [p2] "=&r"(p2), [h] "=&r"(h)
        : [w] "r"(w), [a] "r"(a), "m"(*reinterpret_cast<const std::uint64_t(*)[4]>(a))
        : "cc");
    // hi cannot overflow: the shifted state is below 2^256 and P is at most (2^64 - 1)(2^256 - 1),
    // so their sum stays below 2^320.
    g = {g.x1, g.x2, g.x3, g.x4, hi};
    return w;
}

}  // namespace

std::size_t make_block_scalar(generator& gen, decimator& d, std::uint64_t* raw,
                              std::uint64_t* masks, std::uint64_t* out) {
    return make_block(gen, d, raw, masks, out, step_mul);
}

}  // namespace keystream_detail::x86
