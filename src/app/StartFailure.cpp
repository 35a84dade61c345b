#include "app/StartFailure.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tabrovo {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

bool WaylandDisplayAnswers() {
    const std::string display = Environment("WAYLAND_DISPLAY");
    if (display.empty()) {
        return false;
    }
    const std::string path =
        display.front() == '/' ? display : Environment("XDG_RUNTIME_DIR") + "/" + display;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

void ShowStartFailure(int argc, char** argv, const char* qtPlatform, const StartFailure& failure,
                      const std::string& logPath) {
    setenv("QT_QPA_PLATFORM", qtPlatform, 1);
    // Qt gets none of the program's arguments, which it would take for its own (--platform).
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName("Tabrovo");
    QString what = QString::fromStdString(failure.what);
    if (!what.isEmpty()) {
        what[0] = what[0].toUpper();
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tabrovo"), what, QMessageBox::Close);
    box.setInformativeText(QString::fromStdString(failure.remedy));
    box.setDetailedText(QStringLiteral("The log: ") + QString::fromStdString(logPath));
    box.exec();
}

} // namespace tabrovo
