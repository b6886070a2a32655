#pragma once

#include <QString>
#include <QStringList>

// The web images (.jpg, .jpeg, .gif, .png in any letter case) at the top level of a folder,
// as full paths in natural name order; sub-folders are not entered, and a sub-folder named
// like an image is no image.
QStringList WebImagesOfFolder(const QString& folder);
