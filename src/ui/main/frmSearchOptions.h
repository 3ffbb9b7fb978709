#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Settings > Search Options: the range of ID tags the bus search probes. Works on the
// program-wide selections; OK stores the range and writes all selections, Cancel leaves them.
class frmSearchOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmSearchOptions(QWidget* parent = nullptr);

    QLineEdit* txtStartSearch;
    QLineEdit* txtStopSearch;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdDefaults;
    QLabel* lblHint;

private:
    void cmdOk_Click();
    void cmdDefaults_Click();
    // Checks the boxes and stores the range; false (after saying why) when it is not valid.
    bool StoreRange();
    // Shows the range message and selects the box's text when its value is outside 1..32.
    bool CheckStart();
    bool CheckStop();
    bool CheckBox(QLineEdit* box, const QString& whichTag);
    void Complain(QLineEdit* box, const QString& text);
};
