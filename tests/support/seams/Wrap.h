#pragma once
// A run-time function replaced at link time. The tests are linked with
// --wrap=SYMBOL for every TESSALY_WRAP in the seam sources (their CMakeLists.txt
// collects them): each call of SYMBOL from another object file reaches
// __wrap_SYMBOL, which may call the function itself as __real_SYMBOL. Calls
// inside the file that defines SYMBOL are not redirected, so a wrapped function
// is one its callers reach across files. SYMBOL is the mangled name; a wrong one
// fails the link, since __real_SYMBOL is then defined nowhere.
//
// Member functions take the object as their first parameter.

#define TESSALY_REAL(symbol) Real_##symbol
#define TESSALY_WRAP(result, symbol, parameters)                  \
    result Real_##symbol parameters __asm__("__real_" #symbol);    \
    result Wrap_##symbol parameters __asm__("__wrap_" #symbol);    \
    result Wrap_##symbol parameters
