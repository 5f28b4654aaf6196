// An icon sheet file: its text chunks, the names' chunk added, and the cut
// into icons at both sizes.

#include "shell/IconSheet.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray png = FuzzBytes(data, size);
    (void)PngTextChunks(png);
    const QByteArray tagged = AddPngTextChunk(png, "icons", "a;b");
    if (tagged.size() > png.size() + 64)
        __builtin_trap(); // the chunk adds its own bytes, nothing more
    for (int cell : {16, 32}) {
        const TIconSheet sheet = DecodeIconSheet(png, cell);
        (void)sheet.Icons.size();
    }
    return 0;
}
