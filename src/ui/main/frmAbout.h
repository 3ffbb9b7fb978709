#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Help > About This Program: product name, sensor family and software version.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblProductName;
    QLabel* lblFamily;
    QLabel* lblSWVer;
    QPushButton* cmdOk;
};
