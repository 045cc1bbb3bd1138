#pragma once
// The busy cursor, for as long as the guard lives (a large picture loading).

namespace rt {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace rt
