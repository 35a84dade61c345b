#pragma once

#include "history/HistoryStore.h"
#include "journal/PlayJournal.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tabrovo {

// The history of this run and the coach's words: opens the history database (none when no
// folder is given), keeps the journal the board hands its readings to, and holds the words
// the status line shows for a while.
class PlayRecording {
public:
    // How long the coach's words on a play hold the status line.
    static constexpr std::chrono::milliseconds kWordsShown{4000};

    PlayRecording(const std::filesystem::path& historyFolder, SessionRecord session);
    ~PlayRecording();
    PlayRecording(const PlayRecording&) = delete;
    PlayRecording& operator=(const PlayRecording&) = delete;

    PlayJournal& Journal() { return *journal_; }
    // Null when no history is kept.
    HistoryStore* History() { return history_.get(); }

    // Whether the coach's words are shown at all (the option); any thread.
    void SetCoachWords(bool on) { coachWords_ = on; }
    // The coach's words on the user's latest play while they are fresh, with the long form
    // for a tool tip.
    std::optional<CoachWords> FreshWords() const;
    // The history's trouble in words when it changed since the last call (a file kept
    // aside, a paused history, or the history working again); nothing when unchanged.
    std::optional<std::string> HistoryNews();

private:
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<PlayJournal> journal_;
    std::atomic<bool> coachWords_{true};
    mutable std::mutex wordsMutex_;
    CoachWords words_;
    std::chrono::steady_clock::time_point wordsAt_;
    HistoryCondition toldCondition_ = HistoryCondition::Opening;
    std::string toldMessage_;
};

} // namespace tabrovo
