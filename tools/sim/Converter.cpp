#include "Converter.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestasim {

namespace {

QString LastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool Converter::Plug(QString* error) {
    if (IsPlugged())
        return true;
    if (!m_pty.Open(error))
        return false;
    if (m_link.isEmpty())
        return true;
    const QFileInfo info(m_link);
    // A link left behind (our own, or a run that was killed) is replaced; anything else at that
    // path belongs to someone else.
    if (info.exists() && !info.isSymLink()) {
        if (error)
            *error = QStringLiteral("%1 exists and is not a link; not replacing it").arg(m_link);
        m_pty.Close();
        return false;
    }
    if (info.isSymLink())
        ::unlink(m_link.toLocal8Bit().constData());
    if (::symlink(DevicePath().toLocal8Bit().constData(), m_link.toLocal8Bit().constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot create the link %1: %2").arg(m_link, LastError());
        m_pty.Close();
        return false;
    }
    return true;
}

void Converter::Unplug() {
    if (!IsPlugged())
        return;
    if (!m_link.isEmpty() && QFileInfo(m_link).isSymLink())
        ::unlink(m_link.toLocal8Bit().constData());
    m_pty.Close();
}

} // namespace kestasim
