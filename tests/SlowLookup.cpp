// A resolver of the test's own in front of the system's: a name under ".invalid"
// (RFC 2606: it never resolves) answers "unknown" at once, or, for a name ending in
// ".lent.invalid", after 20 s, as a name server that does not answer holds
// getaddrinfo. Every other name goes to the system's getaddrinfo. Linked into a test
// program, this getaddrinfo stands before the C library's for the program's own
// code; built as a module, LD_PRELOAD puts it before the C library's in a program
// the test starts. The answers are what a real resolver gives for those names
// (.invalid never resolves): only the time taken is the test's.

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstring>

namespace {

bool EndsWith(const char* text, const char* end)
{
    const std::size_t length = std::strlen(text), endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

using TGetaddrinfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node != nullptr && EndsWith(node, ".invalid")) {
        if (EndsWith(node, ".lent.invalid"))
            sleep(20);
        return EAI_NONAME;
    }
    static const auto system = reinterpret_cast<TGetaddrinfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(node, service, hints, result);
}
