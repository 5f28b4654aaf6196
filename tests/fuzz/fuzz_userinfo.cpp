// The user information reply (any bytes) into the session's identity.

#include "api/CrmApi.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCrmApi* api = new TCrmApi;
    api->ReadUserInfo(FuzzBytes(data, size));
    return 0;
}
