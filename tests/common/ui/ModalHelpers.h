#pragma once
// Driving modal windows from a test: the code under test blocks in exec() while a timer of the
// test finds the modal window and answers it.

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `step` on the next modal window once it is open. It waits up to 30 seconds of wall
// time: a file dialog on a loaded machine (or under the sanitizers) can take seconds to open,
// and a step given up too early leaves the code under test blocked in exec() for good. The
// polling timer belongs to the application and deletes itself when done.
inline void WhenModal(std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, step = std::move(step), deadline = QDeadlineTimer(30000)]() mutable {
                         QWidget *modal = QApplication::activeModalWidget();
                         const bool open = modal && modal->isVisible();
                         if (open || deadline.hasExpired()) {
                             timer->stop();
                             timer->deleteLater();
                         }
                         if (open)
                             step(modal);
                     });
    timer->start();
}

// While armed, answers every message box with `answer`, recording the first one's text,
// caption and icon, and cancels every file dialog (a first save asks for a file name).
struct TBoxAnswer {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int shown = 0;
    int fileDialogs = 0;
    QTimer poll;

    void arm(QMessageBox::StandardButton answer)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (shown++ == 0) {
                    text = box->text();
                    caption = box->windowTitle();
                    icon = box->icon();
                }
                if (QAbstractButton *button = box->button(answer))
                    button->click();
                else
                    box->reject();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                ++fileDialogs;
                dialog->reject();
            }
        });
        poll.start();
    }
};
