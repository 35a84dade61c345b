#include "app/PlayRecording.h"

#include "base/Log.h"

namespace tabrovo {

PlayRecording::PlayRecording(const std::filesystem::path& historyFolder, SessionRecord session) {
    if (!historyFolder.empty()) {
        history_ = std::make_unique<HistoryStore>(historyFolder);
    } else {
        LogInfo("history: no folder for it (neither XDG_DATA_HOME nor HOME is set); none kept");
    }
    journal_ = std::make_unique<PlayJournal>(history_.get(), std::move(session),
                                             [this](const CoachNote& note) {
                                                 if (!coachWords_) {
                                                     return;
                                                 }
                                                 const std::lock_guard guard(wordsMutex_);
                                                 words_ = note.words;
                                                 wordsAt_ = std::chrono::steady_clock::now();
                                             });
}

// The journal goes first: it ends the session in the history, which then writes what is
// queued.
PlayRecording::~PlayRecording() {
    journal_.reset();
    history_.reset();
}

std::optional<CoachWords> PlayRecording::FreshWords() const {
    if (!coachWords_) {
        return std::nullopt;
    }
    const std::lock_guard guard(wordsMutex_);
    if (words_.shortText.empty() || std::chrono::steady_clock::now() - wordsAt_ > kWordsShown) {
        return std::nullopt;
    }
    return words_;
}

std::optional<std::string> PlayRecording::HistoryNews() {
    if (!history_) {
        return std::nullopt;
    }
    const HistoryState state = history_->State();
    if (state.condition == toldCondition_ && state.message == toldMessage_) {
        return std::nullopt;
    }
    const bool recovered =
        state.condition == HistoryCondition::Ready && toldCondition_ == HistoryCondition::Paused;
    toldCondition_ = state.condition;
    toldMessage_ = state.message;
    if (recovered) {
        return std::string("History kept again");
    }
    if (state.message.empty()) {
        return std::nullopt;
    }
    return state.message;
}

} // namespace tabrovo
