#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

// Help > Help system: the user manual (Markdown pages with pictures, docs/manual in the sources,
// share/kesta/manual when installed) in a window of its own beside the main window. Links
// between pages follow inside the window; links to the web open in the browser.
class frmHelp : public QDialog {
    Q_OBJECT
public:
    // The manual in folder (ManualFolder::Find), from its index page.
    explicit frmHelp(const QString& folder, QWidget* parent = nullptr);

    // Opens the manual beside parent, or brings the window forward when it is open already.
    // Without a manual beside the program it says so (a message box) and opens nothing; the
    // window shown, or nullptr.
    static frmHelp* ShowManual(QWidget* parent, const QString& folder);

    QString Folder() const { return m_folder; }

    QTextBrowser* txtManual = nullptr;
    QPushButton* cmdContents = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdForward = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scales every picture of the page down to the page's width (never up).
    void FitPictures();
    QString m_folder;
};
