#pragma once
// The standard routines of the dialect as plain C++ (the environment binds
// them for scripts; the host may reuse them). Date values are TDateTime:
// days since 30.12.1899 with the time of day as the fraction. Texts use
// the client's fixed settings: date "d.m.yyyy" with "." as separator,
// time "h:nn:ss", decimal separator ".", thousands separator " ".
// Bad input throws NativeError (a script error "EConvertError").

#include "script/Value.h"

#include <QDate>

namespace borvik::script::stdlib {

// How the formatting routines write numbers: the decimal and thousands
// separators and the currency of Format's %m and FloatToStrF's ffCurrency.
// The default is the fixed form above ("1 234.50", "1 234.50 €"); a host
// passes the user's settings.
struct NumberFormat {
    QString decimal = QStringLiteral(".");
    QString thousands = QStringLiteral(" ");
    QString currency = QStringLiteral("€");
    bool currencyFirst = false; // "$1.00" rather than "1.00 €"
    bool currencySpace = true;  // a blank between amount and currency
    int currencyDecimals = 2;
};

QString format(const QString &fmt, const std::vector<Value> &args, const NumberFormat &nf = {});
QString formatFloat(const QString &fmt, double v, const NumberFormat &nf = {});
// TFloatFormat: 0 ffGeneral, 1 ffExponent, 2 ffFixed, 3 ffNumber, 4 ffCurrency.
QString floatToStrF(double v, int floatFormat, int precision, int digits, const NumberFormat &nf = {});
// UpperCase and LowerCase (a long text in slices that count as work).
QString caseMapped(const QString &s, bool upper);
// StringReplace: every occurrence (`all`) or the first; a result past the
// text limit is refused before it is built.
QString replaceText(const QString &s, const QString &from, const QString &to, bool all, Qt::CaseSensitivity cs);
QString floatToStr(double v);
double strToFloat(const QString &s);
bool tryStrToFloat(const QString &s, double &out);
int64_t strToInt(const QString &s); // Integer range
bool tryStrToInt(const QString &s, int64_t &out, bool int64Range = false);
QString intToHex(int64_t v, int digits);

double encodeDate(int y, int m, int d); // throws on invalid dates
bool tryEncodeDate(int y, int m, int d, double &out);
double encodeTime(int h, int n, int s, int ms);
bool tryEncodeTime(int h, int n, int s, int ms, double &out);
void decodeDate(double dt, int &y, int &m, int &d);
void decodeTime(double dt, int &h, int &n, int &s, int &ms);
int dayOfWeek(double dt); // 1 = Sunday
double now();
double incMonth(double dt, int months);
QString formatDateTime(const QString &fmt, double dt);
QString dateToStr(double dt);
QString timeToStr(double dt);
QString dateTimeToStr(double dt);
double strToDate(const QString &s);
double strToTime(const QString &s);
double strToDateTime(const QString &s);
double fromQDate(const QDate &d);

} // namespace borvik::script::stdlib
