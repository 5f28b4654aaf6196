#include "report/Kinds.h"

#include "report/Chart.h"
#include "report/ChartStream.h"
#include "report/CrossTab.h"
#include "report/ObjectPrimitives.h"
#include "report/ReportObjects.h"

#include <algorithm>

namespace borvik::report {

QString BandKind::scriptParent() const
{
    return dataBand() ? QStringLiteral("TfrxDataBand") : QStringLiteral("TfrxBand");
}

const QList<BandKind>& bandKinds()
{
    using K = TemplateBand::Kind;
    // rank: 0 title, 1 page header, 2 column header, 3 data and its
    // headers and footers, 4 summary, 5 column footer, 6 page footer,
    // 7 overlay.
    using R = BandRole;
    constexpr unsigned grows = Stretches, alone = StartsNewPage | Stretches,
                       data = StartsNewPage | KeepsTogether | Stretches, header = data | ReprintsOnNewPage;
    static const QList<BandKind> kinds{
        {"TfrxReportTitle", K::ReportTitle, "Titulok zostavy", "ReportTitle", 40, -1, true, 0, R::Page, alone},
        {"TfrxPageHeader", K::PageHeader, "Hlavička stránky", "PageHeader", 40, -1, true, 1, R::Page, SkipsFirstPage | grows},
        {"TfrxColumnHeader", K::ColumnHeader, "Hlavička stĺpca", "ColumnHeader", 24, -1, true, 2, R::Page, grows},
        {"TfrxHeader", K::Header, "Hlavička údajov", "Header", 24, -1, false, 3, R::Header, header},
        {"TfrxGroupHeader", K::GroupHeader, "Hlavička skupiny", "GroupHeader", 24, -1, false, 3, R::GroupHeader, header},
        {"TfrxMasterData", K::MasterData, "Hlavné údaje", "MasterData", 20, 0, false, 3, R::Data, data},
        {"TfrxDetailData", K::DetailData, "Podrobné údaje", "DetailData", 20, 1, false, 3, R::Data, data},
        {"TfrxSubdetailData", K::SubdetailData, "Vnorené podrobné údaje", "SubdetailData", 20, 2, false, 3, R::Data, data},
        {"TfrxGroupFooter", K::GroupFooter, "Päta skupiny", "GroupFooter", 24, -1, false, 3, R::GroupFooter, data},
        {"TfrxFooter", K::Footer, "Päta údajov", "Footer", 24, -1, false, 3, R::Footer, data},
        {"TfrxChild", K::Child, "Podradené pásmo", "Child", 20, -1, false, 3, R::Child, alone},
        {"TfrxReportSummary", K::ReportSummary, "Súhrn zostavy", "ReportSummary", 40, -1, true, 4, R::Page, alone},
        {"TfrxColumnFooter", K::ColumnFooter, "Päta stĺpca", "ColumnFooter", 24, -1, true, 5, R::Page, grows},
        {"TfrxPageFooter", K::PageFooter, "Päta stránky", "PageFooter", 24, -1, true, 6, R::Page,
         SkipsFirstPage | SkipsLastPage},
        {"TfrxOverlay", K::Overlay, "Podklad stránky", "Overlay", 100, -1, true, 7, R::Page, 0},
    };
    return kinds;
}

const BandKind* bandKind(QStringView tag)
{
    for (const BandKind& k : bandKinds())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

bool isDataBand(QStringView tag)
{
    const BandKind* k = bandKind(tag);
    return k && k->dataBand();
}

const BandKind* bandKind(TemplateBand::Kind kind)
{
    for (const BandKind& k : bandKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

namespace {

template <std::shared_ptr<ObjectSpec> (*Spec)(const TemplateNode&, QStringList&)>
void readSpec(const TemplateNode& node, TemplateObject& object, QStringList& warnings)
{
    object.spec = Spec(node, warnings);
}

AttributeList fontAttributes(int pixels)
{
    return {{QStringLiteral("Font.Charset"), QStringLiteral("1")},
            {QStringLiteral("Font.Color"), QStringLiteral("0")},
            {QStringLiteral("Font.Height"), QString::number(-pixels)},
            {QStringLiteral("Font.Name"), QStringLiteral("Arial")},
            {QStringLiteral("Font.Style"), QStringLiteral("0")}};
}

AttributeList newMemo()
{
    return fontAttributes(13) + AttributeList{{QStringLiteral("ParentFont"), QStringLiteral("False")},
                                              {QStringLiteral("Text"), QStringLiteral("")}};
}

AttributeList newPicture()
{
    return {{QStringLiteral("KeepAspectRatio"), QStringLiteral("True")},
            {QStringLiteral("HightQuality"), QStringLiteral("False")},
            {QStringLiteral("Transparent"), QStringLiteral("False")},
            {QStringLiteral("TransparentColor"), QStringLiteral("16777215")}};
}

AttributeList newLine()
{
    return {{QStringLiteral("Color"), QStringLiteral("0")},
            {QStringLiteral("Diagonal"), QStringLiteral("False")},
            {QStringLiteral("Frame.Typ"), QStringLiteral("4")}};
}

AttributeList newShape() { return {{QStringLiteral("Shape"), QStringLiteral("skRectangle")}}; }

AttributeList newBarcode()
{
    return fontAttributes(12) + AttributeList{{QStringLiteral("BarType"), QStringLiteral("bcCode128")},
                                              {QStringLiteral("Expression"), QStringLiteral("")},
                                              {QStringLiteral("Rotation"), QStringLiteral("0")},
                                              {QStringLiteral("ShowText"), QStringLiteral("True")},
                                              {QStringLiteral("Text"), QStringLiteral("12345678")},
                                              {QStringLiteral("WideBarRatio"), QStringLiteral("2")},
                                              {QStringLiteral("Zoom"), QStringLiteral("1")}};
}

AttributeList newBarcode2D()
{
    return fontAttributes(12) + AttributeList{{QStringLiteral("BarType"), QStringLiteral("bcCodeQR")},
                                              {QStringLiteral("Expression"), QStringLiteral("")},
                                              {QStringLiteral("Rotation"), QStringLiteral("0")},
                                              {QStringLiteral("ShowText"), QStringLiteral("False")},
                                              {QStringLiteral("Text"), QStringLiteral("12345678")},
                                              {QStringLiteral("Zoom"), QStringLiteral("1")}};
}

AttributeList newChart()
{
    return {{QStringLiteral("Chart"), newChartHex(QStringLiteral("TBarSeries"), QStringLiteral("Graf"), QStringLiteral("Séria 1"))}};
}

QList<std::pair<QString, AttributeList>> newChartSeries()
{
    return {{QStringLiteral("TfrxSeriesItem"),
             AttributeList{{QStringLiteral("DataType"), QStringLiteral("dtDBData")},
                           {QStringLiteral("DataSet"), QStringLiteral("")},
                           {QStringLiteral("DataSetName"), QStringLiteral("")},
                           {QStringLiteral("SortOrder"), QStringLiteral("soNone")},
                           {QStringLiteral("TopN"), QStringLiteral("0")},
                           {QStringLiteral("XType"), QStringLiteral("xtText")},
                           {QStringLiteral("XSource"), QStringLiteral("")},
                           {QStringLiteral("YSource"), QStringLiteral("")}}}};
}

AttributeList newCheckBox()
{
    return {{QStringLiteral("CheckColor"), QStringLiteral("0")},
            {QStringLiteral("Checked"), QStringLiteral("True")},
            {QStringLiteral("CheckStyle"), QStringLiteral("csCheck")},
            {QStringLiteral("Expression"), QStringLiteral("")}};
}

AttributeList newRich()
{
    return {{QStringLiteral("AllowExpressions"), QStringLiteral("True")},
            {QStringLiteral("GapX"), QStringLiteral("2")},
            {QStringLiteral("GapY"), QStringLiteral("1")},
            {QStringLiteral("RichEdit"), QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Text\\par}")}};
}

AttributeList newCrossTab()
{
    return {{QStringLiteral("CellFields.Text"), QStringLiteral("")},
            {QStringLiteral("ColumnFields.Text"), QStringLiteral("")},
            {QStringLiteral("RowFields.Text"), QStringLiteral("")},
            {QStringLiteral("CellFunctions"), QStringLiteral("cfSum")},
            {QStringLiteral("ShowColumnTotal"), QStringLiteral("True")},
            {QStringLiteral("ShowRowTotal"), QStringLiteral("True")}};
}

AttributeList newGradient()
{
    return {{QStringLiteral("BeginColor"), QStringLiteral("16777215")},
            {QStringLiteral("EndColor"), QStringLiteral("12615680")},
            {QStringLiteral("Style"), QStringLiteral("gsHorizontal")}};
}

AttributeList newLabel() { return {{QStringLiteral("Caption"), QStringLiteral("Popis")}}; }
AttributeList newText() { return {{QStringLiteral("Text"), QStringLiteral("")}}; }
AttributeList newCheck() { return {{QStringLiteral("Caption"), QStringLiteral("Voľba")}, {QStringLiteral("Checked"), QStringLiteral("False")}}; }
AttributeList newRadio() { return {{QStringLiteral("Caption"), QStringLiteral("Možnosť")}, {QStringLiteral("Checked"), QStringLiteral("False")}}; }
AttributeList newList() { return {{QStringLiteral("Items.Text"), QStringLiteral("")}, {QStringLiteral("ItemIndex"), QStringLiteral("-1")}}; }
AttributeList newButton() { return {{QStringLiteral("Caption"), QStringLiteral("OK")}, {QStringLiteral("ModalResult"), QStringLiteral("1")}}; }

AttributeList newSubreport() { return {{QStringLiteral("PrintOnParent"), QStringLiteral("False")}}; }

} // namespace

bool isReportPageTag(QStringView tag) { return tag == u"TfrxReportPage" || tag == u"TfrxDMPPage"; }

const QList<ObjectKind>& reportObjectKinds()
{
    using K = TemplateObject::Kind;
    using S = ScriptShape;
    const char* const view = "TfrxView";
    static const QList<ObjectKind> kinds{
        {"TfrxMemoView", K::Memo, readMemoObject, drawMemo, memoProperties, S::Memo, view, "Text", 0xf031, "Memo",
         {100, 20}, newMemo},
        {"TfrxPictureView", K::Picture, readPictureObject, drawPicture, pictureProperties, S::Picture, view, "Obrázok",
         0xf03e, "Picture", {100, 100}, newPicture},
        {"TfrxLineView", K::Line, readLineObject, drawLine, lineProperties, S::View, view, "Čiara", 0xf068, "Line",
         {100, 0}, newLine, nullptr, true},
        {"TfrxShapeView", K::Shape, readShapeObject, drawShape, shapeProperties, S::View, view, "Tvar", 0xf096, "Shape",
         {100, 50}, newShape},
        {"TfrxBarCodeView", K::Barcode, readSpec<readBarcodeSpec>, drawBarcode, barcodeProperties, S::View, view,
         "Čiarový kód", 0xf02a, "BarCode", {120, 50}, newBarcode},
        {"TfrxBarcode2DView", K::Barcode, readSpec<readBarcode2DSpec>, drawBarcode, barcode2DProperties, S::View, view,
         "2D kód", 0xf029, "Barcode2D", {80, 80}, newBarcode2D},
        {"TfrxChartView", K::Chart, readSpec<readChartSpec>, drawChart, chartProperties, S::View, view, "Graf", 0xf080,
         "Chart", {300, 200}, newChart, newChartSeries},
        {"TfrxCheckBoxView", K::CheckBox, readSpec<readCheckBoxSpec>, drawCheckBox, checkBoxProperties, S::View, view,
         "Zaškrtávacie pole", 0xf046, "CheckBox", {18.89765, 18.89765}, newCheckBox},
        {"TfrxRichView", K::RichText, readSpec<readRichSpec>, drawRichText, richTextProperties, S::View, view,
         "Formátovaný text", 0xf15c, "Rich", {200, 60}, newRich},
        {"TfrxDBCrossView", K::CrossTab, readSpec<readDBCrossTabSpec>, drawCrossTab, dataCrossTabProperties, S::View, view,
         "Krížová tabuľka", 0xf0ce, "DBCross", {200, 100}, newCrossTab},
        {"TfrxGradientView", K::Gradient, readSpec<readGradientSpec>, drawGradient, gradientProperties, S::View, view,
         "Prechod farieb", 0xf042, "Gradient", {200, 40}, newGradient},
        {"TfrxSubreport", K::Subreport, readSpec<readSubreportSpec>, drawSubreport, subreportProperties, S::View, view,
         "Podzostava", 0xf0f6, "Subreport", {200, 40}, newSubreport},
        // Read and scripted; the designer does not insert them.
        {"TfrxSysMemoView", K::Memo, readMemoObject, drawMemo, memoProperties, S::Memo, "TfrxMemoView"},
        {"TfrxCrossView", K::CrossTab, readSpec<readCrossTabSpec>, drawCrossTab, crossTabProperties, S::CrossTab, view},
        {"TfrxDMPMemoView", K::Memo, readDotMatrixMemo, drawMemo, memoProperties, S::Memo, "TfrxMemoView"},
        {"TfrxDMPLineView", K::Line, readLineObject, drawLine, lineProperties, S::View, "TfrxLineView", nullptr, 0,
         nullptr, {}, nullptr, nullptr, true},
    };
    return kinds;
}

const QList<DialogControlKind>& dialogControlKindTable()
{
    using K = DialogControl::Kind;
    static const QList<DialogControlKind> kinds{
        {"TfrxLabelControl", K::Label, labelControlProperties, "Popis", 0xf031, "Label", {80, 16}, newLabel},
        {"TfrxEditControl", K::Edit, editControlProperties, "Textové pole", 0xf246, "Edit", {140, 21}, newText},
        {"TfrxMemoControl", K::Memo, editControlProperties, "Viacriadkové pole", 0xf0f6, "Memo", {180, 60}, newText},
        {"TfrxCheckBoxControl", K::CheckBox, checkBoxControlProperties, "Zaškrtávacie políčko", 0xf046, "CheckBox", {140, 17}, newCheck},
        {"TfrxRadioButtonControl", K::RadioButton, radioButtonControlProperties, "Prepínač", 0xf192, "RadioButton", {140, 17}, newRadio},
        {"TfrxComboBoxControl", K::ComboBox, comboBoxControlProperties, "Rozbaľovací zoznam", 0xf150, "ComboBox", {140, 21}, newList},
        {"TfrxListBoxControl", K::ListBox, listBoxControlProperties, "Zoznam", 0xf03a, "ListBox", {140, 80}, newList},
        {"TfrxDateEditControl", K::DateEdit, dateEditControlProperties, "Dátum", 0xf073, "DateEdit", {110, 21}},
        {"TfrxButtonControl", K::Button, buttonControlProperties, "Tlačidlo", 0xf0c8, "Button", {75, 25}, newButton},
        {"TfrxBitBtnControl", K::Button, buttonControlProperties},
    };
    return kinds;
}

const DialogControlKind* dialogControlKind(QStringView tag)
{
    for (const DialogControlKind& k : dialogControlKindTable())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

const ObjectKind* reportObjectKind(QStringView tag)
{
    for (const ObjectKind& k : reportObjectKinds())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

const ObjectKind& objectKindOf(const TemplateObject& object)
{
    if (object.kindEntry)
        return *object.kindEntry;
    const QList<ObjectKind>& kinds = reportObjectKinds();
    const auto k = std::find_if(kinds.begin(), kinds.end(), [&](const ObjectKind& e) { return e.kind == object.kind; });
    // Every TemplateObject::Kind has an entry (see the kinds test).
    return k != kinds.end() ? *k : kinds.front();
}

} // namespace borvik::report
