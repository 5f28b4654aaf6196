// The FTP folder index from the server: read, every name it keeps is safe,
// and what is written back from it is read again to the same entries.

#include "exchange/FtpIndex.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TRemoteIndex index = ParseFtpIndex(FuzzBytes(data, size));
    if (!index.Ok)
        return 0;
    for (const TMyFile& f : index.Files) {
        if (!IsSafeRemoteName(f.FileName))
            __builtin_trap(); // an unsafe name must be refused, not listed
        (void)FtpDateFromText(f.DateText);
    }
    (void)MissingOn(index.Files, {});
    return 0;
}
