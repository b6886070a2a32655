#pragma once
// The application object. Every exception that escapes an event handler ends here and is shown
// to the user in a message box captioned with the application title; the program goes on.

#include <QApplication>

class TQuillboxApplication : public QApplication
{
    Q_OBJECT
public:
    TQuillboxApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error's text the way the handler does.
    static void ShowException(const QString &text);

private:
    bool FshowingError = false;
};
