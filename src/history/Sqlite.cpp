#include "history/Sqlite.h"

#include "base/Log.h"

#include <sqlite3.h>

namespace tabrovo::sqlite {

bool Error::IsDamage() const {
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB;
}

bool Error::IsRefusal() const {
    return code_ == SQLITE_CONSTRAINT || code_ == SQLITE_MISMATCH || code_ == SQLITE_RANGE ||
           code_ == SQLITE_TOOBIG || code_ == SQLITE_ERROR;
}

Database::Database(const std::filesystem::path& path, OpenMode mode) {
    const int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite hands back a connection even when opening failed, to carry the message.
        const std::string message = handle_ != nullptr ? sqlite3_errmsg(handle_) : "out of memory";
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw Error(result & 0xff, "cannot open " + path.string() + ": " + message);
    }
    sqlite3_extended_result_codes(handle_, 1);
}

Database::~Database() {
    // Statements are finalised before their connection goes, so closing cannot be refused.
    sqlite3_close(handle_);
}

Database::Database(Database&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
}

void Database::Fail(int code, std::string_view doing) const {
    throw Error(code & 0xff, std::string(doing) + ": " + sqlite3_errmsg(handle_));
}

void Database::Execute(const std::string& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        const std::string what = message != nullptr ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw Error(result & 0xff, what);
    }
}

std::string Database::QueryText(const std::string& sql) {
    Statement statement(*this, sql);
    return statement.Step() ? statement.Text(0) : std::string();
}

std::int64_t Database::QueryInteger(const std::string& sql) {
    Statement statement(*this, sql);
    return statement.Step() ? statement.Integer(0) : 0;
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(handle_);
}

Statement::Statement(Database& database, std::string_view sql) : database_(database) {
    const int result = sqlite3_prepare_v2(database.Handle(), sql.data(),
                                          static_cast<int>(sql.size()), &statement_, nullptr);
    if (result != SQLITE_OK) {
        database.Fail(result, "cannot prepare \"" + std::string(sql.substr(0, 60)) + "\"");
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (const int result = sqlite3_bind_int64(statement_, index, value); result != SQLITE_OK) {
        database_.Fail(result, "cannot bind a number");
    }
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    if (const int result = sqlite3_bind_double(statement_, index, value); result != SQLITE_OK) {
        database_.Fail(result, "cannot bind a number");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // An empty view may have no data at all, which SQLite would take for NULL.
    const int result = sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(),
                                           text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (result != SQLITE_OK) {
        database_.Fail(result, "cannot bind a text");
    }
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (const int result = sqlite3_bind_null(statement_, index); result != SQLITE_OK) {
        database_.Fail(result, "cannot bind a null");
    }
    return *this;
}

bool Statement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // The statement must be reset before its connection takes another; the error stays.
    sqlite3_reset(statement_);
    database_.Fail(result,
                   "cannot run \"" + std::string(sqlite3_sql(statement_)).substr(0, 60) + "\"");
}

void Statement::Run() {
    while (Step()) {
    }
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string Statement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
               : std::string();
}

Transaction::Transaction(Database& database) : database_(database) {
    database_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!open_) {
        return;
    }
    // A failed statement may already have ended the transaction; a rollback then has
    // nothing to undo, and its error says only that.
    if (sqlite3_get_autocommit(database_.Handle()) == 0) {
        const int result = sqlite3_exec(database_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK) {
            LogWarning("History: rollback failed: ", sqlite3_errmsg(database_.Handle()));
        }
    }
}

void Transaction::Commit() {
    database_.Execute("COMMIT");
    open_ = false;
}

} // namespace tabrovo::sqlite
