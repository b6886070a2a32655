/*
 * Lists one folder's files, sorts the bare names, then keeps the full paths that IsWebImageFile
 * accepts.
 */
#include "uFolderImages.h"
#include "uGlobal.h"
#include "uNaturalSort.h"

#include <QDir>

QStringList WebImagesOfFolder(const QString& folder)
{
    // Without this check, QDir would take an empty path as the current directory.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    SortNaturally(names);
    QStringList images;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (IsWebImageFile(path))
            images.append(path);
    }
    return images;
}
