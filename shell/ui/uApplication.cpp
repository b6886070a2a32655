/*
 * Routes the delivery of events through one try block, so an exception from a handler becomes a
 * text and then an error box instead of ending the program; a member flag keeps such boxes from
 * piling up.
 */
#include "uApplication.h"

#include "uExtendDialogs.h"
#include "uGlobal.h"

#include <exception>

TQuillboxApplication::TQuillboxApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationTitle);
    setApplicationVersion(GetVersionText());
    InstallFileDialogSizing(this);
}

void TQuillboxApplication::ShowException(const QString &text)
{
    ShowError(nullptr, text);
}

bool TQuillboxApplication::notify(QObject *receiver, QEvent *event)
{
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const QbError &error) {
        text = error.text();
    } catch (const std::exception &error) {
        text = QString::fromLocal8Bit(error.what());
    } catch (...) {
        text = QStringLiteral("An unknown error occurred.");
    }
    // An error raised while its message box is up is not shown again on top of it.
    if (FshowingError) {
        qWarning("quillbox: %s", qPrintable(text));
        return false;
    }
    // The open box runs its own event loop, so further events come back into notify before this
    // call ends.
    FshowingError = true;
    ShowException(text);
    FshowingError = false;
    return false;
}
