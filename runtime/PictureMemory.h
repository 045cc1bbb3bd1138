#pragma once
// The memory pictures may take while they decode, shared by every decode of the
// process: what the system has available (MemAvailable, read once per request)
// less a share kept for the rest of the desktop, less what decodes running now
// have reserved. Two decodes that would each fit alone are never both let in
// when together they would not fit.
#include <cstdint>

namespace rt {

class MemoryReservation {
public:
    MemoryReservation() = default;
    ~MemoryReservation() { Release(); }
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;

    // Reserves bytes (in place of what this one held) when they fit in what is
    // left; false, holding nothing, when they do not.
    bool Take(int64_t bytes);
    // What was left for this decode when Take was last asked.
    int64_t Available() const { return available_; }
    // Gives the bytes back; the destructor does it too.
    void Release();

    // Bytes reserved now by every decode.
    static int64_t Reserved();

private:
    int64_t held_ = 0;
    int64_t available_ = 0;
};

}  // namespace rt
