#pragma once

#include "app/BoardView.h"
#include "app/DesktopLeave.h"
#include "app/NamedTimer.h"
#include "app/PlayRecording.h"
#include "app/ProblemReports.h"
#include "app/SoundPlayer.h"
#include "app/SupportLinks.h"
#include "app/TrayPresence.h"
#include "autoplay/AutoPlayWatch.h"
#include "autoplay/AutoPlayer.h"
#include "board/KessalyBoard.h"
#include "config/ProgramOptions.h"
#include "platform/ScreenAccess.h"
#include "ui/CSkinDialog.h"
#include "ui/CSystemTray.h"
#include "ui/StatusBarTicker.h"

#include <QIcon>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tabrovo {

class CSeesDlg;

// Everything the main window needs of the machine.
struct AppPlatform {
    BoardPlatform board;
    SoundPlayer& sound;
    // The settings file.
    std::string iniPath;
    // The screen's dots per inch; by default the primary screen's logical density.
    std::function<int()> dpi;
    // Opens web pages; by default in the user's browser.
    UrlOpener openUrl;
    // The news line; none for a window without one.
    StatusBarTicker* ticker = nullptr;
    // The user's leave to see the screen, on a desktop that asks for it (Wayland's portal).
    ScreenAccess* access = nullptr;
    // The desktop and how the program reaches it, as the about box names it.
    std::string desktopName;
    // For a report of a problem: the program's version and its log.
    std::string version;
    std::filesystem::path logPath;
    // Where the history of sessions, games and rounds is kept; none when empty.
    std::filesystem::path historyFolder;
};

using BoardFactory = std::function<std::unique_ptr<CKessalyBoard>(const BoardPlatform&)>;

// The program's one window and its main loop: the board's view, two status panels, the
// four picture buttons and the menu bar. Its timers drive everything on this thread; during
// auto-play the auto-player's worker does the clicking, and the window takes its events. The window
// wires the concerns that live in their own files: its timers, menus, tray icon, news line and
// size, the desktop's leave to see and press, the watch on auto-play, and the reports of a problem.
class CKessalyDlg final : public CSkinDialog {
    Q_OBJECT

public:
    // The window's timers, each named for what it drives.
    struct Timers {
        explicit Timers(CKessalyDlg& dialog);
        // Looks at the game about once a second: finds it, reads and advises when not playing.
        NamedTimer monitor;
        // Every few seconds during auto-play: keeps the game's window in front.
        NamedTimer foreground;
        // During auto-play: takes the auto-player's events and ends auto-play when it should.
        NamedTimer supervisor;
        // During auto-play: the play time shown and its limit.
        NamedTimer clock;
        // After Play Hint: reads the table again once the game has answered.
        NamedTimer reread;
        // Hides the hint a while after it was shown.
        NamedTimer hint;
    };
    static constexpr int kMonitorMs = 900;
    // How far Collapse moves the buttons and shrinks the window.
    static constexpr int kCollapseHeight = 234;

    // Builds the board (by `makeBoard`, a plain CKessalyBoard when empty) and loads the
    // options from the settings file.
    CKessalyDlg(const AppPlatform& platform, std::unique_ptr<SystemTray> tray,
                const BoardFactory& makeBoard = {}, QWidget* parent = nullptr);
    ~CKessalyDlg() override;

    // Sets the window up before it is first shown: places, menus, tray, options, the first
    // look for the game and the two permanent timers.
    bool OnInitDialog();
    void ApplyOptions(bool atStartup);
    void RefreshView();
    // A command of a button or a menu.
    void OnCommand(int id);

    // Commands.
    void OnStartStop();
    void OnShowHint();
    void OnPlayHint();
    void OnCollapseExpand();
    void OnRestore();
    void OnAbout();
    // Help > What Tabrovo sees: the window of the program's findings, refreshed at every
    // monitor tick while it is open.
    void OnWhatTabrovoSees();
    CSeesDlg* SeesWindow() const { return sees_; }
    // Writes a report of the last reading and, with `tell`, says where (or why not) in a
    // message box; the folder, or nothing.
    std::optional<std::filesystem::path> SaveReport(bool tell = true);
    // Help > Report a problem: offers to make a report first.
    void OnReportProblem();
    // The Rooms menu from the settings file's room list, once at start-up.
    void BuildRoomsMenu();
    const std::map<int, std::string>& RoomAddresses() const { return roomAddresses_; }

    Timers& GetTimers() { return timers_; }

    CKessalyBoard& GetBoard() { return *board_; }
    AutoPlayer& GetAutoPlayer() { return *autoPlayer_; }
    ProgramOptions& Options() { return options_; }
    PlayRecording& Recording() { return *recording_; }
    SystemTray& Tray() { return *tray_; }
    BoardView* View() const { return view_; }
    bool Playing() const { return playing_; }
    int HintRetries() const { return hintRetries_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void MonitorTick();
    void ForegroundKeeper();
    void Supervisor();
    void AutoPlayClock();
    void RereadTick();
    void HintTimeout();
    void StartAutoPlay();
    void StopAutoPlay(StopReason reason);
    // Where the desktop gives its mouse and keyboard only when asked: asks, keeps `command` to
    // run once they are given, and says true; false when the command may run now.
    bool WaitForControl(int command);
    void RunPendingCommand();
    void ShowNotice(const QString& notice);
    void SetStartFace(bool stop);
    void ShowStatus();
    void ShowFindings();
    bool GameWindowShowing() const;

    AppPlatform platform_;
    std::unique_ptr<SystemTray> tray_;
    TrayPresence trayPresence_;
    int hintRetries_ = 0;
    QIcon icon_;
    // Before the board: the board hands its readings to the journal up to its last one.
    std::unique_ptr<PlayRecording> recording_;
    std::unique_ptr<CKessalyBoard> board_;
    // Goes before the board it plays on.
    std::unique_ptr<AutoPlayer> autoPlayer_;
    bool playing_ = false;
    // Whether auto-play was last stopped by a press of Stop (the button), and when (the
    // board's clock).
    bool userStopped_ = false;
    std::uint64_t userStopMs_ = 0;
    // The wall clock when auto-play started, in whole seconds.
    std::uint64_t autoPlayStartMs_ = 0;
    std::map<int, std::string> roomAddresses_;
    ProgramOptions options_;

    SupportLinks links_;
    Timers timers_;
    DesktopLeave leave_;
    ProblemReports reports_;
    BoardView* view_ = nullptr;
    QWidget* tickerPlace_ = nullptr;
    // Whether auto-play goes on; it watches the user's hold of the mouse for the whole run.
    AutoPlaySupervisor supervisor_;
    // A message that holds the status panel for a while instead of the board's status (why
    // auto-play stopped by itself), and when it gives the panel back.
    QString notice_;
    std::uint64_t noticeUntilMs_ = 0;
    // The findings window while it is open.
    CSeesDlg* sees_ = nullptr;
};

} // namespace tabrovo
