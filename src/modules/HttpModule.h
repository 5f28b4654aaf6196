#pragma once
// The HTTP module: libcurl and OpenSSL, which the server's requests, the
// uploads and the folder synchronisation use. The table holds the calls of
// the two libraries the program makes (curl's own types; the header alone
// needs no library), and the trust store's few OpenSSL steps in one call each.

#include <curl/curl.h>

namespace borvik::modules {

struct THttpModule {
    static constexpr int kVersion = 1;
    int Version = kVersion;

    CURLcode (*global_init)(long Flags);
    curl_version_info_data* (*version_info)(CURLversion Age);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL* Handle);
    void (*easy_reset)(CURL* Handle);
    CURLcode (*easy_setopt)(CURL* Handle, CURLoption Option, ...);
    CURLcode (*easy_getinfo)(CURL* Handle, CURLINFO Info, ...);
    const char* (*easy_strerror)(CURLcode Code);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM* Multi);
    CURLMcode (*multi_add_handle)(CURLM* Multi, CURL* Handle);
    CURLMcode (*multi_remove_handle)(CURLM* Multi, CURL* Handle);
    CURLMcode (*multi_perform)(CURLM* Multi, int* Running);
    CURLMcode (*multi_poll)(CURLM* Multi, curl_waitfd Extra[], unsigned Count, int TimeoutMs, int* Ready);
    CURLMsg* (*multi_info_read)(CURLM* Multi, int* Queued);
    CURLSH* (*share_init)();
    CURLSHcode (*share_setopt)(CURLSH* Share, CURLSHoption Option, ...);
    curl_slist* (*slist_append)(curl_slist* List, const char* Line);
    void (*slist_free_all)(curl_slist* List);

    // A trust store of the PEM files Bundle and Extra (null: none); never freed.
    void* (*new_trust_store)(const char* Bundle, const char* Extra);
    // Gives the TLS context curl made (an SSL_CTX) the store.
    void (*use_trust_store)(void* SslContext, void* Store);
    // Frees the calling thread's TLS state before the thread ends.
    void (*end_thread)();
};

} // namespace borvik::modules

// Weak: null in the client, which loads the module instead.
extern "C" __attribute__((weak)) const borvik::modules::THttpModule* borvik_module_http();
