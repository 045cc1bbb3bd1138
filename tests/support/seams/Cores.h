#pragma once
// Between the seams: a machine with a core to spare, pretended on this thread.

namespace rt::seams {

// While one lives (and pretends), UsableCores on its thread says at least 2.
class SpareCore {
public:
    explicit SpareCore(bool pretend);
    ~SpareCore();
    SpareCore(const SpareCore&) = delete;
    SpareCore& operator=(const SpareCore&) = delete;

private:
    bool before_;
};

}  // namespace rt::seams
