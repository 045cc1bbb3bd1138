/*
 * Holds the run's single state, built on the first call.
 */
#include "runtime/DriveState.h"

namespace rt {

DriveState& DriveStateOfTheRun() {
    static DriveState state;
    return state;
}

}  // namespace rt
