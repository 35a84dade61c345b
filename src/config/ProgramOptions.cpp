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
    CoachWords = get("CoachWords", defaults.CoachWords);
}

void ProgramOptions::SaveOptions(CConfig& config) const {
    // One write for the whole record, so that a save cut short leaves the old record.
    const auto number = [](std::int32_t value) { return std::to_string(value); };
    config.WriteStrings(kOptionsSection, {{"nPredict", number(nPredict)},
                                          {"CardCount", number(CardCount)},
                                          {"bMeldImmediately", number(bMeldImmediately)},
                                          {"bSaveGoldCards", number(bSaveGoldCards)},
                                          {"AlwaysOnTop", number(AlwaysOnTop)},
                                          {"AlwaysHint", number(AlwaysHint)},
                                          {"MinimizeToTray", number(MinimizeToTray)},
                                          {"AlwaysPlayAgain", number(AlwaysPlayAgain)},
                                          {"PlayTime", number(PlayTime)},
                                          {"PlaySoundStartup2", number(PlaySoundStartup2)},
                                          {"SoundFile", SoundFile},
                                          {"PlaySpeed", number(PlaySpeed)},
                                          {"SplitAAOnly", number(SplitAAOnly)},
                                          {"BuyInsurance", number(BuyInsurance)},
                                          {"CoachWords", number(CoachWords)}});
}

int ReadPlaySpeedMin(const CConfig& config) {
    const int value = config.GetInt(kOptionsSection, "PlaySpeedMin", kDefaultPlaySpeedMin);
    return value > 0 ? value : kDefaultPlaySpeedMin;
}

} // namespace tabrovo
