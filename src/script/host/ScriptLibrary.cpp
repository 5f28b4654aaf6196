/*
 * Registers the client's script library in a script Environment: the classes TCrmDataSet,
 * TCrmForm, TUniObject and TCrm, and the free functions scripts call. Each native reads its
 * arguments from the NativeCall, forwards them to the server object (CrmApi), to the installed
 * TScriptServices, or to the record form or grid behind the `crm` and `form` objects, and writes
 * the result or `var` arguments back. Server requests and the script's own dialogs call
 * ScriptStopPoint, so a stop asked while they waited ends the script at that call. Number text is
 * read in the user's locale with the C locale as a second try, and formatting uses the user's
 * separators and currency.
 */
#include "script/host/ScriptLibrary.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "core/RecordRights.h"
#include "logic/CrmCore.h"
#include "logic/CrmMain.h"
#include "platform/BoundedRead.h"
#include "script/Executor.h"
#include "script/StdClasses.h"
#include "script/StdLib.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptObjects.h"
#include "script/host/ScriptWatch.h"

#include <QFile>
#include <QStringDecoder>

#include <cfenv>
#include <cmath>

using namespace borvik::script;

namespace {

// The translation of a message text (unchanged without a server object).
// A text of several lines without a translation of its own is translated
// line by line: a known question followed by the record it is about (data,
// left as it is) reads in the user's language too.
QString Translated(const QString& Text)
{
    // Without a server object every text is answered unchanged, one line or many.
    if (!CrmApi)
        return Text;
    const QString Whole = CrmApi->GetText(Text);
    // A text with its own translation, or a single-line text, is answered whole. Only a multi-line
    // text that the lookup left unchanged is split further.
    if (Whole != Text || !Text.contains(u'\n'))
        return Whole;
    QStringList Lines = Text.split(u'\n');
    // Blank lines are never sent to the lookup and keep their own whitespace. Example: "Delete
    // record?\nACME" is looked up as a whole first, then line by line.
    for (QString& Line : Lines)
        if (!Line.trimmed().isEmpty())
            Line = CrmApi->GetText(Line);
    return Lines.join(u'\n');
}

// Null when the `form` object has no record form, so every caller below must test it before use.
ICrmScriptForm* RecordFormOf(NativeCall& C)
{
    return C.self<TCrmForm>().RecordForm();
}

// A String property of the record form: "" to read, and no effect to write,
// once the object has no form any more.
void FormStringProperty(ClassBuilder& Form, const QString& Declaration, QString (ICrmScriptForm::*Get)(),
                        void (ICrmScriptForm::*Set)(const QString&) = nullptr)
{
    // Left empty for read-only properties, whose declarations say only "read".
    NativeFn Setter;
    if (Set)
        Setter = [Set](NativeCall& C) {
            if (auto* F = RecordFormOf(C))
                (F->*Set)(C.strArg(0));
        };
    Form.property(
        Declaration,
        [Get](NativeCall& C) {
            // The form is looked up again on each read, so a form that closed between two reads
            // answers "" on the second one.
            auto* F = RecordFormOf(C);
            C.setResult(F ? (F->*Get)() : QString());
        },
        std::move(Setter));
}

// A new `form` object for a window a script opened (nil for none).
Value FormObject(NativeCall& C, QWidget* Window)
{
    // A script that asked for a form gets nil when no window opened, whether the right was refused
    // or no service is installed.
    if (!Window)
        return objectValue(nullptr);
    // A fresh TCrmForm for each opened window, handed to the script through C.adopt. SetParentForm
    // ties it to that window.
    auto Form = std::make_shared<TCrmForm>();
    Form->SetParentForm(Window);
    return C.adopt(Form);
}

// The record forms scripts open: a record to read needs its ".view" right,
// a new record its ".create" right, as the grid actions ask; a refusal is
// told and answers no window.
QWidget* OpenRecordForm(const QString& FormName, const QString& ParentID, const QString& ParentType,
                        const QString& OpenID)
{
    // An empty OpenID means a new record and checks the create right; any ID checks the view right
    // on the record type of FormName. RequireRecordRight shows the refusal itself, so this only
    // answers nullptr.
    if (!RequireRecordRight(TCrmApi::FormToRecordType(FormName), OpenID.isEmpty() ? kRightCreate : kRightView))
        return nullptr;
    const auto& Open = ScriptServices().OpenRecordForm;
    // Without an installed OpenRecordForm service the script gets no window, even when the right
    // was granted.
    return Open ? Open(FormName, ParentID, ParentType, OpenID) : nullptr;
}

void SyncFtp(const QString& Path, bool Upload)
{
    // With no server object or no FTP server set, the message is shown and the sync service is
    // never called.
    if (!CrmApi || CrmApi->FTPServer.isEmpty()) {
        ScriptMessage(TScriptMessageKind::Information, TranslateText(QStringLiteral("Server not set!")));
        return;
    }
    if (const auto& Sync = ScriptServices().SyncFtpFolder)
        Sync(Path, Upload);
}

// StrToFloat and StrToFloatDef read number text as the user writes it. A
// text the user's settings do not read but that is a number as the server
// writes it is read that way too, so older scripts that pass a value of a
// row set through them keep their numbers; no text becomes another number.
// Scripts read the server's numbers without any text of the user's in
// between: a row set's AsFloat and AsInteger, and DBStrToFloatDef for a
// value they hold as text.
bool ScriptTextToFloat(const QString& Text, double& Value)
{
    // The user's locale is tried first, then the C locale. Example: for a user whose decimal
    // separator is a comma, "3,5" is read by the first try; "3.5", when the user's settings reject
    // it, is read by the second as 3.5.
    return TryStrToFloat(Text, Value) || TryStrToFloat(Text, Value, QLocale::c());
}

// The user's number settings for the formatting routines: the decimal
// separator of the user's locale, a blank between thousands, the locale's
// currency where it has one.
stdlib::NumberFormat UserNumberFormat()
{
    const QLocale Locale = UserNumberLocale();
    stdlib::NumberFormat Format;
    Format.decimal = Locale.decimalPoint();
    const QString Symbol = Locale.currencySymbol(QLocale::CurrencySymbol);
    // Without a currency symbol the format keeps the currency defaults of NumberFormat.
    if (!Symbol.isEmpty()) {
        // The currency's position and spacing are read from a sample of 1.0. Example: for "1,00
        // €", At is 5 and Digit is 0, so currencyFirst is false; Gap is 4, a blank, so
        // currencySpace is true. For "$1.00", At is 0 and Digit is 1, so currencyFirst is true;
        // Gap is 1, the digit, so currencySpace is false.
        const QString Sample = Locale.toCurrencyString(1.0, Symbol);
        const qsizetype At = Sample.indexOf(Symbol);
        const qsizetype Digit = Sample.indexOf(QLatin1Char('1'));
        Format.currency = Symbol;
        Format.currencyFirst = At >= 0 && At < Digit;
        const qsizetype Gap = Format.currencyFirst ? At + Symbol.size() : At - 1;
        // The bounds test covers a Digit or At of -1, which gives a Gap outside the sample.
        Format.currencySpace = Gap >= 0 && Gap < Sample.size() && Sample[Gap].isSpace();
    }
    return Format;
}

std::vector<Value> ArrayItems(const Value& Array)
{
    // A value without a handle gives no items; any other handle is taken to be an ArrayObj, and
    // its items are returned as a new vector.
    return Array.h ? static_cast<ArrayObj*>(Array.h.get())->items : std::vector<Value>();
}

// After a request: a stop asked while it waited (the watch, a closing
// window) cancelled its transfer, and ends the script here, before it works
// with the answer that did not come.
void ServerAsked()
{
    ScriptStopPoint();
}

} // namespace

// ---- Library routines ------------------------------------------------------

double ScriptRoundTo(double Value, int Digit)
{
    // Digits outside -20..20 end the script with a run-time error before the rounding mode is
    // touched.
    if (Digit < -20 || Digit > 20)
        throw NativeError(QStringLiteral("RoundTo: digit %1 out of range").arg(Digit));
    // The caller's rounding mode is saved and restored afterwards, so code run later on this
    // thread keeps its own mode.
    const int Saved = std::fegetround();
    std::fesetround(FE_TONEAREST); // halves to the even neighbour
    double Result;
    // A negative Digit rounds to decimals. Example: RoundTo(1.2345, -2) has Factor 100, so 123.45
    // rounds to 123 and the result is 1.23. A positive Digit rounds to powers of ten:
    // RoundTo(1250, 2) gives 12.5, then 12 (to even), then 1200.
    if (Digit < 0) {
        const double Factor = std::pow(10.0, -Digit);
        Result = std::nearbyint(Value * Factor) / Factor;
    } else {
        const double Factor = std::pow(10.0, Digit);
        Result = std::nearbyint(Value / Factor) * Factor;
    }
    std::fesetround(Saved);
    return Result;
}

QString ScriptLoadFile(const QString& FileName, qint64& Bytes)
{
    QFile File(FileName);
    QByteArray Data;
    QString Error;
    // The read is capped at limits::LocalFileBytes. Each failure becomes a NativeError, which is a
    // run-time error of the script.
    switch (borvik::ReadRegularFile(File, Data, borvik::limits::LocalFileBytes, &Error)) {
    case borvik::TReadResult::CannotOpen:
        throw NativeError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, Error));
    case borvik::TReadResult::NotRegular:
        throw NativeError(QStringLiteral("Cannot open file \"%1\": Not a regular file").arg(FileName));
    case borvik::TReadResult::TooLarge:
        throw NativeError(borvik::FileTooLargeText(FileName));
    case borvik::TReadResult::Ok:
        break;
    }
    // The raw byte count is taken before decoding and before any characters are removed, so a
    // caller can tell an empty file from an empty result.
    Bytes = Data.size();
    // The decoder is stateless, so the bytes are decoded as one whole block.
    QStringDecoder Decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString Text = Decode(Data);
    // A leading byte-order mark is dropped so it does not reach the script's text.
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    // Every line feed is removed, so a file with CRLF line ends keeps only the CR between its
    // lines.
    Text.remove(u'\n');
    return Text;
}

// ---- TCrmDataSet -----------------------------------------------------------

void RegisterDataSetScriptClass(Environment& Env)
{
    using D = TScriptDataSet;
    // The script objects are TScriptDataSet wrappers; every method works on their Data member.
    auto Cls = Env.addClass(QStringLiteral("TCrmDataSet"), QStringLiteral("TObject"));
    Cls.method(QStringLiteral("constructor Create"), [](NativeCall& C) { C.construct(std::make_shared<D>()); });
    // A request is a stop point (ServerAsked).
    Cls.method(QStringLiteral("function Query(SQL: String): TCrmDataSet"), [](NativeCall& C) {
        auto& Self = C.self<D>();
        // The answer is the same object (shared_from_this), so a script can chain a request and
        // its reading. This works because Create makes the object with make_shared.
        Self.Data.Query(C.strArg(0));
        // The stop point comes after the request and before the script gets the data set back.
        ServerAsked();
        C.result = objectValue(Self.shared_from_this());
    });
    Cls.method(QStringLiteral("function ExecSQL(SQL: String): TCrmDataSet"), [](NativeCall& C) {
        auto& Self = C.self<D>();
        Self.Data.ExecSQL(C.strArg(0));
        ServerAsked();
        C.result = objectValue(Self.shared_from_this());
    });
    Cls.method(QStringLiteral("function Step: Boolean"), [](NativeCall& C) { C.setResult(C.self<D>().Data.Step()); });
    Cls.method(QStringLiteral("function AsString(Index: Integer): String"),
               [](NativeCall& C) { C.setResult(C.self<D>().Data.AsString(int(C.intArg(0)))); });
    Cls.method(QStringLiteral("function AsStringByName(FieldName: String): String"),
               [](NativeCall& C) { C.setResult(C.self<D>().Data.AsStringByName(C.strArg(0))); });
    // A column's number as the server sent it, whatever the user's settings.
    Cls.method(QStringLiteral("function AsFloat(Index: Integer): Extended"),
               [](NativeCall& C) { C.setResult(DbTextToFloatDef(C.self<D>().Data.AsString(int(C.intArg(0))), 0)); });
    Cls.method(QStringLiteral("function AsFloatByName(FieldName: String): Extended"),
               [](NativeCall& C) { C.setResult(DbTextToFloatDef(C.self<D>().Data.AsStringByName(C.strArg(0)), 0)); });
    Cls.method(QStringLiteral("function AsInteger(Index: Integer): Integer"),
               [](NativeCall& C) { C.setResult(C.self<D>().Data.AsInteger(int(C.intArg(0)))); });
    Cls.method(QStringLiteral("function AsIntegerByName(FieldName: String): Integer"),
               [](NativeCall& C) { C.setResult(C.self<D>().Data.AsIntegerByName(C.strArg(0))); });
    Cls.method(QStringLiteral("function IsNull(Index: Integer): Boolean"),
               [](NativeCall& C) { C.setResult(C.self<D>().Data.IsNull(int(C.intArg(0)))); });
    Cls.method(QStringLiteral("function IsNullByName(FieldName: String): Boolean"),
               [](NativeCall& C) { C.setResult(C.self<D>().Data.IsNullByName(C.strArg(0))); });
    // The row count is widened to a 64-bit integer for the script's Cardinal.
    Cls.property(QStringLiteral("property RowsCount: Cardinal read"),
                 [](NativeCall& C) { C.setResult(int64_t(C.self<D>().Data.RowsCount())); });
    Cls.property(QStringLiteral("property NullSupport: Boolean read write"),
                 [](NativeCall& C) { C.setResult(C.self<D>().Data.NullSupport()); },
                 [](NativeCall& C) { C.self<D>().Data.SetNullSupport(C.boolArg(0)); });
}

// ---- TCrmForm and TUniObject ---------------------------------------------

void RegisterFormScriptClasses(Environment& Env)
{
    // Every form method reads as "" and writes nothing when the object has no record form, for
    // example after its window closed.
    auto Form = Env.addClass(QStringLiteral("TCrmForm"), QStringLiteral("TObject"));
    Form.method(QStringLiteral("function GetValue(Name: String): String"), [](NativeCall& C) {
        auto* F = RecordFormOf(C);
        C.setResult(F ? F->ScriptGetValue(C.strArg(0)) : QString());
    });
    Form.method(QStringLiteral("procedure SetValue(Name: String; const NewValue: String)"), [](NativeCall& C) {
        if (auto* F = RecordFormOf(C))
            F->ScriptSetValue(C.strArg(0), C.strArg(1));
    });
    Form.method(QStringLiteral("function GetDataValue(Name: String): String"), [](NativeCall& C) {
        auto* F = RecordFormOf(C);
        C.setResult(F ? F->ScriptGetDataValue(C.strArg(0)) : QString());
    });
    Form.method(QStringLiteral("procedure SetDataValue(Name: String; NewDataValue: String)"), [](NativeCall& C) {
        if (auto* F = RecordFormOf(C))
            F->ScriptSetDataValue(C.strArg(0), C.strArg(1));
    });
    // Runs a procedure of the form window's own script, not of the script that made the call.
    Form.method(QStringLiteral("procedure CallScript(Name: String)"), [](NativeCall& C) {
        if (auto* F = RecordFormOf(C))
            F->ScriptCallScript(C.strArg(0));
    });
    FormStringProperty(Form, QStringLiteral("property Caption: String read write"), &ICrmScriptForm::ScriptCaption,
                       &ICrmScriptForm::ScriptSetCaption);
    FormStringProperty(Form, QStringLiteral("property ID: String read"), &ICrmScriptForm::ScriptID);
    FormStringProperty(Form, QStringLiteral("property ParentID: String read write"), &ICrmScriptForm::ScriptParentID,
                       &ICrmScriptForm::ScriptSetParentID);
    FormStringProperty(Form, QStringLiteral("property ParentType: String read"), &ICrmScriptForm::ScriptParentType);

    using U = TUniObject;
    // TUniObject natives forward straight to the C++ object of the same name.
    auto Uni = Env.addClass(QStringLiteral("TUniObject"), QStringLiteral("TObject"));
    Uni.method(QStringLiteral("constructor Create"), [](NativeCall& C) { C.construct(std::make_shared<U>()); });
    Uni.method(QStringLiteral("function SQLInsertStart: String"),
               [](NativeCall& C) { C.setResult(C.self<U>().SQLInsertStart()); });
    Uni.method(QStringLiteral("function SQLInsertValues: String"),
               [](NativeCall& C) { C.setResult(C.self<U>().SQLInsertValues()); });
    Uni.method(QStringLiteral("function Add(Name, Value: string; Quote: Boolean): Integer"),
               [](NativeCall& C) { C.setResult(C.self<U>().Add(C.strArg(0), C.strArg(1), C.boolArg(2))); });
    Uni.method(QStringLiteral("procedure FromDataSet(ds: TCrmDataSet)"), [](NativeCall& C) {
        // A nil data set argument leaves the object unchanged.
        if (auto* Ds = C.objArg<TScriptDataSet>(0))
            C.self<U>().FromDataSet(Ds->Data);
    });
    // Indexed property: the getter gets Name as argument 0; the setter gets Name as argument 0 and
    // the new value as argument 1.
    Uni.property(
        QStringLiteral("property Field[Name: String]: String read write"),
        [](NativeCall& C) { C.setResult(C.self<U>().Field(C.strArg(0))); },
        [](NativeCall& C) { C.self<U>().SetField(C.strArg(0), C.strArg(1)); });
    Uni.property(
        QStringLiteral("property ID: String read write"), [](NativeCall& C) { C.setResult(C.self<U>().ID); },
        [](NativeCall& C) { C.self<U>().ID = C.strArg(0); });
}

// ---- TCrm --------------------------------------------------------------------

void RegisterCrmScriptClass(Environment& Env)
{
    auto Cls = Env.addClass(QStringLiteral("TCrm"), QStringLiteral("TObject"));
    Cls.method(QStringLiteral("function ShowLookup(AText: string; Title: String; ShowButtons: Boolean): String"),
               [](NativeCall& C) {
                   auto& Crm = C.self<TCrm>();
                   const QString Text = C.strArg(0);
                   const auto& Lookup = ScriptServices().ShowLookup;
                   // An empty grid type or a missing lookup service answers "" without opening
                   // anything.
                   if (Text.isEmpty() || !Lookup) {
                       C.setResult(QString());
                       return;
                   }
                   // The parent window is passed as the record form only when it implements
                   // ICrmScriptForm. The lookup's parent ID is the host's FormID.
                   QWidget* RecordForm = dynamic_cast<ICrmScriptForm*>(Crm.ParentForm()) ? Crm.ParentForm() : nullptr;
                   C.setResult(Lookup(Crm.ParentForm(), RecordForm, Text, C.strArg(1), C.boolArg(2), Crm.FormID));
               });
    Cls.method(QStringLiteral("function CreateForm(FormName: String): TCrmForm"), [](NativeCall& C) {
        auto& Crm = C.self<TCrm>();
        // The new record gets the crm's FormID as its ParentID and the crm's ParentType; OpenForm
        // below passes the same two values for an existing record.
        C.result = FormObject(C, OpenRecordForm(C.strArg(0), Crm.FormID, Crm.ParentType, QString()));
    });
    Cls.method(QStringLiteral("function OpenForm(FormName, ID: String): TCrmForm"), [](NativeCall& C) {
        auto& Crm = C.self<TCrm>();
        C.result = FormObject(C, OpenRecordForm(C.strArg(0), Crm.FormID, Crm.ParentType, C.strArg(1)));
    });
    Cls.method(QStringLiteral("function GridSelectedID: String"),
               [](NativeCall& C) { C.setResult(C.self<TCrm>().GridSelectedID()); });
    Cls.method(QStringLiteral("function GridSelectedIDs: String"),
               [](NativeCall& C) { C.setResult(C.self<TCrm>().GridSelectedIDs()); });
    Cls.method(QStringLiteral("function GridSelectedIDList: String"),
               [](NativeCall& C) { C.setResult(C.self<TCrm>().GridSelectedIDList()); });
    Cls.method(QStringLiteral("function AclHaveAccess(AName: String): Boolean"),
               [](NativeCall& C) { C.setResult(CrmApi != nullptr && CrmApi->ACLHaveAccess(C.strArg(0))); });
    Cls.method(QStringLiteral("procedure PreviewReport(ReportName, ID: String)"), [](NativeCall& C) {
        if (const auto& Preview = ScriptServices().PreviewReport)
            Preview(C.strArg(0), C.strArg(1));
    });
    Cls.method(QStringLiteral("procedure ExportReport(ReportName, ID, ExportFormat, FileName: String; "
                              "ShowSaveDialog: Boolean; OpenAfterExport: Boolean)"),
               [](NativeCall& C) {
                   if (const auto& Export = ScriptServices().ExportReport)
                       Export(C.strArg(0), C.strArg(1), C.strArg(2), C.strArg(3), C.boolArg(4), C.boolArg(5));
               });
    Cls.method(QStringLiteral("procedure Refresh"), [](NativeCall& C) {
        // Refresh, FocusSearch and the drop functions do nothing, or answer "", when the host has
        // no grid.
        if (auto* Grid = C.self<TCrm>().Grid)
            Grid->ScriptRefresh();
    });
    Cls.method(QStringLiteral("function GetDropData: String"), [](NativeCall& C) {
        auto* Grid = C.self<TCrm>().Grid;
        C.setResult(Grid ? Grid->ScriptDropData() : QString());
    });
    Cls.method(QStringLiteral("function GetDropTargetID: String"), [](NativeCall& C) {
        auto* Grid = C.self<TCrm>().Grid;
        C.setResult(Grid ? Grid->ScriptDragTargetID() : QString());
    });
    Cls.method(QStringLiteral("function GetSettingsValue(AName: String): String"),
               [](NativeCall& C) { C.setResult(CrmApi ? CrmApi->GetSettingsValue(C.strArg(0)) : QString()); });
    Cls.method(QStringLiteral("function RunSelectDialog(ATitle, AHelp: String; AList: TStringList; "
                              "var AResultIndex: Integer): Boolean"),
               [](NativeCall& C) {
                   QStringList Items;
                   // A nil list opens the dialog with no items.
                   if (auto* List = C.objArg<StringListObject>(2))
                       Items = List->items;
                   int Index = -1;
                   const auto& Run = ScriptServices().RunSelectDialog;
                   // A missing service counts as a cancel. The `var` index becomes -1 on any
                   // cancel, whatever the dialog left in Index.
                   const bool Ok = Run && Run(C.self<TCrm>().ParentForm(), C.strArg(0), C.strArg(1), Items, Index);
                   C.arg(3) = Value::integer(Ok ? Index : -1);
                   C.setResult(Ok);
               });
    Cls.method(QStringLiteral("procedure FocusSearch"), [](NativeCall& C) {
        if (auto* Grid = C.self<TCrm>().Grid)
            Grid->ScriptFocusSearch();
    });
    Cls.method(QStringLiteral("procedure MassMailAddContactsByTags(ID: String)"), [](NativeCall& C) {
        if (const auto& MassMail = ScriptServices().MassMailAddContactsByTags)
            MassMail(C.strArg(0));
    });
    Cls.method(QStringLiteral("procedure OpenURL(URL: String)"), [](NativeCall& C) {
        if (const auto& Open = ScriptServices().OpenURL)
            Open(C.strArg(0));
    });
    Cls.property(QStringLiteral("property FormID: String read"), [](NativeCall& C) { C.setResult(C.self<TCrm>().FormID); });
    Cls.property(QStringLiteral("property ID: String read"), [](NativeCall& C) { C.setResult(C.self<TCrm>().ObjectID); });
    Cls.property(QStringLiteral("property IDs: String read"), [](NativeCall& C) { C.setResult(C.self<TCrm>().ObjectIDs); });
    Cls.property(QStringLiteral("property ParentID: String read"),
                 [](NativeCall& C) { C.setResult(C.self<TCrm>().ParentID); });
    Cls.property(QStringLiteral("property ParentType: String read"),
                 [](NativeCall& C) { C.setResult(C.self<TCrm>().ParentType); });
}

// ---- Free functions ------------------------------------------------------------

void RegisterScriptFunctions(Environment& Env)
{
    // Captures Env by reference; Fn is used only within this function, while Env is alive.
    auto Fn = [&Env](const char* Declaration, NativeFn F) { Env.addFunction(QString::fromLatin1(Declaration), std::move(F)); };

    // The script's own boxes and dialogs are stop points: a stop asked
    // while one showed (or before) ends the script here.
    Fn("procedure ShowMessage(Value: string)", [](NativeCall& C) {
        // Stop points before and after the box: a stop asked earlier skips the box, and one asked
        // while it showed ends the script when it closes.
        ScriptStopPoint();
        ScriptMessage(TScriptMessageKind::Information, Translated(C.strArg(0)));
        ScriptStopPoint();
    });
    // Requests are stop points (ServerAsked).
    const auto Asking = [](QString (*Ask)(const QString&)) {
        return [Ask](NativeCall& C) {
            const QString Answer = Ask(C.strArg(0));
            ServerAsked();
            C.setResult(Answer);
        };
    };
    Fn("function ExecSQL(Select: String): String", Asking(&ExecSQL));
    Fn("function RunSQL(Select: String): String", Asking(&RunSQL));
    Fn("function SQL(Select: String): String", Asking(&SQL));
    Fn("function Select(Select: String): String", Asking(&Select));
    Fn("function GetPipe(var ss: String; const Pipe: String): String", [](NativeCall& C) {
        // The remainder left by GetPipe is written back into the script's `var` argument; GetSQL
        // does the same with "|" as its separator.
        QString Rest = C.strArg(0);
        const QString Part = GetPipe(Rest, C.strArg(1));
        C.arg(0) = Value::string(Rest);
        C.setResult(Part);
    });
    Fn("function GetSQL(var ss: String): String", [](NativeCall& C) {
        QString Rest = C.strArg(0);
        const QString Part = GetPipe(Rest, QStringLiteral("|"));
        C.arg(0) = Value::string(Rest);
        C.setResult(Part);
    });
    Fn("function NewGUID: String", [](NativeCall& C) { C.setResult(TGuidEx::ToString(TGuidEx::NewGuid())); });
    Fn("function SafeString(Value: String): String", [](NativeCall& C) { C.setResult(SafeString(C.strArg(0))); });
    Fn("function MessageDlg(Value: String): Boolean", [](NativeCall& C) {
        ScriptStopPoint();
        // True only for Yes; No and Cancel both answer false.
        C.setResult(ScriptMessage(TScriptMessageKind::Question, Translated(C.strArg(0))) == TScriptAnswer::Yes);
        ScriptStopPoint();
    });
    Fn("function IntToStrFixed(Value: Integer; NewLength: Integer; FillCharacter:Char): String", [](NativeCall& C) {
        const QString Fill = C.strArg(2);
        // An empty fill character falls back to a blank; a longer one uses only its first
        // character.
        C.setResult(IntToStrFixed(int(C.intArg(0)), int(C.intArg(1)), Fill.isEmpty() ? QChar(u' ') : Fill.at(0)));
    });
    Fn("function MakeURL(const Value: string): String",
       [](NativeCall& C) { C.setResult(TCrmApi::URLCreate(C.strArg(0), true)); });
    Fn("function StringReplace(const S, OldPattern, NewPattern: string): String", [](NativeCall& C) {
        const QString Old = C.strArg(1);
        // An empty OldPattern answers S unchanged. Replacement is case-sensitive.
        C.setResult(Old.isEmpty() ? C.strArg(0)
                                  : borvik::script::stdlib::replaceText(C.strArg(0), Old, C.strArg(2), true, Qt::CaseSensitive));
    });
    Fn("function StrToFloatDef(const S: string; const Default: Extended): Extended", [](NativeCall& C) {
        // The default is the starting Value, and the answer is whatever the reading leaves in it.
        double Value = C.realArg(1);
        ScriptTextToFloat(C.strArg(0), Value);
        C.setResult(Value);
    });
    Fn("function StrToFloat(const S: string): Extended", [](NativeCall& C) {
        double Value = 0;
        // The error carries the class name EConvertError, so scripts see the Pascal conversion
        // error class.
        if (!ScriptTextToFloat(C.strArg(0), Value))
            throw NativeError(QStringLiteral("'%1' is not a valid floating point value").arg(C.strArg(0)),
                              QStringLiteral("EConvertError"));
        C.setResult(Value);
    });
    // The formatting routines write numbers by the user's settings, as
    // FloatToStr does; FloatToDBStr writes them for SQL.
    Fn("function Format(aString: string; const args: array of const): string",
       [](NativeCall& C) { C.setResult(stdlib::format(C.strArg(0), ArrayItems(C.arg(1)), UserNumberFormat())); });
    Fn("function FormatFloat(const Format: String; Value: Extended): String",
       [](NativeCall& C) { C.setResult(stdlib::formatFloat(C.strArg(0), C.realArg(1), UserNumberFormat())); });
    Fn("function FloatToStrF(Value: Extended; Format: TFloatFormat; Precision, Digits: Integer): String", [](NativeCall& C) {
        C.setResult(stdlib::floatToStrF(C.realArg(0), int(C.intArg(1)), int(C.intArg(2)), int(C.intArg(3)), UserNumberFormat()));
    });
    Fn("function CurrToStr(Value: Currency): String",
       [](NativeCall& C) { C.setResult(stdlib::floatToStrF(C.realArg(0), 0, 15, 0, UserNumberFormat())); });
    Fn("function DBStrToFloatDef(const S: string; const Default: Extended): Extended",
       [](NativeCall& C) { C.setResult(DBStrToFloatDef(C.strArg(0), C.realArg(1))); });
    Fn("function FloatToStr(Value: Extended): string", [](NativeCall& C) { C.setResult(FloatToStr(C.realArg(0))); });
    Fn("function FloatToDBStr(Value: Extended): string", [](NativeCall& C) { C.setResult(FloatToDBStr(C.realArg(0))); });
    Fn("function RoundTo(const AValue: Extended; const ADigit: Integer): Extended",
       [](NativeCall& C) { C.setResult(ScriptRoundTo(C.realArg(0), int(C.intArg(1)))); });
    Fn("procedure UploadFTPDirectory(Path: string; ShowDialog: Boolean)",
       [](NativeCall& C) { SyncFtp(C.strArg(0), true); });
    Fn("function UploadProductImage: Boolean", [](NativeCall& C) {
        // Upload(false) picks product images; UploadProductDocument below passes true for
        // documents.
        if (const auto& Upload = ScriptServices().UploadFiles)
            Upload(false);
        C.setResult(false); // the upload goes on in its own window
    });
    Fn("function UploadProductDocument: Boolean", [](NativeCall& C) {
        if (const auto& Upload = ScriptServices().UploadFiles)
            Upload(true);
        C.setResult(false);
    });
    Fn("function SaveWeb(Category: string; ID: string): Boolean",
       [](NativeCall& C) { C.setResult(CrmApi != nullptr && CrmApi->SaveToWeb(C.strArg(0), C.strArg(1))); });
    Fn("procedure DownloadFTPDirectory(Path: string; ShowDialog: Boolean)",
       [](NativeCall& C) { SyncFtp(C.strArg(0), false); });
    // Empty without the core object; UserShortcut does the same.
    Fn("function UserID: String", [](NativeCall& C) { C.setResult(CrmCore ? CrmCore->UserID : QString()); });
    Fn("function UserShortcut: String",
       [](NativeCall& C) { C.setResult(CrmCore ? CrmCore->UserShortcut : QString()); });
    Fn("procedure CallAction(ActionName: String; ID: string)", [](NativeCall& C) {
        CallActionFromScript(C.strArg(0), C.strArg(1));
    });
    Fn("function IncDay(const AValue: TDateTime;  const ANumberOfDays: Integer): TDateTime",
       [](NativeCall& C) { C.setResult(C.realArg(0) + double(C.intArg(1))); });
    Fn("function IncMinute(const AValue: TDateTime; const ANumberOfMinutes: Int64): TDateTime",
       [](NativeCall& C) { C.setResult(C.realArg(0) + double(C.intArg(1)) / 1440.0); });
    Fn("function NewForm(FormName: string): TCrmForm",
       [](NativeCall& C) { C.result = FormObject(C, OpenRecordForm(C.strArg(0), QString(), QString(), QString())); });
    Fn("function NewFormWithParent(FormName: string; ParentID: string): TCrmForm", [](NativeCall& C) {
        C.result = FormObject(C, OpenRecordForm(C.strArg(0), C.strArg(1), QString(), QString()));
    });
    Fn("function InputQuery(const ACaption, APrompt: string; var Value: string): Boolean", [](NativeCall& C) {
        // The dialog starts from the variable's current text; the variable changes only when the
        // user confirms.
        QString Text = C.strArg(2);
        const auto& Query = ScriptServices().InputQuery;
        ScriptStopPoint();
        // A missing InputQuery service answers false and leaves the variable unchanged.
        const bool Ok = Query && Query(C.strArg(0), C.strArg(1), Text);
        ScriptStopPoint();
        if (Ok)
            C.arg(2) = Value::string(Text);
        C.setResult(Ok);
    });
    Fn("procedure PreviewReport(ReportName, ID: String)", [](NativeCall& C) {
        if (const auto& Preview = ScriptServices().PreviewReport)
            Preview(C.strArg(0), C.strArg(1));
    });
    Fn("procedure EditReport(ReportName, ID: String)", [](NativeCall& C) {
        if (const auto& Edit = ScriptServices().EditReport)
            Edit(C.strArg(0), C.strArg(1));
    });
    Fn("function SelectFile(Filter: string): String", [](NativeCall& C) {
        QString Filter = C.strArg(0);
        // An empty filter falls back to three entries: any file, text and CSV.
        if (Filter.isEmpty())
            Filter = QStringLiteral("Any file|*.*|Text file|*.txt|CSV file|*.csv");
        const auto& Select = ScriptServices().SelectFile;
        ScriptStopPoint();
        C.setResult(Select ? Select(Filter) : QString());
        ScriptStopPoint();
    });
    Fn("function LoadFile(FileName: String): String", [](NativeCall& C) {
        qint64 Bytes = 0;
        const QString Text = ScriptLoadFile(C.strArg(0), Bytes);
        // Only a file of zero bytes shows "Nothing to read!". A file holding only line feeds has
        // bytes but gives an empty text, and is reported as read.
        if (Bytes == 0) {
            ScriptMessage(TScriptMessageKind::Information, TranslateText(QStringLiteral("Nothing to read!")));
            C.setResult(QString());
            return;
        }
        // The byte count is of the raw file, before the byte-order mark and line feeds are
        // removed.
        ScriptMessage(TScriptMessageKind::Information,
                      QStringLiteral("%1 bytes read from the stream using the %2 encoding!").arg(Bytes).arg(QStringLiteral("UTF-8")));
        C.setResult(Text);
    });
}
