#include "uWebEngine.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include <unistd.h>

void EnsureWebEngineEnvironment()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Before the application exists the platform is only known from the environment.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

void PrepareWebEngine()
{
    EnsureWebEngineEnvironment();
    // Views share one OpenGL context with the windows that hold them.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (QWebEngineUrlScheme::schemeByName(kPreviewScheme).name().isEmpty()) {
        QWebEngineUrlScheme scheme(kPreviewScheme);
        // Addresses like quillbox-preview://magazine/index.html: a standard scheme, so relative
        // links resolve and the page has an origin of its own, secure so that the reader may
        // keep its state in localStorage.
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

QWebEngineView *NewWebEngineView(QWidget *parent)
{
    EnsureWebEngineEnvironment();
    return new QWebEngineView(parent);
}
