#pragma once

#include "history/HistoryStore.h"
#include "journal/RoundKeeper.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>

namespace tabrovo {

// The coach's say on one of the user's own decisions, for the status line.
struct CoachNote {
    Grade grade;
    CoachWords words;
};

// Keeps the play of one program run: the readings of the table go in, and out come rounds
// for the history and the coach's grades of the user's own decisions.
//
// Its work runs on a thread of its own: a reading hands its table over and returns at once,
// so neither the inference, nor the expected values (computed on first use), nor the history
// ever delays a reading. The history may be absent (none is kept) and the coach may be
// silent; the rounds are kept either way when there is a history.
class PlayJournal {
public:
    // `history` outlives the journal; `session` is what the history says of this run. `onNote`
    // is called on the journal's thread for each graded decision of the user's.
    PlayJournal(HistoryStore* history, SessionRecord session,
                std::function<void(const CoachNote&)> onNote = {});
    ~PlayJournal();
    PlayJournal(const PlayJournal&) = delete;
    PlayJournal& operator=(const PlayJournal&) = delete;

    // Any thread; never waits on the journal's work.
    void Reading(const TableReport& report);
    // The game's end panel was read: `score` tokens won (or lost).
    void GameOver(std::int64_t score, HistoryTime time);

    // Waits until everything handed over before this call is done, the history's part written.
    // For tests and the end of the program.
    void Flush();

private:
    struct Ended {
        std::int64_t score = 0;
        HistoryTime time;
    };
    struct FlushMark {
        std::uint64_t number = 0;
    };
    using Work = std::variant<TableReport, Ended, FlushMark>;

    void Run();
    void Do(const TableReport& report);
    void Do(const Ended& ended);
    void Keep(RoundRecord round);

    HistoryStore* history_;
    SessionId session_;
    GameId game_;
    std::function<void(const CoachNote&)> onNote_;
    Grader grader_;
    RoundKeeper keeper_{grader_};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Work> queue_;
    std::uint64_t flushesAsked_ = 0;
    std::uint64_t flushesDone_ = 0;
    bool stopping_ = false;
    // A flush or a game's end waits: the queue is worked through at once.
    bool urgent_ = false;
    bool droppedTold_ = false;
    std::thread thread_;
};

} // namespace tabrovo
