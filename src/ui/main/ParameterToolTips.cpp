/*
 * Builds rich-text tooltips for the controls ParameterHelp names, from the help for the shown
 * sensor and, for lists, from the entries they hold. Row or model changes in a list restart a
 * single-shot, zero-interval timer, so a refill inserting many rows leads to one Refresh once
 * control returns to the event loop; the close-target check box refreshes directly.
 */
#include "ui/main/ParameterToolTips.h"

#include "core/ParameterHelp.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>

namespace {
// Longer lists are told by their ends: the thresholds run through twenty levels.
constexpr int kListedEntries = 6;

// Quotes stay as they are: the hysteresis box's hint quotes the captions it names.
QString Escaped(const QString& text) {
    QString out = text;
    // '&' is replaced first; done later, it would turn the '&' of each &lt; and &gt; into &amp;.
    return out.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

QString ListLimits(const QComboBox* c) {
    QStringList entries;
    for (int i = 0; i < c->count(); ++i)
        entries << c->itemText(i);
    if (entries.isEmpty())
        return QStringLiteral("the entries of the list once a sensor is shown");
    if (entries.size() <= kListedEntries)
        return QStringLiteral("one of ") + entries.join(QStringLiteral(", "));
    // A list of 20 levels from A to B reads "one of 20 entries, A to B".
    return QStringLiteral("one of %1 entries, %2 to %3")
        .arg(entries.size())
        .arg(entries.first(), entries.last());
}
} // namespace

ParameterToolTips::ParameterToolTips(frmMain& window, const ParameterEditor& editor)
    : QObject(&window), w(window), m_editor(editor) {
    setObjectName(QStringLiteral("ParameterToolTips"));
    m_pending = new QTimer(this);
    m_pending->setSingleShot(true);
    m_pending->setInterval(0);
    connect(m_pending, &QTimer::timeout, this, &ParameterToolTips::Refresh);
    // Only lists found by object name are watched; other controls change text only through
    // Refresh.
    for (const QString& name : ParameterHelp::Controls())
        if (auto* c = w.findChild<QComboBox*>(name)) {
            QAbstractItemModel* m = c->model();
            for (auto signal :
                 {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
                connect(m, signal, m_pending, qOverload<>(&QTimer::start));
            connect(m, &QAbstractItemModel::modelReset, m_pending, qOverload<>(&QTimer::start));
        }
    // The close-target check moves the lowest distance of the close-range models.
    connect(w.chkECTC, &QCheckBox::toggled, this, &ParameterToolTips::Refresh);
}

QString ParameterToolTips::TextFor(QWidget* control) const {
    const std::optional<ParameterHelpText> help =
        ParameterHelp::For(control->objectName(), m_editor.Context(), w.chkECTC->isChecked());
    if (!help)
        return {};
    QString limits = help->limits;
    // For a parameter on this sensor, the limits come from the control itself: a list's actual
    // entries, or fixed wording for radio buttons and check boxes; other controls keep the help's
    // limits.
    if (help->onThisSensor) {
        if (auto* list = qobject_cast<QComboBox*>(control))
            limits = ListLimits(list);
        else if (qobject_cast<QRadioButton*>(control))
            limits = QStringLiteral("chosen or not; one of its group is always chosen");
        else if (qobject_cast<QCheckBox*>(control))
            limits = QStringLiteral("on or off");
    }
    QString text = QStringLiteral("<p>") + Escaped(help->what) + QStringLiteral("</p><p>");
    if (!help->unit.isEmpty())
        text += QStringLiteral("Unit: ") + Escaped(help->unit) + QStringLiteral("<br>");
    text += help->onThisSensor ? QStringLiteral("Limits for this sensor: ") + Escaped(limits)
                               : QStringLiteral("Not on this sensor: ") + Escaped(limits);
    if (!help->field.isEmpty())
        text += QStringLiteral("<br>Kept in the sensor as ") + Escaped(help->field);
    return text + QStringLiteral("</p>");
}

void ParameterToolTips::Refresh() {
    // Stopping the timer drops a refresh still queued, since this one covers it.
    m_pending->stop();
    for (const QString& name : ParameterHelp::Controls())
        if (auto* control = w.findChild<QWidget*>(name))
            control->setToolTip(TextFor(control));
}
