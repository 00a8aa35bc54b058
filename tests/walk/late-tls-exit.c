/* The leak check at the exit of a program like KELDRIX in the walk: a library loaded after start (there, the
 * web engine) has a thread-local block that the C library took from malloc, and that block begins 16 bytes
 * past a page boundary, where the sanitizer runtime looks for the header an old C library wrote before such
 * blocks. Threads are made one after another until one's block begins there; that thread is kept to the
 * exit, where the leak check scans it. The program must then end with status 0.
 *   late-tls-exit LIBRARY      (late-tls-library.c)
 * Status 0 once the check has run; 1 from the sanitizer when its check fails; 2 when the case could not be
 * made. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

/* The sanitizer runtime's: whether p is the start of a block its allocator handed out. */
int __sanitizer_get_ownership(const volatile void *p);

enum { undecided, passed_over, kept };

static char *(*block_of_thread)(void);
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t decided = PTHREAD_COND_INITIALIZER;
static int outcome = undecided;

static void decide(int value)
{
    pthread_mutex_lock(&lock);
    outcome = value;
    pthread_cond_signal(&decided);
    pthread_mutex_unlock(&lock);
}

static void *touch_block(void *unused)
{
    (void)unused;
    char *block = block_of_thread();
    if ((uintptr_t)block % 4096 != 16 || !__sanitizer_get_ownership(block)) {
        decide(passed_over);
        return NULL;
    }
    decide(kept);
    for (;;)
        pause();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        fprintf(stderr, "late-tls-exit: %s\n", dlerror());
        return 2;
    }
    *(void **)&block_of_thread = dlsym(library, "kx_late_tls_block");
    if (!block_of_thread) {
        fprintf(stderr, "late-tls-exit: %s\n", dlerror());
        return 2;
    }
    /* Each thread's block comes from the same size of chunk; a freed one waits in the sanitizer's quarantine,
     * so the next thread gets the next chunk, and every 64th of them begins a page. */
    for (int attempt = 0; attempt < 4096; ++attempt) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, touch_block, NULL) != 0) {
            fprintf(stderr, "late-tls-exit: no thread\n");
            return 2;
        }
        pthread_mutex_lock(&lock);
        while (outcome == undecided)
            pthread_cond_wait(&decided, &lock);
        const int result = outcome;
        outcome = undecided;
        pthread_mutex_unlock(&lock);
        if (result == kept) {
            printf(
                "late-tls-exit: thread %d keeps a block 16 bytes past a page; the leak check follows\n", attempt + 1);
            fflush(stdout);
            return 0;
        }
        pthread_join(thread, NULL);
    }
    fprintf(stderr, "late-tls-exit: no thread's block began 16 bytes past a page\n");
    return 2;
}
