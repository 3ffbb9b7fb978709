#include "ui/factory/frmFactory.h"

#include "ui/main/frmMain.h"

frmFactory::frmFactory(frmMain& main) : QDialog(&main), m_main(main) {
    setObjectName(QStringLiteral("frmFactory"));
    setWindowTitle(tr("Factory"));
}
