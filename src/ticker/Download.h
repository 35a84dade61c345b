#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace tabrovo {

struct DownloadLimits {
    // A larger answer is refused before it fills memory.
    std::size_t maxBytes = 1 << 20;
    long timeoutMs = 15000;
    long connectTimeoutMs = 10000;
    // Certificates to trust besides the system's; empty for the system's own.
    std::string certificateFile;
};

// Fetches an HTTPS address into memory, with the server's certificate verified and no cache
// in between (redirects are followed only to HTTPS). False on any failure: another scheme, a
// refused certificate, an HTTP error, a timeout, an answer above the limit, or `cancel`
// turning true meanwhile.
bool DownloadHttps(const std::string& url, const DownloadLimits& limits,
                   const std::atomic<bool>& cancel, std::string& body);

} // namespace tabrovo
