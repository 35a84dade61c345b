#include "app/COptionsDlg.h"

#include "config/CConfig.h"
#include "ui/ResourceImages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabrovo {
namespace {

constexpr int kBetMaxIndex = 5;
constexpr int kSliderMin = 1;
constexpr int kSliderMax = 10;

QComboBox* List(QWidget* parent, const char* name, const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    return list;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// A list's selection from a stored index; an index outside the list selects nothing.
void Select(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QString SpeedCaption(int position) {
    return QStringLiteral("Play Speed      %1").arg(position);
}

} // namespace

COptionsDlg::COptionsDlg(ProgramOptions options, std::string iniPath, SoundPlayer& sound,
                         const BitmapResources& resources, bool canStayOnTop, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), iniPath_(std::move(iniPath)), sound_(sound) {
    setObjectName("optionsDialog");
    setWindowTitle("Program Options");
    BuildControls(resources, canStayOnTop);
    ToControls();
    // Step as many times PlaySpeedMin as fit into PlaySpeed; the caption shows that number
    // even where the slider cannot go (below 1).
    const int position = options_.PlaySpeed / PlaySpeedMin();
    ShowSpeed(position);
    speedSlider_->setValue(position);
    ApplyEnableRules();
}

int COptionsDlg::PlaySpeedMin() const {
    return ReadPlaySpeedMin(CConfig(iniPath_));
}

void COptionsDlg::BuildControls(const BitmapResources& resources, bool canStayOnTop) {
    auto* betting = new QGroupBox(this);
    auto* bettingLayout = new QGridLayout(betting);
    sideBetList_ = List(betting, "sideBetList",
                        {"Pair Square", "Royal Match", "Super Sevens", "No Thanks", "Random"});
    betList_ = List(betting, "betList", {"Current", "10", "25", "50", "100", "250", "Random"});
    betValue_ = new QRadioButton("Bet Value:", betting);
    betValue_->setObjectName("betValue");
    betMax_ = new QRadioButton("Bet Max", betting);
    betMax_->setObjectName("betMax");
    betMode_ = new QButtonGroup(this);
    betMode_->addButton(betValue_, 0);
    betMode_->addButton(betMax_, 1);
    cardCount_ = Check(betting, "cardCount", "Card Count");
    bettingLayout->addWidget(new QLabel("Side Bet:", betting), 0, 0);
    bettingLayout->addWidget(sideBetList_, 0, 1);
    bettingLayout->addWidget(betValue_, 1, 0);
    bettingLayout->addWidget(betList_, 1, 1);
    bettingLayout->addWidget(betMax_, 2, 0);
    bettingLayout->addWidget(cardCount_, 2, 1);

    auto* game = new QGroupBox("Game", this);
    auto* gameLayout = new QVBoxLayout(game);
    alwaysOnTop_ = Check(game, "alwaysOnTop", "Always on top");
    // Where the desktop alone stacks the windows (Wayland), say so rather than offer what
    // cannot be kept.
    if (!canStayOnTop) {
        alwaysOnTop_->setEnabled(false);
        alwaysOnTop_->setText("Always on top (not on this desktop)");
        alwaysOnTop_->setToolTip(
            "On Wayland the desktop decides which window stays on top. GNOME: right-click "
            "Tabrovo's title bar, Always on Top. KDE Plasma: the title bar's menu, More "
            "Actions, Keep Above Others (or a window rule).");
    }
    alwaysHint_ = Check(game, "alwaysHint", "Always hint");
    minimizeToTray_ = Check(game, "minimizeToTray", "Minimize to tray");
    gameLayout->addWidget(alwaysOnTop_);
    gameLayout->addWidget(alwaysHint_);
    gameLayout->addWidget(minimizeToTray_);

    auto* autoPlay = new QGroupBox("Auto Play", this);
    auto* autoPlayLayout = new QGridLayout(autoPlay);
    alwaysPlayAgain_ = Check(autoPlay, "alwaysPlayAgain", "Always play again");
    playTimeList_ =
        List(autoPlay, "playTimeList",
             {"never stop", "1 hour", "2 hours", "4 hours", "8 hours", "16 hours", "24 hours"});
    autoPlayLayout->addWidget(alwaysPlayAgain_, 0, 0, 1, 2);
    autoPlayLayout->addWidget(new QLabel("Play Time:", autoPlay), 1, 0);
    autoPlayLayout->addWidget(playTimeList_, 1, 1);

    auto* soundGroup = new QGroupBox("Sound", this);
    auto* soundLayout = new QGridLayout(soundGroup);
    playSound_ = Check(soundGroup, "playSound", "Play sound on startup");
    soundFile_ = new QLineEdit(soundGroup);
    soundFile_->setObjectName("soundFile");
    playButton_ = new QToolButton(soundGroup);
    playButton_->setObjectName("playButton");
    playButton_->setToolTip("Play");
    browseButton_ = new QToolButton(soundGroup);
    browseButton_->setObjectName("browseButton");
    browseButton_->setToolTip("Browse");
    playButton_->setIcon(ResourceIcon(resources, 138));
    browseButton_->setIcon(ResourceIcon(resources, 137));
    playButton_->setIconSize({16, 16});
    browseButton_->setIconSize({16, 16});
    soundLayout->addWidget(playSound_, 0, 0, 1, 3);
    soundLayout->addWidget(soundFile_, 1, 0);
    soundLayout->addWidget(playButton_, 1, 1);
    soundLayout->addWidget(browseButton_, 1, 2);

    speedGroup_ = new QGroupBox(this);
    speedGroup_->setObjectName("speedGroup");
    auto* speedLayout = new QHBoxLayout(speedGroup_);
    speedSlider_ = new QSlider(Qt::Horizontal, speedGroup_);
    speedSlider_->setObjectName("speedSlider");
    speedSlider_->setRange(kSliderMin, kSliderMax);
    speedSlider_->setTickPosition(QSlider::TicksBelow);
    speedSlider_->setTickInterval(1);
    speedSlider_->setSingleStep(1);
    speedSlider_->setPageStep(1);
    speedLayout->addWidget(new QLabel("fast", speedGroup_));
    speedLayout->addWidget(speedSlider_, 1);
    speedLayout->addWidget(new QLabel("slow", speedGroup_));

    splitAAOnly_ = Check(this, "splitAAOnly", "Split AA only");
    buyInsurance_ = Check(this, "buyInsurance", "Always buy insurance");
    coachWords_ = Check(this, "coachWords", "Coach my own play");
    coachWords_->setToolTip("While you play by hand, the status line says how each play compares "
                            "with the advice.");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton("Default", QDialogButtonBox::ResetRole);
    defaults->setObjectName("defaultButton");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");

    auto* left = new QVBoxLayout;
    left->addWidget(betting);
    left->addWidget(game);
    left->addWidget(autoPlay);
    auto* right = new QVBoxLayout;
    right->addWidget(soundGroup);
    right->addWidget(speedGroup_);
    right->addWidget(splitAAOnly_);
    right->addWidget(buyInsurance_);
    // In the room the right column has to spare: the dialog keeps its size and places.
    right->addWidget(coachWords_);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    connect(alwaysPlayAgain_, &QCheckBox::clicked, this, [this] {
        FromControls();
        ApplyEnableRules();
    });
    connect(playSound_, &QCheckBox::clicked, this, [this] {
        FromControls();
        ApplyEnableRules();
    });
    connect(cardCount_, &QCheckBox::clicked, this, [this] {
        FromControls();
        ApplyEnableRules();
    });
    connect(betList_, &QComboBox::activated, this, [this] { OnBetListChosen(); });
    connect(betMax_, &QRadioButton::clicked, this, [this] { OnBetMax(); });
    connect(speedSlider_, &QSlider::valueChanged, this, [this](int value) { ShowSpeed(value); });
    connect(playButton_, &QToolButton::clicked, this, [this] { OnPlay(); });
    connect(browseButton_, &QToolButton::clicked, this, [this] { OnBrowse(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsDlg::reject);
}

void COptionsDlg::ToControls() {
    Select(sideBetList_, options_.nPredict);
    Select(betList_, options_.bMeldImmediately);
    Select(playTimeList_, options_.PlayTime);
    // A radio value other than 0 or 1 checks neither button.
    betMode_->setExclusive(false);
    betValue_->setChecked(options_.bSaveGoldCards == 0);
    betMax_->setChecked(options_.bSaveGoldCards == 1);
    betMode_->setExclusive(true);
    cardCount_->setChecked(options_.CardCount != 0);
    alwaysOnTop_->setChecked(options_.AlwaysOnTop != 0);
    alwaysHint_->setChecked(options_.AlwaysHint != 0);
    minimizeToTray_->setChecked(options_.MinimizeToTray != 0);
    alwaysPlayAgain_->setChecked(options_.AlwaysPlayAgain != 0);
    playSound_->setChecked(options_.PlaySoundStartup2 != 0);
    soundFile_->setText(QString::fromStdString(options_.SoundFile));
    splitAAOnly_->setChecked(options_.SplitAAOnly != 0);
    buyInsurance_->setChecked(options_.BuyInsurance != 0);
    coachWords_->setChecked(options_.CoachWords != 0);
}

void COptionsDlg::FromControls() {
    options_.nPredict = sideBetList_->currentIndex();
    options_.bMeldImmediately = betList_->currentIndex();
    options_.PlayTime = playTimeList_->currentIndex();
    options_.bSaveGoldCards = betMode_->checkedId();
    options_.CardCount = cardCount_->isChecked() ? 1 : 0;
    options_.AlwaysOnTop = alwaysOnTop_->isChecked() ? 1 : 0;
    options_.AlwaysHint = alwaysHint_->isChecked() ? 1 : 0;
    options_.MinimizeToTray = minimizeToTray_->isChecked() ? 1 : 0;
    options_.AlwaysPlayAgain = alwaysPlayAgain_->isChecked() ? 1 : 0;
    options_.PlaySoundStartup2 = playSound_->isChecked() ? 1 : 0;
    options_.SoundFile = soundFile_->text().toStdString();
    options_.SplitAAOnly = splitAAOnly_->isChecked() ? 1 : 0;
    options_.BuyInsurance = buyInsurance_->isChecked() ? 1 : 0;
    options_.CoachWords = coachWords_->isChecked() ? 1 : 0;
}

void COptionsDlg::ApplyEnableRules() {
    playTimeList_->setEnabled(alwaysPlayAgain_->isChecked());
    const bool sound = playSound_->isChecked();
    soundFile_->setEnabled(sound);
    playButton_->setEnabled(sound);
    browseButton_->setEnabled(sound);
    const bool byValue = !cardCount_->isChecked();
    betValue_->setEnabled(byValue);
    betList_->setEnabled(byValue);
    betMax_->setEnabled(byValue);
}

void COptionsDlg::ShowSpeed(int position) {
    speedGroup_->setTitle(SpeedCaption(position));
}

// Choosing a bet from the list means betting by value.
void COptionsDlg::OnBetListChosen() {
    FromControls();
    options_.bSaveGoldCards = 0;
    ToControls();
}

void COptionsDlg::OnBetMax() {
    FromControls();
    if (betMode_->checkedId() == 1) {
        betList_->setCurrentIndex(kBetMaxIndex);
        options_.bMeldImmediately = kBetMaxIndex;
    }
}

void COptionsDlg::OnPlay() {
    FromControls();
    if (!options_.SoundFile.empty()) {
        sound_.PlayAsync(ResolvePath(GetProgramDirectory(), options_.SoundFile));
    }
}

void COptionsDlg::OnBrowse() {
    QFileDialog dialog(this, "Sound file");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("wav");
    dialog.selectFile("*.wav");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        options_.SoundFile = dialog.selectedFiles().front().toStdString();
        soundFile_->setText(dialog.selectedFiles().front());
    }
}

void COptionsDlg::OnDefault() {
    const ProgramOptions defaults;
    options_ = defaults;
    const int position = defaults.PlaySpeed / PlaySpeedMin();
    ShowSpeed(position);
    speedSlider_->setValue(position);
    ToControls();
    ApplyEnableRules();
}

void COptionsDlg::accept() {
    FromControls();
    options_.PlaySpeed = PlaySpeedMin() * speedSlider_->value();
    QDialog::accept();
}

bool RunOptionsDialog(ProgramOptions& options, const std::string& iniPath, SoundPlayer& sound,
                      const BitmapResources& resources, bool canStayOnTop, QWidget* parent,
                      const std::function<void()>& apply) {
    COptionsDlg dialog(options, iniPath, sound, resources, canStayOnTop, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    options = dialog.Options();
    CConfig config(iniPath);
    options.SaveOptions(config);
    if (apply) {
        apply();
    }
    return true;
}

} // namespace tabrovo
