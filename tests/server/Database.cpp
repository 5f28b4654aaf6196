#include "Database.h"

#include <mysql.h>


namespace borvik::testserver {

namespace {

std::string g_socket; // written once before the first request

constexpr unsigned kBinaryCharset = 63;

QString columnType(const MYSQL_FIELD& f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return QStringLiteral("int");
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return QStringLiteral("real");
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QStringLiteral("date");
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QStringLiteral("datetime");
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return f.charsetnr == kBinaryCharset ? QStringLiteral("blob") : QStringLiteral("string");
    default:
        return QStringLiteral("string");
    }
}

} // namespace

void Database::setSocket(const std::string& socketPath)
{
    g_socket = socketPath;
}

bool isValidDatabaseName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (!(c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber())))
            return false;
    return true;
}

Database::~Database()
{
    if (conn_)
        mysql_close(conn_);
}

bool Database::open(const QString& database)
{
    conn_ = mysql_init(nullptr);
    if (!conn_) {
        error_ = QStringLiteral("out of memory");
        return false;
    }
    mysql_options(conn_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray db = database.toUtf8();
    if (!mysql_real_connect(conn_, nullptr, "root", "", db.isEmpty() ? nullptr : db.constData(), 0,
                            g_socket.c_str(), CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        error_ = QString::fromUtf8(mysql_error(conn_));
        return false;
    }
    return true;
}

QByteArray Database::escape(const QByteArray& value)
{
    QByteArray out(value.size() * 2 + 1, '\0');
    const unsigned long n = mysql_real_escape_string(conn_, out.data(), value.constData(), value.size());
    out.truncate(int(n));
    return out;
}

DbResult Database::run(const QByteArray& sql)
{
    DbResult r;
    if (mysql_real_query(conn_, sql.constData(), sql.size()) != 0) {
        r.error = QString::fromUtf8(mysql_error(conn_));
        return r;
    }
    for (;;) {
        if (MYSQL_RES* res = mysql_store_result(conn_)) {
            if (!r.hasRows) {
                r.hasRows = true;
                const unsigned n = mysql_num_fields(res);
                const MYSQL_FIELD* fields = mysql_fetch_fields(res);
                std::vector<bool> binary(n);
                for (unsigned i = 0; i < n; ++i) {
                    r.columns.push_back({QString::fromUtf8(fields[i].name), columnType(fields[i])});
                    binary[i] = fields[i].charsetnr == kBinaryCharset;
                }
                r.rows.reserve(size_t(mysql_num_rows(res)));
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    const unsigned long* lengths = mysql_fetch_lengths(res);
                    std::vector<std::optional<QString>> values(n);
                    for (unsigned i = 0; i < n; ++i) {
                        if (row[i])
                            values[i] = binary[i] ? QString::fromLatin1(row[i], qsizetype(lengths[i]))
                                                  : QString::fromUtf8(row[i], qsizetype(lengths[i]));
                    }
                    r.rows.push_back(std::move(values));
                }
            }
            mysql_free_result(res);
        } else if (mysql_field_count(conn_) != 0) {
            r.error = QString::fromUtf8(mysql_error(conn_));
            return r;
        } else {
            r.affectedRows += mysql_affected_rows(conn_);
        }
        if (const auto id = mysql_insert_id(conn_); id != 0)
            r.lastInsertId = id;
        const int next = mysql_next_result(conn_);
        if (next > 0) {
            r.error = QString::fromUtf8(mysql_error(conn_));
            return r;
        }
        if (next < 0)
            break;
    }
    r.ok = true;
    return r;
}

} // namespace borvik::testserver
