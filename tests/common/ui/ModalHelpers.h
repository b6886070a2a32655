#pragma once
// Driving modal windows from a test: the code under test blocks in exec() while a timer of the
// test finds the modal window and answers it.

#include "uExtendDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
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

// Calls handler with each modal window that opens (other than `except`) until it returns true,
// for at most 30 seconds of wall time.
inline void AnswerModalsUntil(std::function<bool(QWidget *)> handler, QWidget *except = nullptr)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, handler = std::move(handler), except, deadline = QDeadlineTimer(30000)] {
                         QWidget *modal = QApplication::activeModalWidget();
                         if ((modal && modal != except && handler(modal)) || deadline.hasExpired()) {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start();
}

// While it lives, rejects every modal window that opens and counts them.
struct TModalCloser {
    int shown = 0;
    QTimer poll;
    TModalCloser()
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            ++shown;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start();
    }
};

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

// Answers the modal windows that come up, one step per window, and records what they showed.
class TModalScript
{
public:
    TModalScript()
    {
        // The poll timer is a member: it dies with the script, so no poll is left pending
        // that would run on a script gone out of scope.
        Fpoll.setSingleShot(true);
        QObject::connect(&Fpoll, &QTimer::timeout, &Fpoll, [this] { poll(); });
    }

    // Message box: the button to press.
    TModalScript &box(QMessageBox::StandardButton answer)
    {
        return press([answer](QMessageBox *b) -> QAbstractButton * { return b->button(answer); });
    }
    // File dialog: the path to choose, or empty to cancel.
    TModalScript &file(const QString &path)
    {
        Fsteps.push_back([this, path](QWidget *modal) {
            auto *d = qobject_cast<QFileDialog *>(modal);
            if (!d)
                return fail(modal);
            texts.append(d->nameFilters().join(QStringLiteral(";;")));
            folders.append(d->directory().absolutePath());
            proposals.append(d->selectedFiles().value(0));
            if (path.isEmpty()) {
                d->reject();
                return;
            }
            d->setDirectory(QFileInfo(path).absolutePath());
            // QFileDialog::accept() ignores an existing file that its model has not listed yet
            // (the folder is read in the background), so it is repeated until the dialog closes.
            AcceptWhenListed(d, QFileInfo(path).fileName(), QDeadlineTimer(30000));
        });
        return *this;
    }
    // Message box: the button of the program's own with this object name to press.
    TModalScript &boxButton(const QString &name)
    {
        return press([name](QMessageBox *b) -> QAbstractButton * { return b->findChild<QPushButton *>(name); });
    }
    // Folder dialog: the folder to choose.
    TModalScript &folder(const QString &path)
    {
        Fsteps.push_back([this, path](QWidget *modal) {
            auto *d = qobject_cast<QFileDialog *>(modal);
            if (!d)
                return fail(modal);
            texts.append(d->windowTitle());
            d->setDirectory(path);
            QMetaObject::invokeMethod(d, "accept");
        });
        return *this;
    }
    // One-line input: the text to enter.
    TModalScript &input(const QString &text)
    {
        Fsteps.push_back([this, text](QWidget *modal) {
            auto *f = qobject_cast<TfrmInputString *>(modal);
            if (!f)
                return fail(modal);
            texts.append(f->edtString()->text());
            f->edtString()->setText(text);
            f->btnOK()->click();
        });
        return *this;
    }

    void start() { Fpoll.start(0); }
    bool done() const { return Fsteps.empty() && Funexpected.isEmpty(); }
    QString unexpected() const { return Funexpected; }

    QStringList texts;
    QStringList captions;
    QStringList folders;
    QStringList proposals;
    QList<QMessageBox::Icon> icons;

private:
    // Message box: records it and presses the button `pick` chooses.
    TModalScript &press(std::function<QAbstractButton *(QMessageBox *)> pick)
    {
        Fsteps.push_back([this, pick = std::move(pick)](QWidget *modal) {
            auto *b = qobject_cast<QMessageBox *>(modal);
            QAbstractButton *button = b ? pick(b) : nullptr;
            if (!button)
                return fail(modal);
            texts.append(b->text());
            icons.append(b->icon());
            captions.append(b->windowTitle());
            button->click();
        });
        return *this;
    }
    static void AcceptWhenListed(QPointer<QFileDialog> dialog, const QString &name, QDeadlineTimer deadline)
    {
        if (!dialog || !dialog->isVisible() || deadline.hasExpired())
            return;
        // selectFile() leaves the name field alone while it has the focus and the folder is not
        // listed yet, so the name is typed into the field itself, again on every try.
        dialog->selectFile(name);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (edit && edit->text() != name)
            edit->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");
        QTimer::singleShot(10, [dialog, name, deadline] { AcceptWhenListed(dialog, name, deadline); });
    }
    void fail(QWidget *modal)
    {
        Funexpected = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    }
    void poll()
    {
        if (Fsteps.empty())
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal != Flast) {
            Flast = modal;
            auto step = std::move(Fsteps.front());
            Fsteps.pop_front();
            step(modal);
        }
        Fpoll.start(10);
    }

    std::deque<std::function<void(QWidget *)>> Fsteps;
    // A QPointer, since the next dialog may be created where the last one was freed.
    QPointer<QWidget> Flast;
    QString Funexpected;
    QTimer Fpoll;
};
