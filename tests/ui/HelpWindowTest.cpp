// Help > Help system: the manual shipped with the program, shown in a window of its own.
#include "MainWindowFixture.h"

#include "core/ManualFolder.h"
#include "ui/main/frmHelp.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

namespace {
using HelpWindow = MainWindowFixture;

// The links and pictures of the page the browser shows.
struct PageRefs {
    // Anchor targets, with duplicates removed.
    QStringList links;
    // Image names, one per occurrence, so a picture used twice counts twice.
    QStringList images;
};

// Walks every fragment of every block. An image fragment contributes its resource name. An anchor
// contributes its href only when the href is non-empty.
PageRefs RefsOf(const QTextDocument& doc) {
    PageRefs refs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                refs.images << f.toImageFormat().name();
            else if (f.isAnchor() && !f.anchorHref().isEmpty())
                refs.links << f.anchorHref();
        }
    refs.links.removeDuplicates();
    return refs;
}

TEST_F(HelpWindow, HelpSystemOpensTheManualAndEveryPageAndPictureLoads) {
    // Port 1 names a device that does not exist, so the window opens with no bus. Only the Help
    // menu matters here.
    qputenv("KESTA_PORT_1", "/dev/nonexistent-kesta-port");
    frmMain& w = Open();
    // Taken before the trigger, so any message box raised by opening the manual shows up as
    // growth.
    const int asked = prompter.asked.size();
    w.mnuHelpSystem->trigger();
    EXPECT_EQ(prompter.asked.size(), asked) << "no message box: the manual is there";
    auto* help = w.findChild<frmHelp*>("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal()) << "the manual stays open beside the window";
    // cleanPath removes trailing slashes and ".." segments, so the comparison with Folder() is not
    // thrown off by how the path was spelled.
    const QString folder = QDir::cleanPath(ManualFolder::SourceFolder());
    EXPECT_EQ(help->Folder(), folder) << "a test program runs from the build tree";
    QTextBrowser* browser = help->txtManual;
    EXPECT_EQ(browser->source().toLocalFile(), folder + "/index.md");
    EXPECT_TRUE(browser->toPlainText().startsWith("Kesta Ultrasonic Sensors"))
        << "rendered Markdown";

    // Every page of the manual is reachable from the index, and from each page every link
    // leads to a page that loads and every picture is there.
    const QStringList pages = QDir(folder).entryList({"*.md"}, QDir::Files);
    // Read while the browser shows index.md. Each other page must appear as an href equal to its
    // bare file name, so a link written as "./page.md" would not count.
    const PageRefs index = RefsOf(*browser->document());
    for (const QString& page : pages) {
        if (page != "index.md")
            EXPECT_TRUE(index.links.contains(page)) << page.toStdString() << " not in the index";
    }
    int pictures = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        // setSource replaces the document, so the references are read again for each page.
        browser->setSource(QUrl::fromLocalFile(folder + '/' + page));
        const PageRefs refs = RefsOf(*browser->document());
        for (const QString& image : refs.images) {
            const QVariant loaded =
                browser->loadResource(QTextDocument::ImageResource, QUrl(image));
            // The resource may come back as a decoded QImage or as raw bytes, and both are
            // handled. A null image means the file is missing or unreadable.
            const QImage picture = loaded.typeId() == QMetaType::QImage
                                       ? loaded.value<QImage>()
                                       : QImage::fromData(loaded.toByteArray());
            EXPECT_FALSE(picture.isNull()) << image.toStdString();
            ++pictures;
        }
        for (const QString& link : refs.links) {
            // Web links are skipped, so no network is needed. For the other links, QUrl::path
            // drops any #fragment before the file is looked up in the manual folder.
            if (link.startsWith("http"))
                continue;
            EXPECT_TRUE(QFileInfo::exists(folder + '/' + QUrl(link).path())) << link.toStdString();
        }
    }
    // A floor of five keeps an empty or picture-less manual from passing.
    EXPECT_GE(pictures, 5);

    // Back goes to the page before, Contents to the index.
    browser->setSource(QUrl::fromLocalFile(folder + "/connect.md"));
    // Two loads in a row build the history that Back walks.
    browser->setSource(QUrl::fromLocalFile(folder + "/firmware.md"));
    ASSERT_TRUE(help->cmdBack->isEnabled());
    help->cmdBack->click();
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("/connect.md"));
    help->cmdContents->click();
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("/index.md"));

    // Asking again brings the same window forward.
    w.mnuHelpSystem->trigger();
    // Triggering again must not create a second help window.
    EXPECT_EQ(w.findChildren<frmHelp*>().size(), 1);
    help->cmdClose->click();
    // Lets the close take effect before teardown destroys the main window.
    QApplication::processEvents();
}

TEST_F(HelpWindow, WithoutTheManualItSaysWhereItBelongs) {
    qputenv("KESTA_PORT_1", "/dev/nonexistent-kesta-port");
    frmMain& w = Open();
    // An empty folder means no manual. The call returns null, raises a message that names the
    // install location and creates no window.
    EXPECT_EQ(frmHelp::ShowManual(&w, QString()), nullptr);
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.last().title, "Help Information");
    EXPECT_TRUE(prompter.asked.last().text.contains("share/kesta/manual"));
    EXPECT_EQ(w.findChild<frmHelp*>("frmHelp"), nullptr);
}
} // namespace

TEST_F(HelpWindow, PicturesFitTheWindowSoNoPageScrollsSideways) {
    qputenv("KESTA_PORT_1", "/dev/nonexistent-kesta-port");
    frmMain& w = Open();
    w.mnuHelpSystem->trigger();
    auto* help = w.findChild<frmHelp*>("frmHelp");
    ASSERT_NE(help, nullptr);
    // A narrow window, so that any picture wider than the viewport would force horizontal
    // scrolling.
    help->resize(672, 560);
    QTextBrowser* browser = help->txtManual;
    const QString folder = QDir::cleanPath(ManualFolder::SourceFolder());
    int fitted = 0;
    for (const QString& page : QDir(folder).entryList({"*.md"}, QDir::Files)) {
        SCOPED_TRACE(page.toStdString());
        browser->setSource(QUrl::fromLocalFile(folder + '/' + page));
        // Lets the layout settle, so the scroll bar's maximum reflects the new page.
        QApplication::processEvents();
        EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0);
        for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (!f.isImageFormat())
                    continue;
                // Each image's drawn width must be no wider than the viewport.
                EXPECT_LE(f.toImageFormat().width(), browser->viewport()->width());
                ++fitted;
            }
    }
    EXPECT_GE(fitted, 5);
    // A wider window draws them larger again, never beyond their own size.
    help->resize(1600, 900);
    // Only the absence of sideways scrolling is checked at the larger size.
    QApplication::processEvents();
    EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0);
    help->cmdClose->click();
    QApplication::processEvents();
}
