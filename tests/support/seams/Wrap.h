#pragma once
// A run-time function replaced at link time. The tests are linked with
// --wrap=SYMBOL for every TESSALY_WRAP below (tests/support/seams/CMakeLists.txt
// collects them): each call of SYMBOL from another object file reaches
// __wrap_SYMBOL, which may call the function itself as __real_SYMBOL. Calls
// inside the file that defines SYMBOL are not redirected, so a wrapped function
// is one its callers reach across files. SYMBOL is the mangled name; a wrong one
// fails the link, since __real_SYMBOL is then defined nowhere.
//
// Member functions take the object as their first parameter.

#define TESSALY_REAL(symbol) __real_##symbol
#define TESSALY_WRAP(result, symbol, parameters)         \
    extern "C" result __real_##symbol parameters;        \
    extern "C" result __wrap_##symbol parameters;        \
    extern "C" result __wrap_##symbol parameters
