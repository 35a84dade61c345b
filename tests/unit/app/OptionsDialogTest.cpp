#include "ProgramBitmaps.h"
#include "TestFolder.h"
#include "app/COptionsDlg.h"
#include "config/CConfig.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

namespace fs = std::filesystem;

class RecordingSound final : public SoundPlayer {
public:
    void PlayAsync(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() : folder_("tabrovo-options") {
        ini_ = (folder_.Path() / "Kessaly.ini").string();
    }
    std::unique_ptr<COptionsDlg> Open() {
        ProgramOptions options;
        options.LoadOptions(CConfig(ini_));
        return std::make_unique<COptionsDlg>(options, ini_, sound_, resources_, true);
    }
    template <typename T>
    static T* Find(COptionsDlg& dialog, const char* name) {
        T* widget = dialog.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void Choose(COptionsDlg& dialog, const char* list, int index) {
        auto* box = Find<QComboBox>(dialog, list);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    std::string ReadIni() const {
        std::ifstream file(ini_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    test::TestFolder folder_;
    std::string ini_;
    RecordingSound sound_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
};

// Where the desktop alone stacks the windows, "Always on top" says so and cannot be changed;
// elsewhere it is an ordinary option.
TEST_F(OptionsDialogTest, AlwaysOnTopIsOfferedOnlyWhereTheDesktopKeepsIt) {
    for (const bool canStayOnTop : {true, false}) {
        ProgramOptions options;
        options.LoadOptions(CConfig(ini_));
        COptionsDlg dialog(options, ini_, sound_, resources_, canStayOnTop);
        auto* onTop = Find<QCheckBox>(dialog, "alwaysOnTop");
        EXPECT_EQ(onTop->isEnabled(), canStayOnTop);
        EXPECT_EQ(onTop->text().contains("not on this desktop"), !canStayOnTop)
            << onTop->text().toStdString();
    }
}

TEST_F(OptionsDialogTest, FirstRunShowsTheDefaults) {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Program Options");
    EXPECT_TRUE(Find<QCheckBox>(*dialog, "alwaysOnTop")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(*dialog, "alwaysHint")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(*dialog, "alwaysPlayAgain")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(*dialog, "minimizeToTray")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(*dialog, "cardCount")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dialog, "playTimeList")->currentText(), "never stop");
    EXPECT_TRUE(Find<QComboBox>(*dialog, "playTimeList")->isEnabled());
    EXPECT_EQ(Find<QComboBox>(*dialog, "betList")->currentText(), "Current");
    EXPECT_TRUE(Find<QRadioButton>(*dialog, "betValue")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dialog, "sideBetList")->currentText(), "Pair Square");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "soundFile")->text(), "Ferrinel.wav");
    EXPECT_FALSE(Find<QLineEdit>(*dialog, "soundFile")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(*dialog, "playButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(*dialog, "browseButton")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(*dialog, "playButton")->icon().isNull());
    EXPECT_FALSE(Find<QToolButton>(*dialog, "browseButton")->icon().isNull());
    EXPECT_EQ(Find<QSlider>(*dialog, "speedSlider")->value(), 2);
    EXPECT_EQ(Find<QGroupBox>(*dialog, "speedGroup")->title(), "Play Speed      2");
}

TEST_F(OptionsDialogTest, BetListAndBetMaxFollowEachOther) {
    auto dialog = Open();
    Find<QRadioButton>(*dialog, "betMax")->click();
    EXPECT_EQ(Find<QComboBox>(*dialog, "betList")->currentText(), "250");
    Choose(*dialog, "betList", 4);
    EXPECT_TRUE(Find<QRadioButton>(*dialog, "betValue")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dialog, "betList")->currentText(), "100");
    Find<QRadioButton>(*dialog, "betMax")->click();
    EXPECT_EQ(Find<QComboBox>(*dialog, "betList")->currentText(), "250");
    dialog->accept();
    EXPECT_EQ(dialog->Options().bSaveGoldCards, 1);
    EXPECT_EQ(dialog->Options().bMeldImmediately, 5);
}

TEST_F(OptionsDialogTest, EnableRulesKeepTheValues) {
    auto dialog = Open();
    Choose(*dialog, "betList", 3);
    Find<QCheckBox>(*dialog, "cardCount")->click();
    EXPECT_FALSE(Find<QComboBox>(*dialog, "betList")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(*dialog, "betValue")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(*dialog, "betMax")->isEnabled());
    Find<QCheckBox>(*dialog, "alwaysPlayAgain")->click();
    EXPECT_FALSE(Find<QComboBox>(*dialog, "playTimeList")->isEnabled());
    Find<QCheckBox>(*dialog, "playSound")->click();
    EXPECT_TRUE(Find<QLineEdit>(*dialog, "soundFile")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>(*dialog, "playButton")->isEnabled());
    Find<QToolButton>(*dialog, "playButton")->click();
    ASSERT_EQ(sound_.played.size(), 1u);
    EXPECT_EQ(sound_.played[0], GetProgramDirectory() + "/Ferrinel.wav");
    dialog->accept();
    EXPECT_EQ(dialog->Options().CardCount, 1);
    EXPECT_EQ(dialog->Options().bMeldImmediately, 3);
    EXPECT_EQ(dialog->Options().AlwaysPlayAgain, 0);
}

TEST_F(OptionsDialogTest, SpeedStepsOfPlaySpeedMin) {
    const std::tuple<const char*, int, const char*, int> cases[] = {
        // stored PlaySpeed, slider set to (0: untouched), caption on opening, saved
        {"", 7, "Play Speed      2", 3500},
        {"1200", 0, "Play Speed      2", 1000},
        {"200", 0, "Play Speed      0", 500},
    };
    for (const auto& [stored, slider, caption, saved] : cases) {
        SCOPED_TRACE(stored);
        fs::remove(ini_);
        if (*stored != '\0') {
            CConfig(ini_).WriteString("OPTIONS", "PlaySpeed", stored);
        }
        ProgramOptions options;
        options.LoadOptions(CConfig(ini_));
        bool applied = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Find<QGroupBox>(*dialog, "speedGroup")->title(), caption);
            if (slider != 0) {
                Find<QSlider>(*dialog, "speedSlider")->setValue(slider);
            }
            Find<QPushButton>(*dialog, "okButton")->click();
        });
        EXPECT_TRUE(RunOptionsDialog(options, ini_, sound_, resources_, true, nullptr,
                                     [&] { applied = true; }));
        EXPECT_TRUE(applied);
        EXPECT_EQ(options.PlaySpeed, saved);
        EXPECT_EQ(CConfig(ini_).GetInt("OPTIONS", "PlaySpeed", 0), saved);
    }
}

TEST_F(OptionsDialogTest, DefaultThenCancelChangesNothing) {
    CConfig(ini_).WriteInt("OPTIONS", "CardCount", 1);
    CConfig(ini_).WriteInt("OPTIONS", "PlaySpeed", 4000);
    const std::string before = ReadIni();
    ProgramOptions options;
    options.LoadOptions(CConfig(ini_));
    const ProgramOptions kept = options;
    bool applied = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Find<QPushButton>(*dialog, "defaultButton")->click();
        EXPECT_FALSE(Find<QCheckBox>(*dialog, "cardCount")->isChecked());
        EXPECT_EQ(Find<QSlider>(*dialog, "speedSlider")->value(), 2);
        Find<QPushButton>(*dialog, "cancelButton")->click();
    });
    EXPECT_FALSE(RunOptionsDialog(options, ini_, sound_, resources_, true, nullptr,
                                  [&] { applied = true; }));
    EXPECT_FALSE(applied);
    EXPECT_EQ(options, kept);
    EXPECT_EQ(ReadIni(), before);
}

TEST_F(OptionsDialogTest, OutOfRangeValuesShowNoSelectionAndSaveMinusOne) {
    CConfig config(ini_);
    config.WriteInt("OPTIONS", "nPredict", 9);
    config.WriteInt("OPTIONS", "bMeldImmediately", -3);
    config.WriteInt("OPTIONS", "PlayTime", 70);
    config.WriteInt("OPTIONS", "bSaveGoldCards", 5);
    auto dialog = Open();
    EXPECT_EQ(Find<QComboBox>(*dialog, "sideBetList")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>(*dialog, "betList")->currentIndex(), -1);
    EXPECT_FALSE(Find<QRadioButton>(*dialog, "betValue")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(*dialog, "betMax")->isChecked());
    dialog->accept();
    EXPECT_EQ(dialog->Options().nPredict, -1);
    EXPECT_EQ(dialog->Options().bMeldImmediately, -1);
    EXPECT_EQ(dialog->Options().PlayTime, -1);
    EXPECT_EQ(dialog->Options().bSaveGoldCards, -1);
}

} // namespace
} // namespace tabrovo
