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

QString format(const QString &fmt, const std::vector<Value> &args);
// UpperCase and LowerCase (a long text in slices that count as work).
QString caseMapped(const QString &s, bool upper);
// StringReplace: every occurrence (`all`) or the first; a result past the
// text limit is refused before it is built.
QString replaceText(const QString &s, const QString &from, const QString &to, bool all, Qt::CaseSensitivity cs);
QString formatFloat(const QString &fmt, double v);
QString floatToStr(double v);
double strToFloat(const QString &s);
bool tryStrToFloat(const QString &s, double &out);
int64_t strToInt(const QString &s);         // Integer range
bool tryStrToInt(const QString &s, int64_t &out, bool int64Range = false);
QString intToHex(int64_t v, int digits);

double encodeDate(int y, int m, int d);     // throws on invalid dates
bool tryEncodeDate(int y, int m, int d, double &out);
double encodeTime(int h, int n, int s, int ms);
bool tryEncodeTime(int h, int n, int s, int ms, double &out);
void decodeDate(double dt, int &y, int &m, int &d);
void decodeTime(double dt, int &h, int &n, int &s, int &ms);
int dayOfWeek(double dt);                   // 1 = Sunday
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
