// volley-server's settings file (`--config FILE`). Any content must give either options within their
// ranges or a usage error, never an exception or a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ServerOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        char path[] = "/tmp/sv-fuzz-server-options-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        return std::string(path);
    }();
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    const char* argv[] = {"volley-server", "--config", file.c_str()};
    const volleyserver::ParsedOptions parsed = volleyserver::ParseServerOptions(3, argv);
    if (!parsed.error.empty()) return 0;
    const volleyserver::ServerOptions& o = parsed.options;
    if (o.port < 0 || o.port > 65535 || o.threads < 1 || o.maxConnectionsPerAddress < 1 || o.readTimeoutSeconds < 1 ||
        o.keepAliveSeconds < 1 || o.maxBodyBytes < 1024)
        __builtin_trap();
    return 0;
}
