/*
 * Asks the compiler's CPU checks and CPUID which x86-64 paths can run and whether PEXT is quick.
 */
#include <cpuid.h>

#include <cstring>

#include "core/keystream/x86.h"

namespace keystream_detail::x86 {

bool scalar_available() {
    return true;
}

bool lanes_available() {
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("popcnt");
}

bool pext_is_fast() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return false;
    char vendor[13] = {};
    // CPUID leaf 0 spells the vendor in the order EBX, EDX, ECX.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    const bool amd_like =
        std::strcmp(vendor, "AuthenticAMD") == 0 || std::strcmp(vendor, "HygonGenuine") == 0;
    if (!amd_like) return true;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    unsigned family = (eax >> 8) & 0xFu;
    // The extended family is added only when the base is 0xF: 0xF + 0xA gives 0x19.
    if (family == 0xFu) family += (eax >> 20) & 0xFFu;
    return family >= 0x19u;
}

}  // namespace keystream_detail::x86
