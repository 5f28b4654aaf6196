/*
 * Turns a template's barcode object into drawing primitives. readBarcodeOf parses the object's
 * attributes into a BarcodeSpec, and at print time barcodeText picks the data. barcodePrimitives
 * then encodes it with zint and converts zint's vector output into one filled path, plus an
 * optional human-readable line. printBarcode and designBarcode wrap that call between the object's
 * background and frame: the first uses live data and warns on failure, the second uses the raw
 * text or a fixed sample. barcodeKind and barcode2DKind register the two object kinds, which share
 * drawing and script members but differ in their BarType attribute, rows and defaults for new
 * objects.
 */
#include "report/kinds/Barcode.h"
#include "report/EngineText.h"
#include "report/ScriptObjects.h"
#include "script/Executor.h"

#include "platform/Limits.h"

#include <QFont>
#include <QHash>
#include <QTransform>

#include <zint.h>

#include <cmath>
#include <memory>

namespace borvik::report {

namespace {

// Lets std::unique_ptr release a zint symbol through ZBarcode_Delete, so each early return in
// barcodePrimitives frees the symbol it created.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The narrowest module drawn: a pixel is 3 dots at 300 dpi, where bars of
// 1 or 2 dots lose their proportions and scanners fail.
constexpr double kMinModulePixels = 1.0;

// Texts longer than any symbology holds are refused before zint sees them.
constexpr int kMaxBarcodeData = borvik::limits::BarcodeDataChars;

// True only for a non-empty string whose every character Qt classes as a digit; the loop alone
// would accept "", hence the final test.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return !s.isEmpty();
}

// zint explains itself in English; the author reading the report's
// warnings gets the reason in the program's words and the data at fault.
QString zintReason(int code, const QString& data)
{
    // Only called with codes at or above ZINT_ERROR. The three data errors quote the offending
    // data, the memory error omits it, and any other code falls back to a generic message that
    // carries the number.
    switch (code) {
    case ZINT_ERROR_TOO_LONG:
        return engineText(QStringLiteral("údaje „%1“ majú pre tento druh kódu nesprávnu dĺžku")).arg(data);
    case ZINT_ERROR_INVALID_DATA:
        return engineText(QStringLiteral("údaje „%1“ obsahujú znaky, ktoré tento druh kódu nepripúšťa")).arg(data);
    case ZINT_ERROR_INVALID_CHECK:
        return engineText(QStringLiteral("kontrolná číslica v údajoch „%1“ nesedí")).arg(data);
    case ZINT_ERROR_MEMORY:
        return engineText(QStringLiteral("nedostatok pamäte"));
    default:
        return engineText(QStringLiteral("údaje „%1“ sa nedajú zakódovať (chyba %2)")).arg(data).arg(code);
    }
}

} // namespace

// Several template names share one zint symbology: the Code 128 subsets a, b and c all become
// BARCODE_CODE128, EAN-8 and EAN-13 both become BARCODE_EANX, both UPC-E variants become
// BARCODE_UPCE, and the EAN-128 family becomes BARCODE_GS1_128.
int barcodeSymbology(const QString& barType, bool* twoD)
{
    struct Kind {
        int symbology;
        bool twoD;
    };
    // Built once on first use; keys are lower case because the lookup below lowers the input.
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("bccode_2_5_interleaved"), {BARCODE_C25INTER, false}},
        {QStringLiteral("bccode_2_5_industrial"), {BARCODE_C25IND, false}},
        {QStringLiteral("bccode_2_5_matrix"), {BARCODE_C25STANDARD, false}},
        {QStringLiteral("bccode39"), {BARCODE_CODE39, false}},
        {QStringLiteral("bccode39extended"), {BARCODE_EXCODE39, false}},
        {QStringLiteral("bccode128"), {BARCODE_CODE128, false}},
        {QStringLiteral("bccode128a"), {BARCODE_CODE128, false}},
        {QStringLiteral("bccode128b"), {BARCODE_CODE128, false}},
        {QStringLiteral("bccode128c"), {BARCODE_CODE128, false}},
        {QStringLiteral("bccode93"), {BARCODE_CODE93, false}},
        {QStringLiteral("bccode93extended"), {BARCODE_CODE93, false}},
        {QStringLiteral("bccodemsi"), {BARCODE_MSI_PLESSEY, false}},
        {QStringLiteral("bccodepostnet"), {BARCODE_POSTNET, false}},
        {QStringLiteral("bccodecodabar"), {BARCODE_CODABAR, false}},
        {QStringLiteral("bccodeean8"), {BARCODE_EANX, false}},
        {QStringLiteral("bccodeean13"), {BARCODE_EANX, false}},
        {QStringLiteral("bccodeupc_a"), {BARCODE_UPCA, false}},
        {QStringLiteral("bccodeupc_e0"), {BARCODE_UPCE, false}},
        {QStringLiteral("bccodeupc_e1"), {BARCODE_UPCE, false}},
        {QStringLiteral("bccodeean128"), {BARCODE_GS1_128, false}},
        {QStringLiteral("bccodeean128a"), {BARCODE_GS1_128, false}},
        {QStringLiteral("bccodeean128b"), {BARCODE_GS1_128, false}},
        {QStringLiteral("bccodeean128c"), {BARCODE_GS1_128, false}},
        {QStringLiteral("bccodeqr"), {BARCODE_QRCODE, true}},
        {QStringLiteral("bccodedatamatrix"), {BARCODE_DATAMATRIX, true}},
        {QStringLiteral("bccodepdf417"), {BARCODE_PDF417, true}},
        {QStringLiteral("bccodeaztec"), {BARCODE_AZTEC, true}},
        {QStringLiteral("bccodemaxicode"), {BARCODE_MAXICODE, true}},
    };
    // Trimming and lowering make " bcCode39 " and "BCCODE39" both hit the bccode39 entry.
    const auto it = kinds.constFind(barType.trimmed().toLower());
    if (it == kinds.constEnd())
        return 0;
    // twoD is written only on a hit; on a miss the caller's value stays as it was, so
    // readBarcodeOf's spec keeps its default false.
    if (twoD)
        *twoD = it->twoD;
    return it->symbology;
}

// Steps run in a fixed order: validate, encode, measure the symbol, size the box (growing rect if
// allowed), scale zint's vector units into pixels, build the path, then turn it. Every failure
// returns before anything is appended to out.
Status barcodePrimitives(const BarcodeSpec& spec, const QString& data, QRectF& rect, QList<Primitive>& out, bool grow,
                         double* needed)
{
    // Reset first so every return, failures included, leaves 0 unless the too-narrow case below
    // sets it.
    if (needed)
        *needed = 0;
    if (spec.symbology == 0)
        return Status::fail(engineText(QStringLiteral("typ čiarového kódu %1 nie je podporovaný")).arg(spec.typeName));
    // An empty data string is success with nothing appended; printBarcode still draws the object's
    // background and frame around the gap.
    if (data.isEmpty())
        return Status::ok(); // nothing to encode: an empty object, as a memo without text
    // The limit counts QString characters, before the UTF-8 conversion that may make the byte
    // count larger.
    if (data.size() > kMaxBarcodeData)
        return Status::fail(engineText(QStringLiteral("údaje sú dlhšie ako %1 znakov")).arg(kMaxBarcodeData));

    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    if (!sym)
        return Status::fail(engineText(QStringLiteral("nedostatok pamäte")));
    int symbology = spec.symbology;
    QString text = data;
    // A 13-digit EAN such as "4006381333931" or a 12-digit UPC-A switches to the _CHK variant; a
    // 12-digit EAN or 11-digit UPC-A stays on the plain symbology, and zint appends the check
    // digit itself.
    if (symbology == BARCODE_EANX && allDigits(text) && (text.size() == 8 || text.size() == 13))
        symbology = BARCODE_EANX_CHK; // the check digit is given: zint verifies it
    else if (symbology == BARCODE_UPCA && allDigits(text) && text.size() == 12)
        symbology = BARCODE_UPCA_CHK;
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    // GS1-128 data goes in GS1 mode; GS1PARENS_MODE is added only when the text holds '(', so
    // "(01)…" uses round brackets as application-identifier delimiters and anything else is read
    // with zint's square-bracket default.
    if (symbology == BARCODE_GS1_128) {
        sym->input_mode = GS1_MODE | (text.contains(QLatin1Char('(')) ? GS1PARENS_MODE : 0);
    }
    // The stripping needs at least two characters, so "*ABC*" becomes "ABC" while a lone "*" is
    // passed through unchanged.
    if (symbology == BARCODE_CODE39 || symbology == BARCODE_EXCODE39) {
        // Code 39 as templates write it may carry the start and stop
        // characters; zint adds them itself.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('*')) && text.endsWith(QLatin1Char('*')))
            text = text.mid(1, text.size() - 2);
        // option_2 = 1 asks zint for Code 39's check character; extended Code 39 never gets it
        // here, whatever spec.checksum says.
        if (spec.checksum && symbology == BARCODE_CODE39)
            sym->option_2 = 1;
    }
    // Only matrix codes get an ECI; one-dimensional codes receive the UTF-8 bytes as they are. The
    // scan stops at the first character at or above 0x80.
    if (spec.twoD) {
        // Text beyond ASCII goes as UTF-8, marked so, which readers take
        // over the code pages they would otherwise guess.
        for (QChar ch : text)
            if (ch.unicode() >= 0x80) {
                sym->eci = 26;
                break;
            }
    }
    // zint draws no text and no quiet zones, so the bars start at the box edge and the
    // human-readable line is drawn below by this function in the spec's font and rotation.
    sym->show_hrt = 0;
    sym->output_options = BARCODE_NO_QUIET_ZONES;
    // zint is given the byte length of the UTF-8 encoding, not the QString length.
    const QByteArray utf8 = text.toUtf8();
    const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // Codes below ZINT_ERROR are warnings; encoding continues with them.
    if (rc >= ZINT_ERROR)
        return Status::fail(zintReason(rc, text));
    // ZBarcode_Buffer_Vector fills sym->vector. A missing vector with no error code is reported as
    // a memory error, so zintReason always gets a code.
    if (const int drawn = ZBarcode_Buffer_Vector(sym.get(), 0); drawn >= ZINT_ERROR || !sym->vector)
        return Status::fail(zintReason(drawn >= ZINT_ERROR ? drawn : ZINT_ERROR_MEMORY, text));
    const zint_vector* v = sym->vector;
    // Guards the later divisions by v->width and v->height.
    if (v->width <= 0 || v->height <= 0)
        return Status::fail(engineText(QStringLiteral("čiarový kód nemá rozmery")));

    // At 90 or 270 degrees the symbol is laid out in a box with width and height swapped: a 50×120
    // rect turned 90 gives a 120×50 box.
    const bool turned = spec.rotation == 90 || spec.rotation == 270;
    // The box the symbol is drawn into before it is turned.
    QSizeF box = turned ? rect.size().transposed() : rect.size();
    // sym->width is the symbol's module count; it is floored at 1 so the divisions by modules
    // cannot hit zero.
    const double modules = std::max(1, sym->width);
    // Zoom below kMinModulePixels is raised to it, so a zoom of 0.5 still asks for 1 pixel per
    // module.
    const double wanted = std::max(kMinModulePixels, spec.zoom);
    // Growth happens only for one-dimensional codes, only when the caller passes grow and the spec
    // has autoSize, and only when the modules do not fit. For example, 67 modules at zoom 2 need
    // 134 px, so a 120 px wide object becomes 134 px wide. When the code is turned, the box's
    // width lies along rect's height, so the height grows instead. The left or top edge stays put.
    if (!spec.twoD && grow && spec.autoSize && modules * wanted > box.width()) {
        box.setWidth(modules * wanted);
        if (turned)
            rect.setHeight(box.width());
        else
            rect.setWidth(box.width());
    }
    // Checked after any growth, so a grown object never reports; 134 modules in a 120 px box that
    // may not grow set *needed to 134.
    if (!spec.twoD && needed && box.width() < modules * kMinModulePixels)
        *needed = modules * kMinModulePixels;
    // The readable line comes from zint's own text rather than the input, so it shows what zint
    // encoded.
    QString human = QString::fromUtf8(reinterpret_cast<const char*>(sym->text));
    if ((symbology == BARCODE_CODE39 || symbology == BARCODE_EXCODE39) && human.size() >= 2 && human.startsWith(QLatin1Char('*'))
        && human.endsWith(QLatin1Char('*')))
        human = human.mid(1, human.size() - 2); // the start and stop characters are not read by people
    // Matrix codes never get a text line, whatever showText says.
    const bool withText = spec.showText && !spec.twoD && !human.isEmpty();
    // A 12 px font reserves 15 px under the bars, taken from their height.
    const double textHeight = withText ? spec.font.pixels * 1.25 : 0;

    double sx, sy;
    QRectF bars;
    if (spec.twoD) {
        // One scale for both axes keeps matrix modules square, and the symbol is centred; a 21×21
        // vector in an 80×60 box gives s = 60/21 ≈ 2.86 and a 60×60 symbol at x = 10.
        const double s = std::min(box.width() / v->width, box.height() / v->height);
        sx = sy = s;
        bars = QRectF((box.width() - v->width * s) / 2, (box.height() - v->height * s) / 2, v->width * s, v->height * s);
    } else {
        // Modules of zoom pixels, narrower only when the object is too
        // small and may not grow.
        const double moduleWidth = std::min(wanted, box.width() / modules);
        sx = moduleWidth * modules / v->width;
        sy = std::max(1.0, box.height() - textHeight) / v->height;
        // Linear bars sit at the box's top-left; when they are narrower than the box, the space is
        // left on the right.
        bars = QRectF(0, 0, v->width * sx, v->height * sy);
    }

    QPainterPath path;
    // Winding fill makes overlapping shapes add up to one solid area; the rings below carry their
    // own holes through subtraction.
    path.setFillRule(Qt::WindingFill);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7)
            continue; // background and colour layers other than black are left white
        // Each kept rectangle is mapped from zint units into the bars rectangle with the per-axis
        // scales.
        path.addRect(QRectF(bars.left() + r->x * sx, bars.top() + r->y * sy, r->width * sx, r->height * sy));
    }
    // Hexagons get six corners 60° apart, starting at 30° unless the hexagon's rotation is 90 or
    // 270, which starts at 0°. x is scaled by sx and y by sy; in the matrix branch these are
    // equal, so the shapes keep their proportions.
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next) {
        QPolygonF poly;
        const double rad = h->diameter / 2;
        for (int i = 0; i < 6; ++i) {
            const double a = (M_PI / 3) * i + (h->rotation == 90 || h->rotation == 270 ? 0 : M_PI / 6);
            poly << QPointF(bars.left() + (h->x + rad * std::cos(a)) * sx, bars.top() + (h->y + rad * std::sin(a)) * sy);
        }
        // Repeating the first corner closes the polygon explicitly.
        poly << poly.first();
        path.addPolygon(poly);
    }
    // The outer radius includes half the line width. When width is above 0, the disc of radius
    // diameter/2 − width/2 (floored at 0) is cut out: diameter 10 and width 2 give a ring from 4
    // to 6. Width 0 leaves a filled disc.
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        const double rad = c->diameter / 2 + c->width / 2;
        QPainterPath ring;
        ring.addEllipse(QPointF(bars.left() + c->x * sx, bars.top() + c->y * sy), rad * sx, rad * sy);
        if (c->width > 0) {
            QPainterPath inner;
            const double ri = std::max(0.0, double(c->diameter) / 2 - double(c->width) / 2);
            inner.addEllipse(QPointF(bars.left() + c->x * sx, bars.top() + c->y * sy), ri * sx, ri * sy);
            ring = ring.subtracted(inner);
        }
        path.addPath(ring);
    }

    // The text box lies in unturned box coordinates, directly under the bars and as wide as they
    // are, so the text is centred on the bars rather than on the box.
    QRectF textBox(0, bars.bottom(), bars.width(), textHeight);
    // Turn the drawing around the object's centre.
    QTransform t;
    // The steps apply to points in reverse order: shift the box's centre to the origin, rotate,
    // then move it to rect's centre. For turned codes the transposed box therefore ends up
    // covering rect.
    t.translate(rect.center().x(), rect.center().y());
    t.rotate(-spec.rotation); // templates turn counter-clockwise
    t.translate(-box.width() / 2, -box.height() / 2);

    // All bars, hexagons and rings become a single primitive; an invalid spec colour falls back to
    // black.
    Primitive bar = fillPrimitive(t.map(path), QBrush(spec.color.isValid() ? spec.color : QColor(Qt::black)));
    // rect here is the possibly grown one, so the primitive's bounds match what was drawn.
    bar.rect = rect;
    // Spreadsheets get the data once: from the text line when it is a text.
    bar.sheetText = withText && spec.rotation == 0 ? QString() : withText ? human : text;
    out.append(bar);
    if (withText) {
        if (spec.rotation == 0) {
            // Offsetting by rect's top-left is enough only here, because an unturned box equals
            // rect's size.
            Primitive p = textPrimitive(human, textBox.translated(rect.topLeft()), spec.font, HAlign::Center, VAlign::Top);
            p.wordWrap = false;
            out.append(p);
        } else {
            // Turned text is drawn as outlines: a text run cannot turn.
            QFont f(spec.font.family);
            // The outline font takes only the family and the rounded pixel size, at least 1.
            f.setPixelSize(std::max(1, int(std::lround(spec.font.pixels))));
            QPainterPath glyphs;
            glyphs.addText(0, 0, f, human);
            const QRectF gb = glyphs.boundingRect();
            // The glyph path is centred horizontally on the text box with its top on the box's
            // top; then t turns it together with the bars.
            glyphs.translate(textBox.center().x() - gb.center().x(), textBox.top() - gb.top());
            out.append(fillPrimitive(t.map(glyphs), QBrush(spec.font.color)));
        }
    }
    return Status::ok();
}

namespace {

using T = AttributeType;

// The designer's choices; barcodeSymbology matches them case-insensitively, so "bcCode39" finds
// the bccode39 entry.
constexpr AttributeChoice kTypes[] = {{"bcCode39", "Code 39"},         {"bcCode128", "Code 128"},
                                      {"bcCodeEAN8", "EAN-8"},         {"bcCodeEAN13", "EAN-13"},
                                      {"bcCodeUPC_A", "UPC-A"},        {"bcCode_2_5_interleaved", "2 z 5 prekladaný"}};
constexpr AttributeChoice kTypes2D[] = {{"bcCodeQR", "QR"}, {"bcCodeDataMatrix", "Data Matrix"}, {"bcCodePDF417", "PDF417"}};
constexpr AttributeChoice kRotations[] = {{"0", "0°"}, {"90", "90°"}, {"180", "180°"}, {"270", "270°"}};

// Both kinds store their type under the same key "BarType" and differ only in fallback and
// choices; readBarcodeOf picks one by kind.
constexpr Attribute BarType{"BarType", T::Choice, "bcCode39", "Druh kódu", group::General, kTypes};
constexpr Attribute BarType2D{"BarType", T::Choice, "bcCodeQR", "Druh kódu", group::General, kTypes2D};
constexpr Attribute Text{"Text", T::Text, "", "Text", group::General};
constexpr Attribute Expression{"Expression", T::Expression, "", "Výraz", group::General};
constexpr Attribute Rotation{"Rotation", T::Choice, "0", "Otočenie", group::General, kRotations};
constexpr Attribute ShowText{"ShowText", T::Bool, "True", "Zobraziť text", group::General};
constexpr Attribute Zoom{"Zoom", T::Number, "1", "Mierka", group::General};
constexpr Attribute CalcCheckSum{"CalcCheckSum", T::Bool, "False", "Kontrolná číslica", group::General};
// The object's Color is its background; the bars have a colour of their
// own only in later versions of the format.
constexpr Attribute ColorBar{"ColorBar", T::Color, "0", "Farba čiar", group::General};
constexpr Attribute AutoSize{"AutoSize", T::Bool, "True"};
constexpr Attribute WideBarRatio{"WideBarRatio", T::Number, "2"};

// Errors are not fatal here: an unknown type only adds a warning and leaves symbology 0, so that
// barcodePrimitives fails later and the object prints as an empty frame.
void readBarcodeOf(const TemplateNode& a, TemplateObject& o, bool twoD, QStringList& warnings)
{
    auto s = std::make_shared<BarcodeSpec>();
    const Attribute& type = twoD ? BarType2D : BarType;
    // An empty BarType falls back to the attribute's default: bcCode39 for linear codes and
    // bcCodeQR for matrix codes.
    s->typeName = type.text(a);
    if (s->typeName.isEmpty())
        s->typeName = QString::fromLatin1(type.fallback);
    s->symbology = barcodeSymbology(s->typeName, &s->twoD);
    if (!s->symbology)
        warnings.append(engineText(QStringLiteral("Čiarový kód %1: typ %2 nie je podporovaný; tlačí sa prázdny rámik"))
                            .arg(o.name, s->typeName));
    const QString expression = Expression.text(a);
    s->expression = optionalExpression(expression, engineText(QStringLiteral("Výraz čiarového kódu")), warnings);
    // Kept as a memo keeps its text: a script's Text lasts for one print.
    setMemoText(o, Text.text(a), &warnings);
    // The designer shows the expression when there is one, else the Text, so an object with both
    // shows the expression.
    s->rawText = expression.isEmpty() ? Text.text(a) : expression;
    const int rotation = int(Rotation.number(a));
    // Brought into 0..359 first: -90 becomes 270 and 450 becomes 90. Anything off a right angle,
    // such as 45, becomes 0.
    s->rotation = ((rotation % 360) + 360) % 360;
    if (s->rotation % 90 != 0)
        s->rotation = 0;
    s->showText = ShowText.flag(a);
    // Limited to 0.1..100; barcodePrimitives raises anything below kMinModulePixels to 1 pixel per
    // module.
    s->zoom = std::clamp(Zoom.number(a), 0.1, 100.0);
    s->autoSize = AutoSize.flag(a);
    s->checksum = CalcCheckSum.flag(a);
    // An unreadable or invalid ColorBar gives black.
    s->color = ColorBar.color(a, Qt::black);
    if (!s->color.isValid())
        s->color = Qt::black;
    s->font = objectFont(a);
    o.spec = std::move(s);
}

// Thin wrappers that fix the twoD flag for each ObjectKind's read slot.
void readBarcode(const TemplateNode& a, TemplateObject& o, QStringList& warnings) { readBarcodeOf(a, o, false, warnings); }
void readBarcode2D(const TemplateNode& a, TemplateObject& o, QStringList& warnings) { readBarcodeOf(a, o, true, warnings); }

// Literal parts are copied as they are and expression parts are evaluated with a default
// DisplayFormat; no parts give an empty string, which barcodePrimitives draws as nothing.
QString evaluateParts(const std::vector<TextPart>& parts, ObjectReader& r)
{
    QString out;
    for (const TextPart& p : parts)
        out += p.expr ? partText(p, DisplayFormat{}, evaluate(*p.expr, r.context()), r.locale()) : p.literal;
    return out;
}

// The text a barcode shows: its field, else its expression, else its text
// with [expressions].
QString barcodeText(const TemplateObject& o, const BarcodeSpec& s, ObjectReader& r)
{
    if (!o.dataSet.isEmpty() && !o.dataField.isEmpty())
        return r.fieldText(o.dataSet, o.dataField);
    if (s.expression)
        return plainText(evaluate(*s.expression, r.context()), r.locale());
    return evaluateParts(o.parts, r);
}

// The spec is cast without a check, so it must be the BarcodeSpec that readBarcodeOf stored.
void printBarcode(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    const auto& s = static_cast<const BarcodeSpec&>(*o.spec);
    QList<Primitive> bars;
    // A copy, because barcodePrimitives may widen it. Background, bars and frame all use the
    // widened rectangle so they line up.
    QRectF grown = rect;
    double needed = 0;
    const Status st = barcodePrimitives(s, barcodeText(o, s, r), grown, bars, true, &needed);
    objectBackground(o, grown, out);
    // Appended even on failure; it is empty then, because barcodePrimitives appends nothing when
    // it fails.
    out += bars;
    if (!st)
        r.warn(engineText(QStringLiteral("Čiarový kód %1 sa netlačí: %2")).arg(o.name, st.error));
    else if (needed > 0)
        r.warn(engineText(QStringLiteral("Čiarový kód %1 sa nezmestí do šírky %2 px (potrebuje %3 px); nemusí sa dať prečítať"))
                   .arg(o.name)
                   .arg(std::lround(grown.width()))
                   .arg(std::lround(needed)));
    objectFrame(o, grown, band, out);
}

// Draws at the object's own size: grow defaults to false, so the designer's rectangle never
// changes.
void designBarcode(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    const auto& s = static_cast<const BarcodeSpec&>(*o.spec);
    objectBackground(o, rect, out);
    // The raw text stands for the data; an expression gets a sample.
    const bool literal = !s.expression && !s.rawText.contains(QLatin1Char('[')) && o.dataField.isEmpty();
    const QString data = literal ? s.rawText : s.twoD ? QStringLiteral("12345678") : QStringLiteral("12345670");
    QRectF drawn = rect;
    // Data the type cannot encode, or an unsupported type, shows a frame labelled with the raw
    // text instead.
    if (!barcodePrimitives(s, data, drawn, out))
        labelledFrame(s.rawText, rect, out);
    objectFrame(o, rect, -1, out);
}

// Hands both painters to drawFromSpec, which chooses between them.
void drawBarcode(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawFromSpec(o, c, box, out, designBarcode, printBarcode);
}

using script::ClassBuilder;
using script::NativeCall;

// The scripting object behind the call, whose object field is the template object.
ViewComponent& view(NativeCall& c) { return c.self<ViewComponent>(); }

void barcodeMembers(ClassBuilder& b)
{
    // Text reads and writes rawText; a write calls replaceText only when the value differs, so
    // repeated equal assignments do nothing.
    b.property(QStringLiteral("property Text: String read write"), [](NativeCall& c) { c.setResult(view(c).object.rawText); },
               [](NativeCall& c) {
                   ViewComponent& v = view(c);
                   const QString t = c.strArg(0);
                   if (t != v.object.rawText)
                       v.context.replaceText(v.object, t);
               });
}

// The matrix rows omit CalcCheckSum and ColorBar, although readBarcodeOf reads both for either
// kind.
constexpr const Attribute* kRows[] = {&BarType, &Text, &Expression, &Rotation,
                                      &ShowText, &Zoom, &CalcCheckSum, &ColorBar,
                                      &common::FrameLines, &common::FrameWidth, &common::FrameColor, &common::Fill,
                                      &common::DataSet, &common::DataField};
constexpr const Attribute* kRows2D[] = {&BarType2D, &Text, &Expression, &Rotation,
                                        &ShowText, &Zoom, &common::FrameLines, &common::FrameWidth,
                                        &common::FrameColor, &common::Fill, &common::DataSet, &common::DataField};

// A new linear code is Code 128 with eight digits in a 12 px font, unlike the bcCode39 fallback
// used when a template names no type.
AttributeList newBarcode()
{
    return fontAttributes(12) + AttributeList{BarType(QStringLiteral("bcCode128")), Expression(QString()),
                                              Rotation.initial(), ShowText.initial(),
                                              Text(QStringLiteral("12345678")), WideBarRatio.initial(), Zoom.initial()};
}

// New matrix codes hide the text line.
AttributeList newBarcode2D()
{
    return fontAttributes(12) + AttributeList{BarType2D.initial(), Expression(QString()), Rotation.initial(),
                                              ShowText(QStringLiteral("False")), Text(QStringLiteral("12345678")),
                                              Zoom.initial()};
}

} // namespace

// Built once on first call and returned by reference; both kinds share drawBarcode and
// barcodeMembers.
const ObjectKind& barcodeKind()
{
    static const ObjectKind kind{.tag = "TfrxBarCodeView",
                                 .read = readBarcode,
                                 .draw = drawBarcode,
                                 .rows = kRows,
                                 .scriptMembers = barcodeMembers,
                                 .caption = "Čiarový kód",
                                 .glyph = 0xf02a,
                                 .namePrefix = "BarCode",
                                 .size = {120, 50},
                                 .newAttributes = newBarcode};
    return kind;
}

// Same as barcodeKind with the matrix reader, rows, defaults and a square default size.
const ObjectKind& barcode2DKind()
{
    static const ObjectKind kind{.tag = "TfrxBarcode2DView",
                                 .read = readBarcode2D,
                                 .draw = drawBarcode,
                                 .rows = kRows2D,
                                 .scriptMembers = barcodeMembers,
                                 .caption = "2D kód",
                                 .glyph = 0xf029,
                                 .namePrefix = "Barcode2D",
                                 .size = {80, 80},
                                 .newAttributes = newBarcode2D};
    return kind;
}

} // namespace borvik::report
