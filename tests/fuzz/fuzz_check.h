// How a fuzz target reports a broken check: the check's name and what was
// seen on standard error, then abort, so that libFuzzer keeps the input.
// Checks named in MIRAVEL_FUZZ_TOLERATE (comma-separated) are let through,
// to look for more findings while one is known.
//
// Define MIRAVEL_FUZZ_TARGET (the target's name, a string) before including.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef MIRAVEL_FUZZ_TARGET
#error "define MIRAVEL_FUZZ_TARGET before including fuzz_check.h"
#endif

namespace miravel::fuzz {

inline bool Tolerated(const char* check) {
    static const std::string list = [] {
        const char* env = std::getenv("MIRAVEL_FUZZ_TOLERATE");
        return std::string(",") + (env ? env : "") + ",";
    }();
    return list.find(std::string(",") + check + ",") != std::string::npos;
}

[[noreturn]] __attribute__((format(printf, 2, 3))) inline void Fail(const char* check, const char* fmt, ...) {
    std::fprintf(stderr, "\n*** %s: check '%s' failed: ", MIRAVEL_FUZZ_TARGET, check);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace miravel::fuzz

#define CHECK(name, cond, ...)                                                                \
    do {                                                                                      \
        if (!(cond) && !::miravel::fuzz::Tolerated(name)) ::miravel::fuzz::Fail(name, __VA_ARGS__); \
    } while (0)
