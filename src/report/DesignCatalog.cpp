#include "report/DesignCatalog.h"

#include "report/ChartStream.h"
#include "report/Kinds.h"
#include "report/TemplateAttributes.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {

using Type = PropertyDef::Type;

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

// The attribute a memo keeps its text in (templates of older designers
// use Memo.Text or Memo.UTF8W); Text when it has none yet.
QString memoTextAttribute(const TemplateNode& node)
{
    for (const char* a : {"Text", "Memo.Text", "Memo.UTF8W"})
        if (node.has(QString::fromLatin1(a)))
            return QString::fromLatin1(a);
    return QStringLiteral("Text");
}

// A line keeps its colour as Frame.Color in some templates.
PropertyDef aliased(PropertyDef d, const char* alias)
{
    d.alias = QString::fromLatin1(alias);
    return d;
}

PropertyDef controlCaption() { return def("Caption", "Nadpis", Type::Text, kGeneral); }
PropertyDef controlText() { return def("Text", "Text", Type::Text, kGeneral); }
PropertyDef controlChecked() { return def("Checked", "Zaškrtnuté", Type::Bool, kGeneral, "False"); }

} // namespace

void memoProperties(QList<PropertyDef>& out)
{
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
}

void pictureProperties(QList<PropertyDef>& out)
{
    out << def("FileLink", "Súbor (výraz)", Type::Text, kGeneral)
        << def("KeepAspectRatio", "Zachovať pomer strán", Type::Bool, kGeneral, "True");
    addFrame(out, true);
    addData(out);
}

void lineProperties(QList<PropertyDef>& out)
{
    out << def("Frame.Width", "Hrúbka", Type::Number, kFrame, "1")
        << aliased(def("Color", "Farba", Type::Color, kFrame, "0"), "Frame.Color")
        << def("Diagonal", "Šikmá", Type::Bool, kGeneral, "False");
}

void shapeProperties(QList<PropertyDef>& out)
{
    out << choice("Shape", "Tvar", kGeneral, "skRectangle", {{"skRectangle", "Obdĺžnik"}, {"skEllipse", "Elipsa"}})
        << def("Frame.Width", "Hrúbka rámika", Type::Number, kFrame, "1")
        << def("Frame.Color", "Farba rámika", Type::Color, kFrame, "0")
        << def("Fill.BackColor", "Výplň", Type::Color, kFrame, "536870911");
}

void barcodeProperties(QList<PropertyDef>& out)
{
    out << choice("BarType", "Druh kódu", kGeneral, "bcCode128",
                  {{"bcCode39", "Code 39"}, {"bcCode128", "Code 128"}, {"bcCodeEAN8", "EAN-8"},
                   {"bcCodeEAN13", "EAN-13"}, {"bcCodeUPC_A", "UPC-A"}, {"bcCode_2_5_interleaved", "2 z 5 prekladaný"}})
        << def("Text", "Text", Type::Text, kGeneral) << def("Expression", "Výraz", Type::Expression, kGeneral)
        << choice("Rotation", "Otočenie", kGeneral, "0", {{"0", "0°"}, {"90", "90°"}, {"180", "180°"}, {"270", "270°"}})
        << def("ShowText", "Zobraziť text", Type::Bool, kGeneral, "True")
        << def("Zoom", "Mierka", Type::Number, kGeneral, "1")
        << def("CalcCheckSum", "Kontrolná číslica", Type::Bool, kGeneral, "False")
        << def("ColorBar", "Farba čiar", Type::Color, kGeneral, "0");
    addFrame(out, true);
    addData(out);
}

void barcode2DProperties(QList<PropertyDef>& out)
{
    out << choice("BarType", "Druh kódu", kGeneral, "bcCodeQR",
                  {{"bcCodeQR", "QR"}, {"bcCodeDataMatrix", "Data Matrix"}, {"bcCodePDF417", "PDF417"}})
        << def("Text", "Text", Type::Text, kGeneral) << def("Expression", "Výraz", Type::Expression, kGeneral)
        << choice("Rotation", "Otočenie", kGeneral, "0", {{"0", "0°"}, {"90", "90°"}, {"180", "180°"}, {"270", "270°"}})
        << def("ShowText", "Zobraziť text", Type::Bool, kGeneral, "False")
        << def("Zoom", "Mierka", Type::Number, kGeneral, "1");
    addFrame(out, true);
    addData(out);
}

void checkBoxProperties(QList<PropertyDef>& out)
{
    out << def("Checked", "Zaškrtnuté", Type::Bool, kGeneral, "True")
        << def("Expression", "Výraz", Type::Expression, kGeneral)
        << choice("CheckStyle", "Značka", kGeneral, "csCheck",
                  {{"csCheck", "Fajka"}, {"csCross", "Krížik"}, {"csLineCross", "Preškrtnutie"}, {"csPlus", "Plus"}})
        << choice("UncheckStyle", "Nezaškrtnuté", kGeneral, "usEmpty", {{"usEmpty", "Prázdne"}, {"usCross", "Krížik"}})
        << def("CheckColor", "Farba značky", Type::Color, kGeneral, "0");
    addFrame(out, true);
    addData(out);
}

void subreportProperties(QList<PropertyDef>& out)
{
    out << def("Page", "Stránka podzostavy", Type::PageName, kGeneral)
        << def("PrintOnParent", "Tlačiť v pásme rodiča", Type::Bool, kGeneral, "False");
}

void richTextProperties(QList<PropertyDef>& out)
{
    out << def("RichEdit", "Text", Type::RichText, kText)
        << def("AllowExpressions", "Výrazy v texte", Type::Bool, kText, "True");
    addFrame(out, true);
    addData(out);
}

void gradientProperties(QList<PropertyDef>& out)
{
    out << choice("Style", "Smer", kGeneral, "gsHorizontal",
                  {{"gsHorizontal", "Vodorovne"}, {"gsVertical", "Zvisle"}, {"gsElliptic", "Elipsa"},
                   {"gsRectangle", "Obdĺžnik"}, {"gsVertCenter", "Zvisle od stredu"},
                   {"gsHorizCenter", "Vodorovne od stredu"}})
        << def("BeginColor", "Farba začiatku", Type::Color, kGeneral, "16777215")
        << def("EndColor", "Farba konca", Type::Color, kGeneral, "0");
}

void chartProperties(QList<PropertyDef>& out)
{
    PropertyDef kind = def("Chart.Kind", "Druh grafu", Type::Choice, kGeneral, "TBarSeries");
    for (const auto& [cls, caption] : chartSeriesKinds()) {
        kind.choices << cls;
        kind.choiceCaptions << caption;
    }
    out << kind << def("Chart.Title", "Nadpis", Type::Text, kGeneral)
        << def("Chart.Legend", "Legenda", Type::Bool, kGeneral, "True");
    PropertyDef ds = def("DataSet", "Zdroj údajov", Type::DataSet, kData);
    PropertyDef x = def("XSource", "Popisy (výraz)", Type::Expression, kData);
    PropertyDef y = def("YSource", "Hodnoty (výraz)", Type::Expression, kData);
    for (PropertyDef* d : {&ds, &x, &y})
        d->child = QStringLiteral("TfrxSeriesItem");
    out << ds << x << y;
    addFrame(out, true);
}

void dataCrossTabProperties(QList<PropertyDef>& out)
{
    out << def("DataSet", "Zdroj údajov", Type::DataSet, kData)
        << def("RowFields.Text", "Polia riadkov", Type::Lines, kData)
        << def("ColumnFields.Text", "Polia stĺpcov", Type::Lines, kData)
        << def("CellFields.Text", "Polia buniek", Type::Lines, kData)
        << choice("CellFunctions", "Funkcia buniek", kData, "cfSum",
                  {{"cfSum", "Súčet"}, {"cfCount", "Počet"}, {"cfMin", "Minimum"}, {"cfMax", "Maximum"},
                   {"cfAvg", "Priemer"}})
        << def("ShowRowHeader", "Hlavička riadkov", Type::Bool, kGeneral, "True")
        << def("ShowColumnHeader", "Hlavička stĺpcov", Type::Bool, kGeneral, "True")
        << def("ShowRowTotal", "Súčty riadkov", Type::Bool, kGeneral, "True")
        << def("ShowColumnTotal", "Súčty stĺpcov", Type::Bool, kGeneral, "True")
        << def("ShowCorner", "Rohová bunka", Type::Bool, kGeneral, "True")
        << choice("RowSort", "Poradie riadkov", kGeneral, "soAscending",
                  {{"soAscending", "Vzostupne"}, {"soDescending", "Zostupne"}, {"soNone", "Bez triedenia"}})
        << choice("ColumnSort", "Poradie stĺpcov", kGeneral, "soAscending",
                  {{"soAscending", "Vzostupne"}, {"soDescending", "Zostupne"}, {"soNone", "Bez triedenia"}});
    addFrame(out, true);
}

void crossTabProperties(QList<PropertyDef>& out)
{
    addFrame(out, true);
}

void labelControlProperties(QList<PropertyDef>& out) { out << controlCaption(); }

void editControlProperties(QList<PropertyDef>& out) { out << controlText(); }

void checkBoxControlProperties(QList<PropertyDef>& out) { out << controlCaption() << controlChecked(); }

void radioButtonControlProperties(QList<PropertyDef>& out)
{
    out << controlCaption() << controlChecked() << def("GroupIndex", "Skupina", Type::Integer, kGeneral, "0");
}

void comboBoxControlProperties(QList<PropertyDef>& out)
{
    out << controlText();
    listBoxControlProperties(out);
}

void listBoxControlProperties(QList<PropertyDef>& out)
{
    out << def("Items.Text", "Položky", Type::Lines, kGeneral) << def("ItemIndex", "Vybraná položka", Type::Text, kGeneral, "-1");
}

void dateEditControlProperties(QList<PropertyDef>& out) { out << def("Date", "Dátum", Type::Text, kGeneral); }

void buttonControlProperties(QList<PropertyDef>& out)
{
    out << controlCaption()
        << choice("ModalResult", "Výsledok", kGeneral, "0",
                  {{"0", "Žiadny"}, {"1", "OK"}, {"2", "Zrušiť"}, {"6", "Áno"}, {"7", "Nie"}})
        << def("Default", "Predvolené", Type::Bool, kGeneral, "False")
        << def("Cancel", "Zrušenie (Esc)", Type::Bool, kGeneral, "False");
}

const QList<ObjectKindInfo>& objectKinds()
{
    static const QList<ObjectKindInfo> kinds = [] {
        QList<ObjectKindInfo> out;
        for (const ObjectKind& k : reportObjectKinds())
            if (k.caption)
                out << ObjectKindInfo{k.tagName(), QString::fromUtf8(k.caption), QString::fromLatin1(k.namePrefix), k.size,
                                      k.attributes ? k.attributes() : AttributeList{},
                                      k.children ? k.children() : QList<std::pair<QString, AttributeList>>{}, k.glyph};
        return out;
    }();
    return kinds;
}

const QList<ObjectKindInfo>& dialogControlKinds()
{
    static const QList<ObjectKindInfo> kinds = [] {
        const AttributeList font{{QStringLiteral("Font.Charset"), QStringLiteral("1")},
                                 {QStringLiteral("Font.Color"), QStringLiteral("-16777208")},
                                 {QStringLiteral("Font.Height"), QStringLiteral("-11")},
                                 {QStringLiteral("Font.Name"), QStringLiteral("Tahoma")},
                                 {QStringLiteral("Font.Style"), QStringLiteral("0")}};
        QList<ObjectKindInfo> out;
        for (const DialogControlKind& k : dialogControlKindTable())
            if (k.caption)
                out << ObjectKindInfo{k.tagName(), QString::fromUtf8(k.caption), QString::fromLatin1(k.namePrefix), k.size,
                                      font + (k.attributes ? k.attributes() : AttributeList{}), {}, k.glyph};
        return out;
    }();
    return kinds;
}

const ObjectKindInfo* objectKind(QStringView tag)
{
    for (const ObjectKindInfo& k : objectKinds())
        if (k.tag == tag)
            return &k;
    for (const ObjectKindInfo& k : dialogControlKinds())
        if (k.tag == tag)
            return &k;
    // A kind the designer does not insert shows as the kind its script
    // class derives from (TfrxSysMemoView as a memo).
    if (const ObjectKind* k = reportObjectKind(tag); k && !k->caption)
        for (const ObjectKindInfo& o : objectKinds())
            if (o.tag == QLatin1String(k->scriptParent))
                return &o;
    return nullptr;
}

QList<PropertyDef> propertiesOf(const TemplateNode& node)
{
    QList<PropertyDef> out;
    const QString& tag = node.tag;
    if (tag == u"TfrxReport") {
        out << def("ReportOptions.Name", "Názov zostavy", Type::Text, kGeneral)
            << def("EngineOptions.DoublePass", "Dva prechody", Type::Bool, kGeneral, "False");
    } else if (isReportPageTag(tag)) {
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
            << def("BottomMargin", "Dolný okraj (mm)", Type::Number, kPaper, "10")
            << def("Columns", "Počet stĺpcov", Type::Integer, kPaper, "1")
            << def("ColumnWidth", "Šírka stĺpca (mm)", Type::Number, kPaper, "0");
    } else if (tag == u"TfrxDialogPage") {
        out << def("Name", "Názov", Type::Text, kGeneral) << def("Caption", "Nadpis", Type::Text, kGeneral)
            << def("ClientWidth", "Šírka", Type::Number, kGeneral, "300")
            << def("ClientHeight", "Výška", Type::Number, kGeneral, "200")
            << def("Visible", "Zobraziť", Type::Bool, kGeneral, "True");
    } else if (const BandKind* band = bandKind(tag)) {
        out << def("Name", "Názov", Type::Text, kGeneral) << def("Height", "Výška", Type::Number, kBand, "0");
        if (band->dataBand())
            out << def("DataSet", "Zdroj údajov", Type::DataSet, kBand)
                << def("RowCount", "Počet riadkov bez zdroja", Type::Integer, kBand, "0")
                << def("PrintIfDetailEmpty", "Tlačiť aj bez podrobných údajov", Type::Bool, kBand, "False")
                << def("Columns", "Počet stĺpcov", Type::Integer, kBand, "1")
                << def("ColumnWidth", "Šírka stĺpca", Type::Number, kBand, "0")
                << def("ColumnGap", "Medzera stĺpcov", Type::Number, kBand, "0");
        if (band->role == BandRole::GroupHeader)
            out << def("Condition", "Podmienka skupiny", Type::Expression, kBand);
        if (band->offers(ReprintsOnNewPage))
            out << def("ReprintOnNewPage", "Opakovať na novej stránke", Type::Bool, kBand, "False");
        if (band->offers(SkipsFirstPage))
            out << def("PrintOnFirstPage", "Tlačiť na prvej stránke", Type::Bool, kBand, "True");
        if (band->offers(SkipsLastPage))
            out << def("PrintOnLastPage", "Tlačiť na poslednej stránke", Type::Bool, kBand, "True");
        if (band->offers(StartsNewPage))
            out << def("StartNewPage", "Začať na novej stránke", Type::Bool, kBand, "False");
        if (band->offers(KeepsTogether))
            out << def("KeepTogether", "Držať pohromade", Type::Bool, kBand, "False");
        if (band->offers(Stretches))
            out << def("Stretched", "Rásť s obsahom", Type::Bool, kBand, "False")
                << def("Child", "Podradené pásmo", Type::BandName, kBand);
    } else if (tag.endsWith(u"Control")) {
        // Controls of dialog pages.
        out << def("Name", "Názov", Type::Text, kGeneral);
        addPosition(out);
        if (const DialogControlKind* known = dialogControlKind(tag))
            known->properties(out);
        out << def("Font", "Písmo", Type::Font, kText) << def("Font.Color", "Farba písma", Type::Color, kText, "0")
            << def("Color", "Farba", Type::Color, kText, "536870911")
            << def("Visible", "Zobraziť", Type::Bool, kGeneral, "True")
            << def("Enabled", "Povolené", Type::Bool, kGeneral, "True");
    } else {
        // Objects, also those the designer only moves.
        out << def("Name", "Názov", Type::Text, kGeneral);
        addPosition(out);
        if (const ObjectKind* known = reportObjectKind(tag))
            known->properties(out);
    }
    for (const QString& e : eventsOf(node))
        out << PropertyDef{e, e, Type::Event, QStringLiteral("Udalosti"), {}, {}, {}, {}};
    return out;
}

std::optional<PropertyDef> textProperty(const TemplateNode& node)
{
    for (const PropertyDef& d : propertiesOf(node))
        if (d.type == PropertyDef::Type::Memo || d.type == PropertyDef::Type::RichText)
            return d;
    return std::nullopt;
}

QString propertyValue(const TemplateNode& node, const PropertyDef& d)
{
    if (!d.child.isEmpty()) {
        const TemplateNode* child = node.child(d.child);
        PropertyDef own = d;
        own.child.clear();
        return child ? propertyValue(*child, own) : d.fallback;
    }
    if (d.key.startsWith(u"Chart.")) {
        ChartDesign chart;
        if (!readChartDesign(node.attr(u"Chart"), chart))
            return d.fallback;
        if (d.key == u"Chart.Kind")
            return chart.seriesClass.isEmpty() ? d.fallback : chart.seriesClass;
        if (d.key == u"Chart.Title")
            return chart.title;
        return chart.legend ? QStringLiteral("True") : QStringLiteral("False");
    }
    switch (d.type) {
    case Type::Font: {
        const double px = templateFontPixels(node.attr(u"Font.Height"), 13);
        const QString family = node.attr(u"Font.Name");
        return fontValue(family.isEmpty() ? QStringLiteral("Arial") : family, px, templateFontStyle(node.attr(u"Font.Style")));
    }
    case Type::Frame:
        return QString::number(templateFrameLines(node.attr(u"Frame.Typ")));
    case Type::Memo:
        return node.attr(memoTextAttribute(node));
    case Type::DataSet:
        if (node.has(u"DataSetName"))
            return node.attr(u"DataSetName");
        return node.has(u"DataSet") ? node.attr(u"DataSet") : d.fallback;
    case Type::Expression:
        // Series items of older charts name their sources Source1 and Source2.
        if (d.key == u"XSource" && !node.has(u"XSource") && node.has(u"Source1"))
            return node.attr(u"Source1");
        if (d.key == u"YSource" && !node.has(u"YSource") && node.has(u"Source2"))
            return node.attr(u"Source2");
        break;
    case Type::Color:
        if (d.key == u"Fill.BackColor" && !node.has(u"Fill.BackColor") && node.has(u"Color"))
            return node.attr(u"Color");
        if (!d.alias.isEmpty() && node.has(d.alias))
            return node.attr(d.alias);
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
    if (d.key.startsWith(u"Chart.")) {
        ChartDesign chart;
        const bool read = readChartDesign(node.attr(u"Chart"), chart);
        if (d.key == u"Chart.Kind")
            chart.seriesClass = value;
        else if (d.key == u"Chart.Title")
            chart.title = value;
        else
            chart.legend = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        // A chart whose stream does not read gets a new one of one series.
        const QString hex = read ? changedChartHex(node.attr(u"Chart"), chart)
                                 : newChartHex(chart.seriesClass.isEmpty() ? QStringLiteral("TBarSeries")
                                                                           : chart.seriesClass,
                                               chart.title, QStringLiteral("Séria 1"));
        return {{QStringLiteral("Chart"), hex}};
    }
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
    case Type::Expression:
        if (d.key == u"XSource" && !node.has(u"XSource") && node.has(u"Source1"))
            return {{QStringLiteral("Source1"), value}};
        if (d.key == u"YSource" && !node.has(u"YSource") && node.has(u"Source2"))
            return {{QStringLiteral("Source2"), value}};
        break;
    case Type::Color:
        if (d.key == u"Fill.BackColor" && !node.has(u"Fill.BackColor") && node.has(u"Color"))
            return {{QStringLiteral("Color"), value}};
        if (!d.alias.isEmpty() && node.has(d.alias))
            return {{d.alias, value}};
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
    if (isReportPageTag(tag))
        return {QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint")};
    if (bandKind(tag)) {
        QStringList out{QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint"),
                        QStringLiteral("OnAfterCalcHeight")};
        if (isDataBand(tag))
            out << QStringLiteral("OnAfterData") << QStringLiteral("OnMasterDetail");
        return out;
    }
    if (tag == u"TfrxDataPage" || tag == u"Datasets" || tag == u"Variables" || tag == u"item"
        || tag == u"TfrxSeriesItem")
        return {};
    // What the report window passes on of a dialog: the page shown, a
    // control clicked.
    if (tag == u"TfrxDialogPage")
        return {QStringLiteral("OnActivate")};
    if (tag.endsWith(u"Control"))
        return {QStringLiteral("OnClick")};
    return {QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint"), QStringLiteral("OnAfterData")};
}

QString eventHandlerSkeleton(const TemplateNode&, const QString&, const QString& name)
{
    return QStringLiteral("procedure %1(Sender: TfrxComponent);\nbegin\n\nend;\n").arg(name);
}

QString kindCaption(const TemplateNode& node)
{
    if (const BandKind* b = bandKind(node.tag))
        return b->captionText();
    if (const ObjectKindInfo* o = objectKind(node.tag))
        return o->caption;
    if (isReportPageTag(node.tag))
        return QStringLiteral("Stránka");
    if (node.tag == u"TfrxDialogPage")
        return QStringLiteral("Dialóg");
    if (node.tag == u"TfrxReport")
        return QStringLiteral("Zostava");
    return node.tag;
}

const QList<std::pair<QString, QString>>& chartSeriesKinds()
{
    static const QList<std::pair<QString, QString>> kinds{
        {QStringLiteral("TBarSeries"), QStringLiteral("Stĺpcový")},
        {QStringLiteral("THorizBarSeries"), QStringLiteral("Pruhový")},
        {QStringLiteral("TLineSeries"), QStringLiteral("Čiarový")},
        {QStringLiteral("TAreaSeries"), QStringLiteral("Plošný")},
        {QStringLiteral("TPieSeries"), QStringLiteral("Koláčový")},
        {QStringLiteral("TPointSeries"), QStringLiteral("Bodový")},
    };
    return kinds;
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
