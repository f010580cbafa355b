// LargeHeapPages: a process-wide allocator setting of the command-line
// program, made once at start; the library itself leaves the allocator of
// its host process alone.
#ifndef CORVEX_CLI_LARGEHEAPPAGES_H
#define CORVEX_CLI_LARGEHEAPPAGES_H

// On Linux with glibc, grows the heap now by a large step that the kernel
// may back with 2 MiB pages; elsewhere, or under tight memory limits, does
// nothing.
void useLargeHeapPages();

#endif
