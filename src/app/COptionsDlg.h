#pragma once

#include "app/SoundPlayer.h"
#include "config/ProgramOptions.h"
#include "platform/BitmapResources.h"

#include <QDialog>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QToolButton;

namespace tabrovo {

// "Program Options": edits a copy of the options; the caller takes them back after OK.
class COptionsDlg final : public QDialog {
    Q_OBJECT

public:
    // `iniPath` is where PlaySpeedMin is read from; the icons come from `resources`.
    // `canStayOnTop`: whether the desktop lets a window keep itself above the others (Wayland
    // leaves the stacking to the desktop alone).
    COptionsDlg(ProgramOptions options, std::string iniPath, SoundPlayer& sound,
                const BitmapResources& resources, bool canStayOnTop, QWidget* parent = nullptr);

    // The edited options (after OK: all fourteen fields).
    const ProgramOptions& Options() const { return options_; }

    void accept() override;

private:
    void BuildControls(const BitmapResources& resources, bool canStayOnTop);
    void ToControls();
    void FromControls();
    void ApplyEnableRules();
    void ShowSpeed(int position);
    void OnBetListChosen();
    void OnBetMax();
    void OnPlay();
    void OnBrowse();
    void OnDefault();
    int PlaySpeedMin() const;

    ProgramOptions options_;
    std::string iniPath_;
    SoundPlayer& sound_;

    QComboBox* sideBetList_ = nullptr;
    QComboBox* betList_ = nullptr;
    QRadioButton* betValue_ = nullptr;
    QRadioButton* betMax_ = nullptr;
    QButtonGroup* betMode_ = nullptr;
    QCheckBox* cardCount_ = nullptr;
    QCheckBox* alwaysOnTop_ = nullptr;
    QCheckBox* alwaysHint_ = nullptr;
    QCheckBox* minimizeToTray_ = nullptr;
    QCheckBox* alwaysPlayAgain_ = nullptr;
    QComboBox* playTimeList_ = nullptr;
    QCheckBox* playSound_ = nullptr;
    QLineEdit* soundFile_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* browseButton_ = nullptr;
    QGroupBox* speedGroup_ = nullptr;
    QSlider* speedSlider_ = nullptr;
    QCheckBox* splitAAOnly_ = nullptr;
    QCheckBox* buyInsurance_ = nullptr;
    QCheckBox* coachWords_ = nullptr;
};

// The Options command: runs the dialog on a copy of `options`; after OK takes the edited
// options back, saves them to the settings file and calls `apply`. After Cancel nothing
// changes. Returns whether OK was chosen.
bool RunOptionsDialog(ProgramOptions& options, const std::string& iniPath, SoundPlayer& sound,
                      const BitmapResources& resources, bool canStayOnTop, QWidget* parent,
                      const std::function<void()>& apply);

} // namespace tabrovo
