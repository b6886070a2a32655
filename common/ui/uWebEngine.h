// What the program's embedded web views need before they can run.
#pragma once

#include <QByteArray>

class QWebEngineView;
class QWidget;

// The scheme of the app preview's addresses (served by the preview window, never by a socket).
constexpr const char *kPreviewScheme = "quillbox-preview";

// Call first thing in main, before the QApplication exists: registers the preview's scheme and
// sets up the web engine's process environment (see EnsureWebEngineEnvironment).
void PrepareWebEngine();

// Chromium refuses to start its sandbox as root, and without a GPU under the offscreen platform
// it needs software drawing; both are set unless the user set them. Safe to call again; every
// code that makes a web view calls it first, since the engine starts with its first view.
void EnsureWebEngineEnvironment();

// A web view; the environment is made ready first.
QWebEngineView *NewWebEngineView(QWidget *parent);
