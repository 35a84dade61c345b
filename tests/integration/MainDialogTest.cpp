// The main window's logic on the fake desktop: its timers are driven by hand and its time by
// a clock the test moves, so nothing here waits for real time to pass.

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "RecordingLog.h"
#include "TestFolder.h"
#include "WaitFor.h"
#include "app/CKessalyDlg.h"
#include "app/CSeesDlg.h"
#include "app/HistoryWindow.h"
#include "config/CConfig.h"
#include "history/HistoryStore.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "ui/Menus.h"
#include "ui/ResourceImages.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;
using Event = FakeDesktop::InputEvent;

// Time that moves only when the test says so, safe to read from the worker. Sleeping yields
// for a real moment without moving it.
class TestClock final : public Clock {
public:
    std::uint64_t TickMs() const override { return now_.load(); }
    void SleepMs(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }

private:
    std::atomic<std::uint64_t> now_{10'000'000};
};

// A board whose auto-play worker stays inside its first cycle until told to stop, so that
// the test alone decides when the worker made progress. Readings outside auto-play are the
// real ones.
class HeldWorkerBoard final : public CKessalyBoard {
public:
    using CKessalyBoard::CKessalyBoard;

protected:
    bool Cycle(ReadFirst readFirst) override {
        if (!AutoPlaying()) {
            return CKessalyBoard::Cycle(readFirst);
        }
        while (!StopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// A board whose auto-play cycle fails with an exception; readings outside auto-play are the
// real ones.
class FailingWorkerBoard final : public CKessalyBoard {
public:
    using CKessalyBoard::CKessalyBoard;

protected:
    bool Cycle(ReadFirst readFirst) override {
        if (AutoPlaying()) {
            throw std::runtime_error("capture buffer exhausted");
        }
        return CKessalyBoard::Cycle(readFirst);
    }
};

bool WaitFor(const std::function<bool()>& condition) {
    return test::WaitFor(condition, std::chrono::seconds(10), std::chrono::milliseconds(10));
}

class RecordingSound final : public SoundPlayer {
public:
    void PlayAsync(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

class FakeTray final : public SystemTray {
public:
    bool Create(const QString& tip, const QIcon&, int iconId) override {
        tooltip = tip;
        id = iconId;
        enabled = true;
        hidden = false;
        return true;
    }
    void ShowIcon() override { hidden = !enabled ? hidden : false; }
    void HideIcon() override { hidden = !enabled ? hidden : true; }
    void RemoveIcon() override { enabled = false; }
    bool SetDefaultMenuItem(int item, bool byPosition) override {
        defaultItem = item;
        defaultByPosition = byPosition;
        return true;
    }
    bool Enabled() const override { return enabled; }
    bool Hidden() const override { return hidden; }
    void AddCommand(const QString& text, int command) override {
        added.emplace_back(text, command);
    }

    QString tooltip;
    std::vector<std::pair<QString, int>> added;
    int id = 0;
    bool enabled = false;
    bool hidden = false;
    int defaultItem = -1;
    bool defaultByPosition = true;
};

// A desktop that shows its screen only with the user's leave, which the test gives or not.
class FakeScreenAccess final : public ScreenAccess {
public:
    ScreenAccessState AccessState() const override { return state; }
    // As the portal does, nothing changes while the screen is shared.
    void Ask() override {
        ++asked;
        if (state != ScreenAccessState::Granted) {
            state = ScreenAccessState::Asking;
        }
    }
    ScreenAccessState ControlState() const override { return control; }
    // Nothing while a question is open or the leave is given.
    void AskControl() override {
        if (control != ScreenAccessState::Asking && control != ScreenAccessState::Granted) {
            ++askedControl;
            control = ScreenAccessState::Asking;
        }
    }
    ScreenAccessState state = ScreenAccessState::Asking;
    ScreenAccessState control = ScreenAccessState::Granted;
    int asked = 0;
    int askedControl = 0;
};

// The action of the menu bar that sends this command, or null.
QAction* MenuAction(const CKessalyDlg& dialog, int command) {
    for (const QAction* popup : dialog.MenuBar()->actions()) {
        for (QAction* action : popup->menu()->actions()) {
            if (CommandOf(action) == command) {
                return action;
            }
        }
    }
    return nullptr;
}

class MainDialogTest : public ::testing::Test {
protected:
    MainDialogTest() : folder_("tabrovo-dialog") {
        ini_ = (folder_.Path() / "Kessaly.ini").string();
    }
    ~MainDialogTest() override { dialog_.reset(); }

    void SetOption(const char* key, int value) { CConfig(ini_).WriteInt("OPTIONS", key, value); }

    // The window with a board whose worker the test holds, or with the given board.
    CKessalyDlg& Open(int dpi = 96, BoardFactory makeBoard = {}) {
        auto tray = std::make_unique<FakeTray>();
        tray_ = tray.get();
        const AppPlatform platform{{desktop_, desktop_, desktop_, clock_, resources_},
                                   sound_,
                                   ini_,
                                   [dpi] { return dpi; },
                                   [this](const QUrl& url) {
                                       opened_.push_back(url);
                                       return true;
                                   },
                                   ticker_,
                                   access_,
                                   "the fake desktop",
                                   "9.9.9",
                                   folder_.Path() / "tabrovo.log",
                                   folder_.Path() / "history"};
        if (!makeBoard) {
            makeBoard = [](const BoardPlatform& board) {
                return std::make_unique<HeldWorkerBoard>(board);
            };
        }
        dialog_ = std::make_unique<CKessalyDlg>(platform, std::move(tray), makeBoard);
        dialog_->OnInitDialog();
        return *dialog_;
    }
    void ShowScene(const std::string& name) {
        const TableScene scene = LoadTableScene(name);
        ASSERT_FALSE(scene.page.IsEmpty()) << name;
        game_.Show(scene.page);
    }
    // A page of the right size on which nothing of the game can be found.
    void ShowBlankPage() { game_.Show(Bitmap(760, 520, 0x202020)); }
    // The game's table between two screens: the game is there, but none of its screens.
    void ShowChangingTable() {
        TableScene scene = LoadTableScene("playing");
        const Point origin{scene.truth["origin"][0].get<int>(),
                           scene.truth["origin"][1].get<int>()};
        const ColorRef felt = scene.page.GetPixel(origin.x + 200, origin.y + 60);
        for (int y = origin.y - 66; y < origin.y + 314; ++y) {
            for (int x = origin.x + 40; x < origin.x + 488; ++x) {
                scene.page.SetPixel(x, y, felt);
            }
        }
        game_.Show(scene.page);
    }

    CBitmapBtn* Start() const { return dialog_->Button(CSkinDialog::kStart); }
    CBitmapBtn* ShowHint() const { return dialog_->Button(CSkinDialog::kShowHint); }
    CBitmapBtn* PlayHint() const { return dialog_->Button(CSkinDialog::kPlayHint); }
    CBitmapBtn* Collapse() const { return dialog_->Button(CSkinDialog::kCollapse); }
    struct Enabled {
        bool start, showHint, playHint;
        friend bool operator==(const Enabled&, const Enabled&) = default;
    };
    Enabled ButtonsEnabled() const {
        return {Start()->isEnabled(), ShowHint()->isEnabled(), PlayHint()->isEnabled()};
    }
    // Monitor ticks, a second apart, until the table is read (the tick sets the buttons
    // before it looks, and the game is looked for a quarter of the window at a time).
    void FindGame() {
        for (int tick = 0; tick < 6 && !dialog_->GetBoard().TableRecognised(); ++tick) {
            clock_.Advance(1000);
            dialog_->GetTimers().monitor.Fire();
        }
        ASSERT_TRUE(dialog_->GetBoard().TableRecognised());
        clock_.Advance(1000);
        dialog_->GetTimers().monitor.Fire();
    }
    void StartPlaying() {
        dialog_->OnCommand(1004);
        ASSERT_TRUE(dialog_->Playing());
    }
    // One look of the supervisor after the worker finished a cycle (this board's worker never
    // finishes one by itself).
    void SupervisorAfterProgress() {
        dialog_->GetAutoPlayer().Events().Push({AutoPlayEvent::Kind::Cycled, {}});
        dialog_->GetTimers().supervisor.Fire();
    }
    // The button shows exactly this picture.
    bool ShowsPicture(CBitmapBtn* button, int id) const {
        const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected =
            ToQImage(*resources_.LoadBitmap(id)).convertToFormat(QImage::Format_RGB32);
        return shown == expected;
    }
    std::vector<Event> Clicks() const {
        std::vector<Event> clicks;
        for (const Event& e : desktop_.Events()) {
            if (e.type == Event::Type::Button && e.press == Press::Down) {
                clicks.push_back(e);
            }
        }
        return clicks;
    }

    test::TestFolder folder_;
    std::string ini_;
    FakeDesktop desktop_;
    TestClock clock_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    RecordingSound sound_;
    FakeGameWindow game_{desktop_};
    FakeTray* tray_ = nullptr;
    std::vector<QUrl> opened_;
    StatusBarTicker* ticker_ = nullptr;
    ScreenAccess* access_ = nullptr;
    std::unique_ptr<CKessalyDlg> dialog_;
};

TEST_F(MainDialogTest, StartsWithTheTimersTheTrayAndNoGame) {
    SetOption("MinimizeToTray", 0);
    CKessalyDlg& dialog = Open();
    EXPECT_EQ(dialog.GetTimers().monitor.Interval(), 900);
    EXPECT_EQ(dialog.GetTimers().foreground.Interval(), 5000);
    EXPECT_FALSE(dialog.GetTimers().supervisor.Interval());
    EXPECT_EQ(dialog.windowTitle(), "Tabrovo 2.3 - Lumora Version");
    EXPECT_EQ(dialog.PanelText(0), "Game Not Found");
    EXPECT_EQ(ButtonsEnabled(), (Enabled{false, false, false}));
    EXPECT_EQ(tray_->tooltip, "Tabrovo");
    EXPECT_EQ(tray_->id, 129);
    EXPECT_EQ(tray_->defaultItem, 61728);
    EXPECT_FALSE(tray_->defaultByPosition);
    EXPECT_TRUE(tray_->hidden);
    const QRect places[] = {
        {120, 236, 96, 28}, {12, 270, 96, 28}, {12, 236, 96, 28}, {120, 270, 96, 28}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.Button(i)->geometry(), places[i]) << i;
    }
    const QSize client = dialog.Client()->size();
    EXPECT_EQ(client, QSize(227, 328));
    EXPECT_EQ(dialog.findChild<QWidget*>("control1061")->geometry(),
              QRect(client.width() - 85, client.height() - 18, 83, 14));
    EXPECT_EQ(dialog.View()->geometry(), QRect(0, 0, 227, 230));
}

// A history file that cannot be used is said in the status line at the next look, and the
// program goes on looking.
TEST_F(MainDialogTest, TheStatusLineSaysWhenTheHistoryWasKeptAside) {
    const std::filesystem::path history = folder_.Path() / "history";
    std::filesystem::create_directories(history);
    std::ofstream(history / "history.sqlite") << std::string(4096, 'x');
    CKessalyDlg& dialog = Open();
    ASSERT_NE(dialog.Recording().History(), nullptr);
    dialog.Recording().History()->Flush();
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.PanelText(0), "History kept aside: damaged; a new one started");
    clock_.Advance(16000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.PanelText(0), "Game Not Found");
}

// A play of the user's that was not the advice: the status line says so for a few seconds,
// unless the option is off.
TEST_F(MainDialogTest, TheCoachsWordsOnAPlayTakeTheStatusLineUnlessTurnedOff) {
    const auto stoodOn16 = [](CKessalyDlg& dialog) {
        const auto table = [](CardSet player, CardSet dealer, OfferedButtons buttons) {
            TableReport report;
            report.table.player = std::move(player);
            report.table.dealer = std::move(dealer);
            report.table.buttons = buttons;
            report.table.chip = 10;
            report.time = std::chrono::system_clock::now();
            return report;
        };
        const auto cards = [](std::initializer_list<Card> list) {
            CardSet set;
            for (const Card& card : list) {
                set.Add(card);
            }
            return set;
        };
        const Card ten{10, Suit::kSpades};
        const Card six{6, Suit::kHearts};
        const Card up{Rank::kKing, Suit::kClubs};
        const Card hole{Rank::kFaceDown, Suit::kUnknown};
        const Card seven{7, Suit::kDiamonds};
        PlayJournal& journal = dialog.Recording().Journal();
        journal.Reading(table(cards({ten, six}), cards({up, hole}), {}));
        journal.Reading(table(cards({ten, six}), cards({up, hole}), {false, true, true, true}));
        journal.Reading(table(cards({ten, six}), cards({up, seven}), {}));
        journal.Flush();
    };
    CKessalyDlg& dialog = Open();
    stoodOn16(dialog);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.PanelText(0).toStdString().rfind("Stand 16v10: hit", 0), 0U)
        << dialog.PanelText(0).toStdString();

    dialog.Options().CoachWords = 0;
    dialog.ApplyOptions(false);
    stoodOn16(dialog);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.PanelText(0), "Game Not Found");
}

TEST_F(MainDialogTest, MonitorTickSetsTheButtonsByGameAutoPlayAndCollapse) {
    CKessalyDlg& dialog = Open();
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(ButtonsEnabled(), (Enabled{false, false, false}));
    EXPECT_EQ(dialog.PanelText(0), "Game Not Found");

    // The game opens: a following tick enables the buttons.
    ShowScene("playing");
    FindGame();
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, true, true}));
    EXPECT_EQ(dialog.PanelText(0), "Monitoring game");

    dialog.OnCommand(1013);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, false, true}));
    dialog.OnCommand(1013);

    StartPlaying();
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, false, false}));
    // Running auto-play can always be stopped, even with the game lost.
    dialog.GetBoard().ForgetGameWindow();
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, false, false}));
}

TEST_F(MainDialogTest, MonitorTickReadsAndShowsNewAdviceOutsideAutoPlayOnly) {
    SetOption("AlwaysHint", 1);
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    CKessalyBoard& board = dialog.GetBoard();
    EXPECT_TRUE(board.TableRecognised());
    EXPECT_FALSE(board.LastAdvice().moves.empty());
    EXPECT_TRUE(board.HintVisible());
    EXPECT_TRUE(Clicks().empty());

    // A new table gives new advice, shown again for a while.
    ShowScene("betting");
    dialog.GetTimers().hint.Fire();
    clock_.Advance(1000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.GetTimers().hint.Interval(), board.PostActionDelay() + 2000);
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(MainDialogTest, StartIsRefusedWithoutAGameOrWithTheButtonHeld) {
    CKessalyDlg& dialog = Open();
    dialog.OnCommand(1004);
    EXPECT_FALSE(dialog.Playing());
    EXPECT_FALSE(dialog.GetBoard().AutoPlaying());
    EXPECT_FALSE(dialog.GetTimers().supervisor.Interval());

    ShowScene("playing");
    FindGame();
    desktop_.HoldButton(PhysicalButton::Left, true);
    dialog.OnCommand(1004);
    EXPECT_FALSE(dialog.Playing());
    EXPECT_EQ(Start()->text(), "Start");
    EXPECT_TRUE(ShowsPicture(Start(), 56));
    EXPECT_FALSE(dialog.GetAutoPlayer().Running());
}

TEST_F(MainDialogTest, StartAndStopChangeFacesTimersAndTheWorker) {
    SetOption("PlaySpeed", 700);
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    // A Play Hint just before: its pending re-read must not read beside the worker.
    dialog.OnCommand(1012);
    ASSERT_TRUE(dialog.GetTimers().reread.Interval());

    StartPlaying();
    CKessalyBoard& board = dialog.GetBoard();
    EXPECT_TRUE(board.AutoPlaying());
    EXPECT_TRUE(dialog.GetAutoPlayer().Running());
    EXPECT_EQ(dialog.GetAutoPlayer().CycleHalfPeriod(), 700);
    EXPECT_EQ(dialog.GetTimers().supervisor.Interval(), 200);
    EXPECT_EQ(dialog.GetTimers().clock.Interval(), 1000);
    EXPECT_FALSE(dialog.GetTimers().reread.Interval());
    EXPECT_EQ(dialog.PanelText(1), "00:00:00");
    EXPECT_EQ(Start()->text(), "Stop");
    EXPECT_TRUE(ShowsPicture(Start(), 70));
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, false, false}));
    // Options applied meanwhile with AlwaysHint set show the hint without a reading of their
    // own (this board's worker cycle would never let such a reading finish).
    dialog.Options().AlwaysHint = 1;
    dialog.ApplyOptions(false);
    EXPECT_TRUE(board.HintVisible());

    dialog.OnCommand(1004);
    EXPECT_FALSE(dialog.Playing());
    EXPECT_FALSE(board.AutoPlaying());
    EXPECT_FALSE(dialog.GetAutoPlayer().Running());
    EXPECT_FALSE(dialog.GetTimers().supervisor.Interval());
    EXPECT_FALSE(dialog.GetTimers().clock.Interval());
    EXPECT_EQ(Start()->text(), "Start");
    EXPECT_TRUE(ShowsPicture(Start(), 56));
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, true, true}));
    EXPECT_EQ(dialog.PanelText(0), "Monitoring game");
}

TEST_F(MainDialogTest, SupervisorStopsWhenAGameEndsUnlessPlayingAgain) {
    for (const int again : {0, 1}) {
        SCOPED_TRACE(again);
        SetOption("AlwaysPlayAgain", again);
        CKessalyDlg& dialog = Open();
        ShowScene("playing");
        FindGame();
        StartPlaying();
        // Without word from the worker nothing is looked at.
        dialog.GetTimers().supervisor.Fire();
        EXPECT_TRUE(dialog.Playing());
        dialog.GetAutoPlayer().Events().Push({AutoPlayEvent::Kind::GameEnded, {}});
        SupervisorAfterProgress();
        EXPECT_EQ(dialog.Playing(), again == 1);
        EXPECT_TRUE(dialog.GetAutoPlayer().TakeEvents().empty()) << "every event taken";
        dialog_.reset();
        game_.Close();
    }
}

TEST_F(MainDialogTest, SupervisorStopsWhenTheGameWindowGoes) {
    enum class Loss { Minimised, Hidden, Closed };
    for (const Loss loss : {Loss::Minimised, Loss::Hidden, Loss::Closed}) {
        SCOPED_TRACE(static_cast<int>(loss));
        CKessalyDlg& dialog = Open();
        ShowScene("playing");
        FindGame();
        StartPlaying();
        SupervisorAfterProgress();
        ASSERT_TRUE(dialog.Playing());
        switch (loss) {
        case Loss::Minimised:
            desktop_.At(game_.Handle()).minimised = true;
            break;
        case Loss::Hidden:
            desktop_.At(game_.Handle()).visible = false;
            break;
        case Loss::Closed:
            game_.Close();
            break;
        }
        dialog.GetTimers().supervisor.Fire();
        EXPECT_TRUE(dialog.Playing()) << "only after the worker's next cycle";
        SupervisorAfterProgress();
        EXPECT_FALSE(dialog.Playing());
        EXPECT_EQ(dialog.PanelText(0).toStdString(), dialog.GetBoard().GetStatusText());
        dialog_.reset();
        game_.Close();
    }
}

TEST_F(MainDialogTest, AnErrorInTheWorkerStopsAutoPlayAndSaysWhy) {
    const test::RecordingLog log;
    CKessalyDlg& dialog = Open(
        96, [](const BoardPlatform& board) { return std::make_unique<FailingWorkerBoard>(board); });
    ShowScene("playing");
    FindGame();
    StartPlaying();
    CKessalyBoard& board = dialog.GetBoard();
    ASSERT_TRUE(WaitFor([&] { return !dialog.GetAutoPlayer().Running(); }));
    EXPECT_EQ(dialog.GetAutoPlayer().Error(), "capture buffer exhausted");

    // The supervisor ends auto-play without waiting for progress that will not come.
    dialog.GetTimers().supervisor.Fire();
    EXPECT_FALSE(dialog.Playing());
    EXPECT_FALSE(board.AutoPlaying());
    EXPECT_EQ(Start()->text(), "Start");
    EXPECT_FALSE(dialog.GetTimers().supervisor.Interval());
    EXPECT_TRUE(log.Has(LogLevel::Error, "auto-play worker failed: capture buffer exhausted"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "auto-play stopped: an error: capture buffer exhausted"));

    // The status panel keeps saying why while the program goes on reading the table.
    clock_.Advance(1000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.PanelText(0), "Autoplay stopped: capture buffer exhausted");
    EXPECT_TRUE(board.TableRecognised());
    EXPECT_EQ(ButtonsEnabled(), (Enabled{true, true, true}));
    clock_.Advance(15000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(dialog.PanelText(0), "Monitoring game");
}

TEST_F(MainDialogTest, SupervisorStopsWhenThePrimaryButtonIsHeldStillForThreeSeconds) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        desktop_.SetSwapped(swapped);
        const PhysicalButton primary = swapped ? PhysicalButton::Right : PhysicalButton::Left;
        const PhysicalButton secondary = swapped ? PhysicalButton::Left : PhysicalButton::Right;
        CKessalyDlg& dialog = Open();
        ShowScene("playing");
        FindGame();
        StartPlaying();
        desktop_.MovePointer({500, 500});

        // The secondary button, the program's own, never stops it.
        desktop_.HoldButton(secondary, true);
        for (int i = 0; i < 5; ++i) {
            clock_.Advance(1000);
            SupervisorAfterProgress();
        }
        EXPECT_TRUE(dialog.Playing());
        desktop_.HoldButton(secondary, false);

        desktop_.HoldButton(primary, true);
        SupervisorAfterProgress();
        clock_.Advance(2000);
        SupervisorAfterProgress();
        EXPECT_TRUE(dialog.Playing());
        // Moving more than 15 pixels while holding starts the count again.
        desktop_.MovePointer({516, 500});
        clock_.Advance(1500);
        SupervisorAfterProgress();
        EXPECT_TRUE(dialog.Playing());
        // Small moves do not.
        desktop_.MovePointer({520, 505});
        clock_.Advance(2999);
        SupervisorAfterProgress();
        EXPECT_TRUE(dialog.Playing());
        clock_.Advance(1);
        SupervisorAfterProgress();
        EXPECT_FALSE(dialog.Playing());
        desktop_.HoldButton(primary, false);
        dialog_.reset();
        game_.Close();
    }
}

TEST_F(MainDialogTest, ForegroundKeeperBringsTheGameToFrontDuringAutoPlayOnly) {
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    FakeDesktop::Window shell;
    shell.className = "xterm";
    shell.rect = {0, 0, 400, 300};
    const WindowHandle other = desktop_.AddWindow(shell);
    desktop_.SetForeground(other);
    dialog.GetTimers().foreground.Fire();
    EXPECT_EQ(desktop_.ForegroundWindow(), other) << "not while the user plays";

    StartPlaying();
    desktop_.SetForeground(other);
    desktop_.HoldButton(PhysicalButton::Left, true);
    dialog.GetTimers().foreground.Fire();
    EXPECT_EQ(desktop_.ForegroundWindow(), other) << "not while the user holds the button";
    desktop_.HoldButton(PhysicalButton::Left, false);
    dialog.GetTimers().foreground.Fire();
    EXPECT_EQ(desktop_.ForegroundWindow(), game_.Handle());
}

TEST_F(MainDialogTest, ClockShowsElapsedTimeAndEndsAtThePlayTimeLimit) {
    struct Case {
        int playTime;
        std::uint64_t stopsAtSeconds; // 0: never
        const char* stopText;
    };
    for (const Case c :
         {Case{3, 4 * 3600, "04:00:00"}, Case{6, 24 * 3600, "00:00:00"}, Case{0, 0, nullptr}}) {
        SCOPED_TRACE(c.playTime);
        SetOption("PlayTime", c.playTime);
        CKessalyDlg& dialog = Open();
        ShowScene("playing");
        FindGame();
        StartPlaying();
        EXPECT_EQ(dialog.PanelText(1), "00:00:00");
        clock_.Advance(61'000);
        dialog.GetTimers().clock.Fire();
        EXPECT_EQ(dialog.PanelText(1), "00:01:01");

        const std::uint64_t until = c.stopsAtSeconds != 0 ? c.stopsAtSeconds : 24 * 3600;
        clock_.Advance((until - 61 - 1) * 1000);
        dialog.GetTimers().clock.Fire();
        EXPECT_TRUE(dialog.Playing());
        clock_.Advance(1000);
        dialog.GetTimers().clock.Fire();
        if (c.stopText != nullptr) {
            EXPECT_EQ(dialog.PanelText(1), c.stopText);
            EXPECT_FALSE(dialog.Playing());
        } else {
            EXPECT_EQ(dialog.PanelText(1), "00:00:00");
            clock_.Advance(1000);
            dialog.GetTimers().clock.Fire();
            EXPECT_EQ(dialog.PanelText(1), "00:00:01");
            EXPECT_TRUE(dialog.Playing());
        }
        dialog_.reset();
        game_.Close();
    }
}

TEST_F(MainDialogTest, ShowHintShowsTheAdviceForAWhile) {
    for (const int alwaysHint : {0, 1}) {
        SCOPED_TRACE(alwaysHint);
        SetOption("AlwaysHint", alwaysHint);
        CKessalyDlg& dialog = Open();
        ShowScene("playing");
        FindGame();
        CKessalyBoard& board = dialog.GetBoard();
        board.SetHintVisible(false);
        desktop_.ClearEvents();
        dialog.OnCommand(1011);
        EXPECT_TRUE(board.HintVisible());
        EXPECT_FALSE(board.LastAdvice().moves.empty());
        EXPECT_TRUE(Clicks().empty());
        EXPECT_EQ(dialog.GetTimers().hint.Interval(), board.PostActionDelay() + 2000);
        dialog.GetTimers().hint.Fire();
        EXPECT_EQ(board.HintVisible(), alwaysHint == 1);
        EXPECT_FALSE(dialog.GetTimers().hint.Interval());
        dialog_.reset();
        game_.Close();
    }
}

// Stop pressed twice (a double click, or a press the window took while it waited for the worker
// to end) stops, and does not start again; a start a moment later does.
TEST_F(MainDialogTest, AStartRightAfterStopIsTakenForTheSamePress) {
    const test::RecordingLog log;
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    StartPlaying();
    dialog.OnCommand(1004);
    dialog.OnCommand(1004);
    EXPECT_FALSE(dialog.Playing());
    EXPECT_TRUE(log.Has(LogLevel::Info, "start ignored: it came 0 ms after Stop"));
    clock_.Advance(600);
    dialog.OnCommand(1004);
    EXPECT_TRUE(dialog.Playing());
    dialog.OnCommand(1004);
}

TEST_F(MainDialogTest, PlayHintPressesAfterAutoPlayWasStopped) {
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    StartPlaying();
    dialog.OnCommand(1004);
    ASSERT_FALSE(dialog.Playing());
    desktop_.ClearEvents();
    dialog.OnCommand(1012);
    EXPECT_EQ(Clicks().size(), 1u) << "the stop of auto-play still held the window's own press";
}

TEST_F(MainDialogTest, PlayHintClicksThenReadsAgainTenTimesAtMost) {
    SetOption("AlwaysHint", 0);
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    CKessalyBoard& board = dialog.GetBoard();
    desktop_.ClearEvents();
    dialog.OnCommand(1012);
    EXPECT_EQ(Clicks().size(), 1u);
    EXPECT_TRUE(board.LastAdvice().moves.empty()) << "the played advice is not left on view";
    EXPECT_EQ(dialog.GetTimers().reread.Interval(), board.PostActionDelay() + 600);

    // The table is changing: read again every 300 ms, ten times.
    ShowChangingTable();
    for (int retry = 1; retry <= 10; ++retry) {
        dialog.GetTimers().reread.Fire();
        EXPECT_EQ(dialog.HintRetries(), retry);
        EXPECT_EQ(dialog.GetTimers().reread.Interval(), 300) << retry;
    }
    dialog.GetTimers().reread.Fire();
    EXPECT_FALSE(dialog.GetTimers().reread.Interval());
    EXPECT_EQ(dialog.PanelText(0).toStdString(), board.GetStatusText());
    EXPECT_EQ(dialog.PanelText(0).toLower(), " waiting");
    EXPECT_EQ(Clicks().size(), 1u);
}

TEST_F(MainDialogTest, PlayHintWithAlwaysHintShowsTheNextAdviceOnceRecognised) {
    SetOption("AlwaysHint", 1);
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    CKessalyBoard& board = dialog.GetBoard();
    dialog.OnCommand(1012);
    EXPECT_FALSE(board.LastAdvice().moves.empty());
    dialog.GetTimers().hint.Fire();
    ShowScene("betting");
    dialog.GetTimers().reread.Fire();
    EXPECT_FALSE(dialog.GetTimers().reread.Interval());
    EXPECT_TRUE(board.HintVisible());
    EXPECT_EQ(dialog.GetTimers().hint.Interval(), board.PostActionDelay() + 2000);
}

TEST_F(MainDialogTest, PlayHintOnAnUnrecognisedTableLooksForTheGameAfresh) {
    CKessalyDlg& dialog = Open();
    ShowBlankPage();
    dialog.GetTimers().monitor.Fire();
    CKessalyBoard& board = dialog.GetBoard();
    ASSERT_FALSE(board.TableRecognised());
    // The game moved to another window meanwhile.
    game_.Close();
    ShowScene("playing");
    desktop_.ClearEvents();
    dialog.OnCommand(1012);
    EXPECT_EQ(board.GameWindow(), game_.Handle());
    EXPECT_EQ(Clicks().size(), 1u);
}

TEST_F(MainDialogTest, CollapseThenExpandRestoresPlacesAndSizesAndWritesTheState) {
    CKessalyDlg& dialog = Open();
    const QSize size = dialog.size();
    std::vector<QRect> places;
    for (int i = 0; i < 4; ++i) {
        places.push_back(dialog.Button(i)->geometry());
    }

    dialog.OnCommand(1013);
    EXPECT_EQ(dialog.expanded, 0);
    EXPECT_EQ(dialog.collapseOffset, 234);
    EXPECT_FALSE(dialog.View()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.size(), QSize(size.width(), size.height() - 234));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.Button(i)->geometry(), places[i].translated(0, -234)) << i;
    }
    EXPECT_EQ(Collapse()->text(), "Expand");
    EXPECT_TRUE(ShowsPicture(Collapse(), 64));
    EXPECT_EQ(CConfig(ini_).GetInt("WINDOW", "EXPANDED", -1), 0);

    dialog.OnCommand(1013);
    EXPECT_EQ(dialog.expanded, 1);
    EXPECT_TRUE(dialog.View()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.size(), size);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.Button(i)->geometry(), places[i]) << i;
    }
    EXPECT_EQ(Collapse()->text(), "Collapse");
    EXPECT_TRUE(ShowsPicture(Collapse(), 60));
    EXPECT_EQ(CConfig(ini_).GetInt("WINDOW", "EXPANDED", -1), 1);
}

TEST_F(MainDialogTest, DenseScreensGetALargerWindow) {
    struct Case {
        int dpi;
        QSize size; // empty: the window's own size
    };
    for (const Case c : {Case{96, {}}, Case{120, {233, 387}}, Case{121, {233, 396}},
                         Case{144, {233, 396}}, Case{145, {233, 455}}}) {
        SCOPED_TRACE(c.dpi);
        CKessalyDlg& dialog = Open(c.dpi);
        if (c.size.isEmpty()) {
            EXPECT_EQ(dialog.Client()->size(), QSize(227, 328));
        } else {
            EXPECT_EQ(dialog.size(), c.size);
        }
        dialog_.reset();
    }
}

TEST_F(MainDialogTest, ApplyOptionsPutsTheOptionsIntoEffect) {
    SetOption("PlaySpeed", 150);
    SetOption("CardCount", 1);
    SetOption("SplitAAOnly", 1);
    SetOption("BuyInsurance", 1);
    SetOption("nPredict", 2);
    SetOption("bMeldImmediately", 4);
    SetOption("AlwaysPlayAgain", 0);
    SetOption("AlwaysOnTop", 1);
    SetOption("MinimizeToTray", 1);
    SetOption("PlaySoundStartup2", 1);
    CConfig(ini_).WriteString("OPTIONS", "SoundFile", "chime.wav");
    CKessalyDlg& dialog = Open();
    const CKessalyBoard& board = dialog.GetBoard();
    EXPECT_EQ(dialog.Options().PlaySpeed, 200);
    EXPECT_EQ(CConfig(ini_).GetInt("OPTIONS", "PlaySpeed", 0), 150) << "kept in memory only";
    const PlaySettings settings = board.Settings();
    EXPECT_TRUE(settings.strategy.cardCount);
    EXPECT_TRUE(settings.strategy.splitAAOnly);
    EXPECT_TRUE(settings.strategy.buyInsurance);
    EXPECT_EQ(settings.sideBetChoice, 2);
    EXPECT_EQ(settings.betValueChoice, 4);
    EXPECT_FALSE(settings.alwaysPlayAgain);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(tray_->hidden);
    ASSERT_EQ(sound_.played.size(), 1u);
    EXPECT_EQ(fs::path(sound_.played[0]).filename(), "chime.wav");

    // Applied again (after the options dialog): no sound, and the options' changes hold.
    dialog.Options().AlwaysOnTop = 0;
    dialog.Options().MinimizeToTray = 0;
    dialog.show();
    dialog.ApplyOptions(false);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(tray_->hidden);
    EXPECT_EQ(sound_.played.size(), 1u);
}

TEST_F(MainDialogTest, MinimisingWithTheTrayOptionHidesTheWindowUntilRestored) {
    SetOption("MinimizeToTray", 1);
    CKessalyDlg& dialog = Open();
    dialog.show();
    QApplication::processEvents();
    dialog.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(tray_->hidden);

    dialog.OnCommand(61728);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isMinimized());
    EXPECT_FALSE(tray_->hidden) << "the icon stays while the option is set";

    // Without the option, Restore takes the icon away.
    dialog.Options().MinimizeToTray = 0;
    dialog.OnCommand(61728);
    EXPECT_TRUE(tray_->hidden);
}

TEST_F(MainDialogTest, HoldingControlAtStartKeepsTheNewsLineAway) {
    // The news address is a setting; here one where nothing answers.
    CConfig(ini_).WriteString("TICKER", "Address", "https://127.0.0.1:1/tickertext/ticker.txt");
    for (const bool control : {true, false}) {
        SCOPED_TRACE(control);
        StatusBarTicker ticker;
        ticker_ = &ticker;
        desktop_.HoldControl(control);
        Open();
        EXPECT_EQ(ticker.WorkerStarted(), !control);
        if (!control) {
            ASSERT_TRUE(WaitFor([&] { return ticker.WorkerDone(); }));
            EXPECT_EQ(ticker.LastError(), "Failed to download ticker file");
        }
        dialog_.reset();
        ticker_ = nullptr;
    }
}

TEST_F(MainDialogTest, WithoutLeaveToSeeTheScreenTheStatusSaysSoAndTheMenuAsksAgain) {
    // A desktop that needs no leave has no such command.
    EXPECT_EQ(MenuAction(Open(), CommandId::kAskScreenAccess), nullptr);

    FakeScreenAccess access;
    access_ = &access;
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    QAction* askAgain = MenuAction(dialog, CommandId::kAskScreenAccess);
    ASSERT_NE(askAgain, nullptr);
    // The first tick, with the window shown, asks the desktop.
    EXPECT_EQ(access.asked, 0);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(access.asked, 1);
    const struct {
        ScreenAccessState state;
        const char* status;
    } cases[] = {{ScreenAccessState::Asking, "Asking to see the screen"},
                 {ScreenAccessState::Refused, "Screen sharing refused"},
                 {ScreenAccessState::Revoked, "Screen sharing ended"},
                 {ScreenAccessState::Failed, "Screen sharing failed"}};
    for (const auto& c : cases) {
        access.state = c.state;
        dialog.GetTimers().monitor.Fire();
        EXPECT_EQ(dialog.PanelText(0), c.status);
        // Nothing is read while the screen may not be seen.
        EXPECT_FALSE(dialog.GetBoard().TableRecognised()) << c.status;
    }

    // The command asks the desktop again, and says so at once.
    access.state = ScreenAccessState::Refused;
    askAgain->trigger();
    EXPECT_EQ(access.asked, 2);
    EXPECT_EQ(dialog.PanelText(0), "Asking to see the screen");

    // Allowed, the program reads the table as ever.
    access.state = ScreenAccessState::Granted;
    FindGame();
    EXPECT_EQ(dialog.PanelText(0), "Monitoring game");
    EXPECT_TRUE(dialog.GetBoard().TableRecognised());
}

TEST_F(MainDialogTest, OnADesktopThatTakesNoInputOnlyShowHintIsOffered) {
    desktop_.RefuseInput();
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    EXPECT_EQ(dialog.PanelText(0), "Monitoring game");
    EXPECT_EQ(ButtonsEnabled(), (Enabled{false, true, false}));
}

TEST_F(MainDialogTest, WhereTheMouseIsGivenOnlyWhenAskedACommandAsksAndRunsOnceGiven) {
    FakeScreenAccess access;
    access.state = ScreenAccessState::Granted;
    access_ = &access;
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();

    // Refused, Play Hint is dropped and the status says why; a later leave plays nothing.
    for (const auto& [answer, status] :
         {std::pair{ScreenAccessState::Refused, "Mouse and keyboard not allowed"},
          std::pair{ScreenAccessState::Failed, "Mouse and keyboard not available"}}) {
        access.control = ScreenAccessState::Refused;
        dialog.OnCommand(1012);
        EXPECT_EQ(dialog.PanelText(0), "Asking to use the mouse and keyboard");
        access.control = answer;
        clock_.Advance(1000);
        dialog.GetTimers().monitor.Fire();
        EXPECT_EQ(dialog.PanelText(0), status);
    }
    EXPECT_EQ(access.askedControl, 2);
    access.control = ScreenAccessState::Granted;
    clock_.Advance(1000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_TRUE(Clicks().empty());

    // Given, Play Hint plays at once, asking nothing.
    dialog.OnCommand(1012);
    EXPECT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(access.askedControl, 2);

    // Autoplay asks first and waits, saying so; given the mouse, it starts by itself.
    access.control = ScreenAccessState::Refused;
    dialog.OnCommand(1004);
    EXPECT_EQ(access.askedControl, 3);
    EXPECT_FALSE(dialog.Playing());
    EXPECT_EQ(dialog.PanelText(0), "Asking to use the mouse and keyboard");
    dialog.OnCommand(1004);
    EXPECT_EQ(access.askedControl, 3) << "a second press while the question is open";
    EXPECT_FALSE(dialog.Playing());
    access.control = ScreenAccessState::Granted;
    clock_.Advance(1000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_TRUE(dialog.Playing());

    // The user ends the sharing (and with it the mouse): auto-play stops at the next look.
    access.state = ScreenAccessState::Revoked;
    access.control = ScreenAccessState::Revoked;
    SupervisorAfterProgress();
    EXPECT_FALSE(dialog.Playing());
}

TEST_F(MainDialogTest, WhereTheUsersMouseIsHiddenAPressOnTheWindowOrTheTrayStopsAutoPlay) {
    // Where the held button can be seen, nothing changes: no tray command, a press is a press.
    CKessalyDlg& seeing = Open();
    EXPECT_TRUE(tray_->added.empty());
    ShowScene("playing");
    FindGame();
    StartPlaying();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(seeing.View(), &press);
    EXPECT_TRUE(seeing.Playing());
    dialog_.reset();

    desktop_.HideUserButtons();
    CKessalyDlg& dialog = Open();
    ASSERT_EQ(tray_->added.size(), 1u);
    EXPECT_EQ(tray_->added[0].first, "&Stop Autoplay");
    FindGame();
    // A press anywhere on the window stops, and does not also press what it lands on: a press
    // on Stop does not start auto-play again.
    for (QWidget* target : {static_cast<QWidget*>(dialog.View()), static_cast<QWidget*>(Start())}) {
        StartPlaying();
        QApplication::sendEvent(target, &press);
        EXPECT_FALSE(dialog.Playing()) << target->objectName().toStdString();
    }
    StartPlaying();
    tray_->onCommand(tray_->added[0].second);
    EXPECT_FALSE(dialog.Playing());
    // Not playing, the tray's command does nothing and a press is an ordinary one.
    tray_->onCommand(tray_->added[0].second);
    EXPECT_FALSE(dialog.Playing());
    QApplication::sendEvent(Start(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Start(), &release);
    EXPECT_TRUE(dialog.Playing()) << "a click on Start starts";
}

TEST_F(MainDialogTest, WhatTabrovoSeesShowsEachLookAndSavesAReport) {
    const std::string state = (folder_.Path() / "state").string();
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    CKessalyDlg& dialog = Open();
    ShowScene("playing");
    FindGame();
    QAction* sees = MenuAction(dialog, CommandId::kWhatTabrovoSees);
    ASSERT_NE(sees, nullptr);
    sees->trigger();
    CSeesDlg* window = dialog.SeesWindow();
    ASSERT_NE(window, nullptr);
    // The next look records what it sees: the game's place, and the picture searched.
    clock_.Advance(1000);
    dialog.GetTimers().monitor.Fire();
    EXPECT_EQ(window->Findings().toStdString().rfind("game: found at ", 0), 0u)
        << window->Findings().toStdString();
    EXPECT_FALSE(window->ShownSize().isEmpty());

    // The game goes: the next look says so.
    ShowBlankPage();
    for (int tick = 0; tick < 6; ++tick) {
        clock_.Advance(1000);
        dialog.GetTimers().monitor.Fire();
    }
    EXPECT_EQ(window->Findings().toStdString().rfind("game: not found", 0), 0u)
        << window->Findings().toStdString();

    // Save report: a folder under the state folder with the pictures and the findings (the
    // message that says where is left out here).
    const auto folder = dialog.SaveReport(false);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->string().rfind(state, 0), 0u) << folder->string();
    for (const char* file : {"snapshot.png", "annotated.png", "findings.txt", "report.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(*folder / file)) << file;
    }
    std::ifstream report(*folder / "report.txt");
    const std::string text{std::istreambuf_iterator<char>(report), {}};
    EXPECT_NE(text.find("9.9.9"), std::string::npos) << text;
    EXPECT_NE(text.find("the fake desktop"), std::string::npos) << text;

    // Closed, the window goes and nothing more is recorded for it.
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(dialog.SeesWindow(), nullptr);
    unsetenv("XDG_STATE_HOME");
}

// During auto-play the worker makes the readings: a report waits for its next one, recorded
// for it, rather than asking the user to try again or saving findings of an older reading.
TEST_F(MainDialogTest, AReportDuringAutoPlayIsMadeFromTheWorkersNextReading) {
    const std::string state = (folder_.Path() / "state").string();
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    CKessalyDlg& dialog =
        Open(96, [](const BoardPlatform& board) { return std::make_unique<CKessalyBoard>(board); });
    ShowScene("playing");
    FindGame();
    StartPlaying();
    EXPECT_FALSE(dialog.SaveReport(false)) << "written before the worker read for it";
    const fs::path reports = fs::path(state) / "tabrovo" / "reports";
    const auto written = [&] {
        QApplication::processEvents();
        return fs::is_directory(reports) && !fs::is_empty(reports);
    };
    EXPECT_TRUE(WaitFor(written)) << "no report from the worker's readings";
    if (written()) {
        const fs::path folder = fs::directory_iterator(reports)->path();
        std::ifstream findings(folder / "findings.txt");
        const std::string text{std::istreambuf_iterator<char>(findings), {}};
        EXPECT_EQ(text.rfind("game: found at ", 0), 0u) << text;
    }
    // Recording ends with the report, as nobody looks at the findings.
    EXPECT_FALSE(dialog.GetBoard().RecordingFindings());
    dialog.OnCommand(1004);
    unsetenv("XDG_STATE_HOME");
}

// The history window shows the history the journal writes: the one in the folder the program
// was given, not the default one.
TEST_F(MainDialogTest, TheHistoryWindowShowsTheHistoryTheJournalKeeps) {
    CKessalyDlg& dialog = Open();
    dialog.OnCommand(CommandId::kHistory);
    const auto* history = dialog.findChild<HistoryWindow*>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Database(), folder_.Path() / "history" / kHistoryFileName);
}

TEST_F(MainDialogTest, RoomsComeFromTheSettingsFileInItsOrder) {
    std::ofstream(ini_) << "[LumoraRooms]\n"
                           "Lobby=https://rooms.example/lobby\n"
                           "Tables=http://rooms.example/t?a=b=c\n"
                           "No address\n"
                           "Script=javascript:alert(1)\n"
                           "Local=file:///etc/passwd\n"
                           "[OPTIONS]\nAlwaysHint=0\n";
    CKessalyDlg& dialog = Open();
    QMenu* rooms = dialog.MenuBar()->actions().at(1)->menu();
    ASSERT_NE(rooms, nullptr);
    std::vector<std::pair<QString, int>> entries;
    for (const QAction* action : rooms->actions()) {
        entries.emplace_back(action->text(), action->data().toInt());
    }
    const std::vector<std::pair<QString, int>> expected = {{"Lobby", 50000},
                                                           {"Tables", 50001},
                                                           {"No address", 50002},
                                                           {"Script", 50003},
                                                           {"Local", 50004}};
    EXPECT_EQ(entries, expected);

    for (int command = 50000; command <= 50005; ++command) {
        dialog.OnCommand(command);
    }
    // Only the web addresses are opened: the others could run or read something local.
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[0], QUrl("https://rooms.example/lobby"));
    EXPECT_EQ(opened_[1], QUrl("http://rooms.example/t?a=b=c"));
}

TEST_F(MainDialogTest, NoRoomsSectionLeavesTheRoomsMenuEmpty) {
    CKessalyDlg& dialog = Open();
    EXPECT_TRUE(dialog.MenuBar()->actions().at(1)->menu()->actions().isEmpty());
    EXPECT_TRUE(dialog.RoomAddresses().empty());
}

TEST_F(MainDialogTest, HelpMenuOpensTheMakersPages) {
    CKessalyDlg& dialog = Open();
    const auto query = [](const QUrl& url, const char* key) {
        return QUrlQuery(url).queryItemValue(key);
    };
    dialog.OnCommand(32842);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].scheme(), "https");
    EXPECT_EQ(query(opened_[0], "from"), "hlpmenu");
    EXPECT_EQ(query(opened_[0], "version"), "2.3");
    EXPECT_EQ(query(opened_[0], "game"), "not-found");

    ShowScene("playing");
    FindGame();
    dialog.OnCommand(32842);
    EXPECT_EQ(query(opened_.back(), "game"), "found");

    opened_.clear();
    dialog.OnCommand(32839);
    dialog.OnCommand(32772);
    dialog.OnCommand(32840);
    ASSERT_EQ(opened_.size(), 3u);
    EXPECT_TRUE(opened_[0].path().startsWith("/forum"));
    EXPECT_TRUE(opened_[1].path().startsWith("/request-a-feature"));
    // The shipped help page, or the same on the maker's site where it is not installed.
    EXPECT_TRUE(opened_[2].isLocalFile() ? opened_[2].path().endsWith("/help/index.html")
                                         : opened_[2].path().startsWith("/help"));
}

} // namespace
} // namespace tabrovo
