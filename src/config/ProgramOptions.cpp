#include "config/ProgramOptions.h"

namespace tabrovo {
namespace {

constexpr int kDefaultPlaySpeedMin = 500;

} // namespace

void ProgramOptions::LoadOptions(const CConfig& config) {
    const ProgramOptions defaults;
    const auto get = [&](const char* key, std::int32_t fallback) {
        return config.GetInt(kOptionsSection, key, fallback);
    };
    nPredict = get("nPredict", defaults.nPredict);
    bMeldImmediately = get("bMeldImmediately", defaults.bMeldImmediately);
    CardCount = get("CardCount", defaults.CardCount);
    bSaveGoldCards = get("bSaveGoldCards", defaults.bSaveGoldCards);
    AlwaysOnTop = get("AlwaysOnTop", defaults.AlwaysOnTop);
    AlwaysHint = get("AlwaysHint", defaults.AlwaysHint);
    MinimizeToTray = get("MinimizeToTray", defaults.MinimizeToTray);
    AlwaysPlayAgain = get("AlwaysPlayAgain", defaults.AlwaysPlayAgain);
    PlayTime = get("PlayTime", defaults.PlayTime);
    PlaySoundStartup2 = get("PlaySoundStartup2", defaults.PlaySoundStartup2);
    SoundFile = config.GetString(kOptionsSection, "SoundFile", defaults.SoundFile);
    PlaySpeed = get("PlaySpeed", defaults.PlaySpeed);
    SplitAAOnly = get("SplitAAOnly", defaults.SplitAAOnly);
    BuyInsurance = get("BuyInsurance", defaults.BuyInsurance);
}

void ProgramOptions::SaveOptions(CConfig& config) const {
    const auto put = [&](const char* key, std::int32_t value) {
        config.WriteInt(kOptionsSection, key, value);
    };
    put("nPredict", nPredict);
    put("CardCount", CardCount);
    put("bMeldImmediately", bMeldImmediately);
    put("bSaveGoldCards", bSaveGoldCards);
    put("AlwaysOnTop", AlwaysOnTop);
    put("AlwaysHint", AlwaysHint);
    put("MinimizeToTray", MinimizeToTray);
    put("AlwaysPlayAgain", AlwaysPlayAgain);
    put("PlayTime", PlayTime);
    put("PlaySoundStartup2", PlaySoundStartup2);
    config.WriteString(kOptionsSection, "SoundFile", SoundFile);
    put("PlaySpeed", PlaySpeed);
    put("SplitAAOnly", SplitAAOnly);
    put("BuyInsurance", BuyInsurance);
}

int ReadPlaySpeedMin(const CConfig& config) {
    const int value = config.GetInt(kOptionsSection, "PlaySpeedMin", kDefaultPlaySpeedMin);
    return value > 0 ? value : kDefaultPlaySpeedMin;
}

} // namespace tabrovo
