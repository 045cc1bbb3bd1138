#pragma once
// Pictures decoded off the user-interface thread, so that the windows go on
// handling keys, clicks, repaints and close boxes while a large photo decodes.
//
// A loader follows one choice at a time. Each Request supersedes the one before:
// the earlier result is dropped if it still comes. A request that passes over
// one made a moment before (a key held down in a list) starts decoding only once
// the choice has stayed put for a moment, so pictures the user moves past are
// not decoded at all. At most two decodes run at once; a third waits for one of them.
// A decode whose request is superseded or cancelled, or whose loader is gone,
// stops within a moment (a row of blocks of a JPEG, a read of another file), so
// the workers are soon free for the next choice.
//
// Results are delivered on the user-interface thread, from its event loop.
// Nothing is delivered after Cancel, after a newer Request, or once the loader
// is gone.
//
// While nothing is outstanding, a loader may read one file ahead: the one the
// user is likely to choose next is decoded, and the paints its slot will need
// made, in the background. It is delivered only if a Request chooses it, at
// once if the file is unchanged since its decode began, and a Request of it
// while it decodes takes that decode over; any other Request, a Wait, Cancel
// and DropReadAhead drop it at once. At most one is held.
//
// A Request that comes while the one before is still decoding, and not on a
// held key's heels, means photos decode slower than the user steps on: a decode
// of it would most likely be stopped by the next choice too. It then waits for
// a read-ahead made right after it (the row after it), which has a chance to be
// ready when the user gets there, and starts once that is back or dropped, or
// at once when none is made.
#include <functional>
#include <memory>
#include <string>

#include "runtime/LoadedPicture.h"
#include "runtime/PaintsAhead.h"

namespace rt {

class PictureLoader {
public:
    PictureLoader();
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Loads path in the background; done runs later, on the user-interface thread,
    // unless the request is superseded or cancelled first. A picture this loader
    // decoded last from the same, unchanged file is handed to done at once.
    void Request(const std::string& path, std::function<void(const LoadedPicture&)> done);

    // The picture of path, waited for with events handled and the busy cursor
    // shown: the one decoded last if the file is unchanged, the one decoding now
    // if it is that file, else a fresh load. A Failure when the wait is abandoned
    // (Cancel, a newer Request or the loader's end comes first); a file that does
    // not load is a LoadedPicture with the reason. The done of a Request for the
    // same path is not called.
    Result<LoadedPicture> Wait(const std::string& path);

    // Decodes path in the background, and makes the paints for it, in case it is
    // requested next; replaces any read-ahead before. Does nothing while a request
    // is outstanding, unless it waits for a read-ahead, or both workers are busy.
    void ReadAhead(const std::string& path, const PaintsAhead& paints);
    // The read-ahead is dropped; its picture and paints go at once.
    void DropReadAhead();

    // Drops the outstanding request, any wait and the read-ahead: nothing of them is delivered.
    void Cancel();

    // Decodes running now on worker threads, of every loader, superseded ones included.
    static int DecodesRunning();
    // Requests not yet delivered nor dropped, of every loader.
    static int RequestsOutstanding();
    // Read-aheads held, decoding or decoded, of every loader.
    static int ReadAheadsHeld();
    // Of those, the ones decoded and back, which a Request would show at once.
    static int ReadAheadsReady();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
