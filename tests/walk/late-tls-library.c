/* A library with thread-local data of its own, loaded after the program has started (late-tls-exit.c):
 * the C library then gives each thread its block with malloc when the thread first touches it. */
__thread char kx_late_tls[48];

char *kx_late_tls_block(void)
{
    return kx_late_tls;
}
