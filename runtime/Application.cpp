#include "runtime/Application.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "runtime/App.h"
#include "runtime/WindowSystem.h"

namespace rt {
namespace {

// Messages Qt logs while it starts, held back so that a start without a
// display ends with our one line and nothing else.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage>& Held() {
    static std::vector<HeldMessage> held;
    return held;
}
// Qt's platform may log from its own threads while it comes up.
std::mutex& HeldLock() {
    static std::mutex lock;
    return lock;
}
QtMessageHandler& Previous() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

void NoDisplay() {
    const std::string line = App::ExeName() + ": グラフィカルなデスクトップ (X11 または Wayland) が必要ですが、見つかりません / " +
                             "needs a graphical desktop (X11 or Wayland), and none was found\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Qt would abort after us; nothing of ours exists yet that needs ending.
    std::_Exit(1);
}

// Qt ends a start whose platform cannot be brought up (no display, a display
// whose server is gone) with a fatal message: only then is it ours to answer.
void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) NoDisplay();
    const std::lock_guard<std::mutex> hold(HeldLock());
    Held().push_back({type, context.category ? context.category : "", text});
}

// Started: what Qt logged goes out as it would have.
void ReleaseHeld() {
    qInstallMessageHandler(Previous());
    const std::lock_guard<std::mutex> hold(HeldLock());
    for (const HeldMessage& m : Held()) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.empty() ? nullptr : m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
    Held().clear();
}

}  // namespace

// The usage --help prints, in Japanese and English.
static std::string Usage() {
    const std::string exe = App::ExeName();
    return "使い方: " + exe + " [--help | --version] [ファイル...]\n" +
           "Usage: " + exe + " [--help | --version] [FILE...]\n" +
           "\n" +
           App::Title() + " を起動します。保存先はプログラムのフォルダー、書き込めなければピクチャフォルダーです。\n" +
           "Starts " + App::Title() + ". It saves beside the program, or in your Pictures folder where the program's folder is not writable.\n" +
           "指定したファイル (最大 5 つ) は、起動後に枠 1 から順に読み込みます。\n" +
           "Files named (five at most) are loaded into slots 1 to 5 in order once the program has started.\n" +
           "\n" +
           "  --help     この説明を表示して終了します / show this help and exit\n" +
           "  --version  名前と版数を表示して終了します / show the name and version and exit\n" +
           "  --         これ以降の引数はすべてファイルです / every argument after it is a file\n";
}

int RunProgram(int argc, char** argv, const App::Program& program,
               const std::function<void(const std::vector<std::string>& files)>& start) {
    App::Introduce(program);
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // A file manager's "Open with" passes absolute paths; "--" lets a name start with "-".
        if (optionsEnded || option.empty() || option[0] != '-') {
            files.emplace_back(option);
            continue;
        }
        if (option == "--") {
            optionsEnded = true;
            continue;
        }
        if (option == "--help") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        if (option == "--version") {
            std::fputs((App::Title() + " " + App::Version() + "\n").c_str(), stdout);
            return 0;
        }
        // The program takes no other options, and Qt's own are not offered.
        const std::string message = App::ExeName() + ": 不明なオプション / unknown option: " + argv[i] + "\n\n" + Usage();
        std::fputs(message.c_str(), stderr);
        return 2;
    }

    PreferXWaylandInWaylandSession();
    Previous() = qInstallMessageHandler(HoldWhileStarting);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    ReleaseHeld();

    // The window class and the desktop entry carry the one id, so a desktop
    // shows the windows under the program's icon; every window without an
    // icon of its own (the dialog, the message boxes) carries the program's.
    QApplication::setApplicationName(QString::fromStdString(App::Id()));
    QGuiApplication::setDesktopFileName(QString::fromStdString(App::Id()));
    QIcon icon;
    for (const std::string& file : App::IconFiles()) icon.addFile(QString::fromStdString(file));
    QApplication::setWindowIcon(icon);
    // The program ends when its main window is unloaded, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    start(files);
    return QApplication::exec();
}

}  // namespace rt
