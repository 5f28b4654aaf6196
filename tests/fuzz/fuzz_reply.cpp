// The reply decoder: byte-order marks (UTF-8, UTF-16 LE/BE), windows-1250 and
// the line-break rule, on any bytes.

#include "api/ApiRequest.h"
#include "api/Cp1250.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    (void)Cp1250Encode(Cp1250Decode(bytes));
    const QString text = borvik::api::DecodeReply(bytes);
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        __builtin_trap(); // a non-empty decoded reply always ends with CRLF
    return 0;
}
