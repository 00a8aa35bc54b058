// A web engine module of an earlier interface: its entry has the earlier name and must never be
// called through the current layout.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void *keldrix_web_view_factory()
{
    std::abort();
}
