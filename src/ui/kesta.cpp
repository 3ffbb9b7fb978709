#include "ui/cetest/CeTestCommands.h"
#include "ui/factory/FactoryCommands.h"
#include "ui/main/WidgetPrompter.h"
#include "ui/main/frmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kesta"));
    QApplication::setApplicationName(QStringLiteral("Kesta"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    frmMain w(arguments);
    auto* factory = new FactoryCommands(w); // children of the window
    new CeTestCommands(w, *factory);
    WidgetPrompter prompter(&w);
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
