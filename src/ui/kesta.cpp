/*
 * Starts the program. Arguments that only ask for usage or the version are answered on standard
 * output, without a window. Any others build the main window, attach its factory and CE test
 * commands, and install a prompter that shows dialogs over it. The program then runs either the
 * waveform viewer alone or the window's event loop.
 */
#include "core/ManualFolder.h"
#include "core/ProgramInfo.h"
#include "ui/cetest/CeTestCommands.h"
#include "ui/factory/FactoryCommands.h"
#include "ui/main/WidgetPrompter.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <cstdio>

namespace {
// --help and --version are answered with a core application only: no display is needed, and
// the "/" options never get that far.
int AnswerInfoRequest(int argc, char** argv, ProgramInfo::Request request) {
    QCoreApplication app(argc, argv);
    const QString text =
        request == ProgramInfo::Request::Version
            ? ProgramInfo::VersionLine() + QLatin1Char('\n')
            : ProgramInfo::UsageText(ManualFolder::Find(QCoreApplication::applicationDirPath()));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // The exit code is 1 when the text cannot be flushed to standard output.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    if (const auto request = ProgramInfo::RequestOf(given); request != ProgramInfo::Request::Run)
        return AnswerInfoRequest(argc, argv, request);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kesta"));
    QApplication::setApplicationName(QStringLiteral("Kesta"));
    QStringList arguments = QApplication::arguments();
    // The program's own path is dropped, so frmMain gets only what the user typed.
    arguments.removeFirst();
    frmMain w(arguments);
    auto* factory = new FactoryCommands(w); // children of the window
    new CeTestCommands(w, *factory);
    WidgetPrompter prompter(&w);
    // Every return path uninstalls the prompter before this local object is destroyed, so no
    // installed prompter outlives it.
    Prompter::Install(&prompter);
    if (w.ViewerRun()) {
        w.RunViewerAlone();
        Prompter::Install(nullptr);
        return 0;
    }
    w.show();
    const int rc = QApplication::exec();
    Prompter::Install(nullptr);
    return rc;
}
