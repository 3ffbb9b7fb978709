#pragma once

#include "DialogInput.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>
#include <initializer_list>

namespace DialogLayout {

struct Control {
    const char* name;
    const char* caption; // nullptr: not a captioned button
};

// Every named control is there with its caption, every visible control has at least the room
// it asks for, and no two visible controls overlap. KESTA_DIALOG_SHOTS=<folder> also saves a
// picture of the dialog there for a person to look at.
inline void CheckDialog(QDialog& dialog, std::initializer_list<Control> controls) {
    SCOPED_TRACE(dialog.objectName().toStdString());
    dialog.show();
    ASSERT_TRUE(DialogInput::Exposed(&dialog));

    for (const Control& c : controls) {
        QWidget* w = dialog.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        if (c.caption) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_EQ(b->text(), QLatin1String(c.caption)) << c.name;
        }
    }

    QList<QWidget*> shown;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                                 qobject_cast<QLineEdit*>(w)))
            continue;
        const QSize need = w->minimumSizeHint();
        EXPECT_GE(w->width(), need.width()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), need.height()) << w->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
            EXPECT_GE(w->height(), label->heightForWidth(w->width()))
                << w->objectName().toStdString();
        }
        shown.append(w);
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect a(shown[i]->mapTo(&dialog, QPoint()), shown[i]->size());
            const QRect b(shown[j]->mapTo(&dialog, QPoint()), shown[j]->size());
            EXPECT_FALSE(a.intersects(b)) << shown[i]->objectName().toStdString() << " / "
                                          << shown[j]->objectName().toStdString();
        }

    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.grab().save(shots + QLatin1Char('/') + dialog.objectName() + QStringLiteral(".png"));
    }
}

} // namespace DialogLayout
