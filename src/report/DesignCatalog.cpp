#include "report/DesignCatalog.h"

#include <QRegularExpression>

#include <cmath>

namespace borvik::report {

namespace {

using Type = PropertyDef::Type;

AttributeList fontAttributes(int pixels = 13)
{
    return {{QStringLiteral("Font.Charset"), QStringLiteral("1")},
            {QStringLiteral("Font.Color"), QStringLiteral("0")},
            {QStringLiteral("Font.Height"), QString::number(-pixels)},
            {QStringLiteral("Font.Name"), QStringLiteral("Arial")},
            {QStringLiteral("Font.Style"), QStringLiteral("0")}};
}

PropertyDef def(const char* key, const char* caption, Type type, const char* group, const char* fallback = "")
{
    PropertyDef d;
    d.key = QString::fromLatin1(key);
    d.caption = QString::fromUtf8(caption);
    d.type = type;
    d.group = QString::fromUtf8(group);
    d.fallback = QString::fromUtf8(fallback);
    return d;
}

PropertyDef choice(const char* key, const char* caption, const char* group, const char* fallback,
                   std::initializer_list<std::pair<const char*, const char*>> values)
{
    PropertyDef d = def(key, caption, Type::Choice, group, fallback);
    for (const auto& [value, text] : values) {
        d.choices << QString::fromLatin1(value);
        d.choiceCaptions << QString::fromUtf8(text);
    }
    return d;
}

const char* const kGeneral = "Všeobecné";
const char* const kPosition = "Poloha a veľkosť";
const char* const kFrame = "Rámik a výplň";
const char* const kText = "Text";
const char* const kData = "Údaje";
const char* const kBand = "Pásmo";
const char* const kPaper = "Papier";

void addPosition(QList<PropertyDef>& out)
{
    out << def("Left", "Vľavo", Type::Number, kPosition, "0") << def("Top", "Hore", Type::Number, kPosition, "0")
        << def("Width", "Šírka", Type::Number, kPosition, "0") << def("Height", "Výška", Type::Number, kPosition, "0");
}

void addFrame(QList<PropertyDef>& out, bool fill)
{
    out << def("Frame.Typ", "Rámik", Type::Frame, kFrame, "0")
        << def("Frame.Width", "Hrúbka rámika", Type::Number, kFrame, "1")
        << def("Frame.Color", "Farba rámika", Type::Color, kFrame, "0");
    if (fill)
        out << def("Fill.BackColor", "Výplň", Type::Color, kFrame, "536870911");
}

void addData(QList<PropertyDef>& out)
{
    out << def("DataSet", "Zdroj údajov", Type::DataSet, kData) << def("DataField", "Pole", Type::DataField, kData);
}

bool isDataBand(QStringView tag)
{
    return tag == u"TfrxMasterData" || tag == u"TfrxDetailData" || tag == u"TfrxSubdetailData";
}

int frameBits(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        return v;
    static const char* const names[] = {"ftLeft", "ftRight", "ftTop", "ftBottom"};
    int out = 0;
    for (int i = 0; i < 4; ++i)
        if (text.contains(QLatin1String(names[i]), Qt::CaseInsensitive))
            out |= 1 << i;
    return out;
}

int styleBits(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        return v;
    static const char* const names[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    int out = 0;
    for (int i = 0; i < 4; ++i)
        if (text.contains(QLatin1String(names[i]), Qt::CaseInsensitive))
            out |= 1 << i;
    return out;
}

// The attribute a memo keeps its text in (templates of older designers
// use Memo.Text or Memo.UTF8W); Text when it has none yet.
QString memoTextAttribute(const TemplateNode& node)
{
    for (const char* a : {"Text", "Memo.Text", "Memo.UTF8W"})
        if (node.has(QString::fromLatin1(a)))
            return QString::fromLatin1(a);
    return QStringLiteral("Text");
}

} // namespace

const QList<ObjectKindInfo>& objectKinds()
{
    static const QList<ObjectKindInfo> kinds = [] {
        QList<ObjectKindInfo> k;
        AttributeList memo = fontAttributes();
        memo << std::pair{QStringLiteral("ParentFont"), QStringLiteral("False")}
             << std::pair{QStringLiteral("Text"), QStringLiteral("")};
        k << ObjectKindInfo{QStringLiteral("TfrxMemoView"), QStringLiteral("Text"), QStringLiteral("Memo"),
                            QSizeF(100, 20), memo};
        k << ObjectKindInfo{QStringLiteral("TfrxPictureView"), QStringLiteral("Obrázok"), QStringLiteral("Picture"),
                            QSizeF(100, 100),
                            {{QStringLiteral("KeepAspectRatio"), QStringLiteral("True")},
                             {QStringLiteral("HightQuality"), QStringLiteral("False")},
                             {QStringLiteral("Transparent"), QStringLiteral("False")},
                             {QStringLiteral("TransparentColor"), QStringLiteral("16777215")}}};
        k << ObjectKindInfo{QStringLiteral("TfrxLineView"), QStringLiteral("Čiara"), QStringLiteral("Line"),
                            QSizeF(100, 0),
                            {{QStringLiteral("Color"), QStringLiteral("0")},
                             {QStringLiteral("Diagonal"), QStringLiteral("False")},
                             {QStringLiteral("Frame.Typ"), QStringLiteral("4")}}};
        k << ObjectKindInfo{QStringLiteral("TfrxShapeView"), QStringLiteral("Tvar"), QStringLiteral("Shape"),
                            QSizeF(100, 50), {{QStringLiteral("Shape"), QStringLiteral("skRectangle")}}};
        AttributeList barcode = fontAttributes(12);
        barcode << std::pair{QStringLiteral("BarType"), QStringLiteral("bcCode128")}
                << std::pair{QStringLiteral("Expression"), QStringLiteral("")}
                << std::pair{QStringLiteral("Rotation"), QStringLiteral("0")}
                << std::pair{QStringLiteral("ShowText"), QStringLiteral("True")}
                << std::pair{QStringLiteral("Text"), QStringLiteral("12345678")}
                << std::pair{QStringLiteral("WideBarRatio"), QStringLiteral("2")}
                << std::pair{QStringLiteral("Zoom"), QStringLiteral("1")};
        k << ObjectKindInfo{QStringLiteral("TfrxBarCodeView"), QStringLiteral("Čiarový kód"),
                            QStringLiteral("BarCode"), QSizeF(120, 50), barcode};
        AttributeList qr = fontAttributes(12);
        qr << std::pair{QStringLiteral("BarType"), QStringLiteral("bcCodeQR")}
           << std::pair{QStringLiteral("Expression"), QStringLiteral("")} << std::pair{QStringLiteral("Rotation"), QStringLiteral("0")}
           << std::pair{QStringLiteral("ShowText"), QStringLiteral("False")}
           << std::pair{QStringLiteral("Text"), QStringLiteral("12345678")}
           << std::pair{QStringLiteral("Zoom"), QStringLiteral("1")};
        k << ObjectKindInfo{QStringLiteral("TfrxBarcode2DView"), QStringLiteral("2D kód"), QStringLiteral("Barcode2D"),
                            QSizeF(80, 80), qr};
        k << ObjectKindInfo{QStringLiteral("TfrxChartView"), QStringLiteral("Graf"), QStringLiteral("Chart"),
                            QSizeF(300, 200), {}};
        k << ObjectKindInfo{QStringLiteral("TfrxCheckBoxView"), QStringLiteral("Zaškrtávacie pole"),
                            QStringLiteral("CheckBox"), QSizeF(18.89765, 18.89765),
                            {{QStringLiteral("CheckColor"), QStringLiteral("0")},
                             {QStringLiteral("Checked"), QStringLiteral("True")},
                             {QStringLiteral("CheckStyle"), QStringLiteral("csCheck")},
                             {QStringLiteral("Expression"), QStringLiteral("")}}};
        k << ObjectKindInfo{QStringLiteral("TfrxRichView"), QStringLiteral("Formátovaný text"), QStringLiteral("Rich"),
                            QSizeF(200, 60),
                            {{QStringLiteral("GapX"), QStringLiteral("2")}, {QStringLiteral("GapY"), QStringLiteral("1")}}};
        k << ObjectKindInfo{QStringLiteral("TfrxDBCrossView"), QStringLiteral("Krížová tabuľka"),
                            QStringLiteral("DBCross"), QSizeF(200, 100), {}};
        k << ObjectKindInfo{QStringLiteral("TfrxSubreport"), QStringLiteral("Podzostava"), QStringLiteral("Subreport"),
                            QSizeF(200, 40), {{QStringLiteral("PrintOnParent"), QStringLiteral("False")}}};
        return k;
    }();
    return kinds;
}

const ObjectKindInfo* objectKind(QStringView tag)
{
    for (const ObjectKindInfo& k : objectKinds())
        if (k.tag == tag)
            return &k;
    if (tag == u"TfrxSysMemoView")
        return &objectKinds().front();
    return nullptr;
}

const QList<BandKindInfo>& bandKindInfos()
{
    // rank: 0 title, 1 page header, 2 column header, 3 data and its
    // headers and footers, 4 summary, 5 column footer, 6 page footer,
    // 7 overlay.
    static const QList<BandKindInfo> kinds{
        {QStringLiteral("TfrxReportTitle"), QStringLiteral("Titulok zostavy"), QStringLiteral("ReportTitle"), 40, false, true, 0},
        {QStringLiteral("TfrxPageHeader"), QStringLiteral("Hlavička stránky"), QStringLiteral("PageHeader"), 40, false, true, 1},
        {QStringLiteral("TfrxColumnHeader"), QStringLiteral("Hlavička stĺpca"), QStringLiteral("ColumnHeader"), 24, false, true, 2},
        {QStringLiteral("TfrxHeader"), QStringLiteral("Hlavička údajov"), QStringLiteral("Header"), 24, false, false, 3},
        {QStringLiteral("TfrxGroupHeader"), QStringLiteral("Hlavička skupiny"), QStringLiteral("GroupHeader"), 24, false, false, 3},
        {QStringLiteral("TfrxMasterData"), QStringLiteral("Hlavné údaje"), QStringLiteral("MasterData"), 20, true, false, 3},
        {QStringLiteral("TfrxDetailData"), QStringLiteral("Podrobné údaje"), QStringLiteral("DetailData"), 20, true, false, 3},
        {QStringLiteral("TfrxSubdetailData"), QStringLiteral("Vnorené podrobné údaje"), QStringLiteral("SubdetailData"), 20, true, false, 3},
        {QStringLiteral("TfrxGroupFooter"), QStringLiteral("Päta skupiny"), QStringLiteral("GroupFooter"), 24, false, false, 3},
        {QStringLiteral("TfrxFooter"), QStringLiteral("Päta údajov"), QStringLiteral("Footer"), 24, false, false, 3},
        {QStringLiteral("TfrxChild"), QStringLiteral("Podradené pásmo"), QStringLiteral("Child"), 20, false, false, 3},
        {QStringLiteral("TfrxReportSummary"), QStringLiteral("Súhrn zostavy"), QStringLiteral("ReportSummary"), 40, false, true, 4},
        {QStringLiteral("TfrxColumnFooter"), QStringLiteral("Päta stĺpca"), QStringLiteral("ColumnFooter"), 24, false, true, 5},
        {QStringLiteral("TfrxPageFooter"), QStringLiteral("Päta stránky"), QStringLiteral("PageFooter"), 24, false, true, 6},
        {QStringLiteral("TfrxOverlay"), QStringLiteral("Podklad stránky"), QStringLiteral("Overlay"), 100, false, true, 7},
    };
    return kinds;
}

const BandKindInfo* bandKindInfo(QStringView tag)
{
    for (const BandKindInfo& k : bandKindInfos())
        if (k.tag == tag)
            return &k;
    return nullptr;
}

QList<PropertyDef> propertiesOf(const TemplateNode& node)
{
    QList<PropertyDef> out;
    const QString& tag = node.tag;
    if (tag == u"TfrxReport") {
        out << def("ReportOptions.Name", "Názov zostavy", Type::Text, kGeneral)
            << def("EngineOptions.DoublePass", "Dva prechody", Type::Bool, kGeneral, "False");
    } else if (tag == u"TfrxReportPage") {
        out << def("Name", "Názov", Type::Text, kGeneral);
        PropertyDef paper = def("PaperSize", "Formát papiera", Type::Choice, kPaper, "9");
        for (const PaperInfo& p : paperSizes()) {
            paper.choices << QString::number(p.code);
            paper.choiceCaptions << p.caption;
        }
        out << paper
            << choice("Orientation", "Orientácia", kPaper, "poPortrait",
                      {{"poPortrait", "Na výšku"}, {"poLandscape", "Na šírku"}})
            << def("PaperWidth", "Šírka papiera (mm)", Type::Number, kPaper, "210")
            << def("PaperHeight", "Výška papiera (mm)", Type::Number, kPaper, "297")
            << def("LeftMargin", "Ľavý okraj (mm)", Type::Number, kPaper, "10")
            << def("TopMargin", "Horný okraj (mm)", Type::Number, kPaper, "10")
            << def("RightMargin", "Pravý okraj (mm)", Type::Number, kPaper, "10")
            << def("BottomMargin", "Dolný okraj (mm)", Type::Number, kPaper, "10");
    } else if (const BandKindInfo* band = bandKindInfo(tag)) {
        out << def("Name", "Názov", Type::Text, kGeneral) << def("Height", "Výška", Type::Number, kBand, "0");
        if (band->dataBand)
            out << def("DataSet", "Zdroj údajov", Type::DataSet, kBand)
                << def("RowCount", "Počet riadkov bez zdroja", Type::Integer, kBand, "0")
                << def("PrintIfDetailEmpty", "Tlačiť aj bez podrobných údajov", Type::Bool, kBand, "False");
        if (tag == u"TfrxGroupHeader")
            out << def("Condition", "Podmienka skupiny", Type::Expression, kBand);
        if (tag == u"TfrxHeader" || tag == u"TfrxGroupHeader")
            out << def("ReprintOnNewPage", "Opakovať na novej stránke", Type::Bool, kBand, "False");
        if (tag == u"TfrxPageHeader" || tag == u"TfrxPageFooter")
            out << def("PrintOnFirstPage", "Tlačiť na prvej stránke", Type::Bool, kBand, "True");
        if (tag == u"TfrxPageFooter")
            out << def("PrintOnLastPage", "Tlačiť na poslednej stránke", Type::Bool, kBand, "True");
        if (band->rank == 0 || band->rank == 3 || band->rank == 4)
            out << def("StartNewPage", "Začať na novej stránke", Type::Bool, kBand, "False");
        if (band->rank == 3 && tag != u"TfrxChild")
            out << def("KeepTogether", "Držať pohromade", Type::Bool, kBand, "False");
        if (band->rank != 6 && band->rank != 7)
            out << def("Stretched", "Rásť s obsahom", Type::Bool, kBand, "False")
                << def("Child", "Podradené pásmo", Type::BandName, kBand);
    } else {
        // Objects, also those the designer only moves.
        out << def("Name", "Názov", Type::Text, kGeneral);
        addPosition(out);
        if (tag == u"TfrxMemoView" || tag == u"TfrxSysMemoView") {
            out << def("Text", "Text", Type::Memo, kText) << def("Font", "Písmo", Type::Font, kText)
                << def("Font.Color", "Farba písma", Type::Color, kText, "0")
                << choice("HAlign", "Vodorovné zarovnanie", kText, "haLeft",
                          {{"haLeft", "Vľavo"}, {"haCenter", "Na stred"}, {"haRight", "Vpravo"}, {"haBlock", "Do bloku"}})
                << choice("VAlign", "Zvislé zarovnanie", kText, "vaTop",
                          {{"vaTop", "Hore"}, {"vaCenter", "Na stred"}, {"vaBottom", "Dole"}})
                << def("WordWrap", "Zalamovať riadky", Type::Bool, kText, "True")
                << choice("StretchMode", "Rast", kText, "smDontStretch",
                          {{"smDontStretch", "Nerastie"}, {"smActualHeight", "Podľa textu"}, {"smMaxHeight", "Do výšky pásma"}})
                << choice("DisplayFormat.Kind", "Formát zobrazenia", kText, "fkText",
                          {{"fkText", "Text"}, {"fkNumeric", "Číslo"}, {"fkDateTime", "Dátum a čas"}, {"fkBoolean", "Áno/nie"}})
                << def("DisplayFormat.FormatStr", "Maska formátu", Type::Text, kText)
                << def("AllowExpressions", "Výrazy v texte", Type::Bool, kText, "True");
            addFrame(out, true);
            addData(out);
        } else if (tag == u"TfrxPictureView") {
            out << def("FileLink", "Súbor (výraz)", Type::Text, kGeneral)
                << def("KeepAspectRatio", "Zachovať pomer strán", Type::Bool, kGeneral, "True");
            addFrame(out, true);
            addData(out);
        } else if (tag == u"TfrxLineView") {
            out << def("Frame.Width", "Hrúbka", Type::Number, kFrame, "1")
                << def("Color", "Farba", Type::Color, kFrame, "0")
                << def("Diagonal", "Šikmá", Type::Bool, kGeneral, "False");
        } else if (tag == u"TfrxShapeView") {
            out << choice("Shape", "Tvar", kGeneral, "skRectangle", {{"skRectangle", "Obdĺžnik"}, {"skEllipse", "Elipsa"}})
                << def("Frame.Width", "Hrúbka rámika", Type::Number, kFrame, "1")
                << def("Frame.Color", "Farba rámika", Type::Color, kFrame, "0")
                << def("Fill.BackColor", "Výplň", Type::Color, kFrame, "536870911");
        } else if (tag == u"TfrxBarCodeView") {
            out << choice("BarType", "Druh kódu", kGeneral, "bcCode128",
                          {{"bcCode39", "Code 39"}, {"bcCode128", "Code 128"}, {"bcCodeEAN8", "EAN-8"},
                           {"bcCodeEAN13", "EAN-13"}, {"bcCodeUPC_A", "UPC-A"}, {"bcCode_2_5_interleaved", "2 z 5 prekladaný"}})
                << def("Text", "Text", Type::Text, kGeneral) << def("Expression", "Výraz", Type::Expression, kGeneral)
                << choice("Rotation", "Otočenie", kGeneral, "0", {{"0", "0°"}, {"90", "90°"}, {"180", "180°"}, {"270", "270°"}})
                << def("ShowText", "Zobraziť text", Type::Bool, kGeneral, "True")
                << def("Zoom", "Mierka", Type::Number, kGeneral, "1");
            addFrame(out, true);
            addData(out);
        } else if (tag == u"TfrxBarcode2DView") {
            out << choice("BarType", "Druh kódu", kGeneral, "bcCodeQR",
                          {{"bcCodeQR", "QR"}, {"bcCodeDataMatrix", "Data Matrix"}, {"bcCodePDF417", "PDF417"}})
                << def("Text", "Text", Type::Text, kGeneral) << def("Expression", "Výraz", Type::Expression, kGeneral)
                << choice("Rotation", "Otočenie", kGeneral, "0", {{"0", "0°"}, {"90", "90°"}, {"180", "180°"}, {"270", "270°"}})
                << def("ShowText", "Zobraziť text", Type::Bool, kGeneral, "False")
                << def("Zoom", "Mierka", Type::Number, kGeneral, "1");
            addFrame(out, true);
            addData(out);
        } else if (tag == u"TfrxCheckBoxView") {
            out << def("Checked", "Zaškrtnuté", Type::Bool, kGeneral, "True")
                << def("Expression", "Výraz", Type::Expression, kGeneral)
                << choice("CheckStyle", "Značka", kGeneral, "csCheck",
                          {{"csCheck", "Fajka"}, {"csCross", "Krížik"}, {"csLineCross", "Preškrtnutie"}, {"csPlus", "Plus"}})
                << def("CheckColor", "Farba značky", Type::Color, kGeneral, "0");
            addFrame(out, true);
            addData(out);
        } else if (tag == u"TfrxSubreport") {
            out << def("Page", "Stránka podzostavy", Type::PageName, kGeneral)
                << def("PrintOnParent", "Tlačiť v pásme rodiča", Type::Bool, kGeneral, "False");
        } else if (tag == u"TfrxRichView" || tag == u"TfrxChartView" || tag == u"TfrxDBCrossView"
                   || tag == u"TfrxCrossView" || tag == u"TfrxGradientView") {
            addFrame(out, tag != u"TfrxGradientView");
            if (tag != u"TfrxGradientView" && tag != u"TfrxCrossView")
                addData(out);
        }
    }
    for (const QString& e : eventsOf(node))
        out << PropertyDef{e, e, Type::Event, QStringLiteral("Udalosti"), {}, {}, {}};
    return out;
}

QString propertyValue(const TemplateNode& node, const PropertyDef& d)
{
    switch (d.type) {
    case Type::Font: {
        const double h = templateNumber(node.attr(u"Font.Height"), -13);
        double px = h < 0 ? -h : h * 0.85;
        if (px <= 0)
            px = 13;
        const QString family = node.attr(u"Font.Name");
        return fontValue(family.isEmpty() ? QStringLiteral("Arial") : family, px, styleBits(node.attr(u"Font.Style")));
    }
    case Type::Frame:
        return QString::number(frameBits(node.attr(u"Frame.Typ")));
    case Type::Memo:
        return node.attr(memoTextAttribute(node));
    case Type::DataSet:
        if (node.has(u"DataSetName"))
            return node.attr(u"DataSetName");
        return node.has(u"DataSet") ? node.attr(u"DataSet") : d.fallback;
    case Type::Color:
        if (d.key == u"Fill.BackColor" && !node.has(u"Fill.BackColor") && node.has(u"Color"))
            return node.attr(u"Color");
        if (d.key == u"Color" && node.tag == u"TfrxLineView" && node.has(u"Frame.Color"))
            return node.attr(u"Frame.Color");
        break;
    case Type::Choice:
        if (d.key == u"PaperSize" && !node.has(u"PaperSize")) {
            // Templates without a size code: the size that matches.
            const double w = templateNumber(node.attr(u"PaperWidth"), 210);
            const double h = templateNumber(node.attr(u"PaperHeight"), 297);
            for (const PaperInfo& p : paperSizes())
                if ((std::fabs(p.widthMm - w) < 0.5 && std::fabs(p.heightMm - h) < 0.5)
                    || (std::fabs(p.widthMm - h) < 0.5 && std::fabs(p.heightMm - w) < 0.5))
                    return QString::number(p.code);
            return QStringLiteral("256");
        }
        break;
    default:
        break;
    }
    return node.has(d.key) ? node.attr(d.key) : d.fallback;
}

AttributeList propertyAttributes(const TemplateNode& node, const PropertyDef& d, const QString& value)
{
    switch (d.type) {
    case Type::Font: {
        const QStringList parts = value.split(QLatin1Char('|'));
        if (parts.size() != 3)
            return {};
        AttributeList out{{QStringLiteral("Font.Name"), parts[0]},
                          {QStringLiteral("Font.Height"), templateNumberText(-parts[1].toDouble())},
                          {QStringLiteral("Font.Style"), parts[2]}};
        // A memo that took its band's font keeps the one chosen now.
        if (node.has(u"ParentFont"))
            out << std::pair{QStringLiteral("ParentFont"), QStringLiteral("False")};
        return out;
    }
    case Type::Memo: {
        const QString attribute = memoTextAttribute(node);
        AttributeList out{{attribute, value}};
        // The UTF-8 form would stand beside the new text and win in older readers.
        if (node.has(u"Memo.UTF8"))
            out << std::pair{QStringLiteral("Memo.UTF8"), QString()};
        return out;
    }
    case Type::DataSet:
        return {{QStringLiteral("DataSet"), value}, {QStringLiteral("DataSetName"), value}};
    case Type::Number:
        return {{d.key, templateNumberText(templateNumber(value), node.attr(d.key))}};
    case Type::Color:
        if (d.key == u"Fill.BackColor" && !node.has(u"Fill.BackColor") && node.has(u"Color"))
            return {{QStringLiteral("Color"), value}};
        if (d.key == u"Color" && node.tag == u"TfrxLineView" && node.has(u"Frame.Color"))
            return {{QStringLiteral("Frame.Color"), value}};
        break;
    case Type::Choice:
        if (d.key == u"PaperSize") {
            for (const PaperInfo& p : paperSizes()) {
                if (QString::number(p.code) != value)
                    continue;
                if (p.code == 256)
                    return {{QStringLiteral("PaperSize"), value}};
                const bool landscape = node.attr(u"Orientation") == u"poLandscape";
                const double w = landscape ? p.heightMm : p.widthMm;
                const double h = landscape ? p.widthMm : p.heightMm;
                return {{QStringLiteral("PaperSize"), value},
                        {QStringLiteral("PaperWidth"), templateNumberText(w, node.attr(u"PaperWidth"))},
                        {QStringLiteral("PaperHeight"), templateNumberText(h, node.attr(u"PaperHeight"))}};
            }
            return {};
        }
        if (d.key == u"Orientation") {
            // The paper turns with the orientation: landscape is the wide side up.
            double w = templateNumber(node.attr(u"PaperWidth"), 210);
            double h = templateNumber(node.attr(u"PaperHeight"), 297);
            const bool wide = value == u"poLandscape";
            if ((wide && w < h) || (!wide && w > h))
                std::swap(w, h);
            return {{QStringLiteral("Orientation"), value},
                    {QStringLiteral("PaperWidth"), templateNumberText(w, node.attr(u"PaperWidth"))},
                    {QStringLiteral("PaperHeight"), templateNumberText(h, node.attr(u"PaperHeight"))}};
        }
        break;
    default:
        break;
    }
    return {{d.key, value}};
}

QString templateNumberText(double value, const QString& like)
{
    if (!std::isfinite(value))
        value = 0;
    QString text = QString::number(std::round(value * 1e5) / 1e5, 'f', 5);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == u"-0")
        text = QStringLiteral("0");
    if (like.contains(QLatin1Char(',')))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString templateColorText(const QColor& c)
{
    if (!c.isValid())
        return QStringLiteral("536870911");
    return QString::number((c.blue() << 16) | (c.green() << 8) | c.red());
}

QString fontValue(const QString& family, double pixels, int style)
{
    return family + QLatin1Char('|') + templateNumberText(pixels) + QLatin1Char('|') + QString::number(style);
}

QFont fontOfValue(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char('|'));
    QFont f(parts.value(0, QStringLiteral("Arial")));
    f.setPixelSize(std::max(1, int(std::lround(parts.value(1).toDouble()))));
    const int style = parts.value(2).toInt();
    f.setBold(style & FontBold);
    f.setItalic(style & FontItalic);
    f.setUnderline(style & FontUnderline);
    f.setStrikeOut(style & FontStrikeOut);
    return f;
}

QString fontValueOf(const QFont& font)
{
    const double px = font.pixelSize() > 0 ? font.pixelSize() : std::round(font.pointSizeF() * kPixelsPerInch / 72.0);
    int style = 0;
    if (font.bold())
        style |= FontBold;
    if (font.italic())
        style |= FontItalic;
    if (font.underline())
        style |= FontUnderline;
    if (font.strikeOut())
        style |= FontStrikeOut;
    return fontValue(font.family(), px, style);
}

QStringList eventsOf(const TemplateNode& node)
{
    const QString& tag = node.tag;
    if (tag == u"TfrxReport")
        return {QStringLiteral("OnStartReport"), QStringLiteral("OnStopReport")};
    if (tag == u"TfrxReportPage")
        return {QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint")};
    if (bandKindInfo(tag)) {
        QStringList out{QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint"),
                        QStringLiteral("OnAfterCalcHeight")};
        if (isDataBand(tag))
            out << QStringLiteral("OnAfterData") << QStringLiteral("OnMasterDetail");
        return out;
    }
    if (tag == u"TfrxDataPage" || tag == u"Datasets" || tag == u"Variables" || tag == u"item")
        return {};
    return {QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint"), QStringLiteral("OnAfterData")};
}

QString eventHandlerSkeleton(const TemplateNode&, const QString&, const QString& name)
{
    return QStringLiteral("procedure %1(Sender: TfrxComponent);\nbegin\n\nend;\n").arg(name);
}

QString kindCaption(const TemplateNode& node)
{
    if (const BandKindInfo* b = bandKindInfo(node.tag))
        return b->caption;
    if (const ObjectKindInfo* o = objectKind(node.tag))
        return o->caption;
    if (node.tag == u"TfrxReportPage")
        return QStringLiteral("Stránka");
    if (node.tag == u"TfrxReport")
        return QStringLiteral("Zostava");
    return node.tag;
}

const QList<PaperInfo>& paperSizes()
{
    static const QList<PaperInfo> sizes{
        {9, QStringLiteral("A4"), 210, 297},       {8, QStringLiteral("A3"), 297, 420},
        {11, QStringLiteral("A5"), 148, 210},      {1, QStringLiteral("Letter"), 215.9, 279.4},
        {5, QStringLiteral("Legal"), 215.9, 355.6}, {256, QStringLiteral("Vlastný"), 0, 0},
    };
    return sizes;
}

} // namespace borvik::report
