/*
 * Shows the user manual, Markdown pages with pictures from a folder, in a non-modal QTextBrowser
 * window with Contents, Back, Forward and Close buttons wired to the browser's own history. Every
 * page change and every resize of the browser's viewport re-runs FitPictures, which shrinks the
 * page's images to fit its width. ShowManual keeps a single window in a static guarded pointer and
 * reuses it while the parent and folder stay the same.
 */
#include "ui/main/frmHelp.h"

#include "base/Prompter.h"
#include "core/DisplayTables.h"
#include "core/ManualFolder.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Not auto-default, so Enter pressed in the manual does not click whichever button last had focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

frmHelp::frmHelp(const QString& folder, QWidget* parent) : QDialog(parent), m_folder(folder) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Help - ") + DisplayTables::kWindowTitle);
    // A window beside the main window, not a question: it stays open while the user works.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    txtManual = new QTextBrowser(this);
    txtManual->setObjectName(QStringLiteral("txtManual"));
    txtManual->setOpenExternalLinks(true);
    // Relative page and picture names are also looked up in the manual folder.
    txtManual->setSearchPaths({folder});

    cmdContents = Button(this, "cmdContents", tr("C&ontents"));
    cmdBack = Button(this, "cmdBack", tr("&Back"));
    cmdForward = Button(this, "cmdForward", tr("&Forward"));
    cmdClose = Button(this, "cmdClose", tr("&Close"));
    // They start greyed; the browser's backwardAvailable and forwardAvailable signals enable them
    // as history builds up.
    cmdBack->setEnabled(false);
    cmdForward->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdContents);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdForward);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtManual, 1);
    layout->addLayout(buttons);

    connect(cmdContents, &QPushButton::clicked, txtManual, &QTextBrowser::home);
    connect(cmdBack, &QPushButton::clicked, txtManual, &QTextBrowser::backward);
    connect(cmdForward, &QPushButton::clicked, txtManual, &QTextBrowser::forward);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    connect(txtManual, &QTextBrowser::backwardAvailable, cmdBack, &QPushButton::setEnabled);
    connect(txtManual, &QTextBrowser::forwardAvailable, cmdForward, &QPushButton::setEnabled);
    // The pictures are screenshots of whole windows: drawn at their own size they would make
    // every page scroll sideways, so each is drawn at most as wide as the page.
    connect(txtManual, &QTextBrowser::sourceChanged, this, &frmHelp::FitPictures);
    // Page loads alone would miss width changes, so viewport resizes are watched too and re-fit
    // the pictures.
    txtManual->viewport()->installEventFilter(this);

    // Pages and pictures are found relative to the page shown, so the folder moves as a whole.
    txtManual->setSource(
        QUrl::fromLocalFile(QDir(folder).filePath(QLatin1String(ManualFolder::kIndexPage))),
        QTextDocument::MarkdownResource);
    // Sized in text lines so it grows with the font: a 16-pixel line gives 768 by 640.
    const int line = fontMetrics().height();
    resize(line * 48, line * 40);
}

bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtManual->viewport() && event->type() == QEvent::Resize)
        FitPictures();
    return QDialog::eventFilter(watched, event);
}

void frmHelp::FitPictures() {
    QTextDocument* doc = txtManual->document();
    // Usable width is the viewport less the document margin on both sides and 2 more pixels: a
    // 700-wide viewport with margin 4 leaves 690.
    const qreal room = txtManual->viewport()->width() - 2 * doc->documentMargin() - 2;
    // Nothing to fit before the viewport has a width.
    if (room <= 0)
        return;
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    // The new formats are gathered first and applied after the walk, because setting them inside
    // it would alter the fragments being iterated.
    QList<Picture> changes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QVariant data =
                txtManual->loadResource(QTextDocument::ImageResource, QUrl(image.name()));
            // A resource can come back as a decoded image or as raw bytes; an image that cannot be
            // read has an empty size and is left alone.
            const QSize natural = data.typeId() == QMetaType::QImage
                                      ? data.value<QImage>().size()
                                      : QImage::fromData(data.toByteArray()).size();
            if (natural.isEmpty())
                continue;
            // Capped at the room and never scaled up: a 1200 by 800 screenshot in 600 of room
            // becomes 600 by 400, keeping its aspect ratio.
            const qreal width = std::min<qreal>(natural.width(), room);
            // Already drawn at this width: no edit, so repeated resizes to the same width leave
            // the document untouched.
            if (image.hasProperty(QTextFormat::ImageWidth) && qFuzzyCompare(image.width(), width))
                continue;
            image.setWidth(width);
            image.setHeight(natural.height() * width / natural.width());
            changes.append({f.position(), f.length(), image});
        }
    }
    for (const Picture& p : changes) {
        QTextCursor c(doc);
        c.setPosition(p.position);
        c.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        c.setCharFormat(p.format);
    }
}

frmHelp* frmHelp::ShowManual(QWidget* parent, const QString& folder) {
    // An empty folder means no manual was found.
    if (folder.isEmpty()) {
        Prompter::Current().Ask(
            QStringLiteral("Help Information"),
            QStringLiteral("The user manual was not found beside the program (it belongs in ") +
                QDir::toNativeSeparators(QLatin1String(ManualFolder::kInstalledRelative)) +
                QStringLiteral(" from the program's folder). Reinstalling the program puts it "
                               "back."));
        return nullptr;
    }
    // One help window at a time: asking again brings it forward.
    static QPointer<frmHelp> open;
    // A window closed by the user is deleted on close, which empties the guarded pointer; a
    // different parent or folder also replaces the old window.
    if (!open || open->parent() != parent || open->Folder() != folder) {
        if (open)
            open->deleteLater();
        open = new frmHelp(folder, parent);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Raising and activating brings an already open window back to the front.
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}
