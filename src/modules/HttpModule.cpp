#include "modules/HttpModule.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace borvik::modules {

namespace {

void* newTrustStore(const char* bundle, const char* extra)
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    X509_STORE_load_file(store, bundle);
    if (extra)
        X509_STORE_load_file(store, extra);
    ERR_clear_error();
    return store;
}

void useTrustStore(void* sslContext, void* store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
}

void endThread()
{
    OPENSSL_thread_stop();
}

const THttpModule table{
    THttpModule::kVersion,
    &curl_global_init,
    &curl_version_info,
    &curl_easy_init,
    &curl_easy_cleanup,
    &curl_easy_reset,
    &curl_easy_setopt,
    &curl_easy_getinfo,
    &curl_easy_strerror,
    &curl_multi_init,
    &curl_multi_cleanup,
    &curl_multi_add_handle,
    &curl_multi_remove_handle,
    &curl_multi_perform,
    &curl_multi_poll,
    &curl_multi_info_read,
    &curl_share_init,
    &curl_share_setopt,
    &curl_slist_append,
    &curl_slist_free_all,
    &newTrustStore,
    &useTrustStore,
    &endThread,
};

} // namespace

} // namespace borvik::modules

extern "C" __attribute__((visibility("default"))) const borvik::modules::THttpModule* borvik_module_http()
{
    return &borvik::modules::table;
}
