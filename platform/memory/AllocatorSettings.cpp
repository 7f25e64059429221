// The allocator of every Vexa program. Loading a large list makes and frees a million small texts
// on several threads at once, and most of that time went to faulting in fresh 4 KiB pages, which
// costs far more than the work on them (most of all in a virtual machine). jemalloc with
// transparent huge pages faults memory in 2 MiB at a time; one arena per processor rather than
// four keeps the media engine's many threads from each holding huge pages of their own; its
// background thread gives freed memory back to the system off the threads that free it.

#ifdef VEXA_JEMALLOC
extern "C" {
// Read by jemalloc when it starts; the environment's MALLOC_CONF may still override it.
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:always,percpu_arena:percpu,background_thread:true";
}
#endif
