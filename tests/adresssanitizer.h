// Whether the test runs under the address sanitizer, which reserves its shadow memory
// as address space: a limit on the address space then denies it, not the program.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AdressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AdressSanitizer = true;
#else
constexpr bool AdressSanitizer = false;
#endif
#else
constexpr bool AdressSanitizer = false;
#endif
