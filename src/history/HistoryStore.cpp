#include "history/HistoryStore.h"

#include "base/Log.h"
#include "history/HistorySchema.h"
#include "history/Sqlite.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace tabrovo {

namespace fs = std::filesystem;

namespace {

struct BeginSessionJob {
    SessionId id;
    SessionRecord record;
};
struct EndSessionJob {
    SessionId id;
    HistoryTime end;
};
struct BeginGameJob {
    GameId id;
    SessionId session;
    GameRecord record;
};
struct EndGameJob {
    GameId id;
    HistoryTime end;
    std::int64_t score = 0;
    std::int64_t tokens = 0;
};
struct RoundJob {
    RoundNumber number = 0;
    GameId game;
    RoundRecord record;
};
struct FlushJob {
    std::shared_ptr<std::promise<void>> done;
};
using Job =
    std::variant<BeginSessionJob, EndSessionJob, BeginGameJob, EndGameJob, RoundJob, FlushJob>;

// What the writer knows of a session or game: the record as last told, and its row once the
// database holds it. A record that could not be written when it came (a paused history) is
// written with the first thing that needs it.
struct KnownSession {
    SessionRecord record;
    std::optional<std::int64_t> row;
};
struct KnownGame {
    std::uint64_t session = 0;
    GameRecord record;
    std::optional<std::int64_t> row;
};

// "20260105-140307", local time, for the name of a file set aside.
std::string FileTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return std::string(text, length);
}

void BindOptionalTime(sqlite::Statement& statement, int index,
                      const std::optional<HistoryTime>& time) {
    if (time) {
        statement.Bind(index, ToMilliseconds(*time));
    } else {
        statement.BindNull(index);
    }
}

void BindRow(sqlite::Statement& statement, int index, std::optional<std::int64_t> row) {
    if (row) {
        statement.Bind(index, *row);
    } else {
        statement.BindNull(index);
    }
}

// The statements the writer runs again and again, prepared once per connection.
struct WriterStatements {
    explicit WriterStatements(sqlite::Database& database)
        : insertSession(database, "INSERT INTO sessions (start_ms, end_ms, desktop, options) "
                                  "VALUES (?1, ?2, ?3, ?4)"),
          endSession(database, "UPDATE sessions SET end_ms = ?2 WHERE id = ?1"),
          insertGame(database, "INSERT INTO games (session_id, start_ms, end_ms, score, tokens) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)"),
          endGame(database, "UPDATE games SET end_ms = ?2, score = ?3, tokens = ?4 WHERE id = ?1"),
          insertRound(database,
                      "INSERT INTO rounds (game_id, session_id, time_ms, hands, dealer, "
                      "running_count, advice, cell, actor, actions, outcome, result, bet) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
          insertMistake(database, "INSERT INTO mistakes (round_id, cell, advised, taken, cost) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5)") {}

    sqlite::Statement insertSession;
    sqlite::Statement endSession;
    sqlite::Statement insertGame;
    sqlite::Statement endGame;
    sqlite::Statement insertRound;
    sqlite::Statement insertMistake;
};

} // namespace

fs::path DefaultHistoryFolder() {
    // The XDG base directory rules ignore a relative path in the variable.
    if (const char* data = std::getenv("XDG_DATA_HOME");
        data != nullptr && fs::path(data).is_absolute()) {
        return fs::path(data) / "tabrovo";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "tabrovo";
    }
    return {};
}

class HistoryStore::Writer {
public:
    Writer(fs::path folder, fs::path path, HistoryStoreOptions options)
        : folder_(std::move(folder)), path_(std::move(path)), options_(std::move(options)),
          thread_([this] { Run(); }) {}

    ~Writer() {
        {
            const std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        queueChanged_.notify_one();
        thread_.join();
    }

    // Rounds may be dropped when too many wait; the rest is small and rare, and always kept.
    bool Enqueue(Job job) {
        const bool droppable = std::holds_alternative<RoundJob>(job);
        bool overflowed = false;
        {
            const std::lock_guard lock(queueMutex_);
            if (droppable && queue_.size() >= options_.maxQueued) {
                overflowed = !overflowSaid_;
                overflowSaid_ = true;
            } else {
                queue_.push_back(std::move(job));
                overflowSaid_ = false;
            }
        }
        if (overflowed) {
            LogWarning("History: ", options_.maxQueued,
                       " records wait for the disk; rounds are dropped until it catches up");
            return false;
        }
        queueChanged_.notify_one();
        return true;
    }

    HistoryState State() const {
        const std::lock_guard lock(stateMutex_);
        return state_;
    }

    std::atomic<std::uint64_t> lastSession{0};
    std::atomic<std::uint64_t> lastGame{0};
    std::atomic<RoundNumber> lastRound{0};

private:
    void Run() {
        EnsureOpen(Attempt::Now);
        for (;;) {
            std::deque<Job> batch;
            {
                std::unique_lock lock(queueMutex_);
                queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) {
                    break;
                }
                batch.swap(queue_);
            }
            for (Job& job : batch) {
                Handle(job);
            }
        }
        if (dropped_ > 0) {
            LogWarning("History: ", dropped_, " records could not be written this run");
        }
        Close();
    }

    enum class Attempt { Now, WhenDue };

    void Handle(Job& job) {
        if (auto* flush = std::get_if<FlushJob>(&job)) {
            flush->done->set_value();
            return;
        }
        Remember(job);
        const bool newSession = std::holds_alternative<BeginSessionJob>(job);
        if (!EnsureOpen(newSession ? Attempt::Now : Attempt::WhenDue)) {
            ++dropped_;
            return;
        }
        try {
            Write(job);
        } catch (const sqlite::Error& error) {
            ++dropped_;
            if (error.IsRefusal()) {
                // One record the database will not take; the next may be fine.
                LogError("History: a record was refused: ", error.what());
            } else {
                Pause(std::string("cannot write: ") + error.what());
            }
        }
    }

    // The known sessions and games follow what the caller said, whether or not it reaches the
    // disk now.
    void Remember(const Job& job) {
        if (const auto* begin = std::get_if<BeginSessionJob>(&job)) {
            sessions_[begin->id.value] = {begin->record, std::nullopt};
        } else if (const auto* end = std::get_if<EndSessionJob>(&job)) {
            if (const auto found = sessions_.find(end->id.value); found != sessions_.end()) {
                found->second.record.end = end->end;
            }
        } else if (const auto* game = std::get_if<BeginGameJob>(&job)) {
            games_[game->id.value] = {game->session.value, game->record, std::nullopt};
        } else if (const auto* over = std::get_if<EndGameJob>(&job)) {
            if (const auto found = games_.find(over->id.value); found != games_.end()) {
                found->second.record.end = over->end;
                found->second.record.score = over->score;
                found->second.record.tokens = over->tokens;
            }
        }
    }

    void Write(const Job& job) {
        if (const auto* begin = std::get_if<BeginSessionJob>(&job)) {
            SessionRow(begin->id.value);
        } else if (const auto* end = std::get_if<EndSessionJob>(&job)) {
            EndSession(end->id.value);
        } else if (const auto* game = std::get_if<BeginGameJob>(&job)) {
            GameRow(game->id.value);
        } else if (const auto* over = std::get_if<EndGameJob>(&job)) {
            EndGame(over->id.value);
        } else if (const auto* round = std::get_if<RoundJob>(&job)) {
            WriteRound(*round);
        }
    }

    // The session's row, inserted now if the database does not hold it yet; nothing for a
    // session the store was never told of.
    std::optional<std::int64_t> SessionRow(std::uint64_t id) {
        const auto found = sessions_.find(id);
        if (found == sessions_.end()) {
            return std::nullopt;
        }
        KnownSession& known = found->second;
        if (!known.row) {
            sqlite::Statement& insert = statements_->insertSession;
            insert.Bind(1, ToMilliseconds(known.record.start));
            BindOptionalTime(insert, 2, known.record.end);
            insert.Bind(3, known.record.desktop).Bind(4, known.record.options);
            insert.Run();
            known.row = database_->LastInsertId();
        }
        return known.row;
    }

    std::optional<std::int64_t> GameRow(std::uint64_t id) {
        const auto found = games_.find(id);
        if (found == games_.end()) {
            return std::nullopt;
        }
        const std::optional<std::int64_t> session = SessionRow(found->second.session);
        KnownGame& known = found->second;
        if (!known.row) {
            sqlite::Statement& insert = statements_->insertGame;
            BindRow(insert, 1, session);
            insert.Bind(2, ToMilliseconds(known.record.start));
            BindOptionalTime(insert, 3, known.record.end);
            insert.Bind(4, known.record.score).Bind(5, known.record.tokens);
            insert.Run();
            known.row = database_->LastInsertId();
        }
        return known.row;
    }

    void EndSession(std::uint64_t id) {
        const auto found = sessions_.find(id);
        if (found == sessions_.end()) {
            LogWarning("History: the end of session ", id, ", which never began, is ignored");
            return;
        }
        const bool written = found->second.row.has_value();
        const auto row = SessionRow(id);
        if (written) {
            sqlite::Statement& update = statements_->endSession;
            update.Bind(1, *row);
            BindOptionalTime(update, 2, found->second.record.end);
            update.Run();
        }
        // Nothing refers to a finished session's games any more.
        std::erase_if(games_, [id](const auto& game) { return game.second.session == id; });
        sessions_.erase(found);
    }

    void EndGame(std::uint64_t id) {
        const auto found = games_.find(id);
        if (found == games_.end()) {
            LogWarning("History: the end of game ", id, ", which never began, is ignored");
            return;
        }
        const bool written = found->second.row.has_value();
        const auto row = GameRow(id);
        if (written) {
            const GameRecord& game = found->second.record;
            sqlite::Statement& update = statements_->endGame;
            update.Bind(1, *row);
            BindOptionalTime(update, 2, game.end);
            update.Bind(3, game.score).Bind(4, game.tokens);
            update.Run();
        }
    }

    void WriteRound(const RoundJob& job) {
        // The game and its session are written first, each on its own, so that their rows are
        // known for good before the round's transaction, which may still fail.
        const std::optional<std::int64_t> game = GameRow(job.game.value);
        std::optional<std::int64_t> session;
        if (const auto found = games_.find(job.game.value); found != games_.end()) {
            session = SessionRow(found->second.session);
        }
        const RoundRecord& round = job.record;
        sqlite::Transaction transaction(*database_);
        sqlite::Statement& insert = statements_->insertRound;
        BindRow(insert, 1, game);
        BindRow(insert, 2, session);
        insert.Bind(3, ToMilliseconds(round.time))
            .Bind(4, HandsText(round.hands))
            .Bind(5, CardsText(round.dealer))
            .Bind(6, std::int64_t{round.runningCount})
            .Bind(7, round.advice ? PlayName(*round.advice) : std::string_view())
            .Bind(8, round.cell)
            .Bind(9, ActorName(round.actor))
            .Bind(10, ActionsText(round.actions))
            .Bind(11, OutcomeName(round.outcome))
            .Bind(12, round.resultBets)
            .Bind(13, round.bet);
        insert.Run();
        const std::int64_t row = database_->LastInsertId();
        for (const Mistake& mistake : round.mistakes) {
            sqlite::Statement& add = statements_->insertMistake;
            add.Bind(1, row)
                .Bind(2, mistake.cell)
                .Bind(3, PlayName(mistake.advised))
                .Bind(4, PlayName(mistake.taken))
                .Bind(5, mistake.costBets);
            add.Run();
        }
        transaction.Commit();
        if (options_.roundCommitted) {
            options_.roundCommitted(job.number);
        }
    }

    // Whether the database is open, opening it when it is not and an attempt is due.
    bool EnsureOpen(Attempt attempt) {
        if (database_) {
            return true;
        }
        if (attempt == Attempt::WhenDue && std::chrono::steady_clock::now() < nextAttempt_) {
            return false;
        }
        const bool wasPaused = State().condition == HistoryCondition::Paused;
        if (!Open()) {
            return false;
        }
        if (wasPaused) {
            LogInfo("History: writing again to ", path_.string(), "; ", dropped_,
                    " records were dropped while it was paused");
            dropped_ = 0;
        }
        return true;
    }

    enum class Fault { None, Damaged, Newer };

    bool Open() {
        std::error_code error;
        fs::create_directories(folder_, error);
        if (error) {
            Pause("cannot make the folder " + folder_.string() + ": " + error.message());
            return false;
        }
        bool fresh = !fs::exists(path_, error);
        // At most twice: the file found, then, when that one was set aside, a new one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Fault fault = Fault::None;
            std::string detail;
            try {
                sqlite::Database database(path_, sqlite::OpenMode::ReadWriteCreate);
                // The command line may read while the program writes; a moment's wait for the
                // other's lock is better than a dropped round.
                database.Execute("PRAGMA busy_timeout = 5000");
                const std::string check = database.QueryText("PRAGMA quick_check");
                const std::int64_t version = database.QueryInteger("PRAGMA user_version");
                if (check != "ok") {
                    fault = Fault::Damaged;
                    detail = "quick_check says \"" + check + "\"";
                } else if (version > HistorySchemaVersion()) {
                    fault = Fault::Newer;
                    detail = "its schema is version " + std::to_string(version) +
                             ", this program knows up to " + std::to_string(HistorySchemaVersion());
                } else {
                    Prepare(database);
                    database_.emplace(std::move(database));
                    statements_ = std::make_unique<WriterStatements>(*database_);
                    if (fresh) {
                        // A new file holds none of the rows remembered from the old one.
                        for (auto& session : sessions_) {
                            session.second.row.reset();
                        }
                        for (auto& game : games_) {
                            game.second.row.reset();
                        }
                    }
                    if (State().condition != HistoryCondition::KeptAside) {
                        SetState({HistoryCondition::Ready, "", {}});
                    }
                    return true;
                }
            } catch (const sqlite::Error& failure) {
                if (!failure.IsDamage()) {
                    Pause(failure.what());
                    return false;
                }
                fault = Fault::Damaged;
                detail = failure.what();
            }
            if (!KeepAside(fault, detail)) {
                return false;
            }
            fresh = true;
        }
        Pause("the new database could not be started either");
        return false;
    }

    // WAL lets the command line and the history window read while the writer writes, and a
    // commit is one append; NORMAL synchronisation keeps every committed round through a crash
    // of the program (the log is in the system's hands), and only a power cut can lose the
    // last few.
    static void Prepare(sqlite::Database& database) {
        const std::string mode = database.QueryText("PRAGMA journal_mode = WAL");
        if (mode != "wal") {
            LogWarning("History: the database keeps journal mode \"", mode, "\" instead of WAL");
        }
        database.Execute("PRAGMA synchronous = NORMAL");
        MigrateSchema(database, HistorySchemaSteps());
    }

    // Renames the file, with its WAL and shared-memory files, out of the way.
    bool KeepAside(Fault fault, const std::string& detail) {
        const std::string kind = fault == Fault::Newer ? "newer" : "damaged";
        const std::string stamp = FileTimeStamp();
        fs::path aside = path_.string() + "." + kind + "-" + stamp;
        for (int n = 2; fs::exists(aside); ++n) {
            aside = path_.string() + "." + kind + "-" + stamp + "-" + std::to_string(n);
        }
        std::error_code error;
        fs::rename(path_, aside, error);
        if (error) {
            Pause("cannot set the " + kind + " database aside: " + error.message());
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            const fs::path companion = path_.string() + suffix;
            if (fs::exists(companion, error)) {
                fs::rename(companion, aside.string() + suffix, error);
                if (error) {
                    LogWarning("History: cannot set ", companion.string(),
                               " aside: ", error.message());
                }
            }
        }
        const std::string message =
            std::string("History kept aside: ") +
            (fault == Fault::Newer ? "made by a newer Tabrovo" : "damaged") + "; a new one started";
        LogWarning("History: ", path_.string(), " is ", kind, " (", detail, "); kept as ",
                   aside.string(), ", a new one started");
        SetState({HistoryCondition::KeptAside, message, aside});
        return true;
    }

    void Pause(const std::string& reason) {
        Close();
        nextAttempt_ = std::chrono::steady_clock::now() + options_.retryInterval;
        if (State().condition == HistoryCondition::Paused) {
            return;
        }
        LogWarning("History paused: ", reason, "; records are dropped until it can write again");
        SetState({HistoryCondition::Paused, "History paused: " + reason, {}});
    }

    void Close() {
        // The statements belong to the connection and go first.
        statements_.reset();
        database_.reset();
    }

    void SetState(HistoryState state) {
        const std::lock_guard lock(stateMutex_);
        state_ = std::move(state);
    }

    const fs::path folder_;
    const fs::path path_;
    const HistoryStoreOptions options_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    bool overflowSaid_ = false;

    mutable std::mutex stateMutex_;
    HistoryState state_;

    // The writer thread's own.
    std::optional<sqlite::Database> database_;
    std::unique_ptr<WriterStatements> statements_;
    std::map<std::uint64_t, KnownSession> sessions_;
    std::map<std::uint64_t, KnownGame> games_;
    std::chrono::steady_clock::time_point nextAttempt_;
    std::size_t dropped_ = 0;

    // Started last, when everything it uses is there.
    std::thread thread_;
};

HistoryStore::HistoryStore(fs::path folder, HistoryStoreOptions options)
    : path_(folder / kHistoryFileName),
      writer_(std::make_unique<Writer>(std::move(folder), path_, std::move(options))) {}

HistoryStore::~HistoryStore() = default;

SessionId HistoryStore::BeginSession(SessionRecord session) {
    const SessionId id{++writer_->lastSession};
    writer_->Enqueue(BeginSessionJob{id, std::move(session)});
    return id;
}

void HistoryStore::EndSession(SessionId session, HistoryTime end) {
    writer_->Enqueue(EndSessionJob{session, end});
}

GameId HistoryStore::BeginGame(SessionId session, GameRecord game) {
    const GameId id{++writer_->lastGame};
    writer_->Enqueue(BeginGameJob{id, session, std::move(game)});
    return id;
}

void HistoryStore::EndGame(GameId game, HistoryTime end, std::int64_t score, std::int64_t tokens) {
    writer_->Enqueue(EndGameJob{game, end, score, tokens});
}

RoundNumber HistoryStore::RecordRound(GameId game, RoundRecord round) {
    const RoundNumber number = ++writer_->lastRound;
    writer_->Enqueue(RoundJob{number, game, std::move(round)});
    return number;
}

void HistoryStore::Flush() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> written = done->get_future();
    writer_->Enqueue(FlushJob{std::move(done)});
    written.wait();
}

HistoryState HistoryStore::State() const {
    return writer_->State();
}

} // namespace tabrovo
