#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tabrovo::sqlite {

// A failed SQLite call: its primary result code (SQLITE_FULL, SQLITE_NOTADB, ...) and
// SQLite's own words for it.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }
    // Whether the file itself is at fault (not a database, or damaged), as opposed to where it
    // lives (a full disk, a read-only folder, a lock held too long).
    bool IsDamage() const;
    // Whether SQLite refused the statement itself (a constraint, a value out of range), which
    // says nothing about the disk.
    bool IsRefusal() const;

private:
    int code_;
};

enum class OpenMode { ReadWriteCreate, ReadOnly };

// One connection, closed with the object.
class Database {
public:
    Database(const std::filesystem::path& path, OpenMode mode);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&&) = delete;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return handle_; }
    // Runs statements that return nothing the caller wants.
    void Execute(const std::string& sql);
    // The first column of the first row of a statement as text ("" when there is none).
    std::string QueryText(const std::string& sql);
    std::int64_t QueryInteger(const std::string& sql);
    std::int64_t LastInsertId() const;

    // Throws the error of the last call on this connection.
    [[noreturn]] void Fail(int code, std::string_view doing) const;

private:
    sqlite3* handle_ = nullptr;
};

// One prepared statement, finalised with the object. Columns and parameters count as SQLite
// counts them: parameters from 1, columns from 0.
class Statement {
public:
    Statement(Database& database, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);
    // Steps once: true when a row is there to read, false when the statement is done.
    bool Step();
    // Steps to the end and makes the statement ready to run again with new parameters.
    void Run();
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
};

// A write transaction that rolls back unless committed. IMMEDIATE takes the write lock at
// once, so that a busy database is found before any work is done.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Database& database_;
    bool open_ = true;
};

} // namespace tabrovo::sqlite
