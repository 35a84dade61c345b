#pragma once

#include "history/HistoryRecords.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tabrovo {

// Handles of what the store was told about, given out at once, before anything reached the
// disk. Zero is "none": a round of no game.
struct SessionId {
    std::uint64_t value = 0;
};
struct GameId {
    std::uint64_t value = 0;
};
// The rounds recorded by one store, numbered from 1 in the order they were given.
using RoundNumber = std::uint64_t;

// What the store can be doing, for the status line.
enum class HistoryCondition {
    // The writer has not opened the database yet.
    Opening,
    Ready,
    // The file found was damaged or from a newer version; it was renamed and a new one started.
    KeptAside,
    // Nothing can be written (a full disk, a read-only folder); records are dropped until a
    // later attempt succeeds.
    Paused,
};

struct HistoryState {
    HistoryCondition condition = HistoryCondition::Opening;
    // One line a user can read, e.g. "History kept aside: damaged; a new one started"; empty
    // while Opening or Ready.
    std::string message;
    // Where the file set aside went, when it was.
    std::filesystem::path keptAside;
};

struct HistoryStoreOptions {
    // How long a paused history waits before it tries the disk again (a new session tries at
    // once).
    std::chrono::milliseconds retryInterval{std::chrono::minutes(1)};
    // How many records may wait for the writer; beyond that they are dropped, and said so.
    std::size_t maxQueued = 10000;
    // Called on the writer's thread after each round's transaction committed, with the number
    // RecordRound gave it.
    std::function<void(RoundNumber)> roundCommitted;
};

// $XDG_DATA_HOME/tabrovo, by default ~/.local/share/tabrovo; empty when neither that variable
// nor HOME is set.
std::filesystem::path DefaultHistoryFolder();
inline constexpr const char* kHistoryFileName = "history.sqlite";

// The history database, written by one thread of its own.
//
// Every call may come from any thread, and none waits on the disk: a call puts its record on
// a queue and returns; the writer opens the database (WAL, versioned schema), writes each
// record in its own transaction and commits each finished round on its own, so that a crash
// loses at most the round in play. A damaged file, or one from a newer version, is renamed
// ("history.sqlite.damaged-YYYYMMDD-HHMMSS", "...newer-...") and a new one started; a disk
// that refuses writes pauses the history, which drops records until the disk takes them again.
// Both are logged and told by State(). When the store goes, the writer writes what is still
// queued and ends.
class HistoryStore {
public:
    explicit HistoryStore(std::filesystem::path folder, HistoryStoreOptions options = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // A new session also makes a paused history try the disk again.
    SessionId BeginSession(SessionRecord session);
    void EndSession(SessionId session, HistoryTime end);
    // The record's sessionId is ignored: the handle says which session it belongs to.
    GameId BeginGame(SessionId session, GameRecord game);
    void EndGame(GameId game, HistoryTime end, std::int64_t score, std::int64_t tokens);
    // The round's ids are ignored: the game's handle says where it belongs.
    RoundNumber RecordRound(GameId game, RoundRecord round);

    // Waits until everything queued before this call is written (or dropped). For the command
    // line, tests and the end of the program; never on the reading thread.
    void Flush();

    HistoryState State() const;
    const std::filesystem::path& DatabasePath() const { return path_; }

private:
    class Writer;

    std::filesystem::path path_;
    std::unique_ptr<Writer> writer_;
};

} // namespace tabrovo
