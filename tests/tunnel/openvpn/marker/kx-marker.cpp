// A module that leaves a mark in the working directory the moment anything
// loads it (openvpn as a plugin, OpenSSL as a provider or engine, pkcs11-helper).
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark()
{
    const int fd = ::open("kx-marker.plugin-loaded", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const auto written = ::write(fd, "loaded\n", 7);
        ::close(fd);
    }
}
