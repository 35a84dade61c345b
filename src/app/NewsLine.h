#pragma once

#include <string>

class QWidget;

namespace tabrovo {

class StatusBarTicker;

// The news line at the foot of the main window: its address (and the certificates that
// check it) from the settings file's [TICKER] section, its colours and the topics shown, and
// its download started. `placeholder` is the control it takes the place of in `client`.
void StartNewsLine(StatusBarTicker& ticker, QWidget& client, int placeholder,
                   const std::string& iniPath);

} // namespace tabrovo
