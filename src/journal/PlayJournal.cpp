#include "journal/PlayJournal.h"

#include "base/Log.h"

namespace tabrovo {
namespace {

// Readings waiting beyond this are dropped: the journal fell far behind (a machine under
// heavy load), and the reading thread must never wait for it.
constexpr std::size_t kMaxWaiting = 2000;
// Readings are not handed over one by one: waking the journal's thread at every reading costs
// the reading thread more than the journal's whole work (a wake-up on another core), so the
// journal looks every so often, or at once when this many wait. Nothing waits long for it: the
// coach's words come a tenth of a second late at most.
constexpr std::size_t kWakeBatch = 32;
constexpr std::chrono::milliseconds kPatience{100};

} // namespace

PlayJournal::PlayJournal(HistoryStore* history, SessionRecord session,
                         std::function<void(const CoachNote&)> onNote)
    : history_(history), onNote_(std::move(onNote)) {
    if (history_ != nullptr) {
        session_ = history_->BeginSession(std::move(session));
    }
    thread_ = std::thread([this] { Run(); });
}

PlayJournal::~PlayJournal() {
    {
        const std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (auto round = keeper_.Close()) {
        Keep(std::move(*round));
    }
    if (history_ != nullptr) {
        const HistoryTime now = std::chrono::system_clock::now();
        if (game_.value != 0) {
            // A game left unfinished keeps its rounds, with no score.
            history_->EndGame(game_, now, 0, 0);
        }
        history_->EndSession(session_, now);
    }
}

void PlayJournal::Reading(const TableReport& report) {
    {
        const std::lock_guard guard(mutex_);
        if (queue_.size() >= kMaxWaiting) {
            if (!droppedTold_) {
                droppedTold_ = true;
                LogWarning("journal: readings dropped, the journal is ", kMaxWaiting, " behind");
            }
            return;
        }
        queue_.emplace_back(report);
        if (queue_.size() < kWakeBatch) {
            return;
        }
    }
    wake_.notify_one();
}

void PlayJournal::GameOver(std::int64_t score, HistoryTime time) {
    {
        const std::lock_guard guard(mutex_);
        queue_.emplace_back(Ended{score, time});
        urgent_ = true;
    }
    wake_.notify_one();
}

void PlayJournal::Flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t mine = ++flushesAsked_;
    queue_.emplace_back(FlushMark{mine});
    urgent_ = true;
    wake_.notify_one();
    done_.wait(lock, [&] { return flushesDone_ >= mine; });
    lock.unlock();
    if (history_ != nullptr) {
        history_->Flush();
    }
}

void PlayJournal::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, kPatience,
                       [&] { return stopping_ || urgent_ || queue_.size() >= kWakeBatch; });
        while (!queue_.empty()) {
            Work work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (const auto* report = std::get_if<TableReport>(&work)) {
                Do(*report);
            } else if (const auto* ended = std::get_if<Ended>(&work)) {
                Do(*ended);
            }
            lock.lock();
            if (const auto* mark = std::get_if<FlushMark>(&work)) {
                flushesDone_ = mark->number;
                done_.notify_all();
            }
        }
        urgent_ = false;
        if (stopping_) {
            return;
        }
    }
}

void PlayJournal::Do(const TableReport& report) {
    KeptReading kept = keeper_.Observe(report);
    for (const Grade& grade : kept.grades) {
        if (report.actor != Actor::User || !onNote_ || grade.verdict == Verdict::Ungraded) {
            continue;
        }
        CoachNote note{grade, WordsFor(grade)};
        LogInfo("coach: ", note.words.longText);
        onNote_(note);
    }
    for (RoundRecord& round : kept.rounds) {
        Keep(std::move(round));
    }
}

void PlayJournal::Do(const Ended& ended) {
    if (auto round = keeper_.Close()) {
        Keep(std::move(*round));
    }
    if (history_ != nullptr && game_.value != 0) {
        history_->EndGame(game_, ended.time, ended.score, ended.score);
        game_ = {};
    }
}

void PlayJournal::Keep(RoundRecord round) {
    if (history_ == nullptr) {
        return;
    }
    if (game_.value == 0) {
        GameRecord game;
        game.start = round.time;
        game_ = history_->BeginGame(session_, game);
    }
    history_->RecordRound(game_, std::move(round));
}

} // namespace tabrovo
