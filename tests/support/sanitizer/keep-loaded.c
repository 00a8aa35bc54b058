/* Preloaded into a sanitizer-built program whose leaks are checked at exit:
 * libraries stay loaded to the end, so the leak checker still sees what they
 * hold through their own data and can name them in a report. A library that is
 * unloaded first leaves its memory behind as an unnamed leak. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
