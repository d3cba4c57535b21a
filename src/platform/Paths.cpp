#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vk::platform {

QString withoutTrailingSlash(const QString& folder) {
    QString f = folder;
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

QString joinPath(const QString& folder, const QString& fileName) {
    return withoutTrailingSlash(folder) + QLatin1Char('/') + fileName;
}

QString systemFolder(const QString& folder) {
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

QString resolvedPath(const QString& path, PathCheck how) {
    if (path.isEmpty())
        return {};
    if (how == PathCheck::ThroughLinks) {
        // The system's own answer when the path exists: a link followed before the ".." after it.
        QString real = QFileInfo(path).canonicalFilePath();
        if (!real.isEmpty())
            return real;
    }
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (how == PathCheck::ByName)
        return clean;
    // The part that exists is replaced by its real path; the names below it are kept as they are.
    QString existing = clean;
    QString rest;
    while (existing != QLatin1String("/")) {
        const QString real = QFileInfo(existing).canonicalFilePath();
        if (!real.isEmpty())
            return real == QLatin1String("/") ? rest : real + rest;
        const qsizetype cut = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(cut) + rest;
        existing = cut == 0 ? QStringLiteral("/") : existing.left(cut);
    }
    return rest.isEmpty() ? QStringLiteral("/") : rest;
}

bool liesIn(const QString& path, const QString& folder, PathCheck how) {
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString p = resolvedPath(path, how);
    const QString f = resolvedPath(folder, how);
    if (f == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/'));
    // A whole name must match: "/a/bc" is not in "/a/b".
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

} // namespace vk::platform
