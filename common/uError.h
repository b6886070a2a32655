#pragma once
// QbError: the exception raised by file operations and build steps; its text is shown to the
// user. Header-only, so that the XML wrapper, which the common library itself uses, can throw it.

#include <QString>

#include <stdexcept>

class QbError : public std::runtime_error
{
public:
    explicit QbError(const QString& text) : std::runtime_error(text.toStdString()), fText(text) { }
    QString text() const { return fText; }

private:
    QString fText;
};
