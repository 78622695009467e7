/*
 * Runs SQL for tests and turns each SQLite error into a std::runtime_error. Reads are layered:
 * rows() steps the statement and copies its columns, query() joins those rows into one text,
 * value() insists on a single row, and number() converts that value. They share the connection
 * that the constructor opens and the destructor closes.
 */
#include "support/RawConnection.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace pole::test {

RawConnection::RawConnection(const std::filesystem::path& path, Access access) {
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &connection_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message. It is closed here
        // because the destructor does not run when the constructor throws.
        const std::string message = connection_ != nullptr ? sqlite3_errmsg(connection_) : "out of memory";
        sqlite3_close(connection_);
        throw std::runtime_error("test open failed: " + message + ": " + path.string());
    }
}

RawConnection::~RawConnection() { sqlite3_close(connection_); }

void RawConnection::run(std::string_view script) const {
    char* error = nullptr;
    // sqlite3_exec needs a terminated string, which a string_view does not promise.
    const std::string text(script);
    // Execution stops at the first failing statement; earlier ones stay applied unless the script
    // opened a transaction.
    if (sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("test script failed: " + message);
    }
}

std::vector<SqlRow> RawConnection::rows(const std::string& sql) const {
    sqlite3_stmt* raw = nullptr;
    // Only the first statement of sql is compiled; text after it is ignored.
    if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error("test query failed: " + std::string(sqlite3_errmsg(connection_)) + ": " + sql);
    }
    // Finalizes the statement on the throwing path below as well.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    std::vector<SqlRow> rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        SqlRow row;
        for (int column = 0; column < sqlite3_column_count(raw); ++column) {
            if (sqlite3_column_type(raw, column) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
            } else {
                // The text is fetched before its size, since fetching converts numbers to text;
                // the byte count then keeps embedded zero bytes.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, column))));
            }
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        throw std::runtime_error("test query failed: " + std::string(sqlite3_errmsg(connection_)) + ": " + sql);
    }
    return rows;
}

// Rows (1, NULL) and (2, a) become "1|NULL", a line break, then "2|a".
std::string RawConnection::query(const std::string& sql) const {
    std::string out;
    for (const SqlRow& row : rows(sql)) {
        if (!out.empty()) out += '\n';
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0) out += '|';
            out += row[column].value_or("NULL");
        }
    }
    return out;
}

// Further columns of the row are ignored; a NULL comes back as nullopt, not as an error.
std::optional<std::string> RawConnection::value(const std::string& sql) const {
    const std::vector<SqlRow> answer = rows(sql);
    if (answer.size() != 1 || answer[0].empty()) {
        throw std::runtime_error("test query answered " + std::to_string(answer.size()) + " rows: " + sql);
    }
    return answer[0][0];
}

long long RawConnection::number(const std::string& sql) const {
    const std::optional<std::string> text = value(sql);
    if (!text) throw std::runtime_error("test query answered NULL: " + sql);
    return std::stoll(*text);
}

}  // namespace pole::test
