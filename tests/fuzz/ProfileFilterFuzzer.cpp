// Feeds arbitrary bytes to the OpenVPN profile filter. A refused profile must
// end in the adapter's own error. What the filter passes must read back to
// itself (the filter reads its own text exactly as it wrote it), keep every
// line far from openvpn's 255-byte pieces, and never name a directive that
// runs, loads or writes anything. Anything else is a finding.

#include "tunnel/openvpn/OpenVPNAdapterError.h"
#include "tunnel/openvpn/OpenVPNProfileFilter.h"

#include <cstdint>
#include <cstdlib>

using namespace kx;

namespace {

bool dangerous(const QByteArray &line)
{
    static const QByteArrayList names { "plugin", "up", "down", "route-up", "route-pre-down", "ipchange", "tls-verify",
        "learn-address", "auth-user-pass-verify", "client-connect", "client-disconnect", "script-security", "config",
        "log", "log-append", "status", "writepid", "management", "daemon", "cd", "chroot", "user", "group", "iproute",
        "dev-node", "tmp-dir", "askpass", "providers", "engine", "pkcs11-providers", "lport", "local", "bind", "mark",
        "tls-crypt-v2-verify", "setenv-safe" };
    QByteArray name = line.startsWith("setenv opt ") ? line.mid(11) : line;
    name = name.left(name.indexOf(' ') < 0 ? name.size() : name.indexOf(' '));
    return names.contains(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray profile(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray text;
    try {
        text = OpenVPNProfileFilter::filter(profile).text;
    } catch (const OpenVPNAdapterError &) {
        return 0;
    }
    QByteArray again;
    try {
        again = OpenVPNProfileFilter::filter(text).text;
    } catch (const OpenVPNAdapterError &) {
        std::abort(); // the filter refused its own text
    }
    if (again != text)
        std::abort(); // the filter reads its own text otherwise than it wrote it
    bool inBlock = false;
    for (const QByteArray &line : text.split('\n')) {
        if (line.size() > 250)
            std::abort();
        if (line.startsWith('<') && line.endsWith('>') && line != "<connection>" && line != "</connection>")
            inBlock = !line.startsWith("</");
        else if (!inBlock && dangerous(line))
            std::abort();
    }
    return 0;
}
