// The XML scanner over any text: every part, its name, content and
// attributes, with and without normalisation.

#include "logic/MyXmlParser.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzText(data, size);
    for (bool normalize : {true, false}) {
        TMyXmlParser p(text);
        p.Normalize = normalize;
        int parts = 0;
        while (p.Scan() && ++parts < 100000) {
            (void)p.CurPartType();
            (void)p.CurName().size();
            (void)p.CurContent().size();
            (void)p.CurRawContent().size();
            for (const auto& [name, value] : p.CurAttributes())
                (void)p.Attr(name);
            (void)p.Attr(QStringLiteral("name"));
        }
        (void)p.ErrorText();
        (void)TMyXmlParser::DecodeEntities(text);
    }
    return 0;
}
