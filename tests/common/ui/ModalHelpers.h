#pragma once
// Driving modal windows from a test: the code under test blocks in exec() while a timer of the
// test finds the modal window and answers it.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `step` on the next modal window once it is open (for about two seconds at most).
inline void WhenModal(std::function<void(QWidget *)> step)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, tries, poll] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            step(modal);
            return;
        }
        if (++*tries < 200)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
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
