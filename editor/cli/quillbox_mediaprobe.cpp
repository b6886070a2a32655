// Tries the media back end in a throw-away process. Qt Multimedia's GStreamer back end crashes the
// whole process when plugins it needs are missing, so the program asks this child first instead of
// risking the window and the user's unsaved pages.
//
// Usage: quillbox-mediaprobe [FILE]
// Exit 0: a player was made (and FILE, when given, loaded); 2: FILE could not be loaded (the
// reason on stdout); 3: no answer in time. A crash shows as a signal.

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char *argv[])
{
    // A back end that hangs instead of crashing must not hang the program waiting for us.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(8));
        std::_Exit(3);
    }).detach();

    QCoreApplication app(argc, argv);
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 0;

    int result = 3;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            result = 0;
            app.quit();
        } else if (status == QMediaPlayer::InvalidMedia) {
            result = 2;
            app.quit();
        }
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app, [&](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError)
            return;
        QTextStream(stdout) << text << Qt::endl;
        result = 2;
        app.quit();
    });
    QTimer::singleShot(6000, &app, &QCoreApplication::quit);
    player.setSource(QUrl::fromLocalFile(args.at(1)));
    app.exec();
    return result;
}
