#include "exchange/BoundedXml.h"

#include "api/CrmApi.h"
#include "platform/Cancellation.h"

#include <QVariant>

#include <cstring>

TBoundedXmlDevice::TBoundedXmlDevice(std::unique_ptr<QIODevice> Source, qint64 MaxToken, int MaxDepth)
    : FSource(std::move(Source)), FMaxToken(MaxToken), FMaxDepth(MaxDepth)
{
    open(QIODevice::ReadOnly);
}

TBoundedXmlDevice::~TBoundedXmlDevice() = default;

QString TBoundedXmlDevice::DoctypeRefused()
{
    return TranslateText(QStringLiteral("obsahuje definíciu typu dokumentu (DOCTYPE), ktorú zošit nesmie mať"));
}

qint64 TBoundedXmlDevice::Fail(const QString& Why)
{
    FFailure = Why;
    setErrorString(Why);
    setProperty("failed", QVariant(true));
    return -1;
}

qint64 TBoundedXmlDevice::readData(char* Data, qint64 MaxSize)
{
    if (!FFailure.isEmpty())
        return -1;
    if (borvik::CancelRequested()) {
        FCancelled = true;
        return Fail(TranslateText(QStringLiteral("čítanie bolo zrušené")));
    }
    const qint64 Got = FSource->read(Data, qMin(MaxSize, ReadChunk));
    if (Got < 0 || FSource->property("failed").toBool())
        return Fail(FSource->errorString());
    if (Got > 0 && !Scan(Data, Got))
        return -1;
    return Got;
}

bool TBoundedXmlDevice::Scan(const char* Data, qint64 Size)
{
    for (qint64 i = 0; i < Size; ++i) {
        if (FState == State::Text) {
            // Most bytes are text: skip to the next markup at once.
            const void* Lt = std::memchr(Data + i, '<', size_t(Size - i));
            const qint64 Next = Lt ? static_cast<const char*>(Lt) - Data : Size;
            if (Next > i) {
                FRun += Next - i;
                if (FRun > FMaxToken) {
                    Fail(TranslateText(QStringLiteral("text alebo značka dlhšia ako %1 bajtov")).arg(FMaxToken));
                    return false;
                }
                FPrev2 = Next - i >= 2 ? Data[Next - 2] : FPrev1;
                FPrev1 = Data[Next - 1];
                i = Next;
                if (i == Size)
                    break;
            }
        }
        const char C = Data[i];
        ++FRun;
        switch (FState) {
        case State::Text:
            if (C == '<') {
                FState = State::Open;
                FRun = 1;
            }
            break;
        case State::Open:
            FState = C == '!' ? State::Bang : C == '?' ? State::Pi : C == '/' ? State::EndTag : State::Tag;
            if (FState == State::Tag && C == '>')
                FState = State::Text; // "<>": not XML, the reader says so
            break;
        case State::Bang:
        case State::BangDash:
            // Outside a DTD, "<!" opens only a comment or a CDATA section;
            // anything else is a declaration (DOCTYPE, ENTITY, ...).
            if (C == '-')
                FState = FState == State::Bang ? State::BangDash : State::Comment;
            else if (C == '[' && FState == State::Bang)
                FState = State::CData;
            else {
                Fail(DoctypeRefused());
                return false;
            }
            break;
        case State::Tag:
            if (C == '"' || C == '\'') {
                FQuote = C;
                FState = State::Quote;
            } else if (C == '>') {
                if (FPrev1 != '/' && ++FDepth > FMaxDepth) {
                    Fail(TranslateText(QStringLiteral("prvky vnorené hlbšie ako %1")).arg(FMaxDepth));
                    return false;
                }
                FState = State::Text;
                FRun = 0;
            }
            break;
        case State::Quote:
            if (C == FQuote)
                FState = State::Tag;
            break;
        case State::EndTag:
            if (C == '>') {
                if (FDepth > 0)
                    --FDepth;
                FState = State::Text;
                FRun = 0;
            }
            break;
        case State::Comment:
            if (C == '>' && FPrev1 == '-' && FPrev2 == '-')
                FState = State::Text, FRun = 0;
            break;
        case State::CData:
            if (C == '>' && FPrev1 == ']' && FPrev2 == ']')
                FState = State::Text, FRun = 0;
            break;
        case State::Pi:
            if (C == '>' && FPrev1 == '?')
                FState = State::Text, FRun = 0;
            break;
        }
        if (FRun > FMaxToken) {
            Fail(TranslateText(QStringLiteral("text alebo značka dlhšia ako %1 bajtov")).arg(FMaxToken));
            return false;
        }
        FPrev2 = FPrev1;
        FPrev1 = C;
    }
    return true;
}
