/*
 * Fetches an HTTPS address into a string with libcurl. Each call of DownloadHttps builds its own
 * easy handle. Through the write and progress data pointers, Receive and Progress share a Transfer
 * record on the call's stack: Receive appends to the caller's body within the size limit, and
 * Progress polls the cancel flag. The library-wide initialisation runs once per process, and the
 * unique_ptr deleters free the handle and the header list on every return.
 */
#include "ticker/Download.h"

#include "base/Log.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace tabrovo {

namespace {

// Its pointers refer to DownloadHttps's locals and are only used while curl_easy_perform runs.
struct Transfer {
    std::string* body;
    std::size_t maxBytes;
    const std::atomic<bool>* cancel;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Returning a count other than the bytes offered makes libcurl fail the transfer with a write
    // error. This catches answers with no announced length, which CURLOPT_MAXFILESIZE_LARGE cannot
    // refuse in advance.
    if (transfer->body->size() + bytes > transfer->maxBytes) {
        return 0; // makes the transfer fail
    }
    transfer->body->append(data, bytes);
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer.
    return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

bool DownloadHttps(const std::string& url, const DownloadLimits& limits,
                   const std::atomic<bool>& cancel, std::string& body) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    body.clear();
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        LogError("news line not downloaded: the transfer library could not start");
        return false;
    }
    CURL* handle = curl.get();
    Transfer transfer{&body, limits.maxBytes, &cancel};
    // Ask every cache between us and the server for a fresh copy.
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Cache-Control: no-cache"));
    // curl_slist_append takes and returns the list head, so ownership is released for the call and
    // taken back from its result.
    headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Both the first request and every redirect, at most 3 of them, are limited to https.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.certificateFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, limits.certificateFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Stops libcurl from using signals, for example for timeouts, which matters when this runs off
    // the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A cancelled transfer must not wait for a name lookup still under way.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.timeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // The transfer-info callback is only called when progress reporting is on, so cancelling
    // depends on this.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        // Partial data is dropped, so a failure never leaves half an answer in body. A cancel is
        // not logged as a warning.
        body.clear();
        if (!cancel.load()) {
            LogWarning("news line not downloaded from ", url, ": ", curl_easy_strerror(result));
        }
        return false;
    }
    return true;
}

} // namespace tabrovo
