#include "report/TemplateCodePage.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <memory>
#include <vector>

namespace borvik::report {

namespace {

// The length of the UTF-8 sequence at i (overlong forms, surrogates and
// values past U+10FFFF excluded); 0 when the bytes there are none.
int utf8Sequence(const char* b, qsizetype size, qsizetype i)
{
    const auto at = [b](qsizetype k) { return uchar(b[k]); };
    const uchar c = at(i);
    int len = 0;
    uint min = 0, cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        min = 0x80;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        min = 0x800;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        min = 0x10000;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (i + len > size)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((at(i + k) & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (at(i + k) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// A run of bytes of 0x80 and above between ASCII: a word or a part of one.
struct Run {
    qsizetype from = 0, to = 0;
    bool validUtf8 = false;
};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The run of bytes of 0x80 and above that starts at from.
Run runAt(const char* b, qsizetype n, qsizetype from)
{
    Run r;
    r.from = from;
    r.validUtf8 = true;
    qsizetype i = from;
    while (i < n && uchar(b[i]) >= 0x80) {
        const int len = utf8Sequence(b, n, i);
        r.validUtf8 = r.validUtf8 && len > 0;
        i += len > 0 ? len : 1;
    }
    r.to = i;
    return r;
}

// Runs of the file; at most cap of each kind are kept for the evidence.
std::vector<Run> runsOf(const QByteArray& xml, qsizetype cap, bool* anyInvalid, bool* anyValid)
{
    std::vector<Run> out;
    const char* b = xml.constData();
    const qsizetype n = xml.size();
    qsizetype valid = 0, invalid = 0;
    for (qsizetype i = 0; i < n;) {
        if (uchar(b[i]) < 0x80) {
            ++i;
            continue;
        }
        const Run r = runAt(b, n, i);
        i = r.to;
        (r.validUtf8 ? *anyValid : *anyInvalid) = true;
        qsizetype& count = r.validUtf8 ? valid : invalid;
        if (count++ < cap)
            out.push_back(r);
    }
    return out;
}

// One code page the format's fonts can name, with what its text looks like.
struct Candidate {
    const char* name;
    int charset; // Font.Charset naming it
    bool doubleByte;
    // The scripts its letters are written in.
    QChar::Script script, script2, script3;
    // The letters its languages use most (a bonus when the bytes give them).
    const char16_t* frequent;
};

const char16_t kCentral[] = u"áäčďéěíĺľňóôŕřšťúůýžąćęłńśźżőűÁÄČĎÉĚÍĹĽŇÓÔŔŘŠŤÚŮÝŽĄĆĘŁŃŚŹŻŐŰ";
const char16_t kWestern[] = u"àáâãäçèéêëìíîïñòóôõöùúûüýÿßæøåœÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝÆØÅŒ";
const char16_t kCyrillic[] = u"оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъёОЕАИНТСРВЛКМДПУЯЫЬГЗБЧЙХЖШЮЦЩЭФЪЁіїєґІЇЄҐ";
const char16_t kGreek[] = u"αεοιτνσκηυρπμλωδγχθφβξζψάέήίόύώςΑΕΟΙΤΝΣΚΗΥΡΠΜΛΩΔΓΧΘΦΒΞΖΨ";
const char16_t kTurkish[] = u"çğıöşüâîûÇĞİÖŞÜÂÎÛ";
const char16_t kHebrew[] = u"אבגדהוזחטיכךלמםנןסעפףצץקרשת";
const char16_t kArabic[] = u"ابتثجحخدذرزسشصضطظعغفقكلمنهويىةءآأإؤئپچژگکی";
const char16_t kBaltic[] = u"ąčęėįšųūžāēģīķļņōŗĄČĘĖĮŠŲŪŽĀĒĢĪĶĻŅŌŖ";
const char16_t kVietnamese[] = u"ăâđêôơưĂÂĐÊÔƠƯ";
const char16_t kThai[] = u"กขคงจชซดตทนบปผพฟมยรลวสหอะาำิีึืุูเแโใไ่้๊๋็์";
// The characters Chinese text uses most, simplified and traditional.
const char16_t kChinese[] =
    u"的一是不了人我在有他这這中大来來上国國个個到说說们們为為子和你地出道也时時年得就那要下以生会會自着著去之过過家学學"
    u"对對可她里裡后後小么麼心多天而能好都然没沒日于於起还還发發成事只作当當想看文无無开開手十用主行方又如前所本见見经經"
    u"头頭面公同三已老从從动動两兩长長知民样樣现現分将將外但身些与與高意进進把法此实實回二理美点點月明其种種全工己话話"
    u"者向情部正名定女问問力机機给給等几幾很业業最间間新什打便位因重被走电電四第门門相次东東政海口使教西再平真听聽世气氣"
    u"信北少关關并並内內加化由代军軍产產入先山五太水万萬市眼体體别別处處总總才场場师師书書比住员員九性通目华華报報立马馬"
    u"命张張活难難数數件安表原车車白应應路期死常提感金何更反合放做系计計或司利受光王果亲親界及今京务務制解各任至清物台"
    u"记記边邊共风風战戰接许許八特望直服林题題建南度统統色字请請交让讓认認算论論百吃义義科怎元社术術结結六功指思非流每"
    u"青管连連远遠资資队隊跟带帶快条條院变變联聯言权權往展该該领領传傳近留红紅治决決周保达達办辦运運武半候七必城父强強"
    u"步完深区區即求品士转轉量空技轻輕程告江语語英基派满滿式李息写寫识識令黄黃德收钱錢党黨未持取设設始版双雙历歷史商千"
    u"片容研像找友站广廣改议議形委早房音火际際则則首单單据據导導影失网網香专專石若弟谁誰校读讀志飞飛观觀争爭究包组組造"
    u"落视視济濟喜离離虽雖坐集编編宝寶谈談府拉黑随隨格尽盡讲講布杀殺微母调調局根曾准準团團段终終乐樂切级級克精官示冷"
    u"域假费費价價额額号號货貨款销銷售购購客户戶账賬单單据據日期年月合计計总總额額数數量金单價价号號名称稱编號码碼备備注"
    u"项項目表类類型序姓性别別部门門职職工资資费費用收支付款余餘额額税稅率元角分";
const char16_t kKorean[] =
    u"이의가에는을를하고다지리기사자대로도서나해한정보수시아인일어전부게라주우구상스그제동만여요성생거연적장진면조모비무소"
    u"있오것들개위내마관된경세원신공중화식과물학할실방국니음유등및번호명금액월년합계품목단량비용처결재문서작과장팀";
const char16_t kJapanese[] =
    u"のにはをたがでてとしれさあいうえおかきくけこすせそちつなぬねまみむめもやゆよらりるろわんっー"
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワンー"
    u"日本人年月円時分国会社名前後上下中大小出入者事業合計金額数量品番号";

const Candidate kCandidates[] = {
    {"windows-1250", 238, false, QChar::Script_Latin, QChar::Script_Latin, QChar::Script_Latin, kCentral},
    {"windows-1251", 204, false, QChar::Script_Cyrillic, QChar::Script_Cyrillic, QChar::Script_Cyrillic, kCyrillic},
    {"windows-1252", 0, false, QChar::Script_Latin, QChar::Script_Latin, QChar::Script_Latin, kWestern},
    {"windows-1253", 161, false, QChar::Script_Greek, QChar::Script_Greek, QChar::Script_Greek, kGreek},
    {"windows-1254", 162, false, QChar::Script_Latin, QChar::Script_Latin, QChar::Script_Latin, kTurkish},
    {"windows-1255", 177, false, QChar::Script_Hebrew, QChar::Script_Hebrew, QChar::Script_Hebrew, kHebrew},
    {"windows-1256", 178, false, QChar::Script_Arabic, QChar::Script_Arabic, QChar::Script_Arabic, kArabic},
    {"windows-1257", 186, false, QChar::Script_Latin, QChar::Script_Latin, QChar::Script_Latin, kBaltic},
    {"windows-1258", 163, false, QChar::Script_Latin, QChar::Script_Latin, QChar::Script_Latin, kVietnamese},
    {"windows-874", 222, false, QChar::Script_Thai, QChar::Script_Thai, QChar::Script_Thai, kThai},
    {"GBK", 134, true, QChar::Script_Han, QChar::Script_Han, QChar::Script_Han, kChinese},
    {"Big5", 136, true, QChar::Script_Han, QChar::Script_Han, QChar::Script_Han, kChinese},
    {"Shift_JIS", 128, true, QChar::Script_Hiragana, QChar::Script_Katakana, QChar::Script_Han, kJapanese},
    {"EUC-KR", 129, true, QChar::Script_Hangul, QChar::Script_Han, QChar::Script_Hangul, kKorean},
};

bool contains(const char16_t* set, QChar c)
{
    // Built once, before any reader can ask.
    static const QHash<const char16_t*, QSet<char16_t>> sets = [] {
        QHash<const char16_t*, QSet<char16_t>> out;
        for (const Candidate& candidate : kCandidates)
            for (const char16_t* p = candidate.frequent; *p; ++p)
                out[candidate.frequent].insert(*p);
        return out;
    }();
    return sets.value(set).contains(c.unicode());
}

bool doubleBytePage(const QByteArray& name)
{
    for (const Candidate& c : kCandidates)
        if (name.compare(c.name, Qt::CaseInsensitive) == 0)
            return c.doubleByte;
    const QByteArray n = name.toLower();
    return n.contains("gb") || n.contains("big5") || n.contains("shift") || n.contains("sjis") || n.contains("euc")
           || n.contains("932") || n.contains("936") || n.contains("949") || n.contains("950");
}

// The bytes of a run for a double-byte page: a last lead byte takes its
// trail byte from the ASCII range after the run.
qsizetype doubleByteEnd(const QByteArray& xml, const Run& r)
{
    qsizetype i = r.from;
    while (i < r.to) {
        if (i + 1 == r.to)
            return (r.to < xml.size() && uchar(xml[r.to]) >= 0x40 && uchar(xml[r.to]) != 0x7F) ? r.to + 1 : r.to;
        i += 2;
    }
    return r.to;
}

bool lowerCase(QChar c) { return c.isLower(); }

// How much the text the candidate makes of the 8-bit runs looks like
// writing: letters of its scripts, in words of one script, no symbol or
// undefined byte inside a word, its languages' most used letters.
// The evidence looks at so much of each run and of the file: a large file
// says the same throughout.
constexpr qsizetype kRunSample = 256;
constexpr qsizetype kSampleBytes = 64 * 1024;

double runEvidence(const Candidate& c, const QByteArray& xml, const std::vector<Run>& runs)
{
    QStringDecoder decoder(c.name, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return -1e9;
    const bool latin = c.script == QChar::Script_Latin;
    double score = 0;
    const char* b = xml.constData();
    qsizetype budget = kSampleBytes;
    for (Run r : runs) {
        if (r.validUtf8)
            continue;
        if (budget <= 0)
            break;
        r.to = std::min(r.to, r.from + kRunSample);
        budget -= r.to - r.from;
        const qsizetype end = c.doubleByte ? doubleByteEnd(xml, r) : r.to;
        const QString decoded = decoder.decode(QByteArrayView(b + r.from, end - r.from));
        // The word around the run: its ASCII letters on either side.
        qsizetype p = r.from;
        while (p > 0 && isAsciiLetter(b[p - 1]))
            --p;
        qsizetype s = end;
        while (s < xml.size() && isAsciiLetter(b[s]))
            ++s;
        const QString before = QString::fromLatin1(b + p, r.from - p);
        const QString after = QString::fromLatin1(b + end, s - end);
        const QString word = before + decoded + after;
        const qsizetype first = before.size(), last = first + decoded.size();
        const double weight = c.doubleByte ? 2 : 1;
        const bool asciiInWord = !before.isEmpty() || !after.isEmpty();
        int nonAsciiLetters = 0;
        for (qsizetype k = first; k < last; ++k)
            nonAsciiLetters += word[k].isLetter() ? 1 : 0;
        for (qsizetype k = first; k < last; ++k) {
            const QChar ch = word[k];
            const ushort u = ch.unicode();
            if (u == 0xFFFD || u < 0x20 || (u >= 0x80 && u < 0xA0)) {
                score -= 6;
                continue;
            }
            const QChar prev = k > 0 ? word[k - 1] : QChar();
            const QChar next = k + 1 < word.size() ? word[k + 1] : QChar();
            if (!ch.isLetter()) {
                if (prev.isLetter() && next.isLetter())
                    score -= 2; // a symbol inside a word
                continue;
            }
            const QChar::Script script = ch.script();
            if (u >= 0xFF61 && u <= 0xFF9F) {
                score += 0.25; // half-width katakana: seldom what a report says
                continue;
            }
            if (script != c.script && script != c.script2 && script != c.script3)
                continue;
            score += weight;
            if (contains(c.frequent, ch))
                score += c.doubleByte ? 2 : 0.5;
            if (prev.isLetter() && lowerCase(prev) && ch.isUpper())
                score -= 1; // upper case after lower inside a word
            if (!latin && asciiInWord)
                score -= 2 + weight; // Latin letters and another script in one word
            if (latin && !asciiInWord && nonAsciiLetters >= 3)
                score -= 1.5; // a Latin word without one ASCII letter
            if (u == 0x03C2 && next.isLetter())
                score -= 2; // final sigma inside a word
        }
    }
    return score;
}

// The letters of the file's valid UTF-8 text that the candidate can hold:
// a file whose UTF-8 text is Cyrillic wrote its 8-bit bytes in a Cyrillic
// page too.
double utf8Evidence(const Candidate& c, const QByteArray& xml, const std::vector<Run>& runs)
{
    QStringEncoder encoder(c.name, QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return 0;
    QHash<char16_t, bool> known;
    double score = 0;
    qsizetype budget = kSampleBytes;
    for (const Run& r : runs) {
        if (!r.validUtf8)
            continue;
        if (budget <= 0)
            break;
        const qsizetype length = std::min(r.to - r.from, kRunSample);
        budget -= length;
        const QString text = QString::fromUtf8(xml.constData() + r.from, length);
        for (const QChar ch : text) {
            if (!ch.isLetter())
                continue;
            auto it = known.find(ch.unicode());
            if (it == known.end()) {
                QStringEncoder e(c.name, QStringEncoder::Flag::Stateless);
                const QByteArray bytes = e.encode(QString(ch));
                it = known.insert(ch.unicode(), !e.hasError() && !bytes.isEmpty() && bytes != "?" && bytes != "\x1A");
            }
            if (it.value())
                score += 1;
        }
    }
    return score;
}

// The character sets the fonts name, counted.
QHash<int, int> fontCharsets(const QByteArray& xml)
{
    QHash<int, int> votes;
    static const QByteArray key("Font.Charset=\"");
    for (qsizetype at = xml.indexOf(key); at >= 0; at = xml.indexOf(key, at + 1)) {
        const qsizetype from = at + key.size();
        const qsizetype end = xml.indexOf('"', from);
        bool ok = false;
        const int charset = end > from && end - from < 5 ? xml.mid(from, end - from).toInt(&ok) : -1;
        if (ok)
            ++votes[charset];
    }
    return votes;
}

// The XML declaration's text: from "<?xml" to its "?>" (a declaration
// may hold any amount of blanks); empty when the file has none.
QByteArray declarationOf(const QByteArray& xml, qsizetype from)
{
    if (!xml.mid(from, 5).startsWith("<?xml"))
        return {};
    const qsizetype end = xml.indexOf("?>", from);
    return end < 0 ? QByteArray() : xml.mid(from, end + 2 - from);
}

// The encoding the declaration names (empty: none).
QByteArray declaredEncoding(const QByteArray& declaration)
{
    static const QRegularExpression encoding(QStringLiteral(R"re(\sencoding\s*=\s*["']([^"']*)["'])re"));
    return encoding.match(QString::fromLatin1(declaration)).captured(1).trimmed().toLatin1();
}

bool isUtf8Name(const QByteArray& name)
{
    const QByteArray n = name.toLower();
    return n == "utf-8" || n == "utf8";
}

bool isUtf16Name(const QByteArray& name) { return name.toLower().startsWith("utf-16") || name.toLower() == "utf16"; }

QByteArray choosePage(const QByteArray& xml, const std::vector<Run>& runs)
{
    std::vector<std::pair<double, const Candidate*>> scored;
    for (const Candidate& c : kCandidates)
        scored.push_back({runEvidence(c, xml, runs) + utf8Evidence(c, xml, runs), &c});
    double best = -1e18;
    for (const auto& s : scored)
        best = std::max(best, s.first);
    // What the bytes do not decide, the fonts' character sets do, then
    // the Central European page.
    std::vector<const Candidate*> tied;
    for (const auto& s : scored)
        if (s.first >= best - 1.0)
            tied.push_back(s.second);
    if (tied.size() == 1)
        return tied.front()->name;
    const QHash<int, int> votes = fontCharsets(xml);
    const Candidate* voted = nullptr;
    int most = 0;
    for (const Candidate* c : tied)
        if (votes.value(c->charset) > most) {
            most = votes.value(c->charset);
            voted = c;
        }
    if (voted)
        return voted->name;
    for (const Candidate* c : tied)
        if (c == &kCandidates[0])
            return c->name;
    return tied.front()->name;
}

} // namespace

QByteArray templateCodePage(const QByteArray& xml)
{
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF"))
        return {};
    const qsizetype start = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray declared = declaredEncoding(declarationOf(xml, start));
    bool anyInvalid = false, anyValid = false;
    // Enough of the file to judge by; a large one says the same throughout.
    const std::vector<Run> runs = runsOf(xml, 4000, &anyInvalid, &anyValid);
    if (!declared.isEmpty() && !isUtf8Name(declared) && !isUtf16Name(declared) && QStringDecoder(declared.constData()).isValid())
        return declared;
    if (!anyInvalid)
        return {};
    return choosePage(xml, runs);
}

TemplateText readTemplateText(const QByteArray& xml, qint64 limit)
{
    constexpr qsizetype kPiece = 64 * 1024;
    TemplateText out;
    // UTF-16 (with its byte-order mark) is the XML reader's own to decode.
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF")) {
        out.encoding.kind = xml.startsWith("\xFF\xFE") ? TemplateEncoding::Kind::Utf16LE : TemplateEncoding::Kind::Utf16BE;
        out.encoding.byteOrderMark = true;
        out.utf8 = xml;
        return out;
    }
    const qsizetype start = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    out.encoding.byteOrderMark = start > 0;
    const QByteArray declaration = declarationOf(xml, start);
    const QByteArray declared = declaredEncoding(declaration);
    const QByteArray page = templateCodePage(xml);
    if (page.isEmpty()) {
        out.utf8 = xml;
        return out;
    }
    const bool forced = !declared.isEmpty() && page == declared;
    bool anyInvalid = false, anyValid = false;
    runsOf(xml, 0, &anyInvalid, &anyValid);
    if (!anyInvalid) {
        // Valid UTF-8 under a declaration naming a code page: the XML
        // reader reads it in that page.
        out.utf8 = xml;
        out.encoding.kind = TemplateEncoding::Kind::CodePage;
        out.encoding.codePage = page;
        return out;
    }
    const bool doubleByte = doubleBytePage(page);
    // A file that mixes UTF-8 text with 8-bit bytes says UTF-8: it is
    // written back so, converting only its 8-bit bytes.
    const bool mixed = anyValid && !doubleByte && !forced;
    out.encoding.kind = mixed ? TemplateEncoding::Kind::Utf8 : TemplateEncoding::Kind::CodePage;
    if (!mixed)
        out.encoding.codePage = page;
    QByteArray& utf8 = out.utf8;
    utf8.reserve(std::min<qint64>(limit, xml.size() + xml.size() / 4));
    const char* b = xml.constData();
    const qsizetype n = xml.size();
    utf8.append(b, start);
    // The declaration now says what the bytes are.
    qsizetype i = start;
    if (!declaration.isEmpty()) {
        static const QRegularExpression encoding(QStringLiteral(R"re((\sencoding\s*=\s*["'])[^"']*)re"));
        QString d = QString::fromLatin1(declaration);
        d.replace(encoding, QStringLiteral("\\1utf-8"));
        utf8.append(d.toLatin1());
        i += declaration.size();
    }
    while (i < n) {
        if (utf8.size() > limit) {
            out.tooLarge = true;
            out.utf8.clear();
            return out;
        }
        const qsizetype ascii = i;
        while (i < n && uchar(b[i]) < 0x80)
            ++i;
        utf8.append(b + ascii, i - ascii);
        if (i >= n)
            break;
        const Run r = runAt(b, n, i);
        i = r.to;
        if (r.validUtf8 && !doubleByte) {
            utf8.append(b + r.from, r.to - r.from);
            continue;
        }
        // In pieces, so that the limit stops a long run early.
        const qsizetype end = doubleByte ? doubleByteEnd(xml, r) : r.to;
        QStringDecoder piecewise(page.constData());
        for (qsizetype at = r.from; at < end && utf8.size() <= limit; at += kPiece)
            utf8.append(QString(piecewise.decode(QByteArrayView(b + at, std::min(kPiece, end - at)))).toUtf8());
        utf8.append(QString(piecewise.decode(QByteArrayView())).toUtf8());
        i = end;
    }
    if (utf8.size() > limit) {
        out.tooLarge = true;
        out.utf8.clear();
    }
    return out;
}

QByteArray encodeTemplateText(const QString& text, const TemplateEncoding& encoding)
{
    QByteArray out;
    switch (encoding.kind) {
    case TemplateEncoding::Kind::Utf8:
        out = encoding.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        out += text.toUtf8();
        return out;
    case TemplateEncoding::Kind::Utf16LE:
    case TemplateEncoding::Kind::Utf16BE: {
        QStringEncoder e(encoding.kind == TemplateEncoding::Kind::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                         QStringEncoder::Flag::WriteBom);
        return e.encode(text);
    }
    case TemplateEncoding::Kind::CodePage:
        break;
    }
    QStringEncoder encoder(encoding.codePage.constData(), QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return text.toUtf8();
    out.reserve(text.size() + text.size() / 8);
    QHash<char32_t, QByteArray> bytesOf;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            ++i;
            continue;
        }
        // A character the page lacks stands as a reference.
        const qsizetype len = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const char32_t cp = ch.toUcs4().value(0);
        auto it = bytesOf.find(cp);
        if (it == bytesOf.end()) {
            QStringEncoder e(encoding.codePage.constData(), QStringEncoder::Flag::Stateless);
            const QByteArray bytes = e.encode(ch);
            QStringDecoder back(encoding.codePage.constData(), QStringDecoder::Flag::Stateless);
            const bool exact = !e.hasError() && QString(back.decode(bytes)) == ch;
            it = bytesOf.insert(cp, exact ? bytes : QByteArray("&#") + QByteArray::number(uint(cp)) + ';');
        }
        out += it.value();
        i += len;
    }
    return out;
}

} // namespace borvik::report
