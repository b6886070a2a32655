#pragma once
// The main window's command pictures, drawn at run time so the program ships no icon files
// and they stay sharp at any size.

#include <QIcon>
#include <QPixmap>

enum class TMainIcon {
    AddImages,
    AddPdf,
    AddFolder,
    NewMagazine,
    Load,
    Save,
    Config,
    Build,
    Help,
    FitWidth,
    FitHeight,
    OriginalSize,
    ZoomOut,
    ZoomIn,
    CropZoom,
    Hand,
    Magnifier,
    MoveUp,
    MoveDown,
    MoveFirst,
    MoveLast,
    Remove,
    Play,
    Stop,
    Close,
    AppIcon,
};

QIcon MainIcon(TMainIcon which);
// One picture drawn at size x size pixels (the desktop's icon files are made from AppIcon).
QPixmap MainIconPixmap(TMainIcon which, int size);
