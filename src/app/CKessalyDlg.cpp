#include "app/CKessalyDlg.h"

#include "app/CAboutDlg.h"
#include "app/COptionsDlg.h"
#include "app/CSeesDlg.h"
#include "app/HistoryWindow.h"
#include "app/MainMenus.h"
#include "app/NewsLine.h"
#include "app/WindowSizing.h"
#include "base/Log.h"
#include "board/StringTable.h"
#include "config/CConfig.h"
#include "history/HistoryStore.h"
#include "ui/Menus.h"
#include "ui/ResourceImages.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWindowStateChangeEvent>

namespace tabrovo {

namespace {

constexpr int kSkinId = 577;
constexpr int kIconId = 128;
constexpr int kTrayIconId = MenuId::kTrayMenu;
constexpr int kStartCommand = 1004;
constexpr int kShowHintCommand = 1011;
constexpr int kPlayHintCommand = 1012;
constexpr int kCollapseCommand = 1013;
constexpr const char* kCaption = "Tabrovo 2.3 - Lumora Version";
constexpr const char* kWindowSection = "WINDOW";
constexpr const char* kExpandedKey = "EXPANDED";
constexpr int kTickerPlaceholder = 1061;
// How long the reason auto-play stopped by itself stays in the status panel.
constexpr std::uint64_t kNoticeMs = 15000;
// How soon after a press of Stop a press of Start is taken for a second press of Stop.
constexpr std::uint64_t kRestartGuardMs = 500;

// The wait cursor for as long as the object lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString Text(int stringId) {
    return QString::fromStdString(LoadString(stringId));
}

// What the history says of this run: when, where, and the options as the settings file holds
// them, so that a later look can tell which rounds were played with counting on.
SessionRecord SessionOf(const std::string& desktop, const CConfig& config) {
    ProgramOptions options;
    options.LoadOptions(config);
    SessionRecord session;
    session.start = std::chrono::system_clock::now();
    session.desktop = desktop;
    session.options = "CardCount=" + std::to_string(options.CardCount) +
                      " SplitAAOnly=" + std::to_string(options.SplitAAOnly) +
                      " BuyInsurance=" + std::to_string(options.BuyInsurance);
    return session;
}

AppPlatform WithDefaults(AppPlatform platform) {
    if (!platform.openUrl) {
        platform.openUrl = DesktopUrlOpener();
    }
    return platform;
}

} // namespace

CKessalyDlg::CKessalyDlg(const AppPlatform& platform, std::unique_ptr<SystemTray> tray,
                         const BoardFactory& makeBoard, QWidget* parent)
    : CSkinDialog(kSkinId, platform.board.resources, parent), platform_(WithDefaults(platform)),
      tray_(std::move(tray)), trayPresence_(*tray_, *this),
      icon_(ResourceIcon(platform.board.resources, kIconId)),
      recording_(std::make_unique<PlayRecording>(
          platform_.historyFolder, SessionOf(platform_.desktopName, CConfig(platform_.iniPath)))),
      board_(makeBoard ? makeBoard(platform.board)
                       : std::make_unique<CKessalyBoard>(platform.board)),
      autoPlayer_(std::make_unique<AutoPlayer>(*board_)), links_(platform_.openUrl), timers_(*this),
      leave_(platform_.access),
      reports_(*board_, ReportContext{platform_.version, platform_.desktopName, platform_.iniPath,
                                      platform_.logPath}) {
    options_.LoadOptions(CConfig(platform_.iniPath));
    board_->SetJournal(&recording_->Journal());
    setWindowTitle(kCaption);
    // A caption, a system menu, minimise and close: no maximise, as the skin does not grow.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    const auto skin = platform.board.resources.LoadBitmap(kSkinId);
    const Size skinSize = skin ? Size{skin->Width(), skin->Height()} : Size{227, 328};
    SetMenuBar(BuildMainMenuBar(*this, {platform_.access != nullptr}));
    connect(MenuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
        if (const int command = CommandOf(action); command != 0) {
            OnCommand(command);
        }
    });
    ResizeClient(skinSize.width, skinSize.height);

    view_ = new BoardView(*board_, Client());
    view_->setObjectName(QStringLiteral("control1000"));
    view_->setGeometry(0, 0, skinSize.width, 230);
    view_->lower();
    // The board may ask for a repaint from the worker; the view repaints on this thread. The
    // board and its worker end before the view does (see the destructor).
    board_->SetRepaintRequest([view = view_] {
        QMetaObject::invokeMethod(view, &BoardView::Refresh, Qt::QueuedConnection);
    });
    tickerPlace_ = new QWidget(Client());
    tickerPlace_->setObjectName(QStringLiteral("control1061"));
    tickerPlace_->hide();

    const std::pair<int, int> commands[] = {{kStart, kStartCommand},
                                            {kPlayHint, kPlayHintCommand},
                                            {kShowHint, kShowHintCommand},
                                            {kCollapse, kCollapseCommand}};
    for (const auto& [button, command] : commands) {
        connect(Button(button), &QAbstractButton::clicked, this,
                [this, id = command] { OnCommand(id); });
    }
    Button(kStart)->setText("Start");
    Button(kPlayHint)->setText("Play Hint");
    Button(kShowHint)->setText("Show Hint");
    Button(kCollapse)->setText("Collapse");
    tray_->onCommand = [this](int command) { OnCommand(command); };
    tray_->onBringToFront = [this] {
        raise();
        activateWindow();
    };
    // Where the program cannot see the user's mouse, a hold of its button cannot stop
    // auto-play: any press on this window does (the program never presses on it itself).
    if (!platform_.board.input.SeesUserButtons()) {
        qApp->installEventFilter(this);
    }
}

CKessalyDlg::Timers::Timers(CKessalyDlg& dialog)
    : monitor(dialog, "monitor", [&dialog] { dialog.MonitorTick(); }),
      foreground(dialog, "foreground", [&dialog] { dialog.ForegroundKeeper(); }),
      supervisor(dialog, "supervisor", [&dialog] { dialog.Supervisor(); }),
      clock(dialog, "clock", [&dialog] { dialog.AutoPlayClock(); }),
      reread(dialog, "reread", [&dialog] { dialog.RereadTick(); }),
      hint(dialog, "hint", [&dialog] { dialog.HintTimeout(); }) {}

CKessalyDlg::~CKessalyDlg() {
    for (NamedTimer* timer : {&timers_.monitor, &timers_.foreground, &timers_.supervisor,
                              &timers_.clock, &timers_.reread, &timers_.hint}) {
        timer->Stop();
    }
    // Auto-play and the board go first: a running worker may still ask the view to repaint
    // until it ends.
    autoPlayer_.reset();
    board_.reset();
}

bool CKessalyDlg::OnInitDialog() {
    setWindowIcon(icon_);
    const int places[4][2] = {{120, 236}, {12, 270}, {12, 236}, {120, 270}};
    for (int i = 0; i < 4; ++i) {
        Button(i)->setGeometry(places[i][0], places[i][1], 96, 28);
        Button(i)->update();
    }

    const int dpi = platform_.dpi ? platform_.dpi() : PrimaryScreenDpi();
    const auto skin = platform_.board.resources.LoadBitmap(kSkinId);
    if (skin) {
        if (const auto scaled = ScaledWindowSize(dpi, {skin->Width(), skin->Height()})) {
            ResizeWindow(scaled->width, scaled->height);
            raise();
        }
    }

    playing_ = false;
    expanded = 1;
    BuildRoomsMenu();

    trayPresence_.Create(Text(StringId::kTrayTooltip), icon_, kTrayIconId,
                         !platform_.board.input.SeesUserButtons());

    ApplyOptions(true);

    board_->CheckGameWindow();
    SetPanelText(0, QString::fromStdString(board_->GetStatusText()), true);

    timers_.monitor.Start(kMonitorMs);
    timers_.foreground.Start(5000);

    Button(kStart)->setEnabled(false);
    Button(kShowHint)->setEnabled(false);
    Button(kPlayHint)->setEnabled(false);

    const QSize client = Client()->size();
    tickerPlace_->setGeometry(client.width() - 85, client.height() - 18, 83, 14);

    // Holding Control while the program starts keeps the news line away.
    if (platform_.ticker != nullptr && !platform_.board.input.IsControlHeld()) {
        StartNewsLine(*platform_.ticker, *Client(), kTickerPlaceholder, platform_.iniPath);
    }
    return true;
}

void CKessalyDlg::ApplyOptions(bool atStartup) {
    raise();
    activateWindow();

    const bool onTop = options_.AlwaysOnTop != 0;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown) {
            show();
        }
    }

    if (atStartup && options_.PlaySoundStartup2 != 0 && !options_.SoundFile.empty()) {
        platform_.sound.PlayAsync(ResolvePath(GetProgramDirectory(), options_.SoundFile));
    }

    if (options_.PlaySpeed < 200) {
        options_.PlaySpeed = 200;
    }
    PlaySettings settings;
    settings.alwaysPlayAgain = options_.AlwaysPlayAgain != 0;
    settings.sideBetChoice = options_.nPredict;
    settings.betValueChoice = options_.bMeldImmediately;
    settings.strategy = {options_.CardCount != 0, options_.SplitAAOnly != 0,
                         options_.BuyInsurance != 0};
    board_->SetSettings(settings);
    recording_->SetCoachWords(options_.CoachWords != 0);

    if (options_.AlwaysHint != 0) {
        OnShowHint();
    } else {
        board_->SetHintVisible(false);
    }
    RefreshView();

    trayPresence_.ApplyOption(options_.MinimizeToTray != 0);
    board_->SetHintVisible(options_.AlwaysHint != 0);
}

void CKessalyDlg::RefreshView() {
    if (view_ != nullptr) {
        view_->Refresh();
    }
    ShowStatus();
}

void CKessalyDlg::ShowStatus() {
    if (const QString access = leave_.StatusText(); !access.isEmpty()) {
        SetPanelText(0, access, true);
        return;
    }
    if (!notice_.isEmpty() && platform_.board.clock.TickMs() < noticeUntilMs_) {
        SetPanelText(0, notice_, true);
        return;
    }
    notice_.clear();
    if (const auto words = recording_->FreshWords(); words && !board_->AutoPlaying()) {
        SetPanelText(0, QString::fromStdString(words->shortText), true);
        return;
    }
    SetPanelText(0, QString::fromStdString(board_->GetStatusText()), true);
}

void CKessalyDlg::OnCommand(int id) {
    switch (id) {
    case kStartCommand:
        OnStartStop();
        return;
    case kShowHintCommand:
        OnShowHint();
        return;
    case kPlayHintCommand:
        if (!WaitForControl(id)) {
            OnPlayHint();
        }
        return;
    case CommandId::kStopAutoPlay:
        if (playing_) {
            StopAutoPlay(StopReason::User);
        }
        return;
    case CommandId::kWhatTabrovoSees:
        OnWhatTabrovoSees();
        return;
    case CommandId::kReportProblem:
        OnReportProblem();
        return;
    case CommandId::kHistory: {
        // One history window at a time; asked again, it reads the database anew. It shows the
        // history the journal keeps, in the folder the program was given.
        auto* history = findChild<HistoryWindow*>();
        if (history == nullptr) {
            history = new HistoryWindow(platform_.historyFolder / kHistoryFileName, this);
            history->setAttribute(Qt::WA_DeleteOnClose);
        } else {
            history->Refresh();
        }
        history->show();
        history->raise();
        history->activateWindow();
        return;
    }
    case kCollapseCommand:
        OnCollapseExpand();
        return;
    case CommandId::kRestore:
        OnRestore();
        return;
    case CommandId::kExit:
        close();
        return;
    case CommandId::kProgramOptions:
        RunOptionsDialog(options_, platform_.iniPath, platform_.sound, platform_.board.resources,
                         platform_.board.windows.CanBringToTop(), this,
                         [this] { ApplyOptions(false); });
        return;
    case CommandId::kRequestFeature:
        links_.RequestAFeature();
        return;
    case CommandId::kAbout:
        OnAbout();
        return;
    case CommandId::kWebsite:
        links_.Forum();
        return;
    case CommandId::kInstructions:
        links_.HelpFile();
        return;
    case CommandId::kBugReport:
        links_.BugReport("hlpmenu", board_->LastGameWindow());
        return;
    case CommandId::kAskScreenAccess:
        if (leave_.DesktopAsks()) {
            leave_.AskForScreenAgain();
            ShowStatus();
        }
        return;
    default:
        break;
    }
    if (id >= CommandId::kFirstRoom && id <= CommandId::kLastRoom) {
        const auto room = roomAddresses_.find(id);
        if (room != roomAddresses_.end()) {
            OpenAddress(room->second, platform_.openUrl);
        }
    }
}

void CKessalyDlg::OnAbout() {
    CAboutDlg about(platform_.board.resources, platform_.openUrl,
                    QString::fromStdString(platform_.desktopName), this);
    about.exec();
}

void CKessalyDlg::BuildRoomsMenu() {
    roomAddresses_ = FillRoomsMenu(*MenuBar(), platform_.iniPath);
}

void CKessalyDlg::MonitorTick() {
    if (const auto news = recording_->HistoryNews()) {
        ShowNotice(QString::fromStdString(*news));
    }
    const bool haveGame = board_->GameWindow() != kNoWindow;
    // Where the desktop lets the program press nothing, it reads and advises only.
    const bool canPress = platform_.board.input.CanSendInput();
    Button(kStart)->setEnabled(canPress && (haveGame || playing_));
    Button(kShowHint)->setEnabled(haveGame && !playing_ && expanded != 0);
    Button(kPlayHint)->setEnabled(canPress && haveGame && !playing_);
    // The desktop's question comes once the window is there to be seen beside it, and takes
    // the focus from it rather than the other way round.
    leave_.AskForScreenOnce();
    if (!leave_.StatusText().isEmpty()) {
        ShowStatus();
        return;
    }

    if (!board_->AutoPlaying()) {
        if (!board_->CheckGameWindow()) {
            ShowStatus();
            return;
        }
        const std::uint64_t since = platform_.board.clock.TickMs() - board_->LastActionTick();
        const std::uint64_t quiet =
            static_cast<std::uint64_t>(std::max(board_->PostActionDelay(), 900));
        if (since > quiet) {
            board_->RememberAdvice();
            if (board_->RunCycle(ReadFirst::Yes, PerformMoves::No) && options_.AlwaysHint != 0) {
                if (!board_->IsAdviceUnchanged()) {
                    board_->SetHintVisible(true);
                    timers_.hint.Start(board_->PostActionDelay() + 2000);
                }
                RefreshView();
            }
        }
    }
    RefreshView();
    RunPendingCommand();
    ShowFindings();
    // While the browser draws the page anew for the zoom's keys, the next look comes soon.
    const int interval = board_->LookSoon() ? Board::kSoonMs : kMonitorMs;
    if (timers_.monitor.Interval() != interval) {
        timers_.monitor.Start(interval);
    }
}

void CKessalyDlg::OnWhatTabrovoSees() {
    if (sees_ == nullptr) {
        sees_ = new CSeesDlg(this);
        sees_->setAttribute(Qt::WA_DeleteOnClose);
        sees_->onSaveReport = [this] { SaveReport(); };
        // Looking costs a few milliseconds a reading: only while somebody looks.
        connect(sees_, &QObject::destroyed, this, [this] {
            sees_ = nullptr;
            board_->SetFindingsRecording(FindingsRecording::Off);
        });
        board_->SetFindingsRecording(FindingsRecording::On);
        LogInfo("the user looks at what the program sees");
    }
    sees_->show();
    sees_->raise();
    sees_->activateWindow();
    ShowFindings();
}

void CKessalyDlg::ShowFindings() {
    if (sees_ == nullptr) {
        return;
    }
    const auto findings = board_->LastFindings();
    if (!findings) {
        sees_->ShowLook({}, QStringLiteral("Nothing read yet: the next look comes within a "
                                           "second."));
        return;
    }
    // The picture shows the game: crossed out where the search would find it, so that the
    // window that shows it is never taken for the game.
    Bitmap picture = AnnotatedSnapshot(*findings);
    board_->Screen().DefaceGame(picture);
    sees_->ShowLook(ToQImage(picture), QString::fromStdString(FindingsText(*findings)));
}

std::optional<std::filesystem::path> CKessalyDlg::SaveReport(bool tell) {
    QWidget* parent = sees_ != nullptr ? static_cast<QWidget*>(sees_) : this;
    return reports_.Save(tell, parent);
}

void CKessalyDlg::OnReportProblem() {
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Report a problem"),
        QStringLiteral("A report of what Tabrovo sees now helps the most: a picture of the "
                       "game's window, what Tabrovo found in it, your options and the end of "
                       "its log.\n\nMake one now?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        SaveReport();
    }
    links_.BugReport("hlpmenu", board_->LastGameWindow());
}

void CKessalyDlg::ForegroundKeeper() {
    // Not while the user works in one of our dialogs or menus: the game would take the
    // focus (and the keys) from them every few seconds.
    if (QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        return;
    }
    if (board_->AutoPlaying() && board_->IsInputFree()) {
        board_->RaiseLastGameWindow();
    }
}

bool CKessalyDlg::GameWindowShowing() const {
    // A desktop that no longer shares its screen shows no game, whatever was last seen.
    if (!leave_.ScreenShared()) {
        return false;
    }
    const WindowHandle last = board_->LastGameWindow();
    const WindowSystem& windows = platform_.board.windows;
    return last != kNoWindow && windows.IsWindow(last) && windows.IsVisible(last) &&
           !windows.IsMinimised(last);
}

void CKessalyDlg::Supervisor() {
    SupervisorLook look;
    look.nowMs = platform_.board.clock.TickMs();
    look.alwaysPlayAgain = options_.AlwaysPlayAgain != 0;
    look.gameShowing = GameWindowShowing();
    look.buttonHeld = !board_->IsInputFree();
    look.pointer =
        look.buttonHeld ? platform_.board.input.PointerPosition() : std::optional<Point>();
    const AutoPlaySupervisor::Verdict verdict = supervisor_.Look(autoPlayer_->TakeEvents(), look);
    if (verdict.progressed) {
        RefreshView();
    }
    if (verdict.stop) {
        StopAutoPlay(*verdict.stop);
        // A failure's notice holds the status panel.
        if (*verdict.stop == StopReason::WorkerFailed) {
            return;
        }
    }
    ShowStatus();
}

void CKessalyDlg::AutoPlayClock() {
    const std::uint64_t now = platform_.board.clock.WallMs();
    const std::int64_t elapsedMs = static_cast<std::int64_t>(now - autoPlayStartMs_);
    SetPanelText(1, QString::fromStdString(FormatClock(elapsedMs / 1000)), true);
    const auto limit = PlayTimeLimitSeconds(options_.PlayTime);
    // The limit counts as reached within half a second of it.
    if (limit && elapsedMs + 500 >= *limit * 1000 && playing_) {
        StopAutoPlay(StopReason::TimeLimit);
    }
}

void CKessalyDlg::OnStartStop() {
    if (playing_) {
        StopAutoPlay(StopReason::User);
        userStopped_ = true;
        userStopMs_ = platform_.board.clock.TickMs();
        return;
    }
    // The window waits for the worker while it stops, and a second press of Stop made
    // meanwhile (a double click, a press repeated) comes out right after the stop as a start:
    // it is not one.
    const std::uint64_t sinceStop = platform_.board.clock.TickMs() - userStopMs_;
    if (userStopped_ && sinceStop < kRestartGuardMs) {
        LogInfo("start ignored: it came ", sinceStop,
                " ms after Stop, with the press that stopped");
        return;
    }
    if (!WaitForControl(kStartCommand)) {
        StartAutoPlay();
    }
}

bool CKessalyDlg::WaitForControl(int command) {
    if (!leave_.WaitForControl(command, command == kStartCommand ? "auto-play" : "Play Hint")) {
        return false;
    }
    ShowStatus();
    return true;
}

void CKessalyDlg::RunPendingCommand() {
    const DesktopLeave::Outcome outcome =
        leave_.TakeAnsweredCommand(board_->GameWindow() != kNoWindow);
    if (outcome.run) {
        OnCommand(*outcome.run);
    } else if (!outcome.refusal.isEmpty()) {
        ShowNotice(outcome.refusal);
    }
}

void CKessalyDlg::ShowNotice(const QString& notice) {
    notice_ = notice;
    noticeUntilMs_ = platform_.board.clock.TickMs() + kNoticeMs;
    ShowStatus();
}

bool CKessalyDlg::eventFilter(QObject* watched, QEvent* event) {
    if (playing_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        StopAutoPlay(StopReason::WindowPressed);
        // The press was the stop; it does not also press what it landed on.
        return true;
    }
    return CSkinDialog::eventFilter(watched, event);
}

void CKessalyDlg::StartAutoPlay() {
    if (board_->GameWindow() == kNoWindow || !board_->IsInputFree()) {
        return;
    }
    const WaitCursor wait;
    Button(kShowHint)->setEnabled(false);
    Button(kPlayHint)->setEnabled(false);
    // Whole seconds, as the clock shows them.
    const std::uint64_t now = platform_.board.clock.WallMs();
    autoPlayStartMs_ = now - now % 1000;
    // A re-read pending from a Play Hint would read on this thread while the worker reads.
    timers_.reread.Stop();
    timers_.supervisor.Start(200);
    timers_.clock.Start(1000);
    AutoPlayClock();
    Supervisor();
    Button(kStart)->setEnabled(false);
    LogInfo("auto-play started");
    notice_.clear();
    autoPlayer_->Start(static_cast<int>(options_.PlaySpeed * AutoPlayer::speedFactor));
    SetStartFace(true);
    Button(kStart)->setEnabled(true);
    playing_ = true;
}

void CKessalyDlg::StopAutoPlay(StopReason reason) {
    const WaitCursor wait;
    timers_.supervisor.Stop();
    timers_.clock.Stop();
    timers_.reread.Stop();
    Button(kStart)->setEnabled(false);
    autoPlayer_->Stop(CounterReset::Yes);
    Button(kStart)->setEnabled(true);
    SetStartFace(false);
    Button(kShowHint)->setEnabled(true);
    Button(kPlayHint)->setEnabled(true);
    playing_ = false;
    if (reason == StopReason::WorkerFailed) {
        const std::string error = autoPlayer_->Error();
        LogInfo("auto-play stopped: ", ReasonText(reason), ": ", error);
        notice_ = QString::fromStdString("Autoplay stopped: " + error);
        noticeUntilMs_ = platform_.board.clock.TickMs() + kNoticeMs;
        SetPanelText(0, notice_, true);
        return;
    }
    LogInfo("auto-play stopped: ", ReasonText(reason));
    SetPanelText(0, Text(StringId::kMonitoringGame), true);
}

void CKessalyDlg::SetStartFace(bool stop) {
    CBitmapBtn* button = Button(kStart);
    if (stop) {
        button->LoadBitmaps(70, 71, 72, 73);
        button->setText("Stop");
    } else {
        button->LoadBitmaps(56, 54, 55, 57);
        button->setText("Start");
    }
}

void CKessalyDlg::OnShowHint() {
    hintRetries_ = 0;
    board_->SetHintVisible(true);
    // During auto-play the worker reads; a second reading here would only be refused.
    const bool read = !board_->AutoPlaying() && board_->RunCycle(ReadFirst::Yes, PerformMoves::No);
    RefreshView();
    if (!read) {
        ShowStatus();
    }
    timers_.hint.Start(board_->PostActionDelay() + 2000);
}

void CKessalyDlg::HintTimeout() {
    if (options_.AlwaysHint == 0) {
        board_->SetHintVisible(false);
        RefreshView();
    }
    timers_.hint.Stop();
}

void CKessalyDlg::OnPlayHint() {
    if (!board_->TableRecognised()) {
        board_->ForgetGameWindow();
    }
    hintRetries_ = 0;
    if (board_->RunCycle(ReadFirst::Yes, PerformMoves::Yes)) {
        if (options_.AlwaysHint == 0) {
            board_->ClearAdvice();
        }
        RefreshView();
        timers_.reread.Start(board_->PostActionDelay() + 600);
    } else {
        ShowStatus();
    }
}

void CKessalyDlg::RereadTick() {
    if (board_->ReadTable()) {
        RefreshView();
    }
    timers_.reread.Stop();
    ShowStatus();
    if (!board_->TableRecognised()) {
        ++hintRetries_;
        if (hintRetries_ <= 10) {
            timers_.reread.Start(300);
        }
        ShowStatus();
        return;
    }
    if (options_.AlwaysHint != 0 && !(board_->GameEnded() && board_->AutoPlaying())) {
        OnShowHint();
    }
}

void CKessalyDlg::OnCollapseExpand() {
    collapseOffset = kCollapseHeight;
    const bool collapse = expanded == 1;
    const int shift = collapse ? -kCollapseHeight : kCollapseHeight;
    view_->setVisible(!collapse);
    for (const int i : {kStart, kShowHint, kPlayHint, kCollapse}) {
        Button(i)->move(Button(i)->pos() + QPoint(0, shift));
        Button(i)->update();
    }
    ResizeWindow(width(), height() + shift);
    CBitmapBtn* button = Button(kCollapse);
    if (collapse) {
        button->setText("Expand");
        button->LoadBitmaps(64, 62, 63, 65);
        expanded = 0;
    } else {
        button->setText("Collapse");
        button->LoadBitmaps(60, 58, 59, 61);
        expanded = 1;
    }
    CConfig(platform_.iniPath).WriteInt(kWindowSection, kExpandedKey, expanded);
    Client()->update();
}

void CKessalyDlg::OnRestore() {
    trayPresence_.Restore(options_.MinimizeToTray != 0);
}

void CKessalyDlg::changeEvent(QEvent* event) {
    CSkinDialog::changeEvent(event);
    // Minimised with the tray option (and a tray to go to), the window hides and only the
    // icon stays.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        trayPresence_.Minimised(options_.MinimizeToTray != 0);
    }
}

void CKessalyDlg::done(int result) {
    timers_.monitor.Stop();
    if (playing_) {
        LogInfo("auto-play stopped: Tabrovo is closing");
    }
    // The news line is not wanted any more; its download ends while the board stops.
    if (platform_.ticker != nullptr) {
        platform_.ticker->Cancel();
    }
    CSkinDialog::done(result);
}

} // namespace tabrovo
