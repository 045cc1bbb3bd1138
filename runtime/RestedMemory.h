#pragma once
// Whether the program has given no big buffer back for a while. In a virtual
// machine with a memory balloon, free memory goes back to the host about 2 s
// after it is freed, and the host must supply it anew when it is used again:
// measured here, a huge page made from such memory costs 3-15 ms per 2 MB, the
// same memory in small pages about 1 ms, and a fresh huge page 0.05-0.25 ms.
// Big buffers made after a rest therefore take small pages.
namespace rt {

// A big buffer's memory went back to the kernel just now.
void NoteBufferGivenBack();

// No big buffer has been given back for a second or more, or none ever was.
bool RestedSinceBufferGivenBack();

}  // namespace rt
