#pragma once

// One MariaDB connection over the unix socket of the private server. Each
// request of the test server opens its own connection, so session state
// (variables, temporary tables, open transactions) never leaks between
// requests or between tests.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct st_mysql;

namespace borvik::testserver {

struct DbColumn {
    QString name;
    QString type; // "int", "real", "date", "datetime", "blob" or "string"
};

struct DbResult {
    bool ok = false;
    QString error;        // the database's message when !ok
    bool hasRows = false; // the statement produced a result set
    std::vector<DbColumn> columns;
    std::vector<std::vector<std::optional<QString>>> rows; // values as text; nullopt = NULL
    unsigned long long lastInsertId = 0;                   // the last non-zero insert ID of the batch
    unsigned long long affectedRows = 0;
};

class Database {
public:
    // The socket of the MariaDB server; set once at start-up.
    static void setSocket(const std::string& socketPath);

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connects to the database (empty = no default database). False with
    // error() when the server refuses or the database does not exist.
    bool open(const QString& database);
    QString error() const { return error_; }

    // Runs one statement or several separated by ";". The result set is the
    // first one the batch produced; an error in any statement fails the batch.
    DbResult run(const QByteArray& sql);

    // Quotes a value for use inside a single-quoted SQL literal.
    QByteArray escape(const QByteArray& value);

private:
    st_mysql* conn_ = nullptr;
    QString error_;
};

// A database name that is safe to put into SQL and paths: letters, digits and "_".
bool isValidDatabaseName(const QString& name);

} // namespace borvik::testserver
