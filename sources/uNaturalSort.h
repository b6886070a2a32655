#pragma once

#include <QStringList>

// Sorts names the way people number pages: "page2" before "page10", letter case ignored.
// Folder listings go through it so page order does not depend on the file system.
void SortNaturally(QStringList& names);
